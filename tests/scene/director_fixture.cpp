// The director's test fixture: scratch archive, game start-up, recording proxies.
#include "tests/scene/director_fixture.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/app.h"
#include "gfx/screen.h"
#include "tools/kit/bmp.h"
#include "tools/tpx/tpx_writer.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"
#include "platform/win32/user/window.h"
#include "platform/win32/winmm/winmm.h"
#include "platform/win32/user/system_parameters.h"
#include "scene/scene_state.h"
#include "tests/test_host.h"

namespace director_test {

namespace {

// The trace sink is a plain function without a context argument, so it reaches the running test
// through this pointer. SetUp sets it and TearDown clears it; while it is null, events are
// dropped.
DirectorTest* current = nullptr;

// A 24-bit BMP file image, all one colour but for its top-left pixel, which carries a key
// colour of its own (the keyed pictures take it as their transparent colour).
Bytes FlatBmp(int width, int height, std::uint32_t color) {
    kit::BmpImage image;
    image.width = width;
    image.height = height;
    image.pixel = [color](int x, int y) { return x == 0 && y == 0 ? 0x00FF00FFu : color; };
    return kit::MakeBmp(image);
}

// Turns a field into the text that tests compare with: a size of 64 by 48 becomes "64x48", a flag
// "true" or "false", and a null text the empty string.
std::string Text(const trace::Field& f) {
    switch (f.kind) {
    case trace::Field::Kind::Number: return std::to_string(f.number);
    case trace::Field::Kind::Text: return f.text ? f.text : "";
    case trace::Field::Kind::Flag: return f.number ? "true" : "false";
    case trace::Field::Kind::Size: return std::to_string(f.width) + "x" + std::to_string(f.height);
    }
    return "";
}

}  // namespace

std::uint32_t PictureColor(int entry) {
    // Colours whose 5-6-5 form expands back to themselves.
    static const std::uint32_t colors[15] = {
        0x00840000, 0x00008400, 0x00000084, 0x00848400, 0x00008484, 0x00840084, 0x00420000, 0x00004200,
        0x00000042, 0x00424200, 0x00004242, 0x00420042, 0x00C60000, 0x0000C600, 0x000000C6};
    // The entry is not checked: it has to be 0 to 14, the same numbers SetUp uses to fill the
    // archive.
    return colors[entry];
}

// Recorders that take the place of the global scene's device, context and back buffer surface.
// Each notes what it needs in the record of the current frame and passes the call on, so the game
// still draws for real. AddRef and Release go to the real object too; the recorders themselves
// live as long as this struct.
struct DirectorTest::Proxies {
    struct Device : IDirect3DDevice7 {
        IDirect3DDevice7* real = nullptr;
        DirectorTest* test = nullptr;
        // A draw call carries neither its texture nor its blend states, so the last values set are
        // kept here and copied into each quad. States set before Install are not known: until the
        // game sets them again they read as no texture, no blending and 0.
        IDirectDrawSurface7* texture = nullptr;
        bool blend = false;
        DWORD src = 0, dest = 0;
        // The first access in a frame creates its record, so a frame without recorded calls has no
        // entry.
        FrameRecord& R() { return test->records_[test->Now()]; }
        HRESULT QueryInterface(REFIID iid, void** out) override { return real->QueryInterface(iid, out); }
        ULONG AddRef() override { return real->AddRef(); }
        ULONG Release() override { return real->Release(); }
        HRESULT BeginScene() override {
            ++R().begins;
            R().order.push_back("begin");
            return real->BeginScene();
        }
        HRESULT EndScene() override {
            ++R().ends;
            R().order.push_back("end");
            return real->EndScene();
        }
        HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
            if (state == D3DRENDERSTATE_ALPHABLENDENABLE) blend = value != 0;
            if (state == D3DRENDERSTATE_SRCBLEND) src = value;
            if (state == D3DRENDERSTATE_DESTBLEND) dest = value;
            return real->SetRenderState(state, value);
        }
        HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) override {
            return real->SetTextureStageState(stage, state, value);
        }
        HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override {
            return real->SetTransform(state, matrix);
        }
        HRESULT SetMaterial(D3DMATERIAL7* material) override {
            R().materials.push_back(*material);
            return real->SetMaterial(material);
        }
        HRESULT SetTexture(DWORD stage, IDirectDrawSurface7* t) override {
            // Only stage 0 names the sprite; textures on other stages are passed on unrecorded.
            if (stage == 0) texture = t;
            return real->SetTexture(stage, t);
        }
        HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD format, void* vertices, DWORD count, DWORD flags) override {
            Quad q;
            q.sprite = test->proxies_->Name(texture);
            // Any format but the screen one counts as a world quad, whose x, y and alpha stay 0.
            // The cast below relies on this test, as only screen vertices have that layout.
            q.world = format != kScreenVertexFormat;
            if (!q.world && count > 0) {
                const ScreenVertex* v = static_cast<const ScreenVertex*>(vertices);
                q.x = v[0].x;
                q.y = v[0].y;
                // The smallest x and y are taken separately, so the order of the vertices does not
                // matter: corners (74, 20), (10, 84), (10, 20) and (74, 84) give (10, 20).
                for (DWORD i = 1; i < count; ++i) {
                    q.x = std::min(q.x, v[i].x);
                    q.y = std::min(q.y, v[i].y);
                }
                // The alpha is the top byte of the first vertex's colour alone: 0x80FFFFFF gives
                // 128.
                q.alpha = int(v[0].diffuse >> 24);
            }
            q.blend = blend;
            q.srcBlend = src;
            q.destBlend = dest;
            R().quads.push_back(q);
            return real->DrawPrimitive(type, format, vertices, count, flags);
        }
    };

    struct Context : ID3DXContext {
        ID3DXContext* real = nullptr;
        DirectorTest* test = nullptr;
        FrameRecord& R() { return test->records_[test->Now()]; }
        HRESULT QueryInterface(REFIID iid, void** out) override { return real->QueryInterface(iid, out); }
        ULONG AddRef() override { return real->AddRef(); }
        ULONG Release() override { return real->Release(); }
        IDirectDraw7* GetDD() override { return real->GetDD(); }
        IDirect3D7* GetD3D() override { return real->GetD3D(); }
        IDirect3DDevice7* GetD3DDevice() override { return real->GetD3DDevice(); }
        IDirectDrawSurface7* GetBackBuffer(DWORD which) override { return real->GetBackBuffer(which); }
        HRESULT Clear(DWORD flags) override {
            ++R().clears;
            // Other flags are recorded as "clear?", so a test that compares the order of calls
            // fails on them as well. The device's begin and end go into the same list, which gives
            // one sequence across both objects.
            R().order.push_back(flags == (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER) ? "clear" : "clear?");
            return real->Clear(flags);
        }
        HRESULT UpdateFrame(DWORD flags) override {
            ++R().updates;
            R().order.push_back(flags == D3DX_UPDATE_NOVSYNC ? "update" : "update?");
            return real->UpdateFrame(flags);
        }
    };

    struct Surface : IDirectDrawSurface7 {
        IDirectDrawSurface7* real = nullptr;
        DirectorTest* test = nullptr;
        HRESULT QueryInterface(REFIID iid, void** out) override { return real->QueryInterface(iid, out); }
        ULONG AddRef() override { return real->AddRef(); }
        ULONG Release() override { return real->Release(); }
        HRESULT Blt(RECT* d, IDirectDrawSurface7* s, RECT* sr, DWORD f, DDBLTFX* fx) override {
            return real->Blt(d, s, sr, f, fx);
        }
        HRESULT GetDC(HDC* dc) override {
            ++test->records_[test->Now()].dcTakes;
            return real->GetDC(dc);
        }
        HRESULT ReleaseDC(HDC dc) override { return real->ReleaseDC(dc); }
        HRESULT Lock(RECT* r, DDSURFACEDESC2* d, DWORD f, HANDLE e) override { return real->Lock(r, d, f, e); }
        HRESULT Unlock(RECT* r) override { return real->Unlock(r); }
        HRESULT SetColorKey(DWORD f, DDCOLORKEY* k) override { return real->SetColorKey(f, k); }
    };

    Device device;
    Context context;
    Surface back;
    std::map<IDirectDrawSurface7*, std::string> names;

    // Gives "?" for a surface not listed by Install, and for a null texture.
    std::string Name(IDirectDrawSurface7* t) const {
        auto found = names.find(t);
        return found == names.end() ? "?" : found->second;
    }

    // Needs a started game, as it copies the real pointers out of the scene before overwriting
    // them. Sprites are known by their surface pointers at this moment; one that gets another
    // surface later is drawn as "?".
    void Install(DirectorTest* test) {
        device.real = scene.device;
        device.test = test;
        context.real = scene.context;
        context.test = test;
        scene.device = &device;
        scene.context = &context;
        const char* titleNames[4] = {"figure", "background", "overlay", "card"};
        for (int i = 0; i < 4; ++i)
            if (scene.titleSprites[i]) names[scene.titleSprites[i]->surface] = titleNames[i];
        for (int v = 0; v < 11; ++v)
            if (scene.visionSprites[v]) names[scene.visionSprites[v]->surface] = "vision" + std::to_string(v);
        // Without a back buffer surface back.real stays null, which tells Remove that there is
        // nothing to put back.
        if (scene.screen && scene.screen->GetBack() && scene.screen->GetBack()->surface) {
            back.real = scene.screen->GetBack()->surface;
            back.test = test;
            scene.screen->GetBack()->surface = &back;
        }
    }

    // Each pointer is restored only if it still leads to the recorder, so a second call does
    // nothing. That matters because TearDown calls this even after a test has used
    // TearDownProxies.
    void Remove() {
        if (scene.device == &device) scene.device = device.real;
        if (scene.context == &context) scene.context = context.real;
        if (back.real && scene.screen && scene.screen->GetBack() && scene.screen->GetBack()->surface == &back)
            scene.screen->GetBack()->surface = back.real;
    }
};

