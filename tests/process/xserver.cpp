// Xvfb for the tests: started with -displayfd, so that it says when it is ready.
#include "tests/process/xserver.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace proc {
namespace {

void Range(int& first, int& last) {
    first = 90;
    last = 119;
    if (const char* r = std::getenv("SORVANE_TEST_DISPLAYS")) std::sscanf(r, "%d-%d", &first, &last);
}

// Starts Xvfb on display n; its pid once it is ready, -1 when it could not take n.
int Start(int n, int depth) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(ready[1], 3);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::string display = ":" + std::to_string(n), screen = "1024x768x" + std::to_string(depth);
        execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten",
               "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    char buffer[16];
    pollfd p{ready[0], POLLIN, 0};
    ssize_t got = poll(&p, 1, 10000) > 0 ? read(ready[0], buffer, sizeof buffer) : 0;
    close(ready[0]);
    if (got > 0) return pid;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

}  // namespace

XServer::XServer(int depth) {
    int first, last;
    Range(first, last);
    for (int n = first; n <= last && pid_ < 0; ++n) {
        pid_ = Start(n, depth);
        if (pid_ > 0) display_ = ":" + std::to_string(n);
    }
}

XServer::~XServer() { Kill(); }

void XServer::Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

}  // namespace proc
