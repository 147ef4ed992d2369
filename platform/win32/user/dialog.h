// The dialog manager's inner pieces that tests need: the dialog font and its base units,
// and how a control's text is shown.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/base.h"

namespace win32 {

// A template's font as this system shows it. Dialog units convert to pixels from the
// base units as on the original platform: x pixels = x units * baseX / 4 and y pixels =
// y units * baseY / 8, rounded to the nearest; baseX is the average width of the 52 Latin
// letters ((extent / 26 + 1) / 2) and baseY the font's cell height.
struct DialogFont {
    std::string family;  // what the host is asked for, e.g. "IPAPGothic"
    std::string file;    // empty when no face could be found
    int faceIndex = 0;
    int pixelSize = 0;   // em height: points at 96 pixels to the inch
    int baseX = 0, baseY = 0;
};

// The face a template names (code page 932), as the font family resolves it
// ("ＭＳ Ｐゴシック" is IPAPGothic, the metric-compatible face, else any Japanese face).
// Without any usable face the base units are the original platform's system font's,
// 8 by 16.
DialogFont ResolveDialogFont(const std::string& faceCp932, int pointSize);

// Width in pixels of a UTF-8 text in the font, from its hinted advances; 0 without a face.
int DialogTextWidth(const DialogFont& font, const std::string& utf8);

// The horizontal base unit a template is laid out with: the font's own, widened just
// enough that each of these texts fits the width it was given. The substitute face's
// Latin letters are wider, for their average, than those of the face the program's
// templates were drawn for, and labels would otherwise lose their ends.
struct FixedText {
    std::string utf8;
    int widthUnits;
};
int FittingBaseX(const DialogFont& font, const std::vector<FixedText>& texts);

inline int DialogUnitsToPixelsX(int units, int baseX) { return (units * baseX + 2) / 4; }
inline int DialogUnitsToPixelsY(int units, int baseY) { return (units * baseY + 4) / 8; }

// The displayed text of a static control or button: "&&" shows one ampersand and a
// single "&" only marks the next character.
std::string WithoutMnemonics(const std::string& text);

}  // namespace win32