// Defined here and not in the header because the unique_ptr member needs the complete Proxies type
// to destroy it.
DirectorTest::DirectorTest() = default;
DirectorTest::~DirectorTest() = default;

void DirectorTest::Sink(const char* event, const trace::Field* fields, int count) {
    if (!current) return;
    // Events sent while the game is still being constructed find game_ empty and are filed under
    // frame 0.
    Event e{current->game_ ? current->game_->CurrentFrame() : 0, event, {}};
    for (int i = 0; i < count; ++i) e.fields[fields[i].key] = Text(fields[i]);
    current->events_.push_back(e);
}

void DirectorTest::SetUp() {
    char pattern[] = "/tmp/sorvane-director-XXXXXX";
    // mkdtemp writes the real name into pattern. On failure scratch_ stays empty, and TearDown,
    // which still runs, then removes nothing.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    scratch_ = pattern;
    std::filesystem::create_directories(scratch_ + "/data");
    std::vector<Bytes> images;
    for (int entry = 0; entry < 15; ++entry) images.push_back(FlatBmp(64, 64, PictureColor(entry)));
    Bytes archive = PackTpx(images);
    std::ofstream(scratch_ + "/data/grp.tpx", std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()), std::streamsize(archive.size()));
    auto write = [&](const std::string& name, const Bytes& bytes) {
        std::ofstream(scratch_ + "/data/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    // One short note: the title music and the four background pieces.
    const Bytes midi = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 0x60, 'M',  'T',  'r',  'k', 0, 0,
                        0,   12,  0,   0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x40, 0, 0xFF, 0x2F, 0};
    for (const char* name : {"KBL2.mid", "00.mid", "01.mid", "02.mid", "03.mid"}) write(name, midi);
    // The effect: 64 samples of 8-bit silence.
    Bytes wave = {'R', 'I', 'F', 'F', 36 + 64, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                  1,   0,   1,   0,   0x22, 0x56, 0, 0, 0x22, 0x56, 0, 0, 1, 0, 8, 0, 'd', 'a', 't', 'a', 64, 0, 0, 0};
    // The header above already counts these bytes: 64 in the data chunk and 36 + 64 = 100 in the
    // RIFF size. A different length has to change all three places.
    wave.insert(wave.end(), 64, 0x80);
    write("015.wav", wave);
    oldDir_ = std::filesystem::current_path().string();
    std::filesystem::current_path(scratch_);

    smoothing_ = win32::FontSmoothing();
    // The scene and application states are globals that outlive a test, so they are reset before
    // the game is built; otherwise one test would start from what the last one left.
    scene = SceneState{};
    app = AppState{};
    win32::ResetWindows();
    crt::srand(1);
    // Set before the game exists, so that events from its construction and start are recorded too.
    current = this;
    trace::sink = Sink;
    options_.seed = 12345;
    game_ = std::make_unique<sim::Game>(TestHost(), options_);
    ASSERT_TRUE(game_->Start());
    // The recorders come after Start and so miss what start-up draws. If Start fails, proxies_
    // stays null and TearDown skips it.
    proxies_ = std::make_unique<Proxies>();
    proxies_->Install(this);
}

