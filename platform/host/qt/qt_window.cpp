// The Qt host's top-level window: style, menu bar, geometry, frames and input.
#include "platform/host/qt/qt_window.h"

#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "platform/host/qt/qt_host.h"

namespace qt {

ClientArea::ClientArea(QtHost& host, host::WindowId id, QWidget* parent) : QWidget(parent), host_(host), id_(id) {
    // Every pixel is painted here each time: Qt need not clear anything first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMinimumSize(0, 0);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void ClientArea::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (frame.isNull()) {
        p.fillRect(rect(), Qt::black);
    } else if (frame.size() == size()) {
        p.drawImage(QPoint(0, 0), frame);  // one to one: no scaling path
    } else {
        // Nearest neighbour: the frame's pixels stay sharp when the window is enlarged.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(rect(), frame);
    }
}

void ClientArea::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    host::Event ev{host::EventKind::LeftButtonDown, id_};
    QPoint at = e->position().toPoint();
    ev.x = at.x();
    ev.y = at.y();
    host_.Queue(ev);
}

void ClientArea::resizeEvent(QResizeEvent*) {
    if (window()->isMinimized()) return;
    host::Event ev{host::EventKind::Size, id_};
    ev.width = width();
    ev.height = height();
    host_.Queue(ev);
}

HostWindow::HostWindow(QtHost& host, host::WindowId id, const QString& title)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), host_(host), id_(id) {
    setWindowTitle(title);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // The window may be any size, down to nothing: the layout imposes no minimum.
    layout_->setSizeConstraint(QLayout::SetNoConstraint);
    client_ = new ClientArea(host, id, this);
    layout_->addWidget(client_);
    setMinimumSize(0, 0);
    resize(0, 0);
}

int HostWindow::MenuBarHeight() const {
    if (!menuBar_) return 0;
    return menuBar_->hasHeightForWidth() ? menuBar_->heightForWidth(width()) : menuBar_->sizeHint().height();
}

void HostWindow::SetStyle(host::WindowStyle style) {
    if (style == style_) return;
    style_ = style;
    Qt::WindowFlags flags = Qt::Window;
    if (style == host::WindowStyle::Popup) flags |= Qt::FramelessWindowHint;
    // Changing the flags unmaps the window; Apply maps it again if it should be.
    setWindowFlags(flags);
    Apply();
}

void HostWindow::SetMenu(const host::Menu* menu) {
    if (menuBar_) {
        layout_->setMenuBar(nullptr);
        delete menuBar_;  // never deleteLater: the host's loop never returns to an event loop
        menuBar_ = nullptr;
    }
    if (menu) {
        menuBar_ = new QMenuBar(this);
        menuBar_->setNativeMenuBar(false);
        QMenu* popup = menuBar_->addMenu(QString::fromStdString(menu->popupTitle));
        for (const host::MenuItem& item : menu->items) {
            QAction* action = popup->addAction(QString::fromStdString(item.text));
            std::uint32_t command = item.command;
            QObject::connect(action, &QAction::triggered, this, [this, command] {
                host::Event ev{host::EventKind::Command, id_};
                ev.command = command;
                host_.Queue(ev);
            });
        }
        layout_->setMenuBar(menuBar_);
    }
    layout_->activate();
}

void HostWindow::SetOuterGeometry(int x, int y, int width, int height) {
    outerWidth_ = std::max(0, width);
    outerHeight_ = std::max(0, height);
    // The window manager's frame is known only once mapped; until then there is none.
    QSize frame = isVisible() ? frameGeometry().size() - geometry().size() : QSize(0, 0);
    move(x, y);
    resize(std::max(0, outerWidth_ - frame.width()), std::max(0, outerHeight_ - frame.height()));
    layout_->activate();
    Apply();
}

void HostWindow::SetClientSize(int width, int height) {
    width = std::max(0, width);
    height = std::max(0, height);
    QSize frame = isVisible() ? frameGeometry().size() - geometry().size() : QSize(0, 0);
    resize(width, height + MenuBarHeight());
    if (isVisible()) {
        // The menu bar's height can depend on the width: measure and correct once.
        layout_->activate();
        QSize got = client_->size();
        if (got != QSize(width, height)) {
            resize(this->width() + width - got.width(), this->height() + height - got.height());
            layout_->activate();
        }
    }
    outerWidth_ = this->width() + frame.width();
    outerHeight_ = this->height() + frame.height();
    Apply();
}

void HostWindow::SetShown(bool shown) {
    shown_ = shown;
    Apply();
}

void HostWindow::Apply() {
    // A window with nothing to show stays unmapped, as a zero-sized popup is invisible.
    bool map = shown_ && outerWidth_ > 0 && outerHeight_ > 0 && width() > 0 && height() > 0;
    if (map && !isVisible()) show();
    if (!map && isVisible()) hide();
}

QSize HostWindow::ClientSize() const {
    if (isMinimized()) return {0, 0};
    // Unmapped, the layout has not placed the client area yet: what it will get.
    if (!isVisible()) return {width(), std::max(0, height() - MenuBarHeight())};
    return client_->size();
}

void HostWindow::Present(const host::Frame& f) {
    if (!f.pixels || f.width <= 0 || f.height <= 0 || isMinimized() || client_->width() <= 0 ||
        client_->height() <= 0)
        return;
    QImage& img = client_->frame;
    if (img.width() != f.width || img.height() != f.height) img = QImage(f.width, f.height, QImage::Format_RGB32);
    // bits() once: it detaches at most once, where scanLine() would check on every row.
    std::uint8_t* rows = img.bits();
    const qsizetype stride = img.bytesPerLine();
    for (int y = 0; y < f.height; ++y) {
        const std::uint32_t* src = f.pixels + std::size_t(y) * std::size_t(f.pitchPixels);
        auto* dst = reinterpret_cast<std::uint32_t*>(rows + y * stride);
        // The unused byte of X8R8G8B8 may hold anything; Qt's RGB32 wants it opaque.
        for (int x = 0; x < f.width; ++x) dst[x] = src[x] | 0xFF000000u;
    }
    client_->update();
}

void HostWindow::closeEvent(QCloseEvent* e) {
    // The close box asks; the program decides.
    e->ignore();
    host_.Queue({host::EventKind::Close, id_});
}

void HostWindow::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange) return;
    host::Event ev{host::EventKind::Size, id_};
    ev.minimized = isMinimized();
    if (!ev.minimized) {
        ev.width = client_->width();
        ev.height = client_->height();
    }
    host_.Queue(ev);
}

}  // namespace qt
