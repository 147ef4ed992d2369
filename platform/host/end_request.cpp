// The request to end: SIGINT, SIGTERM and SIGHUP caught through a self-pipe, noticed by
// whoever polls (the message loop, the modal loops). A request nobody notices within
// 450 ms (the start-up dialog measures the processor clock in a busy loop of two seconds,
// where nothing polls) ends the process with 0 from a watchdog thread.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include "platform/host/host.h"

namespace host {
namespace {

int pipeEnds[2] = {-1, -1};
int watchdogEnds[2] = {-1, -1};
bool requested = false;
std::atomic<bool> noticed{false};
// Set by the handler once its byte is in the pipe: the loops poll this every frame, and
// reading the empty pipe each time would cost a system call a frame.
std::atomic<bool> pending{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// Only async-signal-safe calls: one byte into a non-blocking pipe; a full pipe already
// says enough.
void Caught(int) {
    int saved = errno;
    char byte = 1;
    [[maybe_unused]] ssize_t n = write(pipeEnds[1], &byte, 1);
    n = write(watchdogEnds[1], &byte, 1);
    pending.store(true);
    errno = saved;
}

// Waits for the first request; once it has waited 450 ms more without the request being
// noticed, nothing will notice it soon enough, and the process ends as the request asks.
void Watch() {
    char byte;
    while (read(watchdogEnds[0], &byte, 1) < 0 && errno == EINTR) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(450));
    if (!noticed.load()) _exit(0);
}

}  // namespace

void CatchEndSignals() {
    if (pipeEnds[0] >= 0) return;
    if (pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC) != 0) {
        pipeEnds[0] = pipeEnds[1] = -1;
        return;
    }
    if (pipe2(watchdogEnds, O_CLOEXEC) == 0 && fcntl(watchdogEnds[1], F_SETFL, O_NONBLOCK) == 0)
        std::thread(Watch).detach();
    struct sigaction action {};
    action.sa_handler = Caught;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool EndRequested() {
    // Drained whenever a byte came: a pipe left readable would keep waking the host's event
    // loop. The flag is cleared first, so a signal arriving meanwhile is drained next time.
    if (pending.exchange(false)) {
        char bytes[64];
        while (pipeEnds[0] >= 0 && read(pipeEnds[0], bytes, sizeof bytes) > 0) requested = true;
    }
    if (requested) noticed.store(true);
    return requested;
}

int EndRequestFd() { return pipeEnds[0]; }

}  // namespace host
