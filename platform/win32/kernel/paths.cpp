// Backslash paths to host paths.
#include "platform/win32/kernel/paths.h"

#include "platform/system/system.h"

namespace win32 {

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
        // A surrogate pair joins into one code point: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200
        // = 0x1F600. At the last unit path[1] is the terminator, so the test never reads past the
        // string.
        if (c >= 0xD800 && c <= 0xDBFF && path[1] >= 0xDC00 && path[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (path[1] - 0xDC00);
            ++path;
        }
        if (c == u'\\') c = u'/';
        sys::AppendUtf8(out, c);
    }
    return out;
}

}  // namespace win32
