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

// The client area: shows the frame, scaled by nearest neighbour to its size.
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
    host::WindowStyle Style() const { return style_; }

protected:
    void closeEvent(QCloseEvent*) override;
    void changeEvent(QEvent*) override;

private:
    // Maps or unmaps the widget: shown and not empty.
    void Apply();
    // Where in the backing store a frame of that size goes one to one; empty when it can't
    // (scaled, unexposed, scaled by the desktop).
    QRect DirectArea(QSize frame) const;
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
    // The last frame went straight into the backing store, which therefore holds the kept frame.
    bool shownDirectly_ = false;
    std::uint64_t keptVersion_ = 0;  // the version of the kept frame's pixels, 0 when unknown
    int outerWidth_ = 0, outerHeight_ = 0;
};

}  // namespace qt
