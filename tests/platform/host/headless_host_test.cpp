// The headless host: geometry, events, boxes, dialogs, frames and audio as tests see them.
#include <gtest/gtest.h>

#include "tests/test_host.h"

namespace {

using headless::HeadlessHost;

// Exercises the in-memory host through the calls a program makes, then reads back the records it
// keeps of windows, boxes, dialogs, frames and waits. Input goes in through PushEvent,
// QueueBoxAnswer and the onBox, onDialog and onWait callbacks, which run inside the blocking call
// they answer. Time is a plain number that moves when a test or a callback sets or advances it.
// The exact counts and clock values hold only if TestHost() hands over a host with empty records
// and a clock at zero.
TEST(HeadlessHost, WindowStartsAsHiddenZeroSizedPopupAndTracksGeometry) {
    HeadlessHost& h = TestHost();
    host::WindowId id = h.CreateWindow("Sorvane");
    const auto& w = h.Window(id);
    EXPECT_EQ(w.style, host::WindowStyle::Popup);
    EXPECT_FALSE(w.visible);
    EXPECT_EQ(w.outerWidth, 0);
    EXPECT_EQ(w.clientWidth, 0);

    host::Menu menu{"File", {{40001, "Quit"}}};
    h.SetStyle(id, host::WindowStyle::Overlapped);
    h.SetMenu(id, &menu);
    h.SetOuterGeometry(id, 362, 212, 300, 300);
    EXPECT_EQ(w.clientWidth, 300 - 2 * HeadlessHost::kFrameX);
    EXPECT_EQ(w.clientHeight,
              300 - HeadlessHost::kCaptionY - HeadlessHost::kBottomY - HeadlessHost::kMenuBarY);

    // The client size is now the input and the outer size the result, so the outer height must
    // exceed 300 while the position stays at 362, 212.
    h.SetClientSize(id, 300, 300);
    int cw = 0, ch = 0;
    h.GetClientSize(id, cw, ch);
    EXPECT_EQ(cw, 300);
    EXPECT_EQ(ch, 300);
    EXPECT_EQ(w.x, 362);
    EXPECT_EQ(w.y, 212);
    EXPECT_GT(w.outerHeight, 300);
}

TEST(HeadlessHost, EventsComeBackInOrderOnce) {
    HeadlessHost& h = TestHost();
    h.PushEvent({host::EventKind::LeftButtonDown, 1, 10, 20});
    h.PushEvent({host::EventKind::Close, 1});
    std::vector<host::Event> out;
    h.PollEvents(out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].kind, host::EventKind::LeftButtonDown);
    EXPECT_EQ(out[0].y, 20);
    EXPECT_EQ(out[1].kind, host::EventKind::Close);
    // Emptied first, so that whatever is in it after the second poll can only come from that poll.
    out.clear();
    h.PollEvents(out);
    EXPECT_TRUE(out.empty());
}

TEST(HeadlessHost, BoxesAnswerFromTheScriptThenByDefault) {
    HeadlessHost& h = TestHost();
    // One answer for three boxes: the first takes Yes, then the defaults show, No for YesNo and Ok
    // for a lone Ok button.
    h.QueueBoxAnswer(host::BoxAnswer::Yes);
    int seenWhileOpen = 0;
    // Runs inside MessageBox, after the box is recorded: the third call sees 3 boxes, and three
    // calls of 500 ms make the 1500 checked below.
    h.onBox = [&](const headless::BoxRecord& box) {
        seenWhileOpen = int(h.Boxes().size());
        h.Advance(500);  // time passes while the box is open
        EXPECT_EQ(box.caption, "");
    };
    EXPECT_EQ(h.MessageBox(1, "a", "", host::BoxButtons::YesNo, host::BoxIcon::Question), host::BoxAnswer::Yes);
    EXPECT_EQ(h.MessageBox(1, "b", "", host::BoxButtons::YesNo, host::BoxIcon::Question), host::BoxAnswer::No);
    EXPECT_EQ(h.MessageBox(1, "c", "", host::BoxButtons::Ok, host::BoxIcon::Error), host::BoxAnswer::Ok);
    EXPECT_EQ(seenWhileOpen, 3);
    EXPECT_EQ(h.NowMs(), 1500u);
    ASSERT_EQ(h.Boxes().size(), 3u);
    EXPECT_EQ(h.Boxes()[0].text, "a");
    EXPECT_EQ(h.Boxes()[0].icon, host::BoxIcon::Question);
    EXPECT_EQ(h.Boxes()[1].answer, host::BoxAnswer::No);
    EXPECT_EQ(h.Boxes()[2].owner, 1u);
}

