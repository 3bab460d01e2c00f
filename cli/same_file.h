// Whether two names reach one regular file: standard error and the run's
// output, say, where a message written would land in the data.
// Kept apart from the rest of the program because on Windows it needs the
// system's own header, whose type names clash with the platform layer's.
#pragma once

#include <string>

// True when descriptor fd and the output (a path, or standard output for
// "-") are one regular file: the same device and file number on POSIX,
// the same volume and file id on Windows. A device (/dev/null, NUL),
// a pipe, a terminal, a missing file or one that cannot be looked at is
// never the same.
bool SameRegularFile(int fd, const std::string& output);
