// Where the tests of the default content find it, and how they read it.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Gives the content tests the built data folder, whole-file reads, and integers of either byte
// order taken from a byte vector.
inline std::string DataDir() { return std::string(SORVANE_BINARY_DIR) + "/data"; }

// A file that can't be opened reads as empty.
inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Bytes 34 12 give 0x1234; reading past the end throws std::out_of_range.
inline std::uint32_t Le(const std::vector<std::uint8_t>& b, size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b.at(at + size_t(i));
    return v;
}

inline std::uint32_t Be(const std::vector<std::uint8_t>& b, size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | b.at(at + size_t(i));
    return v;
}
