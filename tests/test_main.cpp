// Entry point of the test program: every test starts on a fresh headless host. Run as
// `sorvane_tests --hold-mutex NAME` it is instead a second process that holds a named
// mutex until its standard input closes; as `sorvane_tests --draw-fallback-text`, a
// process that draws text under the font configuration it was given.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/window.h"
#include "tests/test_host.h"
#include "tests/test_session.h"

namespace {
std::unique_ptr<headless::HeadlessHost> current;

class FreshHost : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { ResetTestHost(); }
};

// Reports the creation's last error on stdout, then waits for stdin to close.
int HoldMutex(const char* name) {
    CreateMutexA(nullptr, TRUE, name);
    std::printf("%u\n", unsigned(GetLastError()));
    std::fflush(stdout);
    char c;
    while (read(0, &c, 1) > 0) {
    }
    return 0;
}
}  // namespace

unsigned StartMutexHolder(const char* name, MutexHolder& holder) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return ~0u;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[1]);
        close(out[0]);
        char self[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        self[n > 0 ? n : 0] = 0;
        execl(self, self, "--hold-mutex", name, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    holder.pid = pid;
    holder.toChild = in[1];
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    return line.empty() ? ~0u : unsigned(std::strtoul(line.c_str(), nullptr, 10));
}

int StopMutexHolder(MutexHolder& holder) {
    if (holder.pid < 0) return -1;
    close(holder.toChild);
    int status = 0;
    waitpid(holder.pid, &status, 0);
    holder = MutexHolder{};
    return status;
}

PrivateRuntimeDir::PrivateRuntimeDir() {
    char tmpl[] = "/tmp/sorvane-test-XXXXXX";
    if (mkdtemp(tmpl)) path_ = tmpl;
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    hadOld_ = old != nullptr;
    if (old) old_ = old;
    setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
}

PrivateRuntimeDir::~PrivateRuntimeDir() {
    if (hadOld_) {
        setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    } else {
        unsetenv("XDG_RUNTIME_DIR");
    }
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
}

headless::HeadlessHost& TestHost() { return *current; }

void ResetTestHost() {
    win32::ResetWindows();
    auto fresh = std::make_unique<headless::HeadlessHost>();
    host::Install(fresh.get());
    current = std::move(fresh);
}

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--hold-mutex") == 0) return HoldMutex(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "--draw-fallback-text") == 0) return DrawFallbackText();
    testing::InitGoogleTest(&argc, argv);
    // The music's levels go to a cache folder of the run's own, never the user's; it goes
    // when the program ends, but not with a forked child, nor with a death test's run of
    // this program, which shares its parent's.
    static struct CacheDir {
        char path[32] = "/tmp/sorvane-test-cache-XXXXXX";
        pid_t owner = 0;
        CacheDir() {
            const char* inherited = std::getenv("XDG_CACHE_HOME");
            if (inherited && std::strncmp(inherited, path, 24) == 0) return;
            if (!mkdtemp(path)) return;
            setenv("XDG_CACHE_HOME", path, 1);
            owner = getpid();
        }
        ~CacheDir() {
            if (getpid() == owner) std::system(("rm -rf '" + std::string(path) + "'").c_str());
        }
    } cache;
    ResetTestHost();
    testing::UnitTest::GetInstance()->listeners().Append(new FreshHost);
    return RUN_ALL_TESTS();
}
