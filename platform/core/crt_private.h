// What the C runtime layer's files share among themselves: the part of a
// write and of an open that each system does its own way, for the code
// around them that is written once (crt.cpp), and the permissions a new
// file gets, for both opens that can make one (Open, OpenRunOutput).
#pragma once

#include "platform/core/crt.h"

namespace platform {

// The system's own write of up to count bytes, at most INT_MAX at once:
// the number written, or -1 with errno set (and, on Windows, the system's
// code kept for LastSystemError). Write wraps it for its observer.
int SystemWrite(int fd, const void* data, unsigned int count);

// The open flags of mode, given the system's own bits for each.
int FlagsOf(OpenMode mode, int readOnly, int writeOnly, int create, int truncate);

// Read and write for the owner and, on POSIX, as files made by other
// programs are, for whoever the user's umask lets; in the system's bits.
extern const int kNewFileMode;

} // namespace platform
