// What the files of the causes share: the one table of causes, read by
// the errno or by the system's code of a failure.
#pragma once

#include "platform/core/file_errors.h"

namespace platform {

// The cause errno alone tells; the whole answer where errno is the
// system's own report. FileFault::Other when none.
FileFault FaultOfErrno(int error);
// The cause the system's code tells (a Windows code; none elsewhere).
// FileFault::Other when none.
FileFault FaultOfCode(unsigned long code);

} // namespace platform
