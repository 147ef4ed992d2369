// The DirectX probe: every rung of the ladder over an injected module table and objects
// that fail on demand; after every return nothing stays loaded, created or initialised.
#include "sysinfo/dx_probe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ddraw/legacy.h"
#include "platform/dmusic/dmusic.h"
#include "platform/win32/com/com.h"
#include "platform/win32/kernel/module.h"

namespace {

// Which step fails, and what the fakes were asked.
struct Script {
    // With every flag false, each step succeeds. The fakes read these flags when called, except
    // musicFails, which the test turns into an empty class table so that the class isn't found at
    // all.
    bool createFails = false, directDraw2Missing = false, cooperativeFails = false, surfaceFails = false;
    bool surface3Missing = false, surface4Missing = false, musicFails = false, createExFails = false;
} script;
// Filled in by the fakes while the probe runs, because by the time it returns the objects and
// modules are gone. The starting values differ from the expected ones, so a call that never came
// is noticed too.
struct Seen {
    bool createArgumentsNull = false, createExArgumentsRight = false, musicArgumentsRight = false;
    // Not null on purpose: the probe is expected to pass a null window, and a null start value
    // would hide a missing call.
    HWND cooperativeWindow = reinterpret_cast<HWND>(1);
    DWORD cooperativeFlags = 0;
    DWORD descSize = 0, descFlags = 0, descCaps = 0;
    bool descRestZero = false;
    int dinputLoadsAtCooperative = -1, ddrawLoadsAtCreateEx = -1, objectsAliveAtMusic = -1;
} seen;
// Fakes created and not yet destroyed; 0 after a probe means that every reference was given back.
int live = 0;

// One class plays both the DirectDraw object and the surface, and also stands in for the
// DirectMusic and DirectDraw 7 objects. surface_ decides which interfaces it admits to. As both
// bases bring their own IUnknown, the casts at creation choose which base the caller's pointer
// refers to.
class Fake : public IDirectDraw, public IDirectDrawSurface {
public:
    explicit Fake(bool isSurface) : surface_(isSurface) { ++live; }
    HRESULT QueryInterface(REFIID iid, void** out) override {
        *out = nullptr;
        const bool answer = surface_ ? (iid == IID_IDirectDrawSurface3 && !script.surface3Missing) ||
                                           (iid == IID_IDirectDrawSurface4 && !script.surface4Missing)
                                     : iid == IID_IDirectDraw2 && !script.directDraw2Missing;
        if (!answer) return E_NOINTERFACE;
        *out = static_cast<IDirectDraw*>(new Fake(surface_));
        // Success hands out a new object with its own count rather than another reference to this
        // one, so an interface that the probe forgets to release keeps live above 0.
        return S_OK;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        // The count is copied first, since members can't be read once the object has deleted
        // itself.
        const ULONG left = --references_;
        if (left == 0) {
            --live;
            delete this;
        }
        return left;
    }
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
        // Taken at this moment because the load count after the probe couldn't show whether
        // DINPUT.DLL was freed before or after this step.
        seen.dinputLoadsAtCooperative = win32::LoadCount("DINPUT.DLL");
        seen.cooperativeWindow = window;
        seen.cooperativeFlags = flags;
        return script.cooperativeFails ? DDERR_GENERIC : DD_OK;
    }
    HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** out, IUnknown*) override {
        seen.descSize = desc->dwSize;
        seen.descFlags = desc->dwFlags;
        seen.descCaps = desc->ddsCaps.dwCaps;
        // The three fields the probe should set are blanked in a copy, and what remains is
        // compared with an all-zero descriptor, so stray data in any other field is caught.
        DDSURFACEDESC rest = *desc;
        rest.dwSize = rest.dwFlags = rest.ddsCaps.dwCaps = 0;
        const DDSURFACEDESC zero{};
        seen.descRestZero = std::memcmp(&rest, &zero, sizeof rest) == 0;
        // Fails only after the descriptor is recorded, and leaves *out untouched.
        if (script.surfaceFails) return DDERR_GENERIC;
        *out = static_cast<IDirectDrawSurface*>(new Fake(true));
        return DD_OK;
    }

