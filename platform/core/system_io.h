// The operating system as a program without a window meets it: the
// standard descriptors, pipes, terminals and consoles, which file a
// descriptor is, and the system's random source. One typed call for each,
// so that the callers hold no system headers and no branches per system;
// what differs between POSIX and Windows is decided here. Reading, writing
// and closing a descriptor are the C runtime layer's (crt.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// The descriptors of standard input and standard output, set to binary
// mode on Windows (bytes pass untranslated), as a run's or a check's
// data needs.
int BinaryStandardInput();
int BinaryStandardOutput();

// A pipe, fds[0] its read end and fds[1] its write end, in binary mode,
// asked to hold capacity bytes (a system that refuses the size costs only
// speed). False with errno set when none could be made.
bool MakePipe(int fds[2], std::size_t capacity);

// True when fd is a terminal: on Windows a console only, not any other
// character device such as NUL.
bool IsTerminal(int fd);
// True when fd is open on a regular file.
bool IsRegularFile(int fd);

// True when descriptor fd and the other descriptor, or the file at path,
// are one regular file: the same device and file number on POSIX, the
// same volume and file id on Windows. A device (/dev/null, NUL), a pipe,
// a terminal, a missing file or one that cannot be looked at is never the
// same.
bool SameRegularFile(int fd, int other);
bool SameRegularFile(int fd, const char* path);

// True when the terminal on standard error erases to the end of the line
// on "\x1b[K". A POSIX terminal does; a Windows console does once it has
// been asked to process such sequences (Windows 10 and later), which this
// asks on the first call. When false, the caller pads with spaces instead.
bool StandardErrorTakesEscapes();
// The width in columns of the terminal (or console window) on standard
// error, or on standard output, asked afresh on every call; 0 when it is
// not one or cannot tell.
int StandardErrorColumns();
int StandardOutputColumns();

// Fills data with count bytes from the system's random source (getrandom
// on Linux, BCryptGenRandom on Windows). False, with errno set where the
// system sets it, when the source failed; the bytes are then not to be
// used.
bool FillFromRandomSource(void* data, std::size_t count);

// Settles the process before it reads its command line or opens a file.
// On POSIX, each of descriptors 0, 1 and 2 that is closed gets /dev/null,
// opened the other way round (standard input for writing, the outputs for
// reading), so that no file the program opens later can take its number
// and receive messages meant for standard error, while reading or writing
// it still fails as on a closed descriptor (EBADF); and SIGXFSZ is
// ignored, so that a write past a file-size limit fails with EFBIG and the
// run ends as a failure that says so, instead of the process dying
// silently. Nothing to do on Windows.
void SettleProcess();

} // namespace platform
