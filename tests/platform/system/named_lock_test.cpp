// Named locks as the interface gives them: where each lives, who holds it, why one can't be had.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/system.h"
#include "tests/test_session.h"

namespace {

using State = sys::NamedLock::State;

// Takes named locks and checks the state, path and reason reported for each. Each test makes a
// PrivateRuntimeDir first, so the lock paths lie in a directory of its own. The slash and the
// backslash in a name both turn into underscores in the file name.
TEST(NamedLock, OneHoldAtATimeEvenInOneProcess) {
    PrivateRuntimeDir runtime;
    const sys::NamedLock first = sys::TakeNamedLock("Sorvane a/b\\c");
    EXPECT_EQ(first.state, State::Taken);
    EXPECT_EQ(first.where, runtime.Path() + "/sorvane-mutex-Sorvane a_b_c.lock");
    EXPECT_TRUE(first.why.empty());
    struct stat st;
    // lstat doesn't follow links, so the check is on the entry itself.
    ASSERT_EQ(lstat(first.where.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));

    const sys::NamedLock second = sys::TakeNamedLock("Sorvane a/b\\c");
    EXPECT_EQ(second.state, State::HeldElsewhere);
    EXPECT_EQ(second.where, first.where);
    EXPECT_EQ(sys::TakeNamedLock("Another").state, State::Taken);
}

TEST(NamedLock, AnEntryOfAnotherKindThatCantBeClearedSaysWhy) {
    PrivateRuntimeDir runtime;
    const std::string place = runtime.Path() + "/sorvane-mutex-Busy.lock";
    ASSERT_EQ(mkdir(place.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((place + "/inside").c_str(), 0700), 0);  // not empty: it stays
    const sys::NamedLock lock = sys::TakeNamedLock("Busy");
    EXPECT_EQ(lock.state, State::Unavailable);
    EXPECT_EQ(lock.where, place);
    // rfind from position 0 is a prefix test: the text after the colon is left open.
    EXPECT_EQ(lock.why.rfind("a directory is in its place: ", 0), 0u) << lock.why;
    // Inner directory first, since rmdir removes only empty ones.
    rmdir((place + "/inside").c_str());
    rmdir(place.c_str());
}

}  // namespace
