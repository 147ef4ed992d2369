// The Qt host on the offscreen platform: geometry, menu bar, events, frames, modal boxes
// and dialogs, at whichever whole desktop scale the run was started with.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "platform/host/qt/qt_host.h"
#include "platform/host/qt/qt_window.h"

namespace {

// Whole device pixels per logical pixel: each frame pixel is a Ratio by Ratio block.
int Ratio(qt::HostWindow* w) { return qt::WholeRatio(w->windowHandle()->devicePixelRatio()); }

// Reads the window's backing store, which shows what was painted without asking the widget to
// paint again. The cast holds only while the paint device is a QImage, as with a raster store.
// RGB32 pixels read back with alpha 0xFF, which is why expected values are written as 0xFF000000 |
// colour.
QImage Store(qt::HostWindow* w) {
    return static_cast<QImage*>(w->backingStore()->paintDevice())->convertToFormat(QImage::Format_RGB32);
}

// GoogleTest builds a new fixture for each test, so window ids, queued events and a lost display
// never carry over from one test to the next.
class QtHostTest : public testing::Test {
protected:
    // Also serves as the event loop turn: tests drop the result where they only need a pending
    // show or resize to take effect, and to clear out events before counting their own.
    std::vector<host::Event> Poll() {
        std::vector<host::Event> out;
        h.PollEvents(out);
        return out;
    }
    qt::QtHost h;
    host::Menu menu{"ファイル", {{40001, "アプリケーションの終了"}}};
};

TEST_F(QtHostTest, ZeroSizedPopupStaysUnmapped) {
    host::WindowId id = h.CreateWindow("Sorvane");
    h.Show(id, true);
    EXPECT_FALSE(h.Window(id)->isVisible());
    // Starts at -1 so that the zeros must have been written by GetClientSize.
    int w = -1, hh = -1;
    h.GetClientSize(id, w, hh);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(hh, 0);
}

TEST_F(QtHostTest, ClientAreaBelowTheMenuBarIsExactlyWhatWasAsked) {
    host::WindowId id = h.CreateWindow("Sorvane");
    h.Show(id, false);
    h.SetStyle(id, host::WindowStyle::Overlapped);
    h.SetMenu(id, &menu);
    // This size covers the whole window, menu bar included, so the client area only becomes 300 by
    // 300 through the SetClientSize that follows.
    h.SetOuterGeometry(id, 362, 212, 300, 300);
    h.SetClientSize(id, 300, 300);  // still hidden: the size holds once it is mapped
    int w0 = 0, h0 = 0;
    h.GetClientSize(id, w0, h0);
    EXPECT_EQ(w0, 300);
    EXPECT_EQ(h0, 300);
    h.Show(id, true);
    qt::HostWindow* win = h.Window(id);
    ASSERT_TRUE(win->isVisible());
    Poll();
    EXPECT_EQ(win->Client()->size(), QSize(300, 300));
    EXPECT_EQ(win->windowTitle(), "Sorvane");
    EXPECT_FALSE(win->windowFlags() & Qt::FramelessWindowHint);

    // One step widens and shortens at once and the next reverses it, so neither growing nor
    // shrinking may be refused. The last pair must stay 300 by 300, because the height check
    // further down adds the bar to 300.
    for (auto [cw, ch] : {std::pair{300, 300}, std::pair{640, 200}, std::pair{300, 300}}) {
        h.SetClientSize(id, cw, ch);
        Poll();
        int w = 0, hh = 0;
        h.GetClientSize(id, w, hh);
        EXPECT_EQ(w, cw);
        EXPECT_EQ(hh, ch);
        EXPECT_EQ(win->Client()->size(), QSize(cw, ch));
    }
    QMenuBar* bar = win->MenuBar();
    ASSERT_NE(bar, nullptr);
    // A native bar would live outside the window, and the position and height checks below would
    // have nothing to measure.
    EXPECT_FALSE(bar->isNativeMenuBar());
    EXPECT_GT(bar->height(), 0);
    EXPECT_EQ(win->Client()->y(), bar->height());  // right below the bar
    EXPECT_EQ(win->height(), 300 + bar->height());
    ASSERT_EQ(bar->actions().size(), 1);
    EXPECT_EQ(bar->actions()[0]->text(), "ファイル");

    // Two pixels in one row, as ARGB. Both are opaque, so a premultiplied format on the way can't
    // change their colours.
    host::Icon icon{2, 1, {0xFF102030u, 0xFFFFFFFFu}};
    h.SetIcon(id, icon);
    QImage shown = win->windowIcon().pixmap(QSize(2, 1)).toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixel(0, 0), 0xFF102030u);
}

