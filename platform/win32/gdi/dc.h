// The record behind an HDC: the pixels it draws on and the GDI state the game sets.
#pragma once

#include <memory>

#include "platform/win32/base.h"
#include "platform/pixels/pixels.h"

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

struct HDC__;

namespace win32 {

// Drawing through a context whose pixels belong to a deferred drawer (the software
// device's render target): text is recorded, to land in order with the drawer's own
// work; anything else that touches the pixels first has the pending work drawn.
class DcDrawer {
public:
    // True when the text was recorded and need not be drawn now.
    virtual bool RecordText(const HDC__& dc, int x, int y, const char* text, int length) = 0;
    // Draws what is pending; willWrite: the caller then changes the pixels itself.
    virtual void SettlePixels(bool willWrite) = 0;

protected:
    ~DcDrawer() = default;
};

struct TextBatch;
struct TextBatchDrop {
    void operator()(TextBatch* batch) const;
};
}  // namespace win32

struct HDC__ {
    virtual ~HDC__() = default;
    win32::PixelView target;       // empty for a memory DC with no bitmap selected
    HGDIOBJ selectedBitmap = nullptr;
    COLORREF textColor = 0;        // black, as a fresh GDI context
    int backgroundMode = OPAQUE;
    // Text drawn but not yet on the pixels (see win32::FlushText); dropped with the context.
    std::unique_ptr<win32::TextBatch, win32::TextBatchDrop> pendingText;
    win32::DcDrawer* drawer = nullptr;  // set while the pixels have work pending
};
