// The program's picture on a virtual X server with a window manager (openbox), read back
// from the server: it goes on changing after the close box is answered No, in the title and
// in the running scene, after the window is minimised and restored, and after it was
// covered and exposed; at a desktop scale of 1 and of 2.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/process/child.h"
#include "tests/process/private_dir.h"
#include "tests/process/x_client.h"
#include "tests/process/xserver.h"

namespace {

constexpr char kWindowManager[] = "/usr/bin/openbox";
constexpr std::uint32_t kEscape = 0xff1b;  // the confirmation's No
constexpr int kChangesWanted = 3;
constexpr int kLookForMs = 10000;

struct Picture {
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB
    int width = 0;
    bool operator==(const Picture&) const = default;
};

bool Black(const Picture& p) {
    if (p.pixels.empty()) return false;
    for (std::uint32_t pixel : p.pixels)
        if (pixel != 0) return false;
    return true;
}

class PictureTest : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        scale_ = GetParam();
        // Logical pixels the same at both scales: the window lies wholly on the screen.
        x_ = std::make_unique<proc::XServer>(24, scale_ == 1 ? "1024x768" : "2048x1536");
        ASSERT_TRUE(x_->Running()) << x_->Failure();
        ASSERT_EQ(access(kWindowManager, X_OK), 0) << kWindowManager << " is missing (scripts/setup installs it)";
        const std::vector<std::string> common{"DISPLAY=" + x_->Display(), "XDG_RUNTIME_DIR=" + runtime_.Path(),
                                              "XDG_CONFIG_HOME=" + runtime_.Path(), "WAYLAND_DISPLAY="};
        wm_ = std::make_unique<proc::Child>(kWindowManager, std::vector<std::string>{"--sm-disable"}, common,
                                            runtime_.Path());
        client_ = std::make_unique<proc::XClient>(x_->Display());
        ASSERT_TRUE(client_->WaitForWindowManager(10000))
            << "openbox did not announce itself within 10 s\n" << wm_->Errors();
        std::vector<std::string> env = common;
        env.insert(env.end(),
                   {"QT_QPA_PLATFORM=", "SDL_AUDIODRIVER=dummy", "QT_SCALE_FACTOR=" + std::to_string(scale_)});
        game_ = std::make_unique<proc::Child>(SORVANE_PROGRAM, std::vector<std::string>{}, env, SORVANE_BINARY_DIR);
        std::uint32_t dialog = client_->WaitForWindow("Infomation", 20000);
        ASSERT_NE(dialog, 0u) << game_->Errors();
        client_->PressReturn(dialog);
        main_ = client_->WaitForWindow("Sorvane", 20000);
        ASSERT_NE(main_, 0u) << game_->Errors();
    }

    void TearDown() override {
        game_.reset();
        client_.reset();
        wm_.reset();
    }

    // What the screen shows of the client area: the square of the window's width below the
    // menu bar, at whatever lies over it.
    Picture Look() {
        int w = 0, h = 0;
        client_->Size(main_, w, h);
        Picture p;
        p.pixels = client_->Pixels(main_, 0, h - w, w, w, p.width);
        return p;
    }

    // Whether the picture goes on changing: kChangesWanted changes from one look to the
    // next, and one look unlike before, within kLookForMs.
    testing::AssertionResult KeepsChanging(const Picture& before) {
        Picture last = Look();
        int changes = 0, looks = 1;
        bool moved = !(last == before);
        const double until = proc::NowMs() + kLookForMs;
        while ((changes < kChangesWanted || !moved) && proc::NowMs() < until) {
            usleep(100 * 1000);
            Picture now = Look();
            ++looks;
            if (!(now == last)) ++changes;
            if (!(now == before)) moved = true;
            last = std::move(now);
        }
        if (changes >= kChangesWanted && moved) return testing::AssertionSuccess();
        return testing::AssertionFailure() << changes << " changes in " << looks << " looks over " << kLookForMs
                                           << " ms" << (moved ? "" : ", every one the picture from before");
    }

    // The prompt's red outline in the band its text is drawn in.
    bool PromptShows() {
        Picture p = Look();
        if (p.width != 300 * scale_ || p.pixels.size() != std::size_t(p.width) * p.width) return false;
        int red = 0;
        for (int y = 160 * scale_; y < 190 * scale_; ++y)
            for (int x = 50 * scale_; x < 290 * scale_; ++x) red += p.pixels[std::size_t(y) * p.width + x] == 0xFF0000;
        return red > 0;
    }

    // The close box, answered No, and then the picture.
    void AnswerCloseBoxNo() {
        const Picture before = Look();
        client_->AskToClose(main_);
        std::uint32_t box = client_->WaitForWindow("", 20000);
        ASSERT_NE(box, 0u) << game_->Errors();
        client_->PressKey(box, kEscape);
        ASSERT_TRUE(client_->WaitForMapped(box, false, 5000)) << "the box still up 5 s after Escape";
        EXPECT_TRUE(KeepsChanging(before)) << "after No";
    }

    int scale_ = 1;
    proc::PrivateDir runtime_;
    std::unique_ptr<proc::XServer> x_;
    std::unique_ptr<proc::Child> wm_;
    std::unique_ptr<proc::XClient> client_;
    std::unique_ptr<proc::Child> game_;
    std::uint32_t main_ = 0;
};