private:
    bool surface_;
    ULONG references_ = 1;
};

HRESULT FakeCreate(GUID* driver, IDirectDraw** out, IUnknown* outer) {
    // The default driver and no aggregation: both pointers have to be null.
    seen.createArgumentsNull = !driver && !outer;
    if (script.createFails) return DDERR_GENERIC;
    *out = new Fake(false);
    return DD_OK;
}
HRESULT FakeCreateEx(GUID* driver, void** out, REFIID iid, IUnknown* outer) {
    // DirectDrawCreateEx lives in DDRAW.DLL, so the module must still be loaded when the call
    // arrives.
    seen.ddrawLoadsAtCreateEx = win32::LoadCount("DDRAW.DLL");
    seen.createExArgumentsRight = !driver && !outer && iid == IID_IDirectDraw7;
    if (script.createExFails) return DDERR_GENERIC;
    *out = static_cast<IDirectDraw*>(new Fake(false));
    return DD_OK;
}
HRESULT FakeMusic(REFIID iid, void** out) {
    seen.musicArgumentsRight = iid == IID_IDirectMusic;
    // Read before the new object below is made, so it counts only what the probe still holds from
    // earlier steps.
    seen.objectsAliveAtMusic = live;
    *out = static_cast<IDirectDraw*>(new Fake(false));
    return S_OK;
}
const std::vector<win32::ComClass> kMusicClass = {{&CLSID_DirectMusic, &FakeMusic}};
// With no class registered, creating DirectMusic fails without FakeMusic being called.
const std::vector<win32::ComClass> kNoClasses;
// Its address has to be found for the ladder to go on, but a call to it fails the test.
void NeverCalled() { ADD_FAILURE() << "DirectInputCreateA is only looked up"; }

// The auto parameter takes functions of any signature, so the different fakes fit the one pointer
// type that an export table holds.
FARPROC Entry(auto* function) { return reinterpret_cast<FARPROC>(function); }

// Everything is present by default, so a rung names just the piece it takes away.
struct Modules {
    bool ddraw = true, directDrawCreate = true, directDrawCreateEx = true;
    bool dinput = true, directInputCreate = true, d3d8 = true, dpnhpast = true;
};

std::vector<win32::ModuleDefinition> TableOf(const Modules& m) {
    std::vector<win32::ModuleDefinition> table;
    if (m.ddraw) {
        // A missing module and a missing export are separate failures with their own debug lines,
        // so the two are switched separately. The lower-case name also has to match the DDRAW.DLL
        // that the fakes ask about.
        win32::ModuleDefinition ddraw{"ddraw.dll", {}};
        if (m.directDrawCreate) ddraw.exports.push_back({"DirectDrawCreate", Entry(&FakeCreate)});
        if (m.directDrawCreateEx) ddraw.exports.push_back({"DirectDrawCreateEx", Entry(&FakeCreateEx)});
        table.push_back(ddraw);
    }
    if (m.dinput)
        table.push_back({"DINPUT.DLL", m.directInputCreate ? std::vector<win32::ModuleExport>{{"DirectInputCreateA", Entry(&NeverCalled)}}
                                                           : std::vector<win32::ModuleExport>{}});
    if (m.d3d8) table.push_back({"D3D8.DLL", {}});
    if (m.dpnhpast) table.push_back({"DPNHPAST.DLL", {}});
    return table;
}

// One way for the probe to stop: what is taken away or made to fail, and the version code and
// debug line expected then.
struct Rung {
    const char* name;
    Modules modules;
    Script script;
    DWORD code;
    const char* debugText;  // "" for none
};

