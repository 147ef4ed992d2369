// GDI text: code page 932 bytes drawn in the device context's default font.
#include "platform/win32/gdi/gdi.h"

#include <cstdlib>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/system/system.h"
#include "platform/win32/gdi/font.h"
#include "platform/win32/gdi/glyph.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/system_parameters.h"
#include "platform/win32/gdi/glyph_stack.h"

namespace win32 {

// Runs of the same bytes waiting to be drawn, each in its own place and colour.
struct TextBatch {
    struct Run {
        int x, y;
        std::uint32_t rgb;
    };
    std::string bytes;
    bool smooth = false;
    std::vector<Run> runs;
};

void TextBatchDrop::operator()(TextBatch* batch) const { delete batch; }

}  // namespace win32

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
        const std::u32string codes = sys::Cp932ToUtf32(last_, kReplacement);
        codes_.assign(codes.begin(), codes.end());
        return codes_;
    }

private:
    std::string last_;
    std::vector<char32_t> codes_;
};

std::uint32_t RgbOf(COLORREF color) {
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

Decoder& TheDecoder() {
    static Decoder decoder;
    return decoder;
}

// More runs than this in one batch start another: a batch is one outlined line.
constexpr std::size_t kLongestBatch = 16;
// Batched runs stay this close to the batch's first, and this short, so that every pixel of
// a batch lies within 16-bit coordinates of its origin.
constexpr int kFarthestRun = 1024;
constexpr int kLongestBatchedText = 256;
// Stacks kept: every line of a frame, several times over, in a bounded amount of memory.
constexpr std::size_t kStacksKept = 64;
constexpr std::size_t kStackBytesKept = std::size_t(1) << 20;

// The stacks of the batches drawn lately, by what they draw relative to their first run.
class StackCache {
public:
    const glyph::Stack& Get(const win32::TextBatch& batch, glyph::Face& face) {
        key_.assign(1, batch.smooth ? 's' : 'b');
        const win32::TextBatch::Run& first = batch.runs.front();
        for (const win32::TextBatch::Run& run : batch.runs) {
            const int values[3] = {run.x - first.x, run.y - first.y, int(run.rgb)};
            key_.append(reinterpret_cast<const char*>(values), sizeof values);
        }
        key_ += batch.bytes;
        auto found = entries_.find(key_);
        if (found == entries_.end()) {
            if (entries_.size() >= kStacksKept) DropOldest();
            found = entries_.emplace(key_, Entry{}).first;
            Build(found->second.stack, batch, face);
            bytes_ += found->second.stack.Bytes();
            while (bytes_ > kStackBytesKept && entries_.size() > 1) DropOldest(&found->second);
        }
        found->second.used = ++clock_;
        return found->second.stack;
    }

private:
    struct Entry {
        glyph::Stack stack;
        std::uint64_t used = 0;
    };

    static void Build(glyph::Stack& stack, const win32::TextBatch& batch, glyph::Face& face) {
        const std::vector<char32_t>& codes = TheDecoder().Decode(batch.bytes.data(), int(batch.bytes.size()));
        const win32::TextBatch::Run& first = batch.runs.front();
        for (const win32::TextBatch::Run& run : batch.runs) {
            int pen = run.x - first.x;
            const int baseline = run.y - first.y + face.Ascent();
            for (char32_t code : codes) {
                const glyph::Bitmap& g = face.Glyph(code, batch.smooth);
                stack.Add(pen, baseline, g, run.rgb);
                pen += g.advance;
            }
        }
        stack.Finish();
    }

    // Drops the least recently used stack other than keep.
    void DropOldest(const Entry* keep = nullptr) {
        auto oldest = entries_.end();
        for (auto i = entries_.begin(); i != entries_.end(); ++i)
            if (&i->second != keep && (oldest == entries_.end() || i->second.used < oldest->second.used)) oldest = i;
        if (oldest == entries_.end()) return;
        bytes_ -= oldest->second.stack.Bytes();
        entries_.erase(oldest);
    }

    std::unordered_map<std::string, Entry> entries_;
    std::uint64_t clock_ = 0;
    std::size_t bytes_ = 0;
    std::string key_;
};

bool Batched(int mode, win32::PixelFormat f) {
    return mode == TRANSPARENT && (f == win32::PixelFormat::X8R8G8B8 || f == win32::PixelFormat::A8R8G8B8);
}

// Draws a run at once, glyph by glyph.
void DrawNow(const win32::PixelView& target, glyph::Face& face, int x, int y, const std::vector<char32_t>& codes,
             std::uint32_t rgb, int mode, bool smooth) {
    const int baseline = y + face.Ascent();
    int pen = x;
    for (char32_t code : codes) {
        const glyph::Bitmap& g = face.Glyph(code, smooth);
        if (mode == OPAQUE) glyph::Fill(target, pen, y, g.advance, face.Ascent() + face.Descent(), kBackgroundRgb);
        glyph::Paint(target, pen, baseline, g, rgb);
        pen += g.advance;
    }
}

// Whether a run at (x, y) may join batch as far as its place goes.
bool JoinsAt(const win32::TextBatch& batch, int x, int y) {
    return !batch.runs.empty() && batch.runs.size() < kLongestBatch && std::abs(x - batch.runs.front().x) <= kFarthestRun &&
           std::abs(y - batch.runs.front().y) <= kFarthestRun;
}

// Whether a run of text at (x, y) may join batch, or must start another.
bool Joins(const win32::TextBatch& batch, int x, int y, const char* text, int length, bool smooth) {
    return JoinsAt(batch, x, y) && batch.smooth == smooth && batch.bytes.size() == std::size_t(length) &&
           batch.bytes.compare(0, batch.bytes.size(), text, std::size_t(length)) == 0;
}

void Start(win32::TextBatch& batch, const char* text, int length, bool smooth) {
    batch.bytes.assign(text, std::size_t(length));
    batch.smooth = smooth;
}

// Lands the batch on target and empties it.
void Land(win32::TextBatch& batch, const win32::PixelView& target) {
    if (batch.runs.empty()) return;
    static StackCache cache;
    if (glyph::Face* face = DefaultFace()) cache.Get(batch, *face).Draw(target, batch.runs.front().x, batch.runs.front().y);
    batch.runs.clear();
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
    if (!face || !dc->target.pixels) return TRUE;  // no font at all (already warned about), or no pixels

    const bool smooth = win32::FontSmoothing();
    if (!Batched(dc->backgroundMode, dc->target.format) || length > kLongestBatchedText) {
        win32::FlushText(dc);
        DrawNow(dc->target, *face, x, y, TheDecoder().Decode(text, length), RgbOf(dc->textColor), dc->backgroundMode,
                smooth);
        return TRUE;
    }
    if (!dc->pendingText) dc->pendingText.reset(new win32::TextBatch);
    win32::TextBatch& batch = *dc->pendingText;
    if (!batch.runs.empty() && !Joins(batch, x, y, text, length, smooth)) win32::FlushText(dc);
    if (batch.runs.empty()) Start(batch, text, length, smooth);
    batch.runs.push_back({x, y, RgbOf(dc->textColor)});
    return TRUE;
}

void win32::FlushText(HDC dc) {
    if (dc && dc->pendingText) Land(*dc->pendingText, dc->target);
}

void win32::DrawTextRuns(const PixelView& target, const char* text, int length, const TextRun* runs,
                         std::size_t count, int mode, bool smooth) {
    glyph::Face* face = DefaultFace();
    if (length <= 0 || count == 0 || !face || !target.pixels) return;
    if (!Batched(mode, target.format) || length > kLongestBatchedText) {
        const std::vector<char32_t>& codes = TheDecoder().Decode(text, length);
        for (std::size_t i = 0; i < count; ++i)
            DrawNow(target, *face, runs[i].x, runs[i].y, codes, RgbOf(runs[i].colour), mode, smooth);
        return;
    }
    // Every run draws the same text, so only their places part them.
    static TextBatch batch;  // its storage kept from one call to the next
    for (std::size_t i = 0; i < count; ++i) {
        if (!batch.runs.empty() && !JoinsAt(batch, runs[i].x, runs[i].y)) Land(batch, target);
        if (batch.runs.empty()) Start(batch, text, length, smooth);
        batch.runs.push_back({runs[i].x, runs[i].y, RgbOf(runs[i].colour)});
    }
    Land(batch, target);
}
