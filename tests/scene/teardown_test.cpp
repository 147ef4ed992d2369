// The teardown on WM_DESTROY: what is released, in which order, and the quit request.
#include "app/app.h"
#include "audio/midi_player.h"
#include "audio/sound_bank.h"
#include "gfx/screen.h"
#include "platform/win32/user/user.h"
#include "platform/win32/user/window.h"
#include "scene/scene_state.h"
#include "tests/scene/director_fixture.h"
#include "tests/test_host.h"

namespace director_test {
namespace {

// Puts a naming wrapper in front of each object the teardown releases, closes the game and
// compares the names collected with the expected order. A wrapper passes its calls on to the real
// object, but Release first adds an entry to the list that this pointer leads to. The pointer is
// therefore set before the game is closed and cleared right after. The fixture's own proxies must
// come off before the wrappers go on, and the wrappers must outlive the close, because the scene
// holds plain pointers to them.
std::vector<std::string>* releases = nullptr;

// Stands in front of one interface and writes its name when it is released.
template <typename Interface>
struct Named : Interface {
    // Set without AddRef: the wrapper takes over the reference the scene already held, and the
    // forwarded Release gives it back.
    Interface* real = nullptr;
    std::string name;
    HRESULT QueryInterface(REFIID iid, void** out) override { return real->QueryInterface(iid, out); }
    ULONG AddRef() override { return real->AddRef(); }
    ULONG Release() override {
        // Logged on each call, not just when the count reaches zero, so releasing an object twice
        // shows up as a second entry. The wrapper does not delete itself; the test owns it.
        releases->push_back(name);
        return real->Release();
    }
};

struct NamedSurface : Named<IDirectDrawSurface7> {
    HRESULT Blt(RECT* d, IDirectDrawSurface7* s, RECT* r, DWORD f, DDBLTFX* fx) override {
        return real->Blt(d, s, r, f, fx);
    }
    HRESULT GetDC(HDC* dc) override { return real->GetDC(dc); }
    HRESULT ReleaseDC(HDC dc) override { return real->ReleaseDC(dc); }
    HRESULT Lock(RECT* r, DDSURFACEDESC2* d, DWORD f, HANDLE e) override { return real->Lock(r, d, f, e); }
    HRESULT Unlock(RECT* r) override { return real->Unlock(r); }
    HRESULT SetColorKey(DWORD f, DDCOLORKEY* k) override { return real->SetColorKey(f, k); }
};

struct NamedDevice : Named<IDirect3DDevice7> {
    HRESULT BeginScene() override { return real->BeginScene(); }
    HRESULT EndScene() override { return real->EndScene(); }
    HRESULT SetRenderState(D3DRENDERSTATETYPE s, DWORD v) override { return real->SetRenderState(s, v); }
    HRESULT SetTextureStageState(DWORD st, D3DTEXTURESTAGESTATETYPE s, DWORD v) override {
        return real->SetTextureStageState(st, s, v);
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE s, D3DMATRIX* m) override { return real->SetTransform(s, m); }
    HRESULT SetMaterial(D3DMATERIAL7* m) override { return real->SetMaterial(m); }
    HRESULT SetTexture(DWORD s, IDirectDrawSurface7* t) override { return real->SetTexture(s, t); }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE t, DWORD f, void* v, DWORD c, DWORD fl) override {
        return real->DrawPrimitive(t, f, v, c, fl);
    }
};

struct NamedContext : Named<ID3DXContext> {
    IDirectDraw7* GetDD() override { return real->GetDD(); }
    IDirect3D7* GetD3D() override { return real->GetD3D(); }
    IDirect3DDevice7* GetD3DDevice() override { return real->GetD3DDevice(); }
    IDirectDrawSurface7* GetBackBuffer(DWORD w) override { return real->GetBackBuffer(w); }
    HRESULT Clear(DWORD f) override { return real->Clear(f); }
    HRESULT UpdateFrame(DWORD f) override { return real->UpdateFrame(f); }
};

struct NamedDirectDraw : Named<IDirectDraw7> {
    HRESULT WaitForVerticalBlank(DWORD f, HANDLE e) override { return real->WaitForVerticalBlank(f, e); }
    HRESULT GetMonitorFrequency(DWORD* h) override { return real->GetMonitorFrequency(h); }
    HRESULT GetDeviceIdentifier(DDDEVICEIDENTIFIER2* i, DWORD f) override { return real->GetDeviceIdentifier(i, f); }
};

// The three methods from Named are all this interface needs.
struct NamedDirect3D : Named<IDirect3D7> {};

// DirectSound goes last: by then the music is stopped and the bank is empty.
struct NamedDirectSound : Named<IDirectSound8> {
    // Writes its findings into the entry itself, so only a release with no performance held and
    // every buffer slot null gives the plain "directSound" that the test expects. Otherwise it
    // would read, for example, "directSound music-held".
    ULONG Release() override {
        bool bankEmpty = true;
        for (IDirectSoundBuffer8* b : soundBank.buffers) bankEmpty = bankEmpty && !b;
        releases->push_back(std::string("directSound") + (midiPlayer.performance ? " music-held" : "") +
                            (bankEmpty ? "" : " buffers-held"));
        return real->Release();
    }
    HRESULT SetCooperativeLevel(HWND w, DWORD l) override { return real->SetCooperativeLevel(w, l); }
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* d, IDirectSoundBuffer** b, IUnknown* o) override {
        return real->CreateSoundBuffer(d, b, o);
    }
};

