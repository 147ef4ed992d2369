// The dialog font: the face a template names and its base units, measured with FreeType
// the way the original platform measures them.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>

#include "platform/win32/user/dialog.h"
#include "platform/win32/gdi/font.h"

namespace {

constexpr int kScreenDpi = 96;
// The original platform's system font, for when no face can be opened.
constexpr int kFallbackBaseX = 8;
constexpr int kFallbackBaseY = 16;

// A face opened at the font's pixel size, closed with it.
class OpenFace {
public:
    explicit OpenFace(const win32::DialogFont& font) {
        if (font.file.empty() || FT_Init_FreeType(&library_) != 0) return;
        if (FT_New_Face(library_, font.file.c_str(), font.faceIndex, &face_) != 0) {
            face_ = nullptr;
            return;
        }
        if (FT_Set_Pixel_Sizes(face_, 0, FT_UInt(font.pixelSize)) != 0) {
            FT_Done_Face(face_);
            face_ = nullptr;
        }
    }
    ~OpenFace() {
        if (face_) FT_Done_Face(face_);
        if (library_) FT_Done_FreeType(library_);
    }
    FT_Face Face() const { return face_; }

    // Hinted advances of the characters of a UTF-8 text, in whole pixels.
    int Width(const std::string& utf8) const {
        if (!face_) return 0;
        int width = 0;
        for (std::size_t i = 0; i < utf8.size();) {
            const unsigned char lead = static_cast<unsigned char>(utf8[i]);
            const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            unsigned long code = length == 1 ? lead : lead & (0x3F >> (length - 1));
            for (int k = 1; k < length && i + std::size_t(k) < utf8.size(); ++k)
                code = (code << 6) | (static_cast<unsigned char>(utf8[i + std::size_t(k)]) & 0x3F);
            i += std::size_t(length);
            if (FT_Load_Char(face_, code, FT_LOAD_DEFAULT) == 0) width += int((face_->glyph->advance.x + 32) >> 6);
        }
        return width;
    }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

void MeasureBaseUnits(win32::DialogFont& font, int faceIndex) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return;
    FT_Face face = nullptr;
    if (FT_New_Face(library, font.file.c_str(), faceIndex, &face) == 0) {
        if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(font.pixelSize)) == 0) {
            long extent = 0;
            for (const char* c = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"; *c; ++c)
                if (FT_Load_Char(face, FT_ULong(*c), FT_LOAD_DEFAULT) == 0) extent += (face->glyph->advance.x + 32) >> 6;
            font.baseX = int((extent / 26 + 1) / 2);
            // The cell height: the ascent and descent the original platform's text
            // metrics take from the OS/2 table, each rounded to pixels.
            const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
            if (os2 && face->units_per_EM) {
                const double scale = double(font.pixelSize) / face->units_per_EM;
                font.baseY = int(std::lround(os2->usWinAscent * scale) + std::lround(os2->usWinDescent * scale));
            } else {
                font.baseY = int(face->size->metrics.height >> 6);
            }
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
}

}  // namespace

win32::DialogFont win32::ResolveDialogFont(const std::string& faceCp932, int pointSize) {
    DialogFont font;
    font.pixelSize = (pointSize * kScreenDpi + 36) / 72;
    font.baseX = kFallbackBaseX;
    font.baseY = kFallbackBaseY;
    const win32::FontFace face = win32::ResolveFontFamily(faceCp932.c_str());
    if (face.file.empty()) return font;
    font.file = face.file;
    font.family = face.family;
    font.faceIndex = face.index;
    MeasureBaseUnits(font, face.index);
    if (font.baseX <= 0 || font.baseY <= 0) {
        font.baseX = kFallbackBaseX;
        font.baseY = kFallbackBaseY;
    }
    return font;
}

int win32::DialogTextWidth(const DialogFont& font, const std::string& utf8) { return OpenFace(font).Width(utf8); }

int win32::FittingBaseX(const DialogFont& font, const std::vector<FixedText>& texts) {
    const OpenFace face(font);
    int baseX = font.baseX;
    for (const FixedText& text : texts) {
        if (text.widthUnits <= 0) continue;
        // The smallest base unit for which (units * baseX + 2) / 4 reaches the text's width.
        const int width = face.Width(text.utf8);
        baseX = std::max(baseX, (4 * width - 2 + text.widthUnits - 1) / text.widthUnits);
    }
    return baseX;
}
