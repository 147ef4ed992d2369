// The dialog font: the face a template names and its base units, measured with FreeType
// the way the original platform measures them.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>

#include "platform/win32/dialog.h"
#include "platform/win32/font.h"

namespace {

constexpr int kScreenDpi = 96;
// The original platform's system font, for when no face can be opened.
constexpr int kFallbackBaseX = 8;
constexpr int kFallbackBaseY = 16;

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
    MeasureBaseUnits(font, face.index);
    if (font.baseX <= 0 || font.baseY <= 0) {
        font.baseX = kFallbackBaseX;
        font.baseY = kFallbackBaseY;
    }
    return font;
}