TEST_F(QtHostTest, ClicksCloseBoxAndMenuCommandsBecomeEvents) {
    host::WindowId id = h.CreateWindow("Sorvane");
    h.SetStyle(id, host::WindowStyle::Overlapped);
    h.SetMenu(id, &menu);
    h.SetOuterGeometry(id, 10, 10, 300, 300);
    h.Show(id, true);
    h.SetClientSize(id, 300, 300);
    // Clears whatever showing and resizing queued, so that the three events counted below come
    // from the three actions alone.
    Poll();
    qt::HostWindow* win = h.Window(id);

    // In the client widget's own coordinates, below the menu bar: the event must report 120, 45
    // with no bar height added.
    QPointF at(120, 45);
    QMouseEvent press(QEvent::MouseButtonPress, at, win->Client()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(win->Client(), &press);
    // Only queues a Close event. The widget has to refuse Qt's close, or the window would already
    // be hidden when its visibility is checked below.
    win->close();  // the close box
    // Triggers the first item of the first menu, whose id 40001 comes back as the event's command.
    win->MenuBar()->actions()[0]->menu()->actions()[0]->trigger();

    std::vector<host::Event> events = Poll();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, host::EventKind::LeftButtonDown);
    EXPECT_EQ(events[0].window, id);
    EXPECT_EQ(events[0].x, 120);
    EXPECT_EQ(events[0].y, 45);
    EXPECT_EQ(events[1].kind, host::EventKind::Close);
    EXPECT_EQ(events[2].kind, host::EventKind::Command);
    EXPECT_EQ(events[2].command, 40001u);
    EXPECT_TRUE(win->isVisible());  // closing is the program's decision
    EXPECT_TRUE(Poll().empty());

    // The window pointer taken earlier must not be used from here on; the lookup by id answers
    // null instead.
    h.DestroyWindow(id);
    EXPECT_EQ(h.Window(id), nullptr);
}

TEST_F(QtHostTest, AWaitForTheClockEndsOnItsMillisecondOrWhenAnEventComes) {
    host::WindowId id = h.CreateWindow("Sorvane");
    h.SetStyle(id, host::WindowStyle::Overlapped);
    h.SetOuterGeometry(id, 10, 10, 300, 300);
    h.Show(id, true);
    Poll();
    std::uint32_t until = h.NowMs() + 3;
    h.WaitUntil(until);
    // The unsigned difference is read as signed so that the check survives the 32-bit clock
    // wrapping: with until at 2 and the clock at 0xFFFFFFFF it gives -3, still too early.
    EXPECT_GE(std::int32_t(h.NowMs() - until), 0);
    EXPECT_TRUE(Poll().empty());

    // The close box is pressed a moment into a wait of a second: the wait ends with it,
    // long before its time.
    QTimer::singleShot(10, h.Window(id), [w = h.Window(id)] { w->close(); });
    until = h.NowMs() + 1000;
    h.WaitUntil(until);
    // Strictly positive: the wait came back with time left, so the event ended it and not the
    // clock.
    EXPECT_GT(std::int32_t(until - h.NowMs()), 0);
    std::vector<host::Event> events = Poll();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, host::EventKind::Close);
    h.DestroyWindow(id);
}

TEST_F(QtHostTest, PresentScalesTheFrameByNearestNeighbour) {
    host::WindowId id = h.CreateWindow("f");
    h.SetOuterGeometry(id, 0, 0, 4, 4);
    h.Show(id, true);
    // Twice the frame's 2 by 1 in both directions, so each frame pixel covers 2 by 2 logical
    // pixels, and r times that in device pixels.
    h.SetClientSize(id, 4, 2);
    const std::uint32_t pixels[] = {0x00FF0000, 0x0000FF00};  // unused byte zero
    h.Present(id, {pixels, 2, 1, 2});
    const int r = Ratio(h.Window(id));
    // Grabbing renders the widget at its device pixel ratio, so at 2x the image is 8 by 4 and the
    // colours meet at x = 4.
    QImage shot = h.Window(id)->Client()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), QSize(4, 2) * r);
    for (int y = 0; y < 2 * r; ++y)
        for (int x = 0; x < 4 * r; ++x)
            EXPECT_EQ(shot.pixel(x, y), x < 2 * r ? 0xFFFF0000u : 0xFF00FF00u) << x << "," << y;
}

