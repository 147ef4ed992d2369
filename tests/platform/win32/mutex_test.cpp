// The named mutex across two real processes, and its lock file's safety.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/win32/kernel.h"

namespace {

// The tests create named mutexes with the lock directory pointed at a fresh temporary one, and
// play the second process by running this same program again with --hold-mutex. The child prints
// its creation error as one line on stdout, which StartHolder reads, and then lives until
// StopHolder closes its stdin. SetUp saves XDG_RUNTIME_DIR before changing it and TearDown puts it
// back, so a test is free to alter the variable in between.
class Mutex : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array.
        char tmpl[] = "/tmp/sorvane-mutex-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        hadOld = old != nullptr;
        // Copied before setenv, which may invalidate the pointer getenv returned.
        if (old) oldValue = old;
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
    void TearDown() override {
        if (hadOld) {
            setenv("XDG_RUNTIME_DIR", oldValue.c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
        std::string cmd = "rm -rf '" + dir + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }

    // Starts this test program as a holder of the mutex; returns the error it reported.
    DWORD StartHolder(const char* name, pid_t& pid, int& toChild) {
        int in[2], out[2];
        EXPECT_EQ(pipe(in), 0);
        EXPECT_EQ(pipe(out), 0);
        pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            // If the child kept its own copy of the write end, its stdin would never reach end of
            // file when the parent closes the pipe.
            close(in[1]);
            close(out[0]);
            char self[PATH_MAX];
            ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
            // readlink adds no terminator, hence the byte kept spare above. A failed call leaves
            // an empty path.
            self[n > 0 ? n : 0] = 0;
            execl(self, self, "--hold-mutex", name, static_cast<char*>(nullptr));
            // _exit skips the exit handlers and stdio buffers copied from the parent by fork.
            _exit(127);
        }
        close(in[0]);
        // With the parent's copy closed, the read loop below ends even when the child dies without
        // printing a newline.
        close(out[1]);
        toChild = in[1];
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        return DWORD(std::strtoul(line.c_str(), nullptr, 10));
    }
    int StopHolder(pid_t pid, int toChild) {
        close(toChild);
        int status = 0;
        waitpid(pid, &status, 0);
        // This is the raw wait status: 0 means a normal exit with code 0, while exit code 1 would
        // show as 256.
        return status;
    }

    std::string dir, oldValue;
    bool hadOld = false;
};

TEST_F(Mutex, SecondProcessFindsItUntilTheFirstEnds) {
    pid_t pid;
    int toChild;
    ASSERT_EQ(StartHolder("Sorvane", pid, toChild), ERROR_SUCCESS);

    HANDLE second = CreateMutexA(nullptr, TRUE, "Sorvane");
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(ReleaseMutex(second));  // never owned

    EXPECT_EQ(StopHolder(pid, toChild), 0);
    HANDLE mine = CreateMutexA(nullptr, TRUE, "Sorvane");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(ReleaseMutex(mine));
    // The first release gave up ownership. The name itself stays taken, as the refused holder
    // below shows.
    EXPECT_FALSE(ReleaseMutex(mine));

    // Held by this process now: another process is refused, and so is a second creation here.
    ASSERT_EQ(StartHolder("Sorvane", pid, toChild), ERROR_ALREADY_EXISTS);
    StopHolder(pid, toChild);
    CreateMutexA(nullptr, TRUE, "Sorvane");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
}

TEST_F(Mutex, NeverFollowsASymlink) {
    std::string target = dir + "/elsewhere";
    // The target doesn't exist, so an open that created through the link would leave a file there
    // for lstat to find.
    ASSERT_EQ(symlink(target.c_str(), (dir + "/sorvane-mutex-Trap.lock").c_str()), 0);
    EXPECT_EQ(CreateMutexA(nullptr, TRUE, "Trap"), nullptr);
    struct stat st;
    EXPECT_NE(lstat(target.c_str(), &st), 0);  // nothing was created through the link
}

TEST_F(Mutex, FallsBackToAPrivateDirectory) {
    unsetenv("XDG_RUNTIME_DIR");
    // The fallback directory is shared by every run of this user, so the process id keeps the lock
    // file's name distinct.
    std::string name = "SorvaneFallback" + std::to_string(getpid());
    ASSERT_NE(CreateMutexA(nullptr, TRUE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    std::string fallback = "/tmp/sorvane-" + std::to_string(geteuid());
    struct stat st;
    ASSERT_EQ(lstat(fallback.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::string file = fallback + "/sorvane-mutex-" + name + ".lock";
    // TearDown removes only the temporary directory, so this file is deleted here, which also
    // proves it was there.
    EXPECT_EQ(unlink(file.c_str()), 0);
}

}  // namespace