// Undoes SetUp, also one that stopped halfway, hence the checks. The recorders go first so that
// Close works on the real objects, and the sink stays until Close is done, so closing events still
// arrive. The old working directory is restored before the scratch folder is deleted.
void DirectorTest::TearDown() {
    if (proxies_) proxies_->Remove();
    if (game_) game_->Close();
    trace::sink = nullptr;
    current = nullptr;
    win32::SetFontSmoothing(smoothing_);
    if (!oldDir_.empty()) std::filesystem::current_path(oldDir_);
    if (!scratch_.empty()) std::filesystem::remove_all(scratch_);
}

void DirectorTest::TearDownProxies() {
    if (proxies_) proxies_->Remove();
}

// Does nothing when frame k has already been reached; frames are never run twice.
void DirectorTest::RunTo(std::uint32_t k) {
    while (game_->CurrentFrame() < k) game_->Frame(game_->CurrentFrame() + 1);
}

std::uint32_t DirectorTest::RunUntil(const std::string& event, std::uint32_t limit) {
    // Events recorded before the call do not count. Each round looks only at those its own frame
    // added, and a limit of 0 runs no frame and gives 0.
    std::size_t seen = events_.size();
    for (std::uint32_t i = 0; i < limit; ++i) {
        game_->Frame(game_->CurrentFrame() + 1);
        for (std::size_t e = seen; e < events_.size(); ++e)
            if (events_[e].name == event) return events_[e].frame;
        seen = events_.size();
    }
    return 0;
}

