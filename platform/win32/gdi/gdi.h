// GDI: DIB-section bitmaps, memory device contexts, BitBlt, bitmaps loaded from BMP files,
// text on a device context, stock objects and the screen's capabilities.
#pragma once

#include <cstddef>

#include "platform/win32/base.h"
#include "platform/win32/gdi/dc.h"

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
    BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};

constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT LR_LOADFROMFILE = 0x00000010;
constexpr UINT LR_CREATEDIBSECTION = 0x00002000;

// A bottom-up (positive height) or top-down DIB section of 1, 4, 8, 16, 24 or 32 bits,
// BI_RGB; the colour table follows the header for 1, 4 and 8 bits (biClrUsed entries, or
// all of them when it is 0). Its pixels start as zero; *bits points at them, rows of
// 4-byte multiples, bottom row first for a positive height. Null for anything else.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
// Copies lines rows of a packed bottom-up DIB (rows of 4-byte multiples, bottom row
// first) into the section's scan lines from start (counted from the bottom), converting
// to its format. Returns the number of rows copied; 0 on failure. Only DIB sections.
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage);
// For a bitmap and size >= sizeof(BITMAP): fills a BITMAP and returns its size; 0 otherwise.
int GetObjectA(HGDIOBJ object, int size, void* out);
// Deletes a bitmap not selected into a context; FALSE for anything else.
BOOL DeleteObject(HGDIOBJ object);

// A memory context with no bitmap (a 1 by 1 monochrome one, as GDI has) until one is
// selected; the reference context is not needed.
HDC CreateCompatibleDC(HDC reference);
// Selects a bitmap into a memory context; returns the one selected before, null on failure.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteDC(HDC dc);
// SRCCOPY only: copies a rectangle, clipped to both contexts, converting the source's
// pixels to the destination's format (truncating channels that are narrower).
BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rop);

// A BMP file as a DIB section (IMAGE_BITMAP with LR_LOADFROMFILE | LR_CREATEDIBSECTION;
// sizes 0). The instance is ignored. Null when the file is not a well-formed BMP.
HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int width, int height, UINT flags);

// Text.
int SetBkMode(HDC dc, int mode);
COLORREF SetTextColor(HDC dc, COLORREF color);
// Draws length bytes of Shift-JIS text with the top-left corner of its cell at (x, y),
// in the context's default font: a Japanese gothic face, 16 pixels to the em. The cell's
// baseline lies the face's Windows ascent below y (14 pixels for IPAGothic); a full-width
// character advances 16 pixels. Bytes that are not code page 932 draw "・".
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length);

// Stock objects and the capabilities of a context (the screen's only).
constexpr int BLACK_BRUSH = 4;
HGDIOBJ GetStockObject(int object);
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
int GetDeviceCaps(HDC dc, int index);

namespace win32 {

// The pixels of a DIB section, top-down as PixelView has them, with its colour table.
struct DibView {
    PixelView pixels;
    const std::uint32_t* palette = nullptr;  // 0x00RRGGBB entries
    int paletteSize = 0;
};
// The section behind a bitmap handle; false when it is not one.
bool ViewOfBitmap(HGDIOBJ bitmap, DibView& view);

// Transparent text on 32-bit pixels is batched, as GDI batches: consecutive runs of the same
// bytes (an outlined line is five) land together, from a cache when drawn as before. The batch
// lands here; releasing, deleting or re-selecting the context, BitBlt and any other kind of
// text on it call this first, and whoever reads a context's pixels directly must too.
void FlushText(HDC dc);

// One placing of a text: where its cell's top-left corner goes and its colour.
struct TextRun {
    int x, y;
    COLORREF colour;
};
// The text drawn at each of the runs in turn, in background mode mode, with font smoothing
// on or off: the pixels TextOutA through a context on target would leave, batched alike.
void DrawTextRuns(const PixelView& target, const char* text, int length, const TextRun* runs, std::size_t count,
                  int mode, bool smooth);

}  // namespace win32