// The code generally tells how far the ladder got, but not always: a failing cooperative level or
// primary surface gives 0 even though 0x200 was already passed. Both DirectDrawCreateEx failures
// keep the 0x601 earned by DirectMusic.
const Rung kRungs[] = {
    {"no DDRAW.DLL", {.ddraw = false}, {}, 0, "Couldn't LoadLibrary DDraw\n"},
    {"no DirectDrawCreate", {.directDrawCreate = false}, {}, 0, "Couldn't GetProcAddress DirectDrawCreate\n"},
    {"DirectDrawCreate fails", {}, {.createFails = true}, 0, "Couldn't create DDraw\n"},
    {"no IDirectDraw2", {}, {.directDraw2Missing = true}, 0x100, "Couldn't QI DDraw2\n"},
    {"no DINPUT.DLL", {.dinput = false}, {}, 0x200, "Couldn't LoadLibrary DInput\n"},
    {"no DirectInputCreateA", {.directInputCreate = false}, {}, 0x200, "Couldn't GetProcAddress DInputCreate\n"},
    {"cooperative level fails", {}, {.cooperativeFails = true}, 0, "Couldn't Set coop level\n"},
    {"primary surface fails", {}, {.surfaceFails = true}, 0, "Couldn't CreateSurface\n"},
    {"no IDirectDrawSurface3", {}, {.surface3Missing = true}, 0x300, "Couldn't QI DDS3\n"},
    {"no IDirectDrawSurface4", {}, {.surface4Missing = true}, 0x500, "Couldn't QI DDS4\n"},
    {"no DirectMusic", {}, {.musicFails = true}, 0x600, "Couldn't create CLSID_DirectMusic\n"},
    {"no DirectDrawCreateEx", {.directDrawCreateEx = false}, {}, 0x601, "Couldn't GetProcAddress DirectDrawCreateEx\n"},
    {"DirectDrawCreateEx fails", {}, {.createExFails = true}, 0x601, "Couldn't DirectDrawCreateEx\n"},
    {"no D3D8.DLL", {.d3d8 = false}, {}, 0x700, "Couldn't LoadLibrary D3D8.DLL\n"},
    {"no dpnhpast.dll", {.dpnhpast = false}, {}, 0x800, "Couldn't LoadLibrary dpnhpast.dll\n"},
    {"everything", {}, {}, 0x801, ""},
};

class ProbeTest : public testing::Test {
protected:
    // script, seen and live are globals shared by the fakes, so each test has to start them
    // afresh.
    void SetUp() override {
        script = {};
        seen = {};
        live = 0;
        win32::SetClassTableForTesting(&kMusicClass);
        // The probe's lines reach stderr only when asked for.
        setenv("SORVANE_DEBUG", "1", 1);
    }
    void TearDown() override {
        // The variable and both tables outlast a test, so they are put back for whichever test
        // runs next.
        unsetenv("SORVANE_DEBUG");
        win32::SetModuleTable(nullptr);
        win32::SetClassTableForTesting(nullptr);
    }
};

TEST_F(ProbeTest, EveryRungGivesItsCodeAndDebugLineAndLeavesNothingBehind) {
    for (const Rung& rung : kRungs) {
        SCOPED_TRACE(rung.name);
        script = rung.script;
        // Set on each turn of the loop, since the rung without DirectMusic would otherwise leave
        // its empty table to the rungs after it.
        win32::SetClassTableForTesting(script.musicFails ? &kNoClasses : &kMusicClass);
        const auto table = TableOf(rung.modules);
        win32::SetModuleTable(&table);
        // Compared with the count before the probe, not with 0, so only the probe's own COM
        // initialisation has to be balanced.
        const int comBefore = win32::ComInitializations();
        testing::internal::CaptureStderr();
        const DWORD code = ProbeDirectXVersion();
        const std::string debug = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, rung.code);
        EXPECT_EQ(debug, rung.debugText);
        // Checked for every rung because each stops at a different point, with different modules
        // and objects to give back.
        EXPECT_EQ(win32::LoadedModules(), 0);
        EXPECT_EQ(live, 0);
        EXPECT_EQ(win32::ComInitializations(), comBefore);
    }
}

