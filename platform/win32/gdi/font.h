// Font lookup: the default face of a device context and the faces named by the program's dialogs.
#pragma once

#include <string>

namespace win32 {

struct FontFace {
    std::string family;  // UTF-8; empty when fontconfig found no face at all
    std::string file;
    int index = 0;       // face index inside the file
};

// Starts reading fontconfig's configuration on a thread; the first lookup waits for it.
// Called once, on the thread that makes the lookups, before the first.
void LoadFontConfigurationAhead();

// The face every device context starts with: IPAGothic when installed, else the best
// fontconfig match for Japanese. With no Japanese face at all one warning line goes to
// stderr, once, and the best face fontconfig has is used.
const FontFace& DefaultFontFace();

// The face a program's font name (code page 932 bytes) stands for. The Windows gothic
// faces fontconfig doesn't know map to their metric-compatible IPA faces
// ("ＭＳ Ｐゴシック" to IPAPGothic, "ＭＳ ゴシック" to IPAGothic); any other name is asked of
// fontconfig as it is; what is not installed falls back to the best Japanese match.
FontFace ResolveFontFamily(const char* cp932Name);

}  // namespace win32
