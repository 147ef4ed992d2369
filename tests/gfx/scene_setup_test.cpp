// InitScene over the headless host: what it makes, what it shows, where its camera looks.
#include "gfx/scene_setup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/app.h"
#include "audio/sound_bank.h"
#include "gfx/screen.h"
#include "gfx/sprite.h"
#include "tools/kit/bmp.h"
#include "tools/tpx/tpx_writer.h"
#include "platform/d3dx/context.h"
#include "platform/ddraw/factories.h"
#include "platform/dsound/dsound.h"
#include "platform/win32/user/user.h"
#include "platform/win32/user/window.h"
#include "scene/scene_state.h"
#include "tests/test_host.h"


namespace {

using kit::Put16;
using kit::Put32;

// A 24-bit BMP file of one colour.
Bytes Bmp(int width, int height, std::uint32_t rgb) {
    kit::BmpImage image;
    image.width = width;
    image.height = height;
    image.pixel = [rgb](int, int) { return rgb; };
    return kit::MakeBmp(image);
}

// A short 16-bit mono PCM wave.
Bytes Wave() {
    // 441 samples at 22050 a second last 20 milliseconds.
    Bytes b = {'R', 'I', 'F', 'F'};
    const unsigned samples = 441;
    // The RIFF size counts everything after its own field: 4 bytes of form type, 24 of format
    // chunk, 8 of data chunk header and the samples, here 36 + 882 = 918.
    Put32(b, 36 + samples * 2);
    for (char c : std::string("WAVEfmt ")) b.push_back(std::uint8_t(c));
    // In order: the chunk's size, PCM, one channel, samples a second, bytes a second, bytes a
    // sample and bits a sample. The values must agree: 22050 samples of 2 bytes make 44100 bytes a
    // second.
    Put32(b, 16), Put16(b, 1), Put16(b, 1), Put32(b, 22050), Put32(b, 44100), Put16(b, 2), Put16(b, 16);
    for (char c : std::string("data")) b.push_back(std::uint8_t(c));
    Put32(b, samples * 2);
    // A square wave with a period of 20 samples. 0xE000 is -0x2000 as a signed 16-bit sample, so
    // the wave swings evenly about zero.
    for (unsigned i = 0; i < samples; ++i) Put16(b, (i % 20) < 10 ? 0x2000 : 0xE000);
    return b;
}

// A failed ASSERT returns from this helper only, and the calling test runs on.
void Write(const std::filesystem::path& path, const Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// InitScene finds its files by paths relative to the working folder and fills the global scene and
// soundBank. Each test therefore gets a working folder of its own, and TearDown puts the globals
// back to empty.
class InitSceneTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/sorvane-scene-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // The old working folder has to be noted before the change, since TearDown returns to it.
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        std::filesystem::create_directory("data");

        WNDCLASSEXA windowClass = {};
        windowClass.cbSize = 48;
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "SceneTest";
        RegisterClassExA(&windowClass);
        // The window is made without WS_VISIBLE and larger than the game's picture, so a test can
        // see that InitScene itself shows and resizes it.
        window = CreateWindowExA(0, "SceneTest", "Sorvane", WS_OVERLAPPEDWINDOW, 100, 50, 640, 480, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        // The headless host keeps its records under its own window ids, so tests need this one to
        // look up the window or a box's owner.
        id = win32::HostWindowOf(window);
    }
    // Each step checks for null, because a test may end after a start-up that failed halfway or
    // after ReleaseAll has already emptied the scene. Objects go in reverse order of dependence:
    // sprites and screen first, then the device, Direct3D and the context.
    void TearDown() override {
        for (auto*& s : scene.titleSprites) Drop(s);
        for (auto*& s : scene.visionSprites) Drop(s);
        if (scene.screen) scene.screen->Release();
        delete scene.screen;
        if (scene.device) scene.device->Release();
        if (scene.direct3D) scene.direct3D->Release();
        if (scene.context) scene.context->Release();
        // The bank's buffers go before the DirectSound object that made them.
        soundBank.ReleaseAll();
        if (scene.directSoundObject) scene.directSoundObject->Release();
        // Clears the pointers just released, so the next test doesn't start with stale ones.
        scene = SceneState{};
        // The forced results are global and outlast a test, so both are set back to success here.
        d3dx::SetContextCreationResult(S_OK);
        dsound::SetCreateFailureForTesting(DS_OK);
        DestroyWindow(window);
        // The process leaves the folder before it is deleted.
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }
    // The pointer comes by reference, so the null reaches the scene's own array and not a copy.
    static void Drop(CSprite*& s) {
        if (s) s->Release();
        delete s;
        s = nullptr;
    }
    void WriteContent() {
        std::vector<Bytes> pictures;
        // Each width, 40 to 54, names its entry, so a test can tell from a sprite which picture it
        // loaded. The colours stay within 24 bits: the last is 0x102030 * 15 = 0xF1E2D0.
        for (int i = 0; i < 15; ++i) pictures.push_back(Bmp(40 + i, 30, 0x102030u * unsigned(i + 1)));
        Write("data/grp.tpx", PackTpx(pictures));
        Write("data/015.wav", Wave());
    }

    std::filesystem::path folder, previous;
    HWND window = nullptr;
    host::WindowId id = host::kNoWindow;
};

TEST_F(InitSceneTest, MakesEverythingAndShowsTheWindow) {
    WriteContent();
    // Set to 1 first, so the zeros checked at the end prove that InitScene cleared them.
    for (auto& seen : scene.visionSeen) seen = 1;
    ASSERT_EQ(InitScene(window), 1);
    EXPECT_TRUE(TestHost().Boxes().empty());
    const auto& record = TestHost().Window(id);
    EXPECT_TRUE(record.visible);
    // The client area shrinks from the window SetUp made to 300 by 300, while the position stays
    // at 100, 50.
    EXPECT_EQ(record.clientWidth, 300);
    EXPECT_EQ(record.clientHeight, 300);
    EXPECT_EQ(record.x, 100);
    EXPECT_EQ(record.y, 50);
    EXPECT_TRUE(scene.context && scene.device && scene.direct3D && scene.directSoundObject);
    ASSERT_NE(scene.screen, nullptr);
    EXPECT_NE(scene.screen->GetDirectDraw(), nullptr);
    ASSERT_NE(scene.screen->GetBack(), nullptr);
    // GetBackBuffer hands out a reference, which is released again below. The screen must wrap
    // this very surface, or its drawing would not reach the frame the context shows.
    IDirectDrawSurface7* back = scene.context->GetBackBuffer(0);
    EXPECT_EQ(scene.screen->GetBack()->surface, back);
    back->Release();
    // Entries 2, 3, 1, 0 for the title sprites, 4 to 14 for the visions (widths 40 + entry).
    const DWORD titleEntries[4] = {2, 3, 1, 0};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(scene.titleSprites[i], nullptr);
        EXPECT_NE(scene.titleSprites[i]->surface, nullptr);
        EXPECT_EQ(scene.titleSprites[i]->pictureWidth, 40 + titleEntries[i]) << i;
    }
    // Vision 0 comes from entry 4 and is 44 wide; vision 10 comes from entry 14 and is 54 wide.
    for (int v = 0; v < 11; ++v) {
        ASSERT_NE(scene.visionSprites[v], nullptr);
        EXPECT_EQ(scene.visionSprites[v]->pictureWidth, DWORD(44 + v)) << v;
    }
    EXPECT_NE(soundBank.buffers[0], nullptr);
    for (auto seen : scene.visionSeen) EXPECT_EQ(seen, 0);
}

