// Child processes for the tests: fork and exec with pipes on standard output and error.
#include "tests/process/child.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace proc {

// Runs a program as a child process, collects its standard output and error, and reports how it
// ended. The constructor forks and execs; Drain moves bytes from the pipes into out_ and err_, and
// the waiting methods call it as they poll, so the child doesn't stall on a full pipe meanwhile.
// status_ is -2 until the child is reaped, which keeps it from being reaped twice; then it is the
// exit code, 128 plus the signal number, or -1 after a timeout in Wait. Times are monotonic
// milliseconds, so setting the system clock doesn't disturb them.
double NowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

Child::Child(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
             const std::string& cwd, Streams streams) {
    int out[2], err[2];
    // Close-on-exec drops these descriptors in the new program; the copies dup2 puts on 1 and 2
    // don't inherit the flag and survive.
    if (pipe2(out, O_CLOEXEC) != 0) return;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return;
    }
    // A reader gone before the child exists: its first write finds the pipe broken.
    if (streams.out == Stream::ReaderGone) close(std::exchange(out[0], -1));
    if (streams.err == Stream::ReaderGone) close(std::exchange(err[0], -1));
    std::vector<std::string> argvStrings{program};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (streams.out == Stream::Closed) close(1);
        if (streams.err == Stream::Closed) close(2);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        for (const std::string& e : env) {
            // Both "A" and "A=" remove A from the environment; "A=b=c" splits at the first sign
            // and sets it to "b=c".
            std::size_t eq = e.find('=');
            std::string name = e.substr(0, eq), value = eq == std::string::npos ? "" : e.substr(eq + 1);
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        std::vector<char*> argv;
        for (std::string& a : argvStrings) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The test runner's signal dispositions are not the child's business.
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(s, SIG_DFL);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied
        // from the test process; 127 tells this from the 126 of a failed chdir.
        _exit(127);
    }
    // While the parent held a write end, reading would never come to the end of the stream.
    close(out[1]);
    close(err[1]);
    outFd_ = out[0];
    errFd_ = err[0];
}

Child::~Child() {
    // A reaped child's pid may already belong to another process, so only an unreaped one is
    // killed.
    if (pid_ > 0 && status_ == -2) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (outFd_ >= 0) close(outFd_);
    if (errFd_ >= 0) close(errFd_);
}

std::size_t Child::Drain(int timeoutMs) {
    // poll skips negative descriptors, so a stream already closed can stay in the array.
    pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    if (poll(fds, 2, timeoutMs) <= 0) return 0;
    char buffer[4096];
    std::size_t total = 0;
    for (int i = 0; i < 2; ++i) {
        // A hang-up without data is read too: the read of 0 bytes is what closes the stream.
        if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
        ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) {
            (i == 0 ? out_ : err_).append(buffer, std::size_t(n));
            total += std::size_t(n);
        } else if (n == 0) {
            // At its end: nothing more will come.
            close(i == 0 ? outFd_ : errFd_);
            (i == 0 ? outFd_ : errFd_) = -1;
        }
    }
    return total;
}

bool Child::WaitForLine(const std::string& prefix, int timeoutMs) {
    double until = NowMs() + timeoutMs;
    for (;;) {
        std::size_t end;
        while ((end = out_.find('\n', outRead_)) != std::string::npos) {
            bool match = out_.compare(outRead_, prefix.size(), prefix) == 0;
            // Lines are used up whether they match or not, so a later call can't find one that was
            // passed over.
            outRead_ = end + 1;
            if (match) return true;
        }
        double left = until - NowMs();
        if (left <= 0 || pid_ <= 0) return false;
        int status;
        if (status_ == -2 && waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            while (Drain(0) > 0) {
            }
            continue;
        }
        // The child has ended, so an unfinished last line will never be completed.
        if (status_ != -2 && out_.find('\n', outRead_) == std::string::npos) return false;
        // At most 50 ms a turn, so that the child's end is noticed. The added 1 keeps a remainder
        // such as 0.4 ms from becoming a poll of 0 and a busy loop.
        Drain(int(left) + 1 > 50 ? 50 : int(left) + 1);
    }
}

void Child::Signal(int signal) {
    signalledAt_ = NowMs();
    // kill with a pid of 0 or -1 would signal a whole group of processes.
    if (pid_ > 0) kill(pid_, signal);
}

bool Child::Ended() {
    if (pid_ <= 0) return true;
    if (status_ != -2) return true;
    int status;
    if (waitpid(pid_, &status, WNOHANG) != pid_) {
        Drain(0);
        return false;
    }
    if (signalledAt_ > 0) signalToEndMs_ = NowMs() - signalledAt_;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // What the child wrote before it ended can still be in the pipes.
    while (Drain(0) > 0) {
    }
    return true;
}

int Child::Wait(int timeoutMs) {
    if (pid_ <= 0) return -1;
    double until = NowMs() + timeoutMs;
    while (status_ == -2) {
        int status;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            if (signalledAt_ > 0) signalToEndMs_ = NowMs() - signalledAt_;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (NowMs() > until) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            status_ = -1;
            break;
        }
        // Also paces the loop, waiting up to 5 ms for output.
        Drain(5);
    }
    while (Drain(0) > 0) {
    }
    return status_;
}

}  // namespace proc