TEST_P(PictureTest, GoesOnAfterTheBoxMinimisingAndExposure) {
    // Before anything: else what follows would prove nothing.
    ASSERT_TRUE(KeepsChanging({})) << "from the start";
    {
        SCOPED_TRACE("the title");
        ASSERT_NO_FATAL_FAILURE(AnswerCloseBoxNo());
    }
    // Into the running scene: a click once the prompt is up.
    double until = proc::NowMs() + 40000;
    while (!PromptShows() && proc::NowMs() < until) usleep(100 * 1000);
    ASSERT_TRUE(PromptShows()) << "no prompt";
    int w = 0, h = 0;
    client_->Size(main_, w, h);
    for (int i = 0; i < 20 && PromptShows(); ++i) {
        client_->Click(main_, w / 2, h - w / 2);
        usleep(250 * 1000);
    }
    ASSERT_FALSE(PromptShows()) << "the click did not start the scene";
    {
        SCOPED_TRACE("the running scene");
        ASSERT_NO_FATAL_FAILURE(AnswerCloseBoxNo());
    }
    {
        SCOPED_TRACE("minimised and restored");
        const Picture before = Look();
        client_->Minimise(main_);
        ASSERT_TRUE(client_->WaitForMapped(main_, false, 5000)) << "still mapped 5 s after it was minimised";
        // Asked to restore before it is done minimising, the window manager may not.
        ASSERT_TRUE(client_->WaitForIconic(main_, 5000)) << "not in the iconic state 5 s after it was minimised";
        client_->Activate(main_);
        ASSERT_TRUE(client_->WaitForMapped(main_, true, 5000)) << "not mapped again 5 s after it was restored";
        EXPECT_TRUE(KeepsChanging(before));
    }
    {
        SCOPED_TRACE("covered and exposed");
        std::uint32_t cover = client_->Cover(main_);
        ASSERT_NE(cover, 0u);
        // The cover's black, all over, is what the screen shows there once it is up.
        Picture covered = Look();
        const double until = proc::NowMs() + 5000;
        while (!Black(covered) && proc::NowMs() < until) {
            usleep(20 * 1000);
            covered = Look();
        }
        ASSERT_TRUE(Black(covered)) << "the cover did not show within 5 s";
        client_->Uncover(cover);
        EXPECT_TRUE(KeepsChanging(covered));
    }
}

INSTANTIATE_TEST_SUITE_P(AtScale, PictureTest, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& info) { return "x" + std::to_string(info.param); });

}  // namespace
