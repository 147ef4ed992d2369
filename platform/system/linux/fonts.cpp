// Font files from fontconfig.
#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <mutex>
#include <thread>

#include "platform/system/system.h"

namespace {

// fontconfig's configuration and caches, read ahead on a thread of their own.
std::thread loader;
std::once_flag loaded;

// Joins the loader at exit, should nothing have waited for it.
struct JoinAtExit {
    ~JoinAtExit() {
        // A std::thread destroyed while still joinable ends the program through std::terminate.
        // This object is declared after loader, so its destructor runs first.
        if (loader.joinable()) loader.join();
    }
} joinAtExit;

// Waits for the read-ahead before fontconfig is used here. call_once makes later calls skip the
// join, and FcInit then returns at once if the configuration is loaded, or loads it now when
// LoadFontsAhead was never called.
bool Initialised() {
    std::call_once(loaded, [] {
        if (loader.joinable()) loader.join();
    });
    return FcInit();
}

}  // namespace

void sys::LoadFontsAhead() {
    // Assigning a new thread over one not yet joined would terminate the program.
    if (loader.joinable()) return;
    // Reading the configuration files and the caches takes some 10 ms, which the window
    // system's start-up can hide.
    loader = std::thread([] { FcInit(); });
}

sys::FontMatch sys::MatchFont(const FontRequest& request) {
    FontMatch result;
    if (!Initialised()) return result;
    const char* family = request.family.empty() ? nullptr : request.family.c_str();
    FcPattern* pattern = FcPatternCreate();
    if (family) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    if (request.japanese) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    // FcFontMatch expects both substitutions first: the configuration's rules, then defaults for
    // what is still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult status = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &status);
    FcPatternDestroy(pattern);
    if (!found) return result;

    FcChar8* text = nullptr;
    if (FcPatternGetString(found, FC_FILE, 0, &text) == FcResultMatch && text) {
        // Strings and language sets fetched from found still belong to it, so they are copied or
        // read before it is destroyed and never freed here.
        result.file = reinterpret_cast<const char*>(text);
        if (FcPatternGetString(found, FC_FAMILY, 0, &text) == FcResultMatch && text)
            result.family = reinterpret_cast<const char*>(text);
        int index = 0;
        if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch) result.index = index;
        FcLangSet* langs = nullptr;
        if (FcPatternGetLangSet(found, FC_LANG, 0, &langs) == FcResultMatch && langs)
            result.japanese = FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
        // A face can list several family names, for instance a Japanese one and a Latin one, so
        // each is compared without regard to ASCII case. On a match the caller's own spelling
        // replaces the first name stored above.
        for (int i = 0; family && FcPatternGetString(found, FC_FAMILY, i, &text) == FcResultMatch; ++i) {
            if (strcasecmp(reinterpret_cast<const char*>(text), family) == 0) {
                result.hasFamily = true;
                result.family = family;
            }
        }
    }
    FcPatternDestroy(found);
    return result;
}
