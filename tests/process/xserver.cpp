// Xvfb for the tests: started with -displayfd, so that it says when it is ready.
#include "tests/process/xserver.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/mman.h>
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

// The display CTest handed the test ("id:N,slots:1"), -1 when it handed none.
int Allotted() {
    const char* count = std::getenv("CTEST_RESOURCE_GROUP_COUNT");
    const char* given = std::getenv("CTEST_RESOURCE_GROUP_0_X_DISPLAY");
    int n = -1;
    if (!count || !given || std::sscanf(given, "id:%d", &n) != 1) return -1;
    return n;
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

// What Xvfb wrote to its standard error, on one line.
std::string Said(int log) {
    char text[2048];
    ssize_t n = pread(log, text, sizeof text - 1, 0);
    std::string said(text, n > 0 ? std::size_t(n) : 0);
    for (char& c : said)
        if (c == '\n') c = ' ';
    while (!said.empty() && said.back() == ' ') said.pop_back();
    return said.empty() ? "" : " (Xvfb said: " + said + ")";
}

// Starts Xvfb on display n with a screen of that size and depth; its pid once it is ready,
// -1 when it could not start, and then why in *why.
int Start(int n, int depth, const std::string& size, std::string* why) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        *why = std::string("no pipe: ") + std::strerror(errno);
        return -1;
    }
    // Its errors are kept to say why it did not start; once it runs, nobody reads them.
    int log = memfd_create("xvfb-errors", MFD_CLOEXEC);
    pid_t pid = fork();
    if (pid == 0) {
        // dup2 onto itself would keep the close-on-exec flag.
        if (ready[1] == 3)
            fcntl(3, F_SETFD, 0);
        else
            dup2(ready[1], 3);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(log >= 0 ? log : null, 2);
        std::string display = ":" + std::to_string(n), screen = size + "x" + std::to_string(depth);
        execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten",
               "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    char buffer[16] = {};
    pollfd p{ready[0], POLLIN, 0};
    ssize_t got = poll(&p, 1, 10000) > 0 ? read(ready[0], buffer, sizeof buffer - 1) : -1;
    close(ready[0]);
    int taken = -1;
    // The number comes before the server takes connections: wait until one is served.
    if (got > 0 && std::sscanf(buffer, "%d", &taken) == 1 && taken == n && Serves(":" + std::to_string(n))) {
        if (log >= 0) close(log);
        return pid;
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got < 0)
        *why = "Xvfb did not say it was ready within 10 s";
    else if (got == 0)
        *why = WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "Xvfb could not be run (is it installed?)"
                                                                : "Xvfb ended before it was ready";
    else if (taken != n)
        *why = "Xvfb took display " + std::to_string(taken) + " instead";
    else
        *why = "Xvfb said it was ready but served no connection within 10 s";
    if (log >= 0) {
        *why += Said(log);
        close(log);
    }
    return -1;
}

}  // namespace

XServer::XServer(int depth, const std::string& size) {
    int first, last;
    Range(first, last);
    const int allotted = Allotted();
    if (allotted >= 0) {
        std::string why = allotted < first || allotted > last
                              ? "lies outside SORVANE_TEST_DISPLAYS " + std::to_string(first) + "-" +
                                    std::to_string(last) + " (the build was configured for another range)"
                              : TryDisplay(allotted, depth, size);
        if (why.empty()) return;
        // Taken from outside the suite, by a server left over or another run: another will do.
        std::fprintf(stderr, "display :%d, allotted by CTest, %s; looking for another\n", allotted, why.c_str());
    }
    // Tests running side by side may hold every display of the range for a while.
    for (int round = 0; round < 60; ++round) {
        if (round) sleep(1);
        failure_.clear();
        for (int n = first; n <= last; ++n) {
            std::string why = TryDisplay(n, depth, size);
            if (why.empty()) {
                failure_.clear();
                return;
            }
            failure_ += ":" + std::to_string(n) + " " + why + "\n";
        }
    }
    failure_ = "no display of " + std::to_string(first) + "-" + std::to_string(last) +
               " could be had in 60 rounds; in the last one:\n" + failure_;
}

std::string XServer::TryDisplay(int n, int depth, const std::string& size) {
    // Tests take their displays through a lock of their own: Xvfb alone lets two servers
    // start on one display number.
    std::string claim = "/tmp/sorvane-test-display-" + std::to_string(n) + ".lock";
    claim_ = open(claim.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (claim_ < 0) return "can't open " + claim + ": " + std::strerror(errno);
    std::string why;
    if (flock(claim_, LOCK_EX | LOCK_NB) == 0)
        pid_ = Start(n, depth, size, &why);
    else
        why = "is held by another test (" + claim + ")";
    if (pid_ > 0) {
        display_ = ":" + std::to_string(n);
        return "";
    }
    close(claim_);
    claim_ = -1;
    return why;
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
