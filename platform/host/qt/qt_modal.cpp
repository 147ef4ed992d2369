// The Qt host's modal boxes and dialogs: nested event loops owned by the window.
#include <QDBusConnection>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <vector>

#include "platform/host/qt/qt_idle_pages.h"
#include "platform/host/qt/qt_host.h"
#include "platform/host/qt/qt_window.h"
#include "platform/host/qt/qt_x11.h"
#include "platform/host/sdl/sdl_audio.h"

namespace qt {

namespace {

// A parent is given only when it is on the screen: a hidden owner would place the box
// at its own empty corner.
QWidget* Owner(QtHost& h, host::WindowId id) {
    HostWindow* w = h.Window(id);
    return w && w->isVisible() ? w : nullptr;
}

// A dialog with no close box; Escape asks the program with the cancel command, as the
// original platform's dialogs do, instead of closing by itself.
class ModelDialog : public QDialog {
public:
    ModelDialog(host::DialogModel& model, QWidget* parent) : QDialog(parent), model_(model) {
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        setWindowTitle(QString::fromStdString(model.title));
        if (!model.fontFamily.empty()) {
            QFont f(QString::fromStdString(model.fontFamily));
            f.setPixelSize(model.fontPixelSize);
            setFont(f);
        }
        // Group boxes first, so that what they frame lies above them.
        for (int pass = 0; pass < 2; ++pass)
            for (std::size_t i = 0; i < model.controls.size(); ++i) {
                const host::DialogControl& c = model.controls[i];
                bool group = c.kind == host::DialogControl::Kind::GroupBox;
                if (group != (pass == 0)) continue;
                widgets_.push_back({i, Make(c)});
            }
        setFixedSize(model.width, model.height);
        Sync();
    }

    void reject() override { Command(kCancel); }

private:
    static constexpr int kCancel = 2;

    // Texts arrive as shown; a button would take an ampersand for a mnemonic.
    static QString ButtonText(const std::string& text) {
        return QString::fromStdString(text).replace(QLatin1Char('&'), QLatin1String("&&"));
    }

    QWidget* Make(const host::DialogControl& c) {
        QString text = QString::fromStdString(c.text);
        QWidget* w = nullptr;
        switch (c.kind) {
            case host::DialogControl::Kind::Label: w = new QLabel(text, this); break;
            case host::DialogControl::Kind::ValueField: {
                auto* field = new QLabel(text, this);
                field->setFrameStyle(QFrame::Panel | QFrame::Sunken);
                w = field;
                break;
            }
            case host::DialogControl::Kind::GroupBox: w = new QGroupBox(text, this); break;
            case host::DialogControl::Kind::PushButton:
            case host::DialogControl::Kind::DefaultPushButton: {
                auto* button = new QPushButton(ButtonText(c.text), this);
                bool isDefault = c.kind == host::DialogControl::Kind::DefaultPushButton;
                button->setDefault(isDefault);
                button->setAutoDefault(isDefault);
                int id = c.id;
                connect(button, &QPushButton::clicked, this, [this, id] { Command(id); });
                w = button;
                break;
            }
        }
        w->setGeometry(c.x, c.y, c.width, c.height);
        return w;
    }

    void Command(int id) {
        if (model_.onCommand) model_.onCommand(id);
        Sync();
        if (model_.ended) accept();
    }

    // The program may change texts and enabled states while the dialog is open.
    void Sync() {
        for (auto [index, w] : widgets_) {
            if (index >= model_.controls.size()) continue;
            const host::DialogControl& c = model_.controls[index];
            QString text = QString::fromStdString(c.text);
            if (auto* label = qobject_cast<QLabel*>(w)) {
                if (label->text() != text) label->setText(text);
            } else if (auto* button = qobject_cast<QPushButton*>(w)) {
                if (button->text() != ButtonText(c.text)) button->setText(ButtonText(c.text));
            } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
                if (group->title() != text) group->setTitle(text);
            }
            w->setEnabled(c.enabled);
        }
    }

    host::DialogModel& model_;
    std::vector<std::pair<std::size_t, QWidget*>> widgets_;
};

}  // namespace

