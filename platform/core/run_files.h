// A run's file: its open, which locks it against every other run and
// empties it only once the lock is held, its length and its cut; the same
// lock put on the other ways a file is reached (a descriptor handed to a
// run, standard output redirected to a file; a file that a check reads);
// and whether opening it waits for someone.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

// Opens path to write a run's output into, made when missing with the
// permissions Open (crt.h) gives. A regular file is locked against every other
// writer that asks (flock on POSIX; on Windows a share mode that denies
// writing to everyone else) until fd is closed, and only then emptied if
// it holds any bytes (a file already empty is not cut again): a file
// another run holds is left as it is, and the result is -1 with errno
// EBUSY. While a FIFO waits for its reader, giveUp (when given) is read
// every few milliseconds; once it is nonzero the result is -1 with errno
// EINTR. Otherwise as Open.
[[nodiscard]] int OpenRunOutput(const char* path, const std::atomic<std::int32_t>* giveUp);

// The size of the regular file open on fd; -1 with errno set when fd is
// no regular file (a device, a pipe) or its size cannot be told.
[[nodiscard]] std::int64_t FileLength(int fd);
// Cuts the file open on fd to size bytes. 0, or -1 with errno set.
[[nodiscard]] int SetFileLength(int fd, std::int64_t size);

// True when path names a FIFO, whose open for writing waits for a reader
// (OpenRunOutput waits for one, stoppably). False for anything else, a
// missing path included, and always on Windows.
bool WaitsForReader(const char* path);

// Locks the regular file open on fd, a descriptor a run was handed, as
// OpenRunOutput locks the file it opens (flock on POSIX; on Windows the
// share mode of a second run's open already fails while a handle that can
// write is open), and against another process that holds this same open
// file, inherited as its standard output too (a POSIX record lock; on
// Windows a lock on one byte far past any data). True with *holder set to
// what ReleaseHandedOutput takes (-1 when nothing is held: fd is no
// regular file, or the file system has no locks); false with errno EBUSY
// when another holds either lock. The flock outlives fd's close, until
// ReleaseHandedOutput; the record lock ends at any close of the file in
// this process, the run's close of fd after its last write included.
[[nodiscard]] bool LockHandedOutput(int fd, int* holder);
void ReleaseHandedOutput(int holder);

// Opens path to read, as a check of a run's file does: a regular file
// that a run is writing is refused (-1 with errno EBUSY), and otherwise
// held against a run starting on it until the descriptor is closed (a
// shared flock on POSIX; on Windows a share mode that denies writing).
// Otherwise as Open with OpenMode::Read.
[[nodiscard]] int OpenCheckedInput(const char* path);

// For a descriptor a check was handed (standard input): -1 with errno
// EBUSY when it is a regular file that a run is writing, else 0. Nothing
// is held (on Windows nothing can be told, and the result is 0).
[[nodiscard]] int TestCheckedInput(int fd);

} // namespace platform
