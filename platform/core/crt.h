// The low-level C runtime calls the program is written against: descriptor
// I/O in binary mode, the calendar clock and the 64-bit number conversions.
// On Windows they are the runtime's own; elsewhere they are provided here
// on top of POSIX with the same flag values and the same contracts (a
// negative result on failure, errno set).
#pragma once

#include <atomic>
#include <cstdint>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

namespace platform {
// The runtime's _write, then the write observer (below) when one is set.
int ObservedWrite(int fd, const void* data, unsigned int count);
} // namespace platform
// Here _write is the runtime's own, so the observer seam is put in front of
// it for every caller that includes this header, as the POSIX _write below
// has it built in. (_write)(...) still reaches the runtime directly.
#define _write(fd, data, count) ::platform::ObservedWrite(fd, data, count)
#else
constexpr int _O_WRONLY = 0x0001;
constexpr int _O_CREAT = 0x0100;
constexpr int _O_TRUNC = 0x0200;
constexpr int _O_BINARY = 0x8000;
constexpr int _S_IREAD = 0x0100;
constexpr int _S_IWRITE = 0x0080;

// Opens a file; flags and permission use the values above. Returns a
// descriptor, or -1 with errno set.
int _open(const char* path, int flags, int permission);
// Writes up to count bytes; returns the number written, or -1 with errno.
// As with the system call underneath, fewer bytes than asked is possible.
int _write(int fd, const void* data, unsigned int count);
int _close(int fd);
// Makes the file's data written so far reach the device (fdatasync); 0,
// or -1 with errno (EINVAL for a pipe or a terminal, which keep no data).
// On Windows the runtime's own, which calls FlushFileBuffers.
int _commit(int fd);
// Seconds since 1970-01-01 UTC; stores it in *out too when out is given.
std::int64_t _time64(std::int64_t* out);
// Decimal (radix 10) or other radix text of value; returns text.
char* _i64toa(std::int64_t value, char* text, int radix);
// Decimal conversion with leading white space and one optional sign,
// stopping at the first non-digit; saturates at the 64-bit bounds.
std::int64_t _atoi64(const char* text);
#endif

namespace platform {

// Test seam: when set, called after every _write on this platform's
// descriptors with the descriptor, the byte count asked and the result.
// It observes only; the write itself is real. Pass nullptr to remove.
using WriteObserver = void (*)(int fd, unsigned int count, int result);
void SetWriteObserver(WriteObserver observer);

// Opens path to write a run's output into, made when missing with the
// permissions _open gives _S_IREAD | _S_IWRITE. A regular file is locked
// against every other writer that asks (flock on POSIX; on Windows a share
// mode that denies writing to everyone else) until fd is closed, and only
// then emptied if it holds any bytes (a file already empty is not cut
// again): a file another run holds is left as it is, and the result
// is -1 with errno EBUSY. While a FIFO waits for its reader, giveUp (when
// given) is read every few milliseconds; once it is nonzero the result is
// -1 with errno EINTR. Otherwise as _open.
int OpenRunOutput(const char* path, const std::atomic<std::int32_t>* giveUp);

// The size of the regular file open on fd; -1 with errno set when fd is
// no regular file (a device, a pipe) or its size cannot be told.
std::int64_t FileLength(int fd);
// Cuts the file open on fd to size bytes. 0, or -1 with errno set.
int SetFileLength(int fd, std::int64_t size);

// atoi as the C runtime defines it for this program: leading white space,
// one optional sign, decimal digits up to the first non-digit; results
// beyond the 32-bit range saturate at INT32_MAX / INT32_MIN.
int SaturatingAtoi(const char* text);

} // namespace platform