void QtHost::EndModals() {
    // done() leaves each exec() at once; the layer above sees the request and gives up.
    for (auto it = modals_.rbegin(); it != modals_.rend(); ++it) (*it)->done(QDialog::Rejected);
}

host::BoxAnswer QtHost::MessageBox(host::WindowId owner, const std::string& text, const std::string& caption,
                                   host::BoxButtons buttons, host::BoxIcon icon) {
    if (lost_ || host::EndRequested())
        return buttons == host::BoxButtons::Ok ? host::BoxAnswer::Ok : host::BoxAnswer::No;
    // What the box lays out and paints comes on top of the running game's memory: the heap's
    // free pages go first.
    ReleaseIdlePages();
    QMessageBox box(Owner(*this, owner));
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    box.setIcon(icon == host::BoxIcon::Question ? QMessageBox::Question
                : icon == host::BoxIcon::Error  ? QMessageBox::Critical
                                                : QMessageBox::NoIcon);
    if (buttons == host::BoxButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
    }
    box.setWindowModality(Qt::ApplicationModal);
    if (caption.empty()) X11ClearTitle(&box);
    modals_.push_back(&box);
    // A box may stay open for good (the last one does): its text's pages go while it is up.
    ReleaseIdlePagesSoon(&box);
    int result = box.exec();
    modals_.pop_back();
    ReleaseIdlePages();
    if (buttons == host::BoxButtons::Ok) return host::BoxAnswer::Ok;
    return result == QMessageBox::Yes ? host::BoxAnswer::Yes : host::BoxAnswer::No;
}

namespace {

// The host whose preparation is still to finish, as the process ends. The main thread's own
// objects (thread_local) go before any of static storage, Qt's font database among them,
// whether main returns or exit is called, so the thread is joined before those go.
struct FinishAtExit {
    QtHost* host = nullptr;
    ~FinishAtExit() {
        if (host) host->FinishPreparing();
    }
};
thread_local FinishAtExit finishAtExit;

}  // namespace

void QtHost::FinishPreparing() {
    if (finishAtExit.host == this) finishAtExit.host = nullptr;
    if (!preparing_.joinable()) return;
    mayEnd_.set_value();
    preparing_.join();
}

void QtHost::PrepareDialog(const host::DialogModel& model) {
    if (lost_ || preparing_.joinable()) return;
    QStringList texts{QString::fromStdString(model.title)};
    for (const host::DialogControl& c : model.controls) texts.push_back(QString::fromStdString(c.text));
    QFont font;
    if (!model.fontFamily.empty()) {
        font = QFont(QString::fromStdString(model.fontFamily));
        font.setPixelSize(model.fontPixelSize);
    }
    // Qt's font database, the fallback faces of the texts and the files they come from
    // are shared by the threads; so is the session bus that showing the first widget
    // connects to, and so are libraries. Made here, they cost nothing when they are used.
    mayEnd_ = std::promise<void>();
    preparing_ = std::thread([font, texts, mayEnd = mayEnd_.get_future()] {
        QFontDatabase::families();
        const QFontMetrics metrics(font);
        for (const QString& text : texts) metrics.horizontalAdvance(text);
        QDBusConnection::sessionBus();
        // The audio device is opened once the dialog is done with.
        sdl::OpenLibrary();
        // Ended by the process (the end of a start-up that took too long), it is still here.
        mayEnd.wait();
    });
    finishAtExit.host = this;
}

void QtHost::RunDialog(host::WindowId owner, host::DialogModel& model) {
    FinishPreparing();
    if (lost_ || host::EndRequested()) return;
    QWidget* parent = Owner(*this, owner);
    ModelDialog dialog(model, parent);
    dialog.setWindowModality(Qt::ApplicationModal);
    // The program's dialogs are all centred on the screen, not over their owner.
    HostWindow* w = Window(owner);
    QScreen* screen = w && w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (screen) dialog.move(screen->availableGeometry().center() - QPoint(model.width / 2, model.height / 2));
    if (model.ended) return;  // ended before it was shown
    modals_.push_back(&dialog);
    ReleaseIdlePagesSoon(&dialog);
    dialog.exec();
    modals_.pop_back();
    ReleaseIdlePages();
}

}  // namespace qt
