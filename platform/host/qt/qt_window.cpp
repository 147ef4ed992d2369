// The Qt host's top-level window: style, menu bar, geometry, frames and input.
#include "platform/host/qt/qt_window.h"

#include <QBackingStore>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>
#include <cstring>
#include <tuple>

#include "platform/host/qt/qt_frame_rows.h"
#include "platform/host/qt/qt_host.h"

namespace qt {

ClientArea::ClientArea(QtHost& host, host::WindowId id, QWidget* parent) : QWidget(parent), host_(host), id_(id) {
    // Every pixel is painted here each time: Qt need not clear anything first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMinimumSize(0, 0);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

int WholeRatio(qreal ratio) {
    const long whole = std::lround(ratio);
    return whole >= 1 && std::abs(ratio - qreal(whole)) < 1e-6 ? int(whole) : 0;
}

void ClientArea::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Nearest neighbour keeps the frame's pixels sharp, enlarged by the user or by a whole
    // desktop scale; at a fractional scale blocks of uneven size would show, so it is
    // stretched smoothly instead.
    p.setRenderHint(QPainter::SmoothPixmapTransform, WholeRatio(devicePixelRatioF()) == 0);
    if (frame.isNull()) {
        p.fillRect(rect(), Qt::black);
    } else if (frame.size() == size()) {
        p.drawImage(QPoint(0, 0), frame);  // one to one in logical pixels
    } else {
        p.drawImage(rect(), frame);
    }
}

void ClientArea::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    host::Event ev{host::EventKind::LeftButtonDown, id_};
    // The logical pixel the pointer is in: at 2x, device pixels 300 and 301 are both 150.
    QPointF at = e->position();
    QWidget* top = window();
    if (auto device = host_.Presses().Find(top->winId(), e->timestamp())) {
        const qreal r = top->devicePixelRatioF();
        at = QPointF(*device) / r - QPointF(mapTo(top, QPoint(0, 0)));
    }
    ev.x = int(std::floor(at.x()));
    ev.y = int(std::floor(at.y()));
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

namespace {

const std::uint32_t* SourceRow(const host::Frame& f, int y) {
    return f.pixels + std::size_t(y) * std::size_t(f.pitchPixels);
}

std::uint32_t* Row(std::uint8_t* base, qsizetype stride, int y) {
    return reinterpret_cast<std::uint32_t*>(base + y * stride);
}

// Rows first to last of the frame into the kept frame and, when given, into a store that
// shows each pixel as a scale by scale block; rows counted from 0 in all three.
void ConvertRows(const host::Frame& f, int first, int last, std::uint8_t* kept, qsizetype keptStride,
                 std::uint8_t* store, qsizetype storeStride, int scale) {
    for (int y = first; y <= last; ++y) {
        std::uint32_t* keptRow = Row(kept, keptStride, y);
        if (!store || scale == 1) {
            ConvertRow(SourceRow(f, y), keptRow, store ? Row(store, storeStride, y) : nullptr, f.width);
            continue;
        }
        ConvertRow(SourceRow(f, y), keptRow, nullptr, f.width);
        std::uint32_t* wide = Row(store, storeStride, y * scale);
        WidenRow(keptRow, wide, f.width, scale);
        for (int k = 1; k < scale; ++k)
            std::memcpy(Row(store, storeStride, y * scale + k), wide, std::size_t(f.width) * scale * 4);
    }
    FinishRows();
}

// First and last rows of the frame that differ from the kept frame; first > last when none.
std::pair<int, int> ChangedRows(const host::Frame& f, const QImage& img) {
    auto keptRow = [&](int y) { return reinterpret_cast<const std::uint32_t*>(img.constScanLine(y)); };
    int first = 0, last = f.height - 1;
    while (first <= last && SameRow(SourceRow(f, first), keptRow(first), f.width)) ++first;
    if (first > last) return {first, last};
    while (SameRow(SourceRow(f, last), keptRow(last), f.width)) --last;
    return {first, last};
}

}  // namespace

void HostWindow::Present(const host::Frame& f) {
    if (!f.pixels || f.width <= 0 || f.height <= 0 || isMinimized() || client_->width() <= 0 ||
        client_->height() <= 0)
        return;
    QImage& img = client_->frame;
    bool fresh = false;
    if (img.width() != f.width || img.height() != f.height) {
        img = QImage(f.width, f.height, QImage::Format_RGB32);
        fresh = true;
    }
    // The game says the frame is the one already kept: nothing to convert, compare or send.
    // Whatever the window shows was painted from the kept frame or is the kept frame.
    if (!fresh && f.version != 0 && f.version == keptVersion_) return;
    keptVersion_ = f.version;
    // Straight into the window when it can take the frame at a whole ratio of device
    // pixels: only the rows that differ from the kept frame are converted, into the kept
    // frame and the backing store together, and only they are flushed. Most frames of the
    // scene repeat the last one, and then nothing reaches the display server. Otherwise
    // through a paint event, which scales and repaints from the kept frame.
    int scale = 0;
    const QRect area = DirectArea(img.size(), scale);
    if (area.isEmpty()) {
        PresentPainted(f, fresh);
        return;
    }
    int first = 0, last = f.height - 1;
    if (!fresh && shownBy_ == ShownBy::Store) {
        std::tie(first, last) = ChangedRows(f, img);
        if (first > last) return;  // the window already shows this frame
    }
    std::uint8_t* kept = img.bits();  // once: it detaches at most once
    const qsizetype keptStride = img.bytesPerLine();
    const QRect rows(area.x(), area.y() + first, area.width(), last - first + 1);
    QBackingStore* store = backingStore();
    store->beginPaint(rows);
    const QRect device(area.topLeft() * scale, area.size() * scale);
    QImage* target = StoreImage(device);
    if (target) {
        ConvertRows(f, first, last, kept, keptStride,
                    target->bits() + device.y() * target->bytesPerLine() + device.x() * 4, target->bytesPerLine(),
                    scale);
    } else {
        ConvertRows(f, 0, f.height - 1, kept, keptStride, nullptr, 0, 1);
    }
    store->endPaint();
    if (target) {
        store->flush(rows, windowHandle());
    } else {
        client_->update();
    }
    shownBy_ = target ? ShownBy::Store : ShownBy::Paint;
}

void HostWindow::PresentPainted(const host::Frame& f, bool fresh) {
    QImage& img = client_->frame;
    int first = 0, last = f.height - 1;
    const bool same = !fresh && shownBy_ == ShownBy::Paint;
    if (same) {
        std::tie(first, last) = ChangedRows(f, img);
        if (first > last) return;
    }
    ConvertRows(f, first, last, img.bits(), img.bytesPerLine(), nullptr, 0, 1);
    shownBy_ = ShownBy::Paint;
    if (same && client_->size() == img.size()) {
        // A smooth stretch reads the rows beside each one: two more either side are repainted.
        client_->update(QRect(0, first - 2, f.width, last - first + 5) & client_->rect());
    } else {
        client_->update();
    }
}

QRect HostWindow::DirectArea(QSize frame, int& scale) const {
    // A client area with an X window of its own covers this one's: rows flushed here would
    // land under it. Qt's paint flushes to whichever window shows the widget.
    if (client_->size() != frame || !isVisible() || client_->internalWinId()) return {};
    QWindow* handle = windowHandle();
    QBackingStore* store = backingStore();
    if (!handle || !handle->isExposed() || !store) return {};
    scale = WholeRatio(handle->devicePixelRatio());
    if (scale == 0) return {};
    const QRect area(client_->mapTo(this, QPoint(0, 0)), frame);
    if (!QRect(QPoint(0, 0), store->size()).contains(area)) return {};
    return area;
}

QImage* HostWindow::StoreImage(const QRect& area) const {
    QPaintDevice* device = backingStore()->paintDevice();
    if (!device || device->devType() != QInternal::Image) return nullptr;
    auto* image = static_cast<QImage*>(device);
    // Opaque 0xFFRRGGBB is the same pixel in all three formats.
    const QImage::Format format = image->format();
    const bool fits = image->rect().contains(area) &&
                      (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                       format == QImage::Format_ARGB32_Premultiplied);
    return fits ? image : nullptr;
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