TEST_F(QtHostTest, PresentReachesTheWindowAtOnceBelowTheMenuBar) {
    host::WindowId id = h.CreateWindow("Sorvane");
    h.SetStyle(id, host::WindowStyle::Overlapped);
    h.SetMenu(id, &menu);
    h.SetOuterGeometry(id, 0, 0, 300, 300);
    h.Show(id, true);
    h.SetClientSize(id, 5, 2);
    Poll();  // mapped and exposed
    qt::HostWindow* win = h.Window(id);
    // The immediate paint checked below needs an exposed window.
    ASSERT_TRUE(win->windowHandle()->isExposed());
    // Five wide: four pixels a step and one on its own; the unused byte holds anything.
    const std::uint32_t pixels[] = {0x00112233, 0x12445566, 0xFF778899, 0x80000001, 0x7F010203, 0xDEAD,
                                    0x00000000, 0x00FFFFFF, 0x00ABCDEF, 0x01020304, 0xFFFEFDFC, 0xDEAD};
    // Six entries a row for five pixels: the 0xDEAD entries lie outside the frame, and reading
    // rows five apart would pull the first one in as the start of row 1.
    h.Present(id, {pixels, 5, 2, 6});  // a pitch wider than the frame
    // No event loop turn in between: the frame is in the window's store already.
    ASSERT_EQ(win->backingStore()->paintDevice()->devType(), QInternal::Image);
    const QImage store = Store(win);
    // The widget's position is in logical pixels and the store in device pixels, hence top * r
    // when reading rows below.
    const int top = win->Client()->y(), r = Ratio(win);
    ASSERT_GT(top, 0);
    // Dividing by r finds the frame pixel behind a device pixel. At r = 2, x = 9 and y = 3 give 3
    // / 2 * 6 + 9 / 2 = 10, which is 0xFFFEFDFC.
    for (int y = 0; y < 2 * r; ++y)
        for (int x = 0; x < 5 * r; ++x)
            EXPECT_EQ(store.pixel(x, top * r + y), 0xFF000000u | pixels[y / r * 6 + x / r]) << x << "," << y;
    // The last frame is what a repaint shows, too.
    QImage shot = win->Client()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Column 2 of row 1 is index 8, 0x00ABCDEF, with the unused byte now reading as opaque.
    EXPECT_EQ(shot.pixel(2 * r, 1 * r), 0xFFABCDEFu);
    EXPECT_EQ(shot.pixel(4 * r, 0), 0xFF010203u);
}

TEST_F(QtHostTest, APresentedChangeReachesTheWindowAndARepeatedFrameChangesNothing) {
    host::WindowId id = h.CreateWindow("Sorvane");
    h.SetStyle(id, host::WindowStyle::Overlapped);
    h.SetOuterGeometry(id, 0, 0, 300, 300);
    h.Show(id, true);
    h.SetClientSize(id, 6, 5);
    Poll();
    qt::HostWindow* win = h.Window(id);
    ASSERT_TRUE(win->windowHandle()->isExposed());
    // One colour throughout, so the two pixels changed later are the only differences between the
    // frames.
    std::vector<std::uint32_t> pixels(6 * 5, 0x00102030);
    h.Present(id, {pixels.data(), 6, 5, 6});
    // Only rows 1 and 3 change (row 2 between them stays), then the same frame again.
    pixels[1 * 6 + 0] = 0x00FF0000;
    // Index 23, the last column of row 3. With the first column of row 1 changed as well, the
    // changes sit at opposite edges with an untouched row between them.
    pixels[3 * 6 + 5] = 0x0000FF00;
    h.Present(id, {pixels.data(), 6, 5, 6});
    // Passes no version, unlike the test after this one, and the picture must still stand when
    // nothing differs.
    h.Present(id, {pixels.data(), 6, 5, 6});
    // Taken before any further Poll, so the change has to be in the store when Present returns.
    const QImage store = Store(win);
    const int top = win->Client()->y(), r = Ratio(win);
    for (int y = 0; y < 5 * r; ++y)
        for (int x = 0; x < 6 * r; ++x)
            EXPECT_EQ(store.pixel(x, top * r + y), 0xFF000000u | pixels[y / r * 6 + x / r]) << x << "," << y;
    QImage shot = win->Client()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shot.pixel(0, 1 * r), 0xFFFF0000u);
    EXPECT_EQ(shot.pixel(5 * r, 3 * r), 0xFF00FF00u);
    EXPECT_EQ(shot.pixel(3 * r, 2 * r), 0xFF102030u);
}

