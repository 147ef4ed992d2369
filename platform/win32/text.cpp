// GDI text: code page 932 bytes drawn in the device context's default font.
#include "platform/win32/text.h"

#include <cerrno>
#include <iconv.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/font.h"
#include "platform/win32/glyph.h"
#include "platform/win32/window.h"

namespace {

constexpr int kPixelsPerEm = 16;
// What a byte sequence that is not code page 932 draws: the code page's own default
// character, the katakana middle dot.
constexpr char32_t kReplacement = U'\u30FB';
// A fresh context's background colour, used by OPAQUE mode (no call sets another).
constexpr std::uint32_t kBackgroundRgb = 0xFFFFFF;

glyph::Face* DefaultFace() {
    static const std::unique_ptr<glyph::Face> face = [] {
        const win32::FontFace& found = win32::DefaultFontFace();
        return found.file.empty() ? nullptr : glyph::Face::Open(found.file, found.index, kPixelsPerEm);
    }();
    return face.get();
}

// Code page 932 to code points. The game draws the same few runs over and over, so the
// last conversion is kept.
class Decoder {
public:
    const std::vector<char32_t>& Decode(const char* text, int length) {
        if (int(last_.size()) == length && last_.compare(0, std::string::npos, text, std::size_t(length)) == 0)
            return codes_;
        last_.assign(text, std::size_t(length));
        codes_.clear();
        if (cd_ == iconv_t(-1)) cd_ = iconv_open("UTF-32LE", "CP932");
        if (cd_ == iconv_t(-1)) {
            codes_.assign(std::size_t(length), kReplacement);
            return codes_;
        }
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* in = last_.data();
        std::size_t inLeft = last_.size();
        std::vector<char32_t> out(last_.size() + 1);
        while (inLeft > 0) {
            char* outPtr = reinterpret_cast<char*>(out.data());
            std::size_t outLeft = out.size() * sizeof(char32_t);
            const std::size_t done = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
            const int error = errno;
            const auto* begin = out.data();
            const auto* end = reinterpret_cast<const char32_t*>(outPtr);
            codes_.insert(codes_.end(), begin, end);
            if (done != std::size_t(-1)) break;
            codes_.push_back(kReplacement);
            if (error == EINVAL) break;  // a lead byte cut off at the end
            ++in;                        // skip the byte that is not code page 932
            --inLeft;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return codes_;
    }

private:
    iconv_t cd_ = iconv_t(-1);
    std::string last_;
    std::vector<char32_t> codes_;
};

std::uint32_t RgbOf(COLORREF color) {
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

}  // namespace

int SetBkMode(HDC dc, int mode) {
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    const int previous = dc->backgroundMode;
    dc->backgroundMode = mode;
    return previous;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
    if (!dc) return 0xFFFFFFFFu;  // CLR_INVALID
    const COLORREF previous = dc->textColor;
    dc->textColor = color & 0x00FFFFFFu;
    return previous;
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
    if (!dc || length < 0 || (!text && length > 0)) return FALSE;
    if (length == 0) return TRUE;
    if (dc->drawer && dc->drawer->RecordText(*dc, x, y, text, length)) return TRUE;
    glyph::Face* face = DefaultFace();
    if (!face) return TRUE;  // no font at all: already warned about

    static Decoder decoder;
    const std::vector<char32_t>& codes = decoder.Decode(text, length);
    const bool smooth = win32::FontSmoothing();
    const std::uint32_t rgb = RgbOf(dc->textColor);
    const int baseline = y + face->Ascent();
    int pen = x;
    for (char32_t code : codes) {
        const glyph::Bitmap& g = face->Glyph(code, smooth);
        if (dc->backgroundMode == OPAQUE)
            glyph::Fill(dc->target, pen, y, g.advance, face->Ascent() + face->Descent(), kBackgroundRgb);
        glyph::Paint(dc->target, pen, baseline, g, rgb);
        pen += g.advance;
    }
    return TRUE;
}
