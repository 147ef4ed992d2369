// The standard streams made safe for a program's reports before it opens anything else.
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "platform/host/host.h"

namespace host {

void PrepareStandardStreams() {
    // A descriptor 0, 1 or 2 left closed by whoever started us would be the next file or
    // pipe opened, and the reports meant for stderr would go into it.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int null = open("/dev/null", O_RDWR);
        if (null > fd) {
            dup2(null, fd);
            close(null);
        }
    }
    // A reader that went away makes a report fail with EPIPE; it must not end the game.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

namespace {

// Some objects of static storage read files as they are made, before main: a program that
// calls the function above has it done before any of them.
[[gnu::constructor(101)]] void BeforeStaticObjects() { PrepareStandardStreams(); }

}  // namespace

}  // namespace host
