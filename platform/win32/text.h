// GDI text on a device context: background mode, colour, and TextOutA of code page 932 bytes.
#pragma once

#include "platform/win32/dc.h"

int SetBkMode(HDC dc, int mode);
COLORREF SetTextColor(HDC dc, COLORREF color);
// Draws length bytes of Shift-JIS text with the top-left corner of its cell at (x, y),
// in the context's default font: a Japanese gothic face, 16 pixels to the em. The cell's
// baseline lies the face's Windows ascent below y (14 pixels for IPAGothic); a full-width
// character advances 16 pixels. Bytes that are not code page 932 draw "・".
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length);

namespace win32 {
// Transparent text on 32-bit pixels is batched, as GDI batches: consecutive runs of the same
// bytes (an outlined line is five) land together, from a cache when drawn as before. The batch
// lands here; releasing, deleting or re-selecting the context, BitBlt and any other kind of
// text on it call this first, and whoever reads a context's pixels directly must too.
void FlushText(HDC dc);
}  // namespace win32