TEST_F(QtHostTest, AFrameOfTheVersionAlreadyShownIsNotReadAgain) {
    host::WindowId id = h.CreateWindow("Sorvane");
    h.SetOuterGeometry(id, 0, 0, 4, 3);
    h.Show(id, true);
    Poll();
    qt::HostWindow* win = h.Window(id);
    ASSERT_TRUE(win->windowHandle()->isExposed());
    std::vector<std::uint32_t> pixels(4 * 3, 0x00102030);
    // The fifth value is the version, here 7. The host compares it with the last one shown before
    // it looks at the pixels, so a caller that changes pixels must also change the version.
    h.Present(id, {pixels.data(), 4, 3, 4, 7});
    // Pixels that differ under the same version are never looked at; a new version is.
    std::fill(pixels.begin(), pixels.end(), 0x00FFFFFF);
    h.Present(id, {pixels.data(), 4, 3, 4, 7});
    // Reads the copy the client widget keeps, which still holds the first frame although the
    // caller's buffer is white by now.
    EXPECT_EQ(win->Client()->frame.pixel(2, 1), 0xFF102030u);
    h.Present(id, {pixels.data(), 4, 3, 4, 8});
    EXPECT_EQ(win->Client()->frame.pixel(2, 1), 0xFFFFFFFFu);
    QImage store = static_cast<QImage*>(win->backingStore()->paintDevice())->convertToFormat(QImage::Format_RGB32);
    // The frame is one solid colour, so this device pixel is white at any whole scale and needs no
    // multiplying by the ratio.
    EXPECT_EQ(store.pixel(2, win->Client()->y() + 1), 0xFFFFFFFFu);
}

TEST_F(QtHostTest, MessageBoxIsModalWithTheRightButtonsAndIcon) {
    host::WindowId id = h.CreateWindow("Sorvane");
    h.SetOuterGeometry(id, 0, 0, 300, 300);
    h.Show(id, true);
    QString seenText;
    QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
    QWidget* seenParent = nullptr;
    // MessageBox blocks until the box is answered, so the check is queued beforehand and runs in
    // the box's own event loop, where the box is the active modal widget. The values are copied
    // out because they are compared after the box has gone.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seenText = box->text();
        seenIcon = box->icon();
        seenParent = box->parentWidget();
        ASSERT_NE(box->button(QMessageBox::No), nullptr);
        // Ends the box, and the button clicked decides what MessageBox returns.
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(h.MessageBox(id, "ゲームを終了しますか？", "", host::BoxButtons::YesNo, host::BoxIcon::Question),
              host::BoxAnswer::Yes);
    EXPECT_EQ(seenText, "ゲームを終了しますか？");
    EXPECT_EQ(seenIcon, QMessageBox::Question);
    EXPECT_EQ(seenParent, h.Window(id));

    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        // A box with Ok alone must not offer No, the counterpart of the YesNo check above.
        EXPECT_EQ(box->button(QMessageBox::No), nullptr);
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(h.MessageBox(id, "x", "エラー", host::BoxButtons::Ok, host::BoxIcon::Error), host::BoxAnswer::Ok);
}