// A missing archive is no start-up failure: the sprite objects exist but have no surface, so code
// that uses one must expect a null surface.
TEST_F(InitSceneTest, MissingArchiveStillSucceedsWithFifteenEmptySprites) {
    Write("data/015.wav", Wave());
    ASSERT_EQ(InitScene(window), 1);
    for (auto* s : scene.titleSprites) {
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->surface, nullptr);
    }
    for (auto* s : scene.visionSprites) {
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->surface, nullptr);
    }
    EXPECT_TRUE(TestHost().Boxes().empty());
}

TEST_F(InitSceneTest, MissingEffectLeavesSlotZeroFree) {
    std::vector<Bytes> pictures(15, Bmp(8, 8, 0xFFFFFF));
    Write("data/grp.tpx", PackTpx(pictures));
    ASSERT_EQ(InitScene(window), 1);
    EXPECT_EQ(soundBank.buffers[0], nullptr);
    // The bank still gets its DirectSound object when the effect file is missing.
    EXPECT_EQ(soundBank.directSound, scene.directSoundObject);
}

TEST_F(InitSceneTest, FailingContextShowsTheDirect3DBoxAfterTheWindow) {
    WriteContent();
    d3dx::SetContextCreationResult(D3DXERR_NODIRECT3DAVAILABLE);
    bool visibleAtBox = false;
    // The visibility is noted at the moment the box opens, since looking after InitScene returns
    // could not tell which came first.
    TestHost().onBox = [&](const headless::BoxRecord&) { visibleAtBox = TestHost().Window(id).visible; };
    EXPECT_EQ(InitScene(window), 0);
    ASSERT_EQ(TestHost().Boxes().size(), 1u);
    const auto& box = TestHost().Boxes()[0];
    EXPECT_EQ(box.text, "Direct3Dを初期化できませんでした");
    EXPECT_EQ(box.caption, "エラー");
    EXPECT_EQ(box.icon, host::BoxIcon::Error);
    EXPECT_EQ(box.buttons, host::BoxButtons::Ok);
    EXPECT_EQ(box.owner, id);
    EXPECT_TRUE(visibleAtBox);
    // The context is made first, so when it fails neither DirectSound nor the screen is attempted.
    EXPECT_EQ(scene.context, nullptr);
    EXPECT_EQ(scene.directSoundObject, nullptr);
    EXPECT_EQ(scene.screen, nullptr);
}

