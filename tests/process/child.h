// A program run as a child process for the tests that need a real process: its standard
// output read line by line, its standard error kept, signals sent, its end awaited.
#pragma once

#include <string>
#include <vector>

namespace proc {

// What the child's standard output or error is: a pipe the test reads, a pipe whose
// reader is gone before the child starts, or no descriptor at all.
enum class Stream { Read, ReaderGone, Closed };
struct Streams {
    Stream out = Stream::Read;
    Stream err = Stream::Read;
};

class Child {
public:
    // Runs program with args in folder cwd; env entries ("NAME=value") are set on top of
    // this process's environment, and an entry "NAME=" with nothing after it removes NAME.
    Child(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
          const std::string& cwd, Streams streams = {});
    ~Child();  // kills a child still running
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Reads standard output until a line starting with prefix; false at its end or after
    // timeoutMs.
    bool WaitForLine(const std::string& prefix, int timeoutMs);
    void Signal(int signal);
    // The exit code; -1 when it did not end in time (it is then killed), 128 + the signal
    // when a signal ended it.
    int Wait(int timeoutMs);
    // Whether it has ended, without waiting or killing it; Wait then gives the code.
    bool Ended();
    // Milliseconds from the last Signal to the end seen by Wait.
    double MsFromSignalToEnd() const { return signalToEndMs_; }
    const std::string& Output() const { return out_; }
    const std::string& Errors() const { return err_; }
    int Pid() const { return pid_; }

private:
    // Takes what the pipes hold, waiting up to timeoutMs for something; the bytes read.
    std::size_t Drain(int timeoutMs);

    int pid_ = -1;
    int outFd_ = -1, errFd_ = -1;
    std::string out_, err_;
    std::size_t outRead_ = 0;  // how much of out_ WaitForLine has looked at
    double signalledAt_ = 0, signalToEndMs_ = -1;
    int status_ = -2;
};

// Milliseconds of the monotonic clock.
double NowMs();

}  // namespace proc
