// The operating system as a program meets it outside any window: the
// standard descriptors, pipes, terminals and consoles, which file a
// descriptor is, the system's random source and the folder of a default
// output file. One typed call for each, so that the callers hold no system
// headers and no branches per system; what differs between POSIX and
// Windows is decided here, in one file per system (system_io_posix.cpp,
// system_io_windows.cpp). Reading, writing and closing a descriptor are
// the C runtime layer's (crt.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The descriptors of standard input and standard output, set to binary
// mode on Windows (bytes pass untranslated), as a run's or a check's
// data needs. BinaryStandardOutput is -1 when the process has no standard
// output at all: a Windows program started with none (from a scheduler,
// or with "1>&-" in cmd) has no descriptor for it, and a negative one
// must not be taken for "no descriptor given, open the path".
int BinaryStandardInput();
int BinaryStandardOutput();

// A pipe, fds[0] its read end and fds[1] its write end, in binary mode,
// asked to hold capacity bytes (a system that refuses the size costs only
// speed). False with errno set when none could be made.
[[nodiscard]] bool MakePipe(int fds[2], std::size_t capacity);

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
[[nodiscard]] bool FillFromRandomSource(void* data, std::size_t count);

// The length of path in the units the system counts a path in: bytes on
// POSIX, UTF-16 units on Windows (where a Japanese character is one unit
// and three bytes of UTF-8).
std::size_t PathLength(std::string_view path);
// The longest path the system opens, in those units, its terminating zero
// aside: PATH_MAX - 1 on POSIX (4,095 bytes on Linux); on Windows 32,767,
// the longest a path in the \\?\ form may be, and the longest any path
// may be for a program that declares itself long-path aware (as
// morvane-cli does) on a system with long paths turned on. A shorter path
// the system still refuses fails its open, told as a name too long.
std::size_t LongestPath();
// The name of those units, for a message: "bytes" or "characters".
const char* PathUnits();

// The path of a file named fileName in the folder a program's output goes
// to when the user names none: on Windows the fixed folder C:\TEMP\ that
// the program's manuals name; elsewhere the system's temporary folder
// (/tmp when none can be told), which exists for every user.
std::string DefaultOutputPath(const char* fileName);

// True when the console the program writes to is its own: on Windows a
// console that no other process is attached to (the program was started
// by a double-click, not from a command prompt), with standard input on
// it; never elsewhere. Its window closes as the program ends.
bool ConsoleIsOwn();
// Waits until a key is pressed on the program's console (see
// ConsoleIsOwn); returns at once elsewhere.
void WaitForKey();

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
