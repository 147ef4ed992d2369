// LoadLibraryA, GetProcAddress and FreeLibrary over the module table.
#include "platform/win32/kernel/module.h"

#include <gtest/gtest.h>

#include "platform/ddraw/legacy.h"
#include "platform/win32/kernel/kernel.h"

namespace {

TEST(Module, ProvidesDirectDrawAndNothingElse) {
    HMODULE ddraw = LoadLibraryA("DDRAW.DLL");
    ASSERT_NE(ddraw, nullptr);
    // The pointer has to be the linked function itself, not a wrapper with the same behaviour.
    EXPECT_EQ(GetProcAddress(ddraw, "DirectDrawCreate"), reinterpret_cast<FARPROC>(&DirectDrawCreate));
    EXPECT_EQ(GetProcAddress(ddraw, "DirectDrawCreateEx"), reinterpret_cast<FARPROC>(&DirectDrawCreateEx));
    EXPECT_EQ(GetProcAddress(ddraw, "directdrawcreate"), nullptr);  // entry points keep their case
    EXPECT_EQ(GetLastError(), 127u);
    EXPECT_TRUE(FreeLibrary(ddraw));
    // The empty name and the name with something added show that the whole name has to match, not
    // just its beginning.
    for (const char* missing : {"DINPUT.DLL", "D3D8.DLL", "dpnhpast.dll", "", "DDRAW.DLL.x"}) {
        EXPECT_EQ(LoadLibraryA(missing), nullptr) << missing;
        EXPECT_EQ(GetLastError(), 126u);
    }
    // Failed loads must not count. The total is shared by all the tests here, so each one has to
    // free what it loaded.
    EXPECT_EQ(win32::LoadedModules(), 0);
}

TEST(Module, NamesMatchWithoutCaseAndWithTheDefaultExtension) {
    HMODULE a = LoadLibraryA("ddraw.dll");
    HMODULE b = LoadLibraryA("DDraw");
    // The folder is ignored and only the file name is compared.
    HMODULE c = LoadLibraryA("C:\\WINDOWS\\SYSTEM\\Ddraw.Dll");
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    EXPECT_EQ(LoadLibraryA("DDRAW."), nullptr);  // a trailing dot means no extension
    // Three successful loads share one handle and the failed one adds nothing. After two frees the
    // module is still loaded; the third takes it out.
    EXPECT_EQ(win32::LoadCount("DDRAW.DLL"), 3);
    FreeLibrary(a);
    FreeLibrary(b);
    EXPECT_EQ(win32::LoadedModules(), 1);
    FreeLibrary(c);
    EXPECT_EQ(win32::LoadedModules(), 0);
}

TEST(Module, AFreedHandleIsNoLongerValid) {
    HMODULE ddraw = LoadLibraryA("DDRAW.DLL");
    ASSERT_TRUE(FreeLibrary(ddraw));
    // The handle's value hasn't changed, so validity has to come from the load count and not from
    // the pointer being non-null.
    EXPECT_FALSE(FreeLibrary(ddraw));
    EXPECT_EQ(GetProcAddress(ddraw, "DirectDrawCreate"), nullptr);
    EXPECT_FALSE(FreeLibrary(nullptr));
    EXPECT_EQ(win32::LoadCount("DDRAW.DLL"), 0);
}

TEST(Module, AnInjectedTableReplacesTheProvidedOne) {
    const std::vector<win32::ModuleDefinition> table = {{"Extra.dll", {{"Entry", nullptr}}}};
    win32::SetModuleTable(&table);
    EXPECT_EQ(LoadLibraryA("DDRAW.DLL"), nullptr);
    HMODULE extra = LoadLibraryA("EXTRA.DLL");
    EXPECT_NE(extra, nullptr);
    // The table is a local object passed by address, so it has to be withdrawn before the test
    // returns.
    win32::SetModuleTable(nullptr);
    EXPECT_EQ(win32::LoadedModules(), 1);
    EXPECT_TRUE(FreeLibrary(extra));  // still valid after the table went away
    EXPECT_EQ(win32::LoadedModules(), 0);
}

}  // namespace