// DirectSound comes after the context and before the device and the sprites. The context stays in
// the scene after this failure, and releasing it is left to the clean-up.
TEST_F(InitSceneTest, FailingDirectSoundShowsItsBoxWithOnlyTheContextMade) {
    WriteContent();
    dsound::SetCreateFailureForTesting(DSERR_NODRIVER);
    EXPECT_EQ(InitScene(window), 0);
    ASSERT_EQ(TestHost().Boxes().size(), 1u);
    EXPECT_EQ(TestHost().Boxes()[0].text, "DirectSoundを作成できませんでした");
    EXPECT_EQ(TestHost().Boxes()[0].caption, "エラー");
    EXPECT_EQ(TestHost().Boxes()[0].icon, host::BoxIcon::Error);
    EXPECT_NE(scene.context, nullptr);
    EXPECT_EQ(scene.directSoundObject, nullptr);
    EXPECT_EQ(scene.device, nullptr);
    EXPECT_EQ(scene.direct3D, nullptr);
    EXPECT_EQ(scene.titleSprites[0], nullptr);
}

// The camera through the real device: an untextured world quad, lit by the white ambient
// light, drawn at depth 0 and read back from the back buffer.
class Camera : public InitSceneTest {
protected:
    // World coordinate whose projection is window pixel p (the map is 150 + 1.000918 * 30 * w).
    static float WorldOf(double p) { return float((p - 150.0) / (1.000918 * 30.0)); }
    // Draws one rectangle given in world units and returns a flag for each window pixel, with
    // pixel (x, y) at index y * 300 + x.
    std::vector<bool> Draw(float x0, float y0, float x1, float y1) {
        // Colour and depth are both cleared, so an earlier quad can neither count as lit nor hide
        // the new one at the same depth.
        scene.context->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
        // A strip's second triangle reuses the last two corners of the first, so the corners run
        // in a Z and not round the edge. The normals point along -z.
        WorldVertex quad[4] = {{x0, y0, 0, 0, 0, -1, 0, 0},
                               {x1, y0, 0, 0, 0, -1, 1, 0},
                               {x0, y1, 0, 0, 0, -1, 0, 1},
                               {x1, y1, 0, 0, 0, -1, 1, 1}};
        // With an identity world matrix the vertices are world coordinates already, so only the
        // camera decides where they land.
        D3DMATRIX identity = {};
        identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
        scene.device->SetTransform(D3DTRANSFORMSTATE_WORLD, &identity);
        // Without a texture the colour comes from the lighting alone, and each covered pixel is
        // non-zero.
        scene.device->SetTexture(0, nullptr);
        scene.device->BeginScene();
        scene.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kWorldVertexFormat, quad, 4, 0);
        scene.device->EndScene();
        IDirectDrawSurface7* back = scene.context->GetBackBuffer(0);
        // Rows lie pitch bytes apart, so the row is found in bytes before the pointer is read as
        // 32-bit pixels. The mask drops the top byte, which is not colour.
        const win32::PixelView view = ddraw::ViewOf(back);
        std::vector<bool> lit(300 * 300);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x)
                lit[y * 300 + x] = (reinterpret_cast<const std::uint32_t*>(view.pixels + y * view.pitch)[x] &
                                    0xFFFFFF) != 0;
        back->Release();
        return lit;
    }
};

