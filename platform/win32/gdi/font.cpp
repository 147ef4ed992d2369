// Font lookup: which installed face stands for the default and for a program's font names,
// asked of the system's font files.
#include "platform/win32/gdi/font.h"

#include <cstdio>

#include "platform/system/system.h"

namespace {

sys::FontMatch MatchPattern(const char* family, bool askJapanese) {
    sys::FontRequest request;
    if (family) request.family = family;
    request.japanese = askJapanese;
    return sys::MatchFont(request);
}

win32::FontFace FaceOf(const sys::FontMatch& m) { return {m.family, m.file, m.index}; }

// The face of a family that is really installed, else nothing.
bool Installed(const char* family, win32::FontFace& out) {
    const sys::FontMatch m = MatchPattern(family, false);
    if (!m.hasFamily) return false;
    out = FaceOf(m);
    return true;
}

// A name that is not all code page 932 names nothing.
std::string Utf8FromCp932(const char* text) {
    return sys::IsCp932(text) ? sys::Cp932ToUtf8(text) : std::string();
}

}  // namespace

void win32::LoadFontConfigurationAhead() { sys::LoadFontsAhead(); }

const win32::FontFace& win32::DefaultFontFace() {
    static const FontFace face = [] {
        FontFace chosen;
        if (Installed("IPAGothic", chosen)) return chosen;
        sys::FontMatch m = MatchPattern(nullptr, true);
        if (m.japanese) return FaceOf(m);
        // Nothing covers Japanese: the plain default face, whatever fontconfig weighed
        // for the language.
        m = MatchPattern("sans-serif", false);
        std::fprintf(stderr, "sorvane: no Japanese font found; text is drawn with %s\n",
                     m.family.empty() ? "no font" : m.family.c_str());
        return FaceOf(m);
    }();
    return face;
}

win32::FontFace win32::ResolveFontFamily(const char* cp932Name) {
    const std::string name = cp932Name ? Utf8FromCp932(cp932Name) : std::string();
    FontFace chosen;
    if (name == "ＭＳ Ｐゴシック" && Installed("IPAPGothic", chosen)) return chosen;
    if (name == "ＭＳ ゴシック" && Installed("IPAGothic", chosen)) return chosen;
    if (!name.empty() && Installed(name.c_str(), chosen)) return chosen;
    return FaceOf(MatchPattern(nullptr, true));
}
