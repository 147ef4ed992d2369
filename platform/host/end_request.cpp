// The request to end: SIGINT, SIGTERM and SIGHUP caught through a self-pipe, noticed by
// whoever polls (the message loop, the modal loops).
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "platform/host/host.h"

namespace host {
namespace {

int pipeEnds[2] = {-1, -1};
bool requested = false;

// Only async-signal-safe calls: one byte into a non-blocking pipe; a full pipe already
// says enough.
void Caught(int) {
    int saved = errno;
    char byte = 1;
    [[maybe_unused]] ssize_t n = write(pipeEnds[1], &byte, 1);
    errno = saved;
}

}  // namespace

void CatchEndSignals() {
    if (pipeEnds[0] >= 0) return;
    if (pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC) != 0) {
        pipeEnds[0] = pipeEnds[1] = -1;
        return;
    }
    struct sigaction action {};
    action.sa_handler = Caught;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool EndRequested() {
    // Drained every time: a pipe left readable would keep waking the host's event loop.
    char bytes[64];
    while (pipeEnds[0] >= 0 && read(pipeEnds[0], bytes, sizeof bytes) > 0) requested = true;
    return requested;
}

int EndRequestFd() { return pipeEnds[0]; }

}  // namespace host
