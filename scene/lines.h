// The script text tables: Shift-JIS lines the visions, whispers and typewriter speak.
#pragma once

#include <cstdint>

struct LinePair {
    const char* first;
    const char* second;  // the shared empty string when the entry has one line
};

// lastIndex is the number of entries minus one; a pick reads only its low 8 bits.
struct LineTable {
    std::uint32_t lastIndex;
    const LinePair* pairs;  // null for kAwakeningLines
    const char* const* lines;  // null for the pair tables
};

extern const LineTable kVisionLines;
extern const LineTable kRedVisionLines;
extern const LineTable kMagentaVisionLines;
extern const LineTable kWhisperLines;
extern const LineTable kAwakeningLines;
