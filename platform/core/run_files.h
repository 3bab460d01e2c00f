// A run's file beyond its open (OpenRunOutput): the lock that keeps it
// whole, put on the other ways a file is reached (a descriptor handed to
// a run, standard output redirected to a file; a file that a check
// reads), and whether opening it waits for someone.
#pragma once

namespace platform {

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