TEST_F(Camera, OriginMapsToTheCentreAndCornersJustOutside) {
    // No files are written here, since InitScene succeeds without them and the camera doesn't
    // depend on them.
    ASSERT_EQ(InitScene(window), 1);
    // Up to the world origin: pixel centres 0 to 149 in both directions, not 150.
    auto lit = Draw(-5.0f, -5.0f, 0.0f, 0.0f);
    // Pixel centres lie at whole numbers and world 0 lands exactly on 150. Right and bottom edges
    // don't count as covered, so 149 is the last pixel lit.
    EXPECT_TRUE(lit[149 * 300 + 149]);
    EXPECT_FALSE(lit[150 * 300 + 149]);
    EXPECT_FALSE(lit[149 * 300 + 150]);
    EXPECT_TRUE(lit[0]);

    // The corner (-5, -5) lies at about -0.14: an edge 0.12 pixel to its right still
    // covers the first pixel centre, one 0.16 to its right does not.
    lit = Draw(WorldOf(-0.02), WorldOf(-0.02), 0.0f, 0.0f);
    EXPECT_TRUE(lit[0]);
    lit = Draw(WorldOf(0.02), WorldOf(0.02), 0.0f, 0.0f);
    EXPECT_FALSE(lit[0]);
    // The edge at 0.02 has passed centre 0 but not centre 1.
    EXPECT_TRUE(lit[1 * 300 + 1]);
    // And (5, 5) at about 300.14 by symmetry: the whole square covers every pixel.
    lit = Draw(-5.0f, -5.0f, 5.0f, 5.0f);
    int covered = 0;
    for (bool b : lit) covered += b;
    // A full count also shows that no pixel is missed along the diagonal shared by the two
    // triangles.
    EXPECT_EQ(covered, 300 * 300);
    // An edge at 299.02 lies past the last pixel's centre at 299, and one at 298.98 lies just
    // before it. Together they fix the scale at the far corner as the checks above do at the near
    // one.
    lit = Draw(WorldOf(299.02), WorldOf(299.02), 5.0f, 5.0f);
    EXPECT_FALSE(lit[299 * 300 + 299]);
    lit = Draw(WorldOf(298.98), WorldOf(298.98), 5.0f, 5.0f);
    EXPECT_TRUE(lit[299 * 300 + 299]);
    EXPECT_FALSE(lit[298 * 300 + 298]);
}

}  // namespace

namespace {

TEST_F(InitSceneTest, ReleaseAllAfterSetUpLeavesNoReferenceBehind) {
    WriteContent();
    ASSERT_EQ(InitScene(window), 1);
    // Both calls hand out references of our own, which keep the two objects alive through
    // ReleaseAll so that their counts can be read afterwards.
    IDirectDrawSurface7* back = scene.context->GetBackBuffer(0);
    IDirectDraw7* directDraw = scene.context->GetDD();
    ReleaseAll();
    EXPECT_EQ(scene.context, nullptr);
    EXPECT_EQ(scene.device, nullptr);
    EXPECT_EQ(scene.direct3D, nullptr);
    EXPECT_EQ(scene.screen, nullptr);
    for (auto* s : scene.titleSprites) EXPECT_EQ(s, nullptr);
    for (auto* s : scene.visionSprites) EXPECT_EQ(s, nullptr);
    // The screen holder, the device and the context have all let go.
    EXPECT_EQ(back->Release(), 0u);
    EXPECT_EQ(directDraw->Release(), 0u);
}

// ReleaseAll has to cope with a scene that is only partly made and with one it has already
// emptied. The test covers both failure points: nothing made, then only the context made.
TEST_F(InitSceneTest, ReleaseAllAfterFailedStartUpIsSafeTwice) {
    d3dx::SetContextCreationResult(D3DXERR_NODIRECT3DAVAILABLE);
    ASSERT_EQ(InitScene(window), 0);
    ReleaseAll();
    ReleaseAll();
    EXPECT_EQ(scene.context, nullptr);

    // The context must succeed this time, or start-up would stop before it reached DirectSound.
    d3dx::SetContextCreationResult(S_OK);
    dsound::SetCreateFailureForTesting(DSERR_NODRIVER);
    ASSERT_EQ(InitScene(window), 0);
    ReleaseAll();
    ReleaseAll();
    EXPECT_EQ(scene.context, nullptr);
}

}  // namespace
