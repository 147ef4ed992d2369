// Code page 932 to UTF-8 through glibc's iconv.
#include <cerrno>
#include <cstring>
#include <iconv.h>

#include "platform/win32/kernel/code_page.h"

namespace win32 {

std::string Cp932ToUtf8(const char* text) { return text ? Cp932ToUtf8(text, std::strlen(text)) : std::string(); }

std::string Cp932ToUtf8(const char* text, std::size_t length) {
    std::string out;
    if (!text || length == 0) return out;
    static iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == iconv_t(-1)) return std::string(text, length);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(text);
    std::size_t inLeft = length;
    char buffer[256];
    while (inLeft > 0) {
        char* o = buffer;
        std::size_t oLeft = sizeof buffer;
        std::size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buffer, std::size_t(o - buffer));
        if (r == std::size_t(-1) && errno != E2BIG) {
            // A byte that is no character, or a lead byte cut off at the end.
            out += "\xEF\xBF\xBD";
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

}  // namespace win32
