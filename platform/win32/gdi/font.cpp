// Font lookup over fontconfig.
#include "platform/win32/gdi/font.h"

#include <fontconfig/fontconfig.h>
#include <iconv.h>
#include <strings.h>

#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// fontconfig's configuration and caches, read ahead on a thread of their own.
std::thread loader;
std::once_flag loaded;

// Joins the loader at exit, should nothing have waited for it.
struct JoinAtExit {
    ~JoinAtExit() {
        if (loader.joinable()) loader.join();
    }
} joinAtExit;

bool Initialised() {
    std::call_once(loaded, [] {
        if (loader.joinable()) loader.join();
    });
    return FcInit();
}

// What fontconfig matches for a pattern: family (first name), file and whether the
// face covers Japanese. Empty family when nothing matched.
struct Match {
    win32::FontFace face;
    bool japanese = false;
    bool hasFamily = false;  // the asked family is among the face's names
};

Match MatchPattern(const char* family, bool askJapanese) {
    Match result;
    if (!Initialised()) return result;
    FcPattern* pattern = FcPatternCreate();
    if (family) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    if (askJapanese) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult status = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &status);
    FcPatternDestroy(pattern);
    if (!found) return result;

    FcChar8* text = nullptr;
    if (FcPatternGetString(found, FC_FILE, 0, &text) == FcResultMatch && text) {
        result.face.file = reinterpret_cast<const char*>(text);
        if (FcPatternGetString(found, FC_FAMILY, 0, &text) == FcResultMatch && text)
            result.face.family = reinterpret_cast<const char*>(text);
        int index = 0;
        if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch) result.face.index = index;
        FcLangSet* langs = nullptr;
        if (FcPatternGetLangSet(found, FC_LANG, 0, &langs) == FcResultMatch && langs)
            result.japanese = FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
        for (int i = 0; family && FcPatternGetString(found, FC_FAMILY, i, &text) == FcResultMatch; ++i) {
            if (strcasecmp(reinterpret_cast<const char*>(text), family) == 0) {
                result.hasFamily = true;
                result.face.family = family;
            }
        }
    }
    FcPatternDestroy(found);
    return result;
}

// The face of a family that is really installed, else nothing.
bool Installed(const char* family, win32::FontFace& out) {
    Match m = MatchPattern(family, false);
    if (!m.hasFamily) return false;
    out = m.face;
    return true;
}

std::string Utf8FromCp932(const char* text) {
    std::string out;
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == iconv_t(-1)) return out;
    std::string in(text);
    std::vector<char> buffer(in.size() * 4 + 4);
    char* source = in.data();
    size_t left = in.size();
    char* target = buffer.data();
    size_t room = buffer.size();
    if (iconv(cd, &source, &left, &target, &room) != size_t(-1)) out.assign(buffer.data(), target);
    iconv_close(cd);
    return out;
}

}  // namespace

void win32::LoadFontConfigurationAhead() {
    if (loader.joinable()) return;
    // Reading the configuration files and the caches takes some 10 ms, which the window
    // system's start-up can hide.
    loader = std::thread([] { FcInit(); });
}

const win32::FontFace& win32::DefaultFontFace() {
    static const FontFace face = [] {
        FontFace chosen;
        if (Installed("IPAGothic", chosen)) return chosen;
        Match m = MatchPattern(nullptr, true);
        if (m.japanese) return m.face;
        // Nothing covers Japanese: the plain default face, whatever fontconfig weighed
        // for the language.
        m = MatchPattern("sans-serif", false);
        std::fprintf(stderr, "sorvane: no Japanese font found; text is drawn with %s\n",
                     m.face.family.empty() ? "no font" : m.face.family.c_str());
        return m.face;
    }();
    return face;
}

win32::FontFace win32::ResolveFontFamily(const char* cp932Name) {
    const std::string name = cp932Name ? Utf8FromCp932(cp932Name) : std::string();
    FontFace chosen;
    if (name == "ＭＳ Ｐゴシック" && Installed("IPAPGothic", chosen)) return chosen;
    if (name == "ＭＳ ゴシック" && Installed("IPAGothic", chosen)) return chosen;
    if (!name.empty() && Installed(name.c_str(), chosen)) return chosen;
    return MatchPattern(nullptr, true).face;
}
