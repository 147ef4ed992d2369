// BMP file images and scratch files for the picture tests, built in code.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tools/tpx/tpx_writer.h"

namespace pictures_test {

struct BmpLayout {
    int width = 1, height = 1;
    int bits = 24;
    std::uint32_t clrUsed = 0;
    std::uint32_t sizeImage = 0;
    int tableEntries = -1;  // colour-table entries written; -1: all 2^bits
    // Raw value of pixel (x, y), y counted from the top: a palette index, or 0x00RRGGBB.
    std::function<std::uint32_t(int x, int y)> pixel = [](int, int) { return 0u; };
    // Palette entry i as 0x00RRGGBB.
    std::function<std::uint32_t(int i)> colour = [](int i) { return std::uint32_t(i * 0x010101); };
};

inline void Put16(Bytes& b, std::uint32_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
inline void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, v);
    Put16(b, v >> 16);
}

inline Bytes MakeBmp(const BmpLayout& s) {
    int entries = s.bits == 24 ? 0 : (s.tableEntries >= 0 ? s.tableEntries : 1 << s.bits);
    std::uint32_t stride = ((std::uint32_t(s.width) * s.bits + 31) / 32) * 4;
    std::uint32_t offBits = 54 + 4 * entries;
    std::uint32_t pixelBytes = stride * std::uint32_t(s.height);
    Bytes b;
    b.push_back('B');
    b.push_back('M');
    Put32(b, offBits + pixelBytes);
    Put32(b, 0);
    Put32(b, offBits);
    Put32(b, 40);
    Put32(b, std::uint32_t(s.width));
    Put32(b, std::uint32_t(s.height));
    Put16(b, 1);
    Put16(b, std::uint32_t(s.bits));
    Put32(b, 0);
    Put32(b, s.sizeImage);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, s.clrUsed);
    Put32(b, 0);
    for (int i = 0; i < entries; ++i) Put32(b, s.colour(i));
    for (int y = s.height - 1; y >= 0; --y) {
        Bytes row(stride, 0);
        for (int x = 0; x < s.width; ++x) {
            std::uint32_t v = s.pixel(x, y);
            switch (s.bits) {
            case 1: row[x / 8] |= std::uint8_t((v & 1) << (7 - x % 8)); break;
            case 4: row[x / 2] |= std::uint8_t((v & 15) << (x % 2 ? 0 : 4)); break;
            case 8: row[x] = std::uint8_t(v); break;
            case 24:
                row[3 * x] = std::uint8_t(v);
                row[3 * x + 1] = std::uint8_t(v >> 8);
                row[3 * x + 2] = std::uint8_t(v >> 16);
                break;
            }
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

// A file in the test's scratch folder holding bytes; removed with the object.
class ScratchFile {
public:
    explicit ScratchFile(const Bytes& bytes) {
        static int counter = 0;
        path_ = testing_dir() + "/picture_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     std::streamsize(bytes.size()));
    }
    ~ScratchFile() { ::unlink(path_.c_str()); }
    const char* Path() const { return path_.c_str(); }

private:
    static std::string testing_dir() {
        const char* t = std::getenv("TMPDIR");
        return t && *t ? t : "/tmp";
    }
    std::string path_;
};

// A zlib-less archive entry: the header and the given stream bytes.
inline Bytes RawEntry(std::uint32_t packedSize, std::uint32_t unpackedSize, const Bytes& stream) {
    Bytes b;
    Put32(b, packedSize);
    Put32(b, unpackedSize);
    b.insert(b.end(), stream.begin(), stream.end());
    return b;
}

}  // namespace pictures_test