using Teardown = DirectorTest;

TEST_F(Teardown, DestroyReleasesTexturesScreenDeviceDirect3DContextThenSound) {
    StartRunning();
    // The background music starts on frame 748, so by now there is a performance for the teardown
    // to let go of.
    RunTo(760);
    ASSERT_NE(midiPlayer.performance, nullptr) << "background music is playing";
    std::vector<std::string> order;
    releases = &order;

    // Names in front of every object the teardown releases.
    std::vector<std::unique_ptr<NamedSurface>> textures;
    const char* titleNames[4] = {"figure", "background", "overlay", "card"};
    auto nameSprite = [&](CSprite* sprite, const std::string& name) {
        ASSERT_NE(sprite, nullptr);
        ASSERT_NE(sprite->surface, nullptr);
        auto named = std::make_unique<NamedSurface>();
        // The real surface has to be saved before the sprite's pointer is replaced below.
        named->real = sprite->surface;
        named->name = name;
        sprite->surface = named.get();
        textures.push_back(std::move(named));
    };
    // The fixture's recording proxies stand in for the device and the context: take the real ones.
    TearDownProxies();
    for (int i = 0; i < 4; ++i) nameSprite(scene.titleSprites[i], titleNames[i]);
    for (int v = 0; v < 11; ++v) nameSprite(scene.visionSprites[v], "vision" + std::to_string(v));
    // The back surface and the DirectDraw object are reached through the screen, so these two
    // entries show when the screen is torn down.
    nameSprite(scene.screen->GetBack(), "back");
    NamedDirectDraw directDraw;
    directDraw.real = scene.screen->directDraw;
    directDraw.name = "directDraw";
    scene.screen->directDraw = &directDraw;
    NamedDevice device;
    device.real = scene.device;
    device.name = "device";
    scene.device = &device;
    NamedDirect3D direct3D;
    direct3D.real = scene.direct3D;
    direct3D.name = "direct3D";
    scene.direct3D = &direct3D;
    NamedContext context;
    context.real = scene.context;
    context.name = "context";
    scene.context = &context;
    NamedDirectSound sound;
    // No name is set, because this wrapper's Release writes a fixed text.
    sound.real = scene.directSoundObject;
    scene.directSoundObject = &sound;

    // The teardown runs within this call, so the list is complete when it returns.
    game_->Close();
    releases = nullptr;

    std::vector<std::string> expected = {"figure", "background", "overlay", "card"};
    for (int v = 0; v < 11; ++v) expected.push_back("vision" + std::to_string(v));
    // Four title sprites, eleven visions and these six make 21 entries. The lists are compared
    // whole, so a missing, extra or misplaced release fails.
    expected.insert(expected.end(), {"back", "directDraw", "device", "direct3D", "context", "directSound"});
    EXPECT_EQ(order, expected);

    for (CSprite* s : scene.titleSprites) EXPECT_EQ(s, nullptr);
    for (CSprite* s : scene.visionSprites) EXPECT_EQ(s, nullptr);
    EXPECT_EQ(scene.screen, nullptr);
    EXPECT_EQ(scene.device, nullptr);
    EXPECT_EQ(scene.direct3D, nullptr);
    EXPECT_EQ(scene.context, nullptr);
    EXPECT_EQ(scene.directSoundObject, nullptr);
    // Starts at -1 so that the 0 checked below can only have come from the quit request.
    int code = -1;
    EXPECT_TRUE(win32::QuitPending(&code));
    EXPECT_EQ(code, 0);

    // A frame after the teardown does nothing; a second release finds nothing to do.
    SceneFrame();
    // The list pointer is null by now, so a Release that still reached a wrapper would write
    // through null instead of passing unnoticed.
    ReleaseAll();
}

}  // namespace
}  // namespace director_test
