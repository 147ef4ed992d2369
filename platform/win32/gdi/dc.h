// The record behind an HDC: the pixels it draws on and the GDI state the game sets.
#pragma once

#include <memory>

#include "platform/win32/base.h"
#include "platform/pixels/pixels.h"

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

namespace win32 {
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
};
