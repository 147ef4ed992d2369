// The dialog manager over the headless host: template 102 laid out in pixels from the
// dialog font, WM_INITDIALOG before the host runs it, presses as WM_COMMAND, EndDialog,
// control texts in code page 932 and enabled states.
#include "platform/win32/user/dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/user/resource.h"
#include "platform/win32/user/user.h"
#include "platform/win32/user/window.h"
#include "tests/test_host.h"

namespace {

// Runs dialogs through DialogBoxParamA against a scripted headless host and checks their layout,
// message order, texts and results. The fixture's Run installs a script as the host's onDialog and
// passes Procedure, which records each message and then hands it to the test's react. A script
// presses buttons with model.onCommand, and the presses come back to Procedure as WM_COMMAND. The
// procedure is a plain callback, so it shares its state with the tests through file-wide
// variables, which SetUp resets before each test.
struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool hostRunning;
};
std::vector<Message> messages;
// Called after the message is recorded; empty means no reaction. Some tests capture their locals
// by reference here, so it must not be called once such a test is over: SetUp clears it.
std::function<void(HWND, UINT, WPARAM)> react;
// True only while the host's script runs, so a message recorded with false arrived outside it.
bool hostRunning = false;

// FALSE for every message leaves it unhandled, so a press ends the dialog only where react calls
// EndDialog.
INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    messages.push_back({message, wParam, lParam, hostRunning});
    if (react) react(dialog, message, wParam);
    return FALSE;
}

class Dialog : public testing::Test {
protected:
    void SetUp() override {
        messages.clear();
        react = nullptr;
        hostRunning = false;
    }
    // Returns what DialogBoxParamA returns: the value given to EndDialog, or -1 when the script
    // comes back without an end. The 77 is the init parameter, which WM_INITDIALOG carries as its
    // lParam.
    INT_PTR Run(std::function<void(host::DialogModel&)> script) {
        TestHost().onDialog = [script](host::DialogModel& model) {
            hostRunning = true;
            script(model);
            hostRunning = false;
        };
        return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(102), nullptr, Procedure, 77);
    }
};

TEST_F(Dialog, FontBaseUnitsAndTheirConversion) {
    // "ＭＳ Ｐゴシック" at 9 points: IPAPGothic, 12 pixels to the em at 96 dpi.
    const win32::DialogFont font = win32::ResolveDialogFont("\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E", 9);
    EXPECT_EQ(font.family, "IPAPGothic");
    // 9 points at 96 dpi are 9 * 96 / 72 = 12 pixels.
    EXPECT_EQ(font.pixelSize, 12);
    // IPAPGothic's OS/2 ascent and descent, 1802 and 401 units of 2048, round to 11 and 2.
    EXPECT_EQ(font.baseY, 13);
    EXPECT_GE(font.baseX, 5);
    EXPECT_LE(font.baseX, 7);
    // Four horizontal units are one average character, eight vertical units one cell;
    // halves round up.
    EXPECT_EQ(win32::DialogUnitsToPixelsX(4, font.baseX), font.baseX);
    EXPECT_EQ(win32::DialogUnitsToPixelsY(8, font.baseY), font.baseY);
    // Horizontal is units * baseX / 4 and vertical units * baseY / 8, rounded to the nearest: 199
    // * 6 / 4 is 298.5 and goes up to 299, while 15 * 13 / 8 is 24.375 and goes down to 24.
    EXPECT_EQ(win32::DialogUnitsToPixelsX(199, 6), 299);  // 298.5
    EXPECT_EQ(win32::DialogUnitsToPixelsY(233, 13), 379);  // 378.6
    EXPECT_EQ(win32::DialogUnitsToPixelsY(15, 13), 24);    // 24.4
}

