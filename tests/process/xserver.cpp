// Xvfb for the tests: started with -displayfd, so that it says when it is ready.
#include "tests/process/xserver.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace proc {
namespace {

void Range(int& first, int& last) {
    first = 90;
    last = 119;
    if (const char* r = std::getenv("SORVANE_TEST_DISPLAYS")) std::sscanf(r, "%d-%d", &first, &last);
}

bool Serves(const std::string& display) {
    for (int attempt = 0; attempt < 500; ++attempt) {
        xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
        bool ok = !xcb_connection_has_error(c);
        xcb_disconnect(c);
        if (ok) return true;
        usleep(20000);
    }
    return false;
}

// Starts Xvfb on display n, or the next free one, with a screen of that size and depth; its
// pid once it is ready (and the display it took in *taken), -1 when it could not start.
int Start(int n, int depth, const std::string& size, int* taken) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        // dup2 onto itself would keep the close-on-exec flag.
        if (ready[1] == 3)
            fcntl(3, F_SETFD, 0);
        else
            dup2(ready[1], 3);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::string display = ":" + std::to_string(n), screen = size + "x" + std::to_string(depth);
        execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten",
               "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    char buffer[16] = {};
    pollfd p{ready[0], POLLIN, 0};
    ssize_t got = poll(&p, 1, 10000) > 0 ? read(ready[0], buffer, sizeof buffer - 1) : 0;
    close(ready[0]);
    // The number comes before the server takes connections: wait until one is served.
    if (got > 0 && std::sscanf(buffer, "%d", taken) == 1 && *taken == n && Serves(":" + std::to_string(n)))
        return pid;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

}  // namespace

XServer::XServer(int depth, const std::string& size) {
    int first, last;
    Range(first, last);
    // Tests running side by side may hold every display of the range for a while.
    for (int round = 0; round < 60 && pid_ < 0; ++round) {
        if (round) sleep(1);
        for (int n = first; n <= last && pid_ < 0; ++n) TryDisplay(n, depth, size);
    }
}

void XServer::TryDisplay(int n, int depth, const std::string& size) {
    // Tests take their displays through a lock of their own: Xvfb alone lets two servers
    // start on one display number.
    std::string claim = "/tmp/sorvane-test-display-" + std::to_string(n) + ".lock";
    claim_ = open(claim.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (claim_ < 0) return;
    int taken = -1;
    if (flock(claim_, LOCK_EX | LOCK_NB) == 0) pid_ = Start(n, depth, size, &taken);
    // A server that went on to another number is on a display not claimed.
    if (pid_ > 0 && taken != n) Kill();
    if (pid_ > 0) {
        display_ = ":" + std::to_string(n);
    } else {
        close(claim_);
        claim_ = -1;
    }
}

XServer::~XServer() { Kill(); }

void XServer::Kill() {
    if (pid_ > 0) {
        // Terminated, it takes its lock file and socket away; killed, it would leave them.
        kill(pid_, SIGTERM);
        int waited = 0;
        while (waitpid(pid_, nullptr, WNOHANG) == 0) {
            if (++waited == 250) kill(pid_, SIGKILL);
            usleep(20000);
        }
        pid_ = -1;
    }
    if (claim_ >= 0) close(claim_);
    claim_ = -1;
}

}  // namespace proc