TEST_F(QtHostTest, DialogFromAModelRunsUntilTheProgramEndsIt) {
    host::DialogModel model;
    model.title = "Infomation";
    model.width = 200;
    model.height = 120;
    using K = host::DialogControl::Kind;
    // The order matters, since the callback below rewrites controls[2], the value field. The
    // labels and the group box carry -1 because they send no command, and the last value says
    // whether a control is enabled: false for CANCEL.
    model.controls = {
        {K::GroupBox, -1, "Display", 4, 4, 192, 60, true},
        {K::Label, -1, "OS", 10, 20, 40, 14, true},
        {K::ValueField, 1000, "Linux", 60, 20, 120, 14, true},
        {K::DefaultPushButton, 1, "OK", 10, 90, 60, 22, true},
        {K::PushButton, 2, "CANCEL", 80, 90, 60, 22, false},
    };
    std::vector<int> commands;
    // Only command 1 ends the dialog. The text changes on every command, and the dialog has to
    // pick it up from the model once the callback returns.
    model.onCommand = [&](int id) {
        commands.push_back(id);
        if (id == 1) model.ended = true;
        model.controls[2].text = "changed";
    };
    bool checked = false;
    // Queued before RunDialog for the same reason as with the message boxes: the call doesn't
    // return until the model is ended.
    QTimer::singleShot(0, [&] {
        QWidget* d = QApplication::activeModalWidget();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Infomation");
        EXPECT_EQ(d->size(), QSize(200, 120));
        QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QPoint off = d->geometry().center() - screen.center();  // centred on the screen, to a pixel
        EXPECT_LE(std::abs(off.x()), 1);
        EXPECT_LE(std::abs(off.y()), 1);
        // Equal limits mean the user can't resize it.
        EXPECT_EQ(d->minimumSize(), d->maximumSize());
        EXPECT_FALSE(d->windowFlags() & Qt::WindowCloseButtonHint);
        QLabel* field = nullptr;
        // Looks the field up by its first text, so this must come before any command changes it to
        // "changed".
        for (QLabel* l : d->findChildren<QLabel*>())
            if (l->text() == "Linux") field = l;
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->frameShadow(), QFrame::Sunken);
        EXPECT_EQ(d->findChildren<QGroupBox*>().size(), 1);
        QPushButton *ok = nullptr, *cancel = nullptr;
        // Assigns each button to one of the two pointers: the one reading OK to ok, whichever else
        // is found to cancel.
        for (QPushButton* b : d->findChildren<QPushButton*>()) (b->text() == "OK" ? ok : cancel) = b;
        ASSERT_TRUE(ok && cancel);
        EXPECT_TRUE(ok->isDefault());
        EXPECT_FALSE(cancel->isEnabled());
        // Called by name because d is a plain QWidget pointer. It must send command 2 even though
        // the CANCEL button is disabled, and since that leaves model.ended false the dialog stays
        // open for the OK click.
        QMetaObject::invokeMethod(d, "reject");  // Escape: the cancel command, not a close
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(field->text(), "changed");
        ok->click();
        // Reached only if no ASSERT above left the lambda early, so the check after RunDialog
        // proves that the whole script ran.
        checked = true;
    });
    h.RunDialog(host::kNoWindow, model);
    EXPECT_TRUE(checked);
    // First 2 from the reject, then 1 from OK; ending the dialog adds no command of its own.
    EXPECT_EQ(commands, (std::vector<int>{2, 1}));
}

TEST_F(QtHostTest, AfterTheDisplayIsLostNothingReachesTheWindowSystem) {
    host::WindowId id = h.CreateWindow("Sorvane");
    h.SetClientSize(id, 300, 300);
    h.Show(id, true);
    qt::HostWindow* w = h.Window(id);
    ASSERT_TRUE(w && w->isVisible());
    // From here on the host must not touch its widgets. The pointer w stays usable even after
    // DestroyWindow below, which is what lets the test go on inspecting it.
    h.DisplayLost();
    // The widget is left exactly as it was: no unmapping, resizing or destruction.
    const QSize before = w->size();
    host::WindowId later = h.CreateWindow("Other");
    h.SetClientSize(id, 100, 100);
    h.Show(id, false);
    h.SetMenu(id, &menu);
    h.DestroyWindow(id);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->size(), before);
    EXPECT_EQ(w->MenuBar(), nullptr);
    // CreateWindow still returns an id, but there is no widget behind it.
    EXPECT_EQ(h.Window(later), nullptr);
    EXPECT_TRUE(Poll().empty());
    EXPECT_EQ(h.Screen().width, 0);
    // Boxes and dialogs return at once, as dismissed.
    EXPECT_EQ(h.MessageBox(id, "text", "", host::BoxButtons::YesNo, host::BoxIcon::Question), host::BoxAnswer::No);
    host::DialogModel model;
    model.width = model.height = 100;
    h.RunDialog(id, model);
    // No command ran, so the model is left as it was: a caller can't take RunDialog's return to
    // mean that the dialog was ended.
    EXPECT_FALSE(model.ended);
}

}  // namespace
