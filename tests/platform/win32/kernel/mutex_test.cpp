// The named mutex across two real processes, and its lock file's safety.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win32/kernel/kernel.h"
#include "tests/test_host.h"
#include "tests/test_session.h"

namespace {

class Mutex : public testing::Test {
protected:
    PrivateRuntimeDir runtime;
    const std::string& dir = runtime.Path();
};

TEST_F(Mutex, SecondProcessFindsItUntilTheFirstEnds) {
    MutexHolder holder;
    ASSERT_EQ(StartMutexHolder("Sorvane", holder), ERROR_SUCCESS);

    HANDLE second = CreateMutexA(nullptr, TRUE, "Sorvane");
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(ReleaseMutex(second));  // never owned

    EXPECT_EQ(StopMutexHolder(holder), 0);
    HANDLE mine = CreateMutexA(nullptr, TRUE, "Sorvane");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(ReleaseMutex(mine));
    EXPECT_FALSE(ReleaseMutex(mine));

    // Held by this process now: another process is refused, and so is a second creation here.
    ASSERT_EQ(StartMutexHolder("Sorvane", holder), ERROR_ALREADY_EXISTS);
    StopMutexHolder(holder);
    CreateMutexA(nullptr, TRUE, "Sorvane");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
}

TEST_F(Mutex, NeverFollowsASymlink) {
    std::string target = dir + "/elsewhere";
    ASSERT_EQ(symlink(target.c_str(), (dir + "/sorvane-mutex-Trap.lock").c_str()), 0);
    // The link is replaced by a lock file of our own.
    EXPECT_NE(CreateMutexA(nullptr, TRUE, "Trap"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    struct stat st;
    EXPECT_NE(lstat(target.c_str(), &st), 0);  // nothing was created through the link
    ASSERT_EQ(lstat((dir + "/sorvane-mutex-Trap.lock").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(Mutex, FallsBackToAPrivateDirectory) {
    unsetenv("XDG_RUNTIME_DIR");
    std::string name = "SorvaneFallback" + std::to_string(getpid());
    ASSERT_NE(CreateMutexA(nullptr, TRUE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    std::string fallback = "/tmp/sorvane-" + std::to_string(geteuid());
    struct stat st;
    ASSERT_EQ(lstat(fallback.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::string file = fallback + "/sorvane-mutex-" + name + ".lock";
    EXPECT_EQ(unlink(file.c_str()), 0);
}

}  // namespace
