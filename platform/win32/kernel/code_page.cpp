// Code page 932 to UTF-8, by the system's conversion.
#include <cstring>

#include "platform/system/system.h"
#include "platform/win32/kernel/code_page.h"

namespace win32 {

std::string Cp932ToUtf8(const char* text) { return text ? Cp932ToUtf8(text, std::strlen(text)) : std::string(); }

std::string Cp932ToUtf8(const char* text, std::size_t length) {
    if (!text || length == 0) return std::string();
    return sys::Cp932ToUtf8(std::string_view(text, length));
}

}  // namespace win32
