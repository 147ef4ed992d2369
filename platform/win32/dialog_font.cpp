// The dialog font: the face a template names, found with fontconfig, and its base units
// measured with FreeType the way the original platform measures them.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <iconv.h>

#include "platform/win32/dialog.h"

namespace {

constexpr int kScreenDpi = 96;
// The original platform's system font, for when no face can be opened.
constexpr int kFallbackBaseX = 8;
constexpr int kFallbackBaseY = 16;

// "ＭＳ Ｐゴシック" in code page 932.
constexpr char kMsPGothic[] = "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E";

std::string Utf8FromCp932(const std::string& text) {
    iconv_t cd = iconv_open("UTF-8//IGNORE", "CP932");
    if (cd == iconv_t(-1)) return text;
    std::string out(text.size() * 3 + 4, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    iconv(cd, &in, &inLeft, &dst, &dstLeft);
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return out;
}

// The file and family fontconfig gives for a pattern, when its family is wanted (or
// when any family will do).
bool Match(const char* pattern, const std::string& wantedFamily, std::string& file, std::string& family) {
    FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (!p) return false;
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, p, &result);
    FcPatternDestroy(p);
    if (!match) return false;
    FcChar8* matchedFile = nullptr;
    FcChar8* matchedFamily = nullptr;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &matchedFile) == FcResultMatch &&
              FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch;
    if (ok) {
        file = reinterpret_cast<const char*>(matchedFile);
        family = reinterpret_cast<const char*>(matchedFamily);
        // fontconfig always answers with something: take it only if it is what was asked.
        ok = wantedFamily.empty() || family == wantedFamily;
    }
    FcPatternDestroy(match);
    return ok;
}

void MeasureBaseUnits(win32::DialogFont& font) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return;
    FT_Face face = nullptr;
    if (FT_New_Face(library, font.file.c_str(), 0, &face) == 0) {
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
    if (!FcInit()) return font;

    std::string file, family;
    bool found = false;
    if (faceCp932 == kMsPGothic) {
        // fontconfig does not know the name (it answers DejaVu Sans); the face with the
        // same metrics is IPAPGothic, and any Japanese face is better than a Latin one.
        found = Match("IPAPGothic", "IPAPGothic", file, family) || Match(":lang=ja", "", file, family);
    } else {
        const std::string name = Utf8FromCp932(faceCp932);
        found = Match(name.c_str(), "", file, family);
    }
    if (!found) return font;
    font.file = file;
    font.family = family;
    MeasureBaseUnits(font);
    if (font.baseX <= 0 || font.baseY <= 0) {
        font.baseX = kFallbackBaseX;
        font.baseY = kFallbackBaseY;
    }
    return font;
}