void DirectorTest::StartRunning() {
    RunTo(746);
    // The click falls between frames 746 and 747, so 747 is the first frame that can act on it.
    game_->Click();
    RunTo(747);
    ASSERT_EQ(scene.running, 1);
}

void DirectorTest::QuietExceptVision() {
    // A vision or whisper under way is played out first, for up to 400 frames, so that the timers
    // set below are not changed by its end. A failed assertion leaves only this helper, not the
    // test that called it.
    if (scene.visionActive) {
        ASSERT_NE(RunUntil("vision-end", 400), 0u);
    }
    if (scene.whisperActive) {
        ASSERT_NE(RunUntil("whisper-end", 400), 0u);
    }
    std::uint32_t now = timeGetTime();
    scene.musicStartMs = now;
    scene.musicIntervalSec = 250;
    scene.whisperStartMs = now;
    scene.whisperDelaySec = 250;
    // Five seconds in the past with a delay of 0 makes the vision overdue at once, while music and
    // whisper begin a wait of 250 seconds now.
    scene.visionStartMs = now - 5000;
    scene.visionDelaySec = 0;
}

std::vector<Event> DirectorTest::EventsNamed(const std::string& name) const {
    std::vector<Event> out;
    for (const Event& e : events_)
        if (e.name == name) out.push_back(e);
    return out;
}

const Quad* DirectorTest::Find(std::uint32_t k, const std::string& sprite) const {
    // Looks the frame up without creating a record. The result is the first match in drawing order
    // and points into the record, so it may dangle once that frame records more quads.
    auto r = records_.find(k);
    if (r == records_.end()) return nullptr;
    for (const Quad& q : r->second.quads)
        if (q.sprite == sprite) return &q;
    return nullptr;
}

bool DirectorTest::Drawn(std::uint32_t k, const std::string& sprite) const { return Find(k, sprite) != nullptr; }

std::uint32_t DirectorTest::Pixel(int x, int y) const {
    const headless::WindowRecord& w = TestHost().Window(game_->Window());
    // A real pixel has its top byte masked to 0, so this value cannot be mistaken for one.
    if (x < 0 || y < 0 || x >= w.frameWidth || y >= w.frameHeight) return 0xDEADBEEF;
    return w.frame[std::size_t(y) * w.frameWidth + x] & 0x00FFFFFF;
}

int DirectorTest::CountPixels(int x0, int y0, int x1, int y1, std::uint32_t color) const {
    auto near = [](std::uint32_t a, std::uint32_t b) {
        // Compares the three colour bytes one by one: 0x84 (132) against 0xB4 (180) differs by 48
        // and still counts, 0xB5 does not.
        for (int shift = 0; shift < 24; shift += 8) {
            int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
            if (d > 48 || d < -48) return false;
        }
        return true;
    };
    int n = 0;
    // The right and bottom edges are left out: 0, 0, 2, 2 covers four pixels.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += near(Pixel(x, y), color);
    return n;
}

unsigned SeedFor(const std::vector<std::pair<int, int>>& wanted) {
    // Tries seeds upwards from 1 and returns the smallest that fits; an empty list gives 1. There
    // is no upper limit, so each remainder has to be one its modulo can give.
    for (unsigned seed = 1;; ++seed) {
        std::uint32_t x = seed;
        bool ok = true;
        for (auto [modulo, remainder] : wanted) {
            // Has to match the step of the generator being seeded. From seed 1, x becomes 2745024
            // and the draw is 2745024 >> 16 = 41, so a wanted pair of 10 and 1 is met at once.
            x = x * 214013u + 2531011u;
            if (int((x >> 16) & 0x7FFF) % modulo != remainder) {
                ok = false;
                break;
            }
        }
        if (ok) return seed;
    }
}

}  // namespace director_test
