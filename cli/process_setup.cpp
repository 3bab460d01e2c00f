// A program started with a standard descriptor closed (`2>&-`) would have
// its output file opened on that number; its progress lines would then go
// into the data. Filling the slot first keeps them apart.
#include "cli/process_setup.h"

#ifndef _WIN32
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>
#endif

void SettleProcess() {
#ifndef _WIN32
    // In order, so that each open takes the lowest free number: the one
    // that was closed.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        const int filler = ::open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY));
        if (filler >= 0 && filler != fd) {
            ::dup2(filler, fd);
            ::close(filler);
        }
    }
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}
