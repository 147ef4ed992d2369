// Backslash paths to host paths.
#include "platform/win32/kernel/paths.h"

namespace win32 {

// Turns game file names into host byte strings, one overload for narrow text and one for UTF-16,
// which it encodes as UTF-8. Both return a new string and treat a null path as empty.
std::string HostPath(const char* path) {
    std::string out = path ? path : "";
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

std::string HostPath(const char16_t* path) {
    std::string out;
    for (; path && *path; ++path) {
        char32_t c = *path;
        // Reading path[1] stays in bounds because *path is nonzero, so the next unit is at worst
        // the terminator. The pair D83D DE00 gives 0x1F600, written below as F0 9F 98 80.
        if (c >= 0xD800 && c <= 0xDBFF && path[1] >= 0xDC00 && path[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (path[1] - 0xDC00);
            ++path;
        }
        if (c == u'\\') c = u'/';
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace win32
