// The low-level C runtime calls the program is written against: descriptor
// I/O in binary mode, the calendar clock, the 64-bit number conversions
// and the memory of a large block, as typed functions of the platform. On
// Windows the descriptor calls are the runtime's own (the write is the
// system's, see crt_windows.cpp); elsewhere they are POSIX's. Either way
// the contracts are the runtime's: a negative result on failure, errno
// set. A run's file and its locks are run_files.h's.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// How Open opens a file, always in binary mode: to read, or to write (made
// when missing with Create, emptied too with CreateEmpty).
enum class OpenMode { Read, Write, Create, CreateEmpty };

// Opens a file; a file it makes may be read and written by the user and,
// as files made by other programs are, by whoever the umask lets. Returns
// a descriptor, or -1 with errno set.
[[nodiscard]] int Open(const char* path, OpenMode mode);
// Writes up to count bytes; returns the number written, or -1 with errno.
// As with the system call underneath, fewer bytes than asked is possible.
// The write observer (below) sees every call.
[[nodiscard]] int Write(int fd, const void* data, unsigned int count);
// Reads up to count bytes: the number read, 0 at the end, or -1 with
// errno set (EINTR included: the caller decides).
[[nodiscard]] int Read(int fd, void* data, std::size_t count);
[[nodiscard]] int Close(int fd);
// Makes the file's data written so far reach the device (fdatasync; on
// Windows FlushFileBuffers); 0, or -1 with errno (EINVAL for a pipe or a
// terminal, which keep no data).
[[nodiscard]] int Commit(int fd);
// Seconds since 1970-01-01 UTC; stores it in *out too when out is given.
std::int64_t Time64(std::int64_t* out);

// The decimal text of value, with '-' when negative, into text (room for
// 21 bytes); returns text.
char* I64toa(std::int64_t value, char* text);
// Decimal conversion with leading white space and one optional sign,
// stopping at the first non-digit; saturates at the 64-bit bounds; 0 for
// a null text.
std::int64_t Atoi64(const char* text);
// atoi as the C runtime defines it for this program: as Atoi64, but
// results beyond the 32-bit range saturate at INT32_MAX / INT32_MIN.
int SaturatingAtoi(const char* text);

// Test seam: when set, called after every Write with the descriptor, the
// byte count asked and the result. It observes only; the write itself is
// real. Pass nullptr to remove.
using WriteObserver = void (*)(int fd, unsigned int count, int result);
void SetWriteObserver(WriteObserver observer);

// Memory for a block of size bytes that is filled and written out over
// and over (the staging writer's), released with std::free. On Linux it
// is aligned to and rounded up to whole large pages of 2 MiB and advised
// to use them; elsewhere it is malloc's. Null when there is not that much
// memory.
void* AllocateLargeBlock(std::size_t size);

} // namespace platform