TEST_F(Dialog, Template102IsLaidOutFromTheDialogFont) {
    // With react empty this press doesn't end the dialog; Run's result is ignored, and the test
    // reads the model the host kept.
    Run([](host::DialogModel& model) { model.onCommand(IDOK); });
    ASSERT_EQ(TestHost().Dialogs().size(), 1u);
    const host::DialogModel& m = TestHost().Dialogs()[0];
    const win32::DialogTemplate* t = win32::FindDialogResource(102);
    ASSERT_NE(t, nullptr);
    win32::DialogFont font = win32::ResolveDialogFont(t->faceName, t->pointSize);
    // One horizontal base unit for the whole layout, at least the font's own.
    int baseX = font.baseX;
    while (win32::DialogUnitsToPixelsX(199, baseX) < m.width) ++baseX;
    // The search stops at the first base unit that reaches the width, so only equality shows that
    // the width came from a whole unit. Units 6 and 7 give 299 and 348: a width of 320 would stop
    // at 7 and fail here.
    EXPECT_EQ(win32::DialogUnitsToPixelsX(199, baseX), m.width);
    // From here on the expected positions use the layout's own horizontal unit; baseY stays the
    // font's.
    font.baseX = baseX;
    EXPECT_EQ(m.title, "Infomation");
    EXPECT_EQ(m.fontFamily, "IPAPGothic");
    EXPECT_EQ(m.fontPixelSize, 12);
    EXPECT_EQ(m.width, win32::DialogUnitsToPixelsX(199, font.baseX));
    EXPECT_EQ(m.height, win32::DialogUnitsToPixelsY(233, font.baseY));
    ASSERT_EQ(m.controls.size(), 36u);
    using Kind = host::DialogControl::Kind;
    struct Expected {
        int index;
        Kind kind;
        int id;
        const char* text;
        int x, y, w, h;
    };
    // Positions and sizes are in dialog units, converted in the loop below. The id -1 is shared by
    // several controls, so each is looked up by its index.
    const Expected some[] = {
        {0, Kind::Label, -1, "DirectX Version :", 11, 47, 51, 8},
        {11, Kind::GroupBox, -1, "Texture Format", 7, 170, 185, 34},
        {12, Kind::GroupBox, -1, "Infomation", 7, 13, 185, 152},
        {13, Kind::ValueField, 1000, "", 75, 59, 111, 9},
        {24, Kind::DefaultPushButton, IDOK, "OK", 80, 211, 54, 15},
        {25, Kind::PushButton, IDCANCEL, "CANCEL", 138, 211, 54, 15},
        {35, Kind::ValueField, 1018, "", 75, 24, 111, 9},
    };
    for (const Expected& e : some) {
        const host::DialogControl& c = m.controls[std::size_t(e.index)];
        SCOPED_TRACE(e.index);
        EXPECT_EQ(c.kind, e.kind);
        EXPECT_EQ(c.id, e.id);
        EXPECT_EQ(c.text, e.text);
        EXPECT_EQ(c.x, win32::DialogUnitsToPixelsX(e.x, font.baseX));
        EXPECT_EQ(c.y, win32::DialogUnitsToPixelsY(e.y, font.baseY));
        EXPECT_EQ(c.width, win32::DialogUnitsToPixelsX(e.w, font.baseX));
        EXPECT_EQ(c.height, win32::DialogUnitsToPixelsY(e.h, font.baseY));
        EXPECT_TRUE(c.enabled);
    }
    // The ids in template order, which isn't numeric order: IDOK and IDCANCEL are the 1 and 2 at
    // positions 24 and 25. Other tests index controls by these positions.
    const int ids[] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1000, 1002, 1003, 1004, 1005,
                       1001, 1008, 1013, 1014, 1015, 1016, 1, 2, -1, 1006, -1, 1009, -1, 1010, -1, 1017, -1, 1018};
    for (std::size_t i = 0; i < 36; ++i) EXPECT_EQ(m.controls[i].id, ids[i]) << i;
    EXPECT_EQ(t->style & (WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER),
              WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER);  // no system menu, so no close box
}

TEST_F(Dialog, EveryLabelKeepsItsWholeText) {
    Run([](host::DialogModel& model) { model.onCommand(IDOK); });
    ASSERT_EQ(TestHost().Dialogs().size(), 1u);
    const host::DialogModel& m = TestHost().Dialogs()[0];
    const win32::DialogTemplate* t = win32::FindDialogResource(102);
    const win32::DialogFont font = win32::ResolveDialogFont(t->faceName, t->pointSize);
    int labels = 0;
    for (const host::DialogControl& c : m.controls) {
        if (c.kind != host::DialogControl::Kind::Label) continue;
        ++labels;
        const int width = win32::DialogTextWidth(font, c.text);
        EXPECT_GT(width, 0) << c.text;
        EXPECT_LE(width, c.width) << c.text;
    }
    // The count keeps the loop from passing because it met no labels.
    EXPECT_EQ(labels, 16);
    // "Now Display Mode :" at 12 pixels is wider than 59 units of the face's own average.
    EXPECT_GT(win32::DialogTextWidth(font, "Now Display Mode :"), win32::DialogUnitsToPixelsX(59, font.baseX));
    // The text overruns 59 units at the font's own base unit, so a layout that keeps it whole
    // needs a larger one. Paired with width 0 it leaves the unit as it was.
    EXPECT_EQ(win32::FittingBaseX(font, {{"Now Display Mode :", 0}}), font.baseX);  // no width, no demand
}

