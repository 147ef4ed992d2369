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
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// One row of X8R8G8B8 into 0xFFRRGGBB, into one or two rows at once: the unused byte may
// hold anything, Qt's 32-bit formats want it opaque. Four pixels a step where SSE2 is
// there (always on x86-64): the compiler leaves a loop of unknown length scalar at -O2.
// Aligned rows take streaming stores: neither copy is read again soon (the kept frame only
// on a repaint, the store by the display server), so they need not pass through the cache.
void ConvertRow(const std::uint32_t* src, std::uint32_t* dst, std::uint32_t* also, int width) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    auto aligned = [](const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 15u) == 0; };
    if (aligned(dst) && (!also || aligned(also))) {
        for (; x + 4 <= width; x += 4) {
            __m128i v = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x)), opaque);
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + x), v);
            if (also) _mm_stream_si128(reinterpret_cast<__m128i*>(also + x), v);
        }
    }
    for (; x + 4 <= width; x += 4) {
        __m128i v = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x)), opaque);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), v);
        if (also) _mm_storeu_si128(reinterpret_cast<__m128i*>(also + x), v);
    }
#endif
    for (; x < width; ++x) {
        dst[x] = src[x] | 0xFF000000u;
        if (also) also[x] = dst[x];
    }
}

// Whether a row of the game's frame, made opaque, is what the kept frame already holds.
bool SameRow(const std::uint32_t* src, const std::uint32_t* kept, int width) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    for (; x + 4 <= width; x += 4) {
        __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x)), opaque);
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kept + x));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, b)) != 0xFFFF) return false;
    }
#endif
    for (; x < width; ++x)
        if ((src[x] | 0xFF000000u) != kept[x]) return false;
    return true;
}

const std::uint32_t* SourceRow(const host::Frame& f, int y) {
    return f.pixels + std::size_t(y) * std::size_t(f.pitchPixels);
}

// Rows first to last of the frame into dst (and also, when given), rows counted from 0 in both.
void ConvertRows(const host::Frame& f, int first, int last, std::uint8_t* dst, qsizetype dstStride,
                 std::uint8_t* also, qsizetype alsoStride) {
    for (int y = first; y <= last; ++y)
        ConvertRow(SourceRow(f, y), reinterpret_cast<std::uint32_t*>(dst + y * dstStride),
                   also ? reinterpret_cast<std::uint32_t*>(also + y * alsoStride) : nullptr, f.width);
#if defined(__SSE2__)
    _mm_sfence();  // the streamed rows are complete before anyone else reads them
#endif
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
    // Straight into the window when it can take the frame one to one: only the rows that
    // differ from the kept frame are converted, into the kept frame and the backing store
    // together, and only they are flushed. Most frames of the scene repeat the last one,
    // and then nothing reaches the display server. Otherwise through a paint event, which
    // scales and repaints from the kept frame.
    const QRect area = DirectArea(img.size());
    if (area.isEmpty()) {
        ConvertRows(f, 0, f.height - 1, img.bits(), img.bytesPerLine(), nullptr, 0);
        client_->update();
        shownDirectly_ = false;
        return;
    }
    std::uint8_t* kept = img.bits();  // once: it detaches at most once
    const qsizetype keptStride = img.bytesPerLine();
    int first = 0, last = f.height - 1;
    if (!fresh && shownDirectly_) {
        auto keptRow = [&](int y) { return reinterpret_cast<const std::uint32_t*>(kept + y * keptStride); };
        while (first <= last && SameRow(SourceRow(f, first), keptRow(first), f.width)) ++first;
        if (first > last) return;  // the window already shows this frame
        while (SameRow(SourceRow(f, last), keptRow(last), f.width)) --last;
    }
    const QRect rows(area.x(), area.y() + first, area.width(), last - first + 1);
    QBackingStore* store = backingStore();
    store->beginPaint(rows);
    QImage* target = StoreImage(area);
    if (target) {
        ConvertRows(f, first, last, kept, keptStride,
                    target->bits() + area.y() * target->bytesPerLine() + area.x() * 4, target->bytesPerLine());
    } else {
        ConvertRows(f, 0, f.height - 1, kept, keptStride, nullptr, 0);
    }
    store->endPaint();
    if (target) {
        store->flush(rows, windowHandle());
    } else {
        client_->update();
    }
    shownDirectly_ = target != nullptr;
}

QRect HostWindow::DirectArea(QSize frame) const {
    if (client_->size() != frame || !isVisible()) return {};
    QWindow* handle = windowHandle();
    QBackingStore* store = backingStore();
    if (!handle || !handle->isExposed() || !store || handle->devicePixelRatio() != 1.0) return {};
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
