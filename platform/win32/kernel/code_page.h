// Code page 932 (Shift-JIS) text as UTF-8, for window titles, menus, boxes and GDI text.
#pragma once

#include <cstddef>
#include <string>

namespace win32 {

// Code page 932 bytes as UTF-8; a byte that is no character becomes U+FFFD.
std::string Cp932ToUtf8(const char* text);
std::string Cp932ToUtf8(const char* text, std::size_t length);

}  // namespace win32
