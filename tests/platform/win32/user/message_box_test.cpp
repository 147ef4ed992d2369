// MessageBoxA: code page 932 texts, styles, answers and the owner.
#include <gtest/gtest.h>

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"
#include "platform/win32/user/window.h"
#include "platform/win32/kernel/code_page.h"
#include "tests/test_host.h"

namespace {

// The tests call MessageBoxA and read back what the test host recorded: UTF-8 texts, button set,
// icon and owner. The host's answer travels the other way and comes back as an ID value. The last
// test checks the code page 932 conversion directly on malformed input.
LRESULT CALLBACK Plain(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

// "ゲームを終了しますか？" in code page 932.
const char kQuestion[] = "\x83\x51\x81\x5B\x83\x80\x82\xF0\x8F\x49\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48";

TEST(MessageBox, TextsAreConvertedAndAnswersMapped) {
    WNDCLASSEXA wc{};
    wc.cbSize = 48;
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = "Box CLASS";
    RegisterClassExA(&wc);
    HWND owner = CreateWindowExA(0, "Box CLASS", "o", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);

    // One answer is queued for four boxes. The first takes it, the second falls back to No, and
    // the boxes with a single button answer OK.
    TestHost().QueueBoxAnswer(host::BoxAnswer::Yes);
    EXPECT_EQ(MessageBoxA(owner, kQuestion, "", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(MessageBoxA(owner, kQuestion, "", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "\x83\x47\x83\x89\x81\x5B", "\x83\x47\x83\x89\x81\x5B", MB_OK | MB_ICONERROR),
              IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "fin", "", MB_OK), IDOK);

    const auto& boxes = TestHost().Boxes();
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].text, "ゲームを終了しますか？");
    EXPECT_EQ(boxes[0].caption, "");
    // The host knows windows by its own ids, so the handle has to be translated. A null owner
    // becomes kNoWindow.
    EXPECT_EQ(boxes[0].owner, win32::HostWindowOf(owner));
    EXPECT_EQ(boxes[0].buttons, host::BoxButtons::YesNo);
    EXPECT_EQ(boxes[0].icon, host::BoxIcon::Question);
    EXPECT_EQ(boxes[2].caption, "エラー");
    EXPECT_EQ(boxes[2].owner, host::kNoWindow);
    EXPECT_EQ(boxes[2].icon, host::BoxIcon::Error);
    EXPECT_EQ(boxes[3].icon, host::BoxIcon::None);
}

TEST(MessageBox, StylesTheGameNeverUsesAreRefused) {
    EXPECT_EQ(MessageBoxA(nullptr, "x", "", 0x00000001 /* OK and Cancel */), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The refusal comes before the host is asked, so no box is recorded. The list must also start
    // empty, without boxes of an earlier test.
    EXPECT_TRUE(TestHost().Boxes().empty());
}

TEST(Cp932, BadBytesBecomeReplacementCharacters) {
    // The bad byte costs one U+FFFD and the next character survives. The literal is split because
    // "b" is a hex digit.
    EXPECT_EQ(win32::Cp932ToUtf8("a\x80" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(win32::Cp932ToUtf8("\x5C\x7E\xB1"), "\\~\xEF\xBD\xB1");  // backslash stays, half-width katakana
    EXPECT_EQ(win32::Cp932ToUtf8("x\x83"), "x\xEF\xBF\xBD");           // lead byte cut off
    // Null is accepted and gives an empty text.
    EXPECT_EQ(win32::Cp932ToUtf8(nullptr), "");
}

}  // namespace