TEST_F(ProbeTest, AsksWithTheArgumentsOfEachGeneration) {
    // All modules present and nothing failing: only a full climb reaches every fake and fills in
    // all of seen.
    const auto table = TableOf({});
    win32::SetModuleTable(&table);
    testing::internal::CaptureStderr();
    ASSERT_EQ(ProbeDirectXVersion(), 0x801u);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(seen.createArgumentsNull);
    EXPECT_EQ(seen.cooperativeWindow, nullptr);
    EXPECT_EQ(seen.cooperativeFlags, DDSCL_NORMAL);
    // 108 is the size of the older DDSURFACEDESC in its 32-bit layout; DDSURFACEDESC2 is larger,
    // at 124.
    EXPECT_EQ(seen.descSize, 108u);
    EXPECT_EQ(seen.descFlags, DDSD_CAPS);
    EXPECT_EQ(seen.descCaps, DDSCAPS_PRIMARYSURFACE);
    EXPECT_TRUE(seen.descRestZero);
    EXPECT_TRUE(seen.musicArgumentsRight);
    EXPECT_TRUE(seen.createExArgumentsRight);
    EXPECT_EQ(seen.dinputLoadsAtCooperative, 0);  // freed right after the look-up
    EXPECT_EQ(seen.objectsAliveAtMusic, 0);       // surface and DirectDraw released before COM
    EXPECT_EQ(seen.ddrawLoadsAtCreateEx, 1);      // DDRAW.DLL stays loaded to the end
}

// What this platform really offers: DirectDraw with its older interfaces, DirectMusic and
// DirectDraw 7, but no DirectInput, so the ladder stops at the second generation.
TEST_F(ProbeTest, TheSubstituteIsTheSecondGenerationForWantOfDirectInput) {
    // Takes out the fake DirectMusic class that SetUp put in, so that the platform's own classes
    // are used.
    win32::SetClassTableForTesting(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ProbeDirectXVersion(), 0x200u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Couldn't LoadLibrary DInput\n");
    EXPECT_EQ(win32::LoadedModules(), 0);
    // The platform's objects don't touch live, so their own counter is asked.
    EXPECT_EQ(ddraw::LiveLegacyObjects(), 0);
}

// Without SORVANE_DEBUG the probe's lines go nowhere: a user sees nothing on every start.
TEST_F(ProbeTest, DebugLinesNeedSorvaneDebug) {
    win32::SetClassTableForTesting(nullptr);
    // Unset, empty and "0" all have to mean off. SetUp has already set the variable to "1", so the
    // unset case must remove it. The cast gives the list a single element type.
    for (const char* value : {static_cast<const char*>(nullptr), "", "0"}) {
        if (value)
            setenv("SORVANE_DEBUG", value, 1);
        else
            unsetenv("SORVANE_DEBUG");
        testing::internal::CaptureStderr();
        // The code is the same 0x200 as with the debug lines on: the variable affects only what is
        // printed.
        EXPECT_EQ(ProbeDirectXVersion(), 0x200u);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << (value ? value : "unset");
    }
}

// With a DirectInput module added, the substitute's own objects carry the ladder up to
// DirectDraw 7: primary surface, its third and fourth interfaces, DirectMusic, DDraw 7.
TEST_F(ProbeTest, TheSubstitutesObjectsPassEveryRungTheyOffer) {
    win32::SetClassTableForTesting(nullptr);
    // A copy of the platform's table, extended by the one module whose absence would stop the
    // ladder at 0x200.
    auto table = win32::ProvidedModules();
    table.push_back({"DINPUT.DLL", {{"DirectInputCreateA", Entry(&NeverCalled)}}});
    win32::SetModuleTable(&table);
    const int comBefore = win32::ComInitializations();
    testing::internal::CaptureStderr();
    // DirectMusic and DirectDraw 7 are passed, and the missing D3D8.DLL is the next stop.
    EXPECT_EQ(ProbeDirectXVersion(), 0x700u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Couldn't LoadLibrary D3D8.DLL\n");
    EXPECT_EQ(win32::LoadedModules(), 0);
    EXPECT_EQ(ddraw::LiveLegacyObjects(), 0);
    // This climb gets as far as DirectMusic, so COM really was initialised and has to be closed
    // again.
    EXPECT_EQ(win32::ComInitializations(), comBefore);
}

}  // namespace
