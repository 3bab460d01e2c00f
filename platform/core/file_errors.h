// Why a file could not be made or written, in the causes a person can act
// on. The system reports a failure as an errno and, on Windows, as its own
// error code, and neither alone always names the cause: Windows refuses a
// folder, a read-only file and a file the user may not touch with the same
// "access denied", so a cause is decided from the system's code first and,
// where that is still ambiguous, from what the path names. The front ends
// word the causes themselves; what is not a cause here is told in the
// system's own words.
#pragma once

#include <string>

namespace platform {

enum class FileFault {
    Other,          // none of those below
    NoFolder,       // a folder on the way to the file does not exist
    IsFolder,       // the path names a folder
    NoPermission,   // the user may not write there
    ReadOnlyFile,   // the file is marked read-only
    ReadOnlyMedium, // the drive or file system takes no writes
    DiskFull,       // no room left on the disk (or in the user's quota)
    NameTooLong,    // a name, or the whole path, is longer than the system takes
    NameNotAllowed, // a name the system refuses or would not make as given
    Busy,           // another run or program holds the file (writing or reading it)
    Console,        // a console (Windows' CON): not a file
    BrokenPipe,     // the pipe's reader has gone (Windows: elsewhere SIGPIPE tells)
};

// A failure as the system reported it.
struct SystemError {
    int error = 0; // errno
    // Windows: the system's error code (GetLastError); 0 when the failure
    // did not come from the system. Elsewhere: errno again.
    unsigned long code = 0;
};

// The failure of the last open (OpenRunOutput) or write (Write) of this
// platform on this thread that failed with errno error; {error, 0} on
// Windows when that was no such call. Elsewhere {error, error}.
SystemError LastSystemError(int error);
// For the platform's own calls that fail: sets errno to failure.error,
// keeps failure as this thread's last for LastSystemError (on Windows;
// elsewhere errno says it all) and returns -1.
int FailWithSystemError(const SystemError& failure);

// The cause of failure, a failed open or write of path (null or "" when
// there is no path to look at).
FileFault FaultOf(const SystemError& failure, const char* path);

// The system's own description of failure, in UTF-8 and without a line
// break at its end: on Windows FormatMessageW's text in the user's
// language (strerror when the code has none), elsewhere strerror's.
std::string SystemErrorText(const SystemError& failure);

// Whether the system makes a file of exactly the name the path ends in.
// On Windows not for a device name (CON, NUL, COM1, also with an
// extension or in any folder), a name with a character Windows refuses
// (< > : " | ? * or a control character; ':' would name a stream of
// another file) or a name ending in a dot or a space (Windows drops them
// and makes another name). Elsewhere every name is made as given.
bool MakesFileNamed(const char* path);

// Whether path names a console (Windows' CON, CONIN$, CONOUT$, in any
// folder and with any extension); never elsewhere.
bool NamesConsole(const char* path);

} // namespace platform