TEST(HeadlessHost, DialogScriptPressesButtons) {
    HeadlessHost& h = TestHost();
    host::DialogModel model;
    model.title = "Info";
    int pressed = 0;
    model.onCommand = [&](int id) {
        pressed = id;
        model.ended = true;
    };
    h.onDialog = [](host::DialogModel& m) { m.onCommand(1); };
    h.RunDialog(0, model);
    EXPECT_EQ(pressed, 1);
    ASSERT_EQ(h.Dialogs().size(), 1u);
    EXPECT_TRUE(h.Dialogs()[0].ended);
}

TEST(HeadlessHost, PresentKeepsACopyOfTheLastFrameAndCountsWaits) {
    HeadlessHost& h = TestHost();
    host::WindowId id = h.CreateWindow("w");
    std::vector<std::uint32_t> pixels = {1, 2, 99, 3, 4, 99};  // 2x2 with a pitch of 3
    // The pitch counts pixels, not bytes: row 1 starts at index 3, and the 99s past the width must
    // not reach the stored frame.
    h.Present(id, {pixels.data(), 2, 2, 3});
    pixels[0] = 7;
    h.WaitForVerticalBlank(id);
    const auto& w = h.Window(id);
    EXPECT_EQ(w.frame, (std::vector<std::uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(w.framesPresented, 1);
    EXPECT_EQ(w.verticalBlankWaits, 1);
    EXPECT_EQ(h.NowMs(), 0u);
}

TEST(HeadlessHost, WaitsMoveTheClockOnlyWhereAScriptDoes) {
    HeadlessHost& h = TestHost();
    h.SetNow(40);
    // With no onWait set the call returns at once and leaves the clock at 40, yet it still counts
    // as one of the two waits.
    h.WaitUntil(100);
    EXPECT_EQ(h.NowMs(), 40u);
    std::vector<std::uint32_t> asked;
    // Receives the moment to wait for, not a duration: 41 means one millisecond after 40.
    h.onWait = [&](std::uint32_t ms) {
        asked.push_back(ms);
        h.SetNow(ms);
    };
    h.WaitUntil(41);
    EXPECT_EQ(h.NowMs(), 41u);
    EXPECT_EQ(asked, (std::vector<std::uint32_t>{41}));
    EXPECT_EQ(h.Waits(), 2);
    EXPECT_TRUE(h.Calls().empty());  // not logged: an idle program waits every millisecond
}

TEST(HeadlessHost, RenderAudioPullsTheStartedSource) {
    // Writes each sample's own index, so two stereo frames hold 0, 1, 2, 3 and the last one is 3.
    struct Ramp : host::AudioSource {
        void Render(float* s, int frames, int) override {
            for (int i = 0; i < frames * 2; ++i) s[i] = float(i);
        }
    } ramp;
    HeadlessHost& h = TestHost();
    // Starts at 9 so that a zero proves silence was written, not that the buffer was left alone.
    float buf[4] = {9, 9, 9, 9};
    h.RenderAudio(buf, 2, 44100);
    EXPECT_EQ(buf[3], 0.0f);
    EXPECT_TRUE(h.StartAudio(&ramp));
    h.RenderAudio(buf, 2, 44100);
    EXPECT_EQ(buf[3], 3.0f);
    h.StopAudio();
    h.RenderAudio(buf, 2, 44100);
    EXPECT_EQ(buf[3], 0.0f);
}

}  // namespace
