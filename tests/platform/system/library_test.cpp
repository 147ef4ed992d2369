// Shared libraries opened by name and their functions found by name.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>

#include "platform/system/system.h"

namespace {

TEST(SharedLibraries, OpensOneAndCallsItsFunction) {
    std::string error = "untouched";
    const sys::Library z = sys::OpenLibrary("libz.so.1", &error);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(error, "untouched");
    using Version = const char* (*)();
    const auto version = reinterpret_cast<Version>(sys::FindSymbol(z, "zlibVersion"));
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(version(), zlibVersion());
    EXPECT_EQ(sys::FindSymbol(z, "no_such_function_here"), nullptr);
    // What the process has loaded already is found without opening anything.
    EXPECT_EQ(sys::FindSymbol(sys::kLoaded, "strlen"), reinterpret_cast<void*>(&::strlen));
}

TEST(SharedLibraries, OneThatIsMissingSaysWhy) {
    std::string error;
    EXPECT_EQ(sys::OpenLibrary("libsorvane-missing.so.7", &error), nullptr);
    EXPECT_NE(error.find("libsorvane-missing.so.7"), std::string::npos) << error;
    EXPECT_EQ(sys::OpenLibrary("libsorvane-missing.so.7", nullptr), nullptr);
}

}  // namespace