TEST_F(Dialog, InitialisesBeforeTheHostRunsItAndPressesArriveAsCommands) {
    HWND seenDialog = nullptr;
    react = [&](HWND dialog, UINT message, WPARAM wParam) {
        // Kept so that the handle can be tried again after the dialog has ended.
        seenDialog = dialog;
        if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) EndDialog(dialog, 5);
    };
    // IDOK gets no reaction, so ended stays false. IDCANCEL makes react call EndDialog, and the
    // model shows it as soon as onCommand returns.
    const INT_PTR result = Run([](host::DialogModel& model) {
        model.onCommand(IDOK);
        EXPECT_FALSE(model.ended);
        model.onCommand(IDCANCEL);
        EXPECT_TRUE(model.ended);
    });
    EXPECT_EQ(result, 5);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].message, WM_INITDIALOG);
    EXPECT_FALSE(messages[0].hostRunning);
    // The init parameter that Run passes.
    EXPECT_EQ(messages[0].lParam, 77);
    EXPECT_EQ(messages[1].message, WM_COMMAND);
    EXPECT_EQ(messages[1].wParam, WPARAM(IDOK));
    EXPECT_TRUE(messages[1].hostRunning);
    EXPECT_EQ(messages[2].wParam, WPARAM(IDCANCEL));
    EXPECT_EQ(GetDlgItem(seenDialog, IDOK), nullptr);  // the dialog is gone
    EXPECT_FALSE(EndDialog(seenDialog, 0));
}

TEST_F(Dialog, EndedWhileInitialisingItIsNeverShown) {
    react = [](HWND dialog, UINT message, WPARAM) {
        if (message == WM_INITDIALOG) EndDialog(dialog, 0);
    };
    bool ran = false;
    // The 0 is the value given to EndDialog; a failure would be -1.
    EXPECT_EQ(Run([&](host::DialogModel&) { ran = true; }), 0);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(TestHost().Dialogs().empty());
}

TEST_F(Dialog, TextsAreCodePage932AndADoubledAmpersandShowsOnce) {
    react = [](HWND dialog, UINT message, WPARAM) {
        if (message != WM_INITDIALOG) return;
        EXPECT_TRUE(SetDlgItemTextA(dialog, 1004, " Direct3D T&&L"));
        // The literals are split after \x7E because a hex escape takes in every hex digit that
        // follows: "\x7E768" would be read as one escape.
        EXPECT_TRUE(SetDlgItemTextA(dialog, 1013, " 1024\x81\x7E" "768\x81\x7E" "32"));
        EXPECT_TRUE(SetDlgItemTextA(dialog, 1018, " \x83\x47\x83\x89\x81\x5B &File"));
        // No control has the id 4242, so setting its text fails and looking it up gives null.
        EXPECT_FALSE(SetDlgItemTextA(dialog, 4242, "x"));
        EXPECT_EQ(GetDlgItem(dialog, 4242), nullptr);
    };
    Run([](host::DialogModel& model) { model.onCommand(IDOK); });
    ASSERT_EQ(TestHost().Dialogs().size(), 1u);
    const auto& c = TestHost().Dialogs()[0].controls;
    // Positions 16, 20 and 35 hold the ids 1004, 1013 and 1018.
    EXPECT_EQ(c[16].text, " Direct3D T&L");
    EXPECT_EQ(c[20].text, " 1024×768×32");
    EXPECT_EQ(c[35].text, " エラー File");
}

TEST_F(Dialog, ADisabledButtonCannotBePressed) {
    react = [](HWND dialog, UINT message, WPARAM wParam) {
        if (message == WM_INITDIALOG) {
            // EnableWindow returns whether the window was disabled before the call, not whether
            // the call worked.
            EXPECT_FALSE(EnableWindow(GetDlgItem(dialog, IDOK), FALSE));  // it was enabled
            EXPECT_TRUE(EnableWindow(GetDlgItem(dialog, IDOK), FALSE));   // now it was disabled
        }
        if (message == WM_COMMAND) EndDialog(dialog, INT_PTR(LOWORD(wParam)));
    };
    const INT_PTR result = Run([](host::DialogModel& model) {
        EXPECT_FALSE(model.controls[24].enabled);
        model.onCommand(IDOK);
        model.onCommand(IDCANCEL);
    });
    // Had the disabled IDOK come through, react would have ended the dialog with IDOK. The two
    // messages are WM_INITDIALOG and the IDCANCEL press.
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(messages.back().wParam, WPARAM(IDCANCEL));
    EXPECT_EQ(messages.size(), 2u);
}

TEST_F(Dialog, UnknownTemplatesAndUnendedDialogsFail) {
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(103), nullptr, Procedure, 0), -1);
    EXPECT_EQ(DialogBoxParamA(nullptr, "INFO", nullptr, Procedure, 0), -1);
    // Both calls fail before the procedure is called at all.
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Run([](host::DialogModel&) {}), -1);  // the host gave it back without an end
}

TEST_F(Dialog, MnemonicsAreMarkersOnly) {
    EXPECT_EQ(win32::WithoutMnemonics("T&&L"), "T&L");
    EXPECT_EQ(win32::WithoutMnemonics("&OK"), "OK");
    // Read from the left: "&&" gives one ampersand, "&b" gives b, and the last ampersand, with
    // nothing after it, is dropped.
    EXPECT_EQ(win32::WithoutMnemonics("a&&&b&"), "a&b");
}

}  // namespace
