// One top-level window of the Qt host: an optional menu bar above a client area that
// shows the last presented frame.
#pragma once

#include <QImage>
#include <QWidget>

#include "platform/host/host.h"

class QMenuBar;
class QVBoxLayout;

namespace qt {

class QtHost;

// The whole number a device pixel ratio is, or 0 when it is fractional.
int WholeRatio(qreal ratio);

// The client area: shows the frame, scaled to its size (nearest neighbour, or smoothly at
// a fractional desktop scale).
class ClientArea : public QWidget {
public:
    ClientArea(QtHost& host, host::WindowId id, QWidget* parent);
    QImage frame;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QtHost& host_;
    host::WindowId id_;
};

class HostWindow : public QWidget {
public:
    HostWindow(QtHost& host, host::WindowId id, const QString& title);

    void SetStyle(host::WindowStyle style);
    void SetMenu(const host::Menu* menu);
    void SetOuterGeometry(int x, int y, int width, int height);
    void SetClientSize(int width, int height);
    void SetShown(bool shown);
    void Present(const host::Frame& frame);

    // Empty while minimised or unmapped.
    QSize ClientSize() const;
    ClientArea* Client() const { return client_; }
    QMenuBar* MenuBar() const { return menuBar_; }

protected:
    void closeEvent(QCloseEvent*) override;
    void changeEvent(QEvent*) override;

private:
    // Maps or unmaps the widget: shown and not empty.
    void Apply();
    // Through a paint event: only the changed rows when the window was painted from the
    // kept frame before.
    void PresentPainted(const host::Frame& frame, bool fresh);
    // Where in the backing store (logical pixels) a frame of that size goes at a whole
    // ratio of device pixels, that ratio in scale; empty when it can't (resized,
    // unexposed, a fractional desktop scale).
    QRect DirectArea(QSize frame, int& scale) const;
    // The backing store's image between beginPaint and endPaint, when its pixels are 32-bit
    // RGB and cover the area; null otherwise.
    QImage* StoreImage(const QRect& area) const;
    int MenuBarHeight() const;

    QtHost& host_;
    host::WindowId id_;
    QVBoxLayout* layout_;
    QMenuBar* menuBar_ = nullptr;
    ClientArea* client_;
    host::WindowStyle style_ = host::WindowStyle::Popup;
    bool shown_ = false;
    // How the last frame reached the window: straight into the backing store, which then
    // holds the kept frame, or by a paint event from the kept frame.
    enum class ShownBy { Nothing, Store, Paint };
    ShownBy shownBy_ = ShownBy::Nothing;
    std::uint64_t keptVersion_ = 0;  // the version of the kept frame's pixels, 0 when unknown
    int outerWidth_ = 0, outerHeight_ = 0;
};

}  // namespace qt
