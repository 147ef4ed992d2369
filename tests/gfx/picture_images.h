// BMP file images and scratch files for the picture tests, built in code.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tools/kit/bmp.h"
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

inline Bytes MakeBmp(const BmpLayout& s) {
    kit::BmpImage image;
    image.width = s.width;
    image.height = s.height;
    image.bits = s.bits;
    int entries = s.bits == 24 ? 0 : (s.tableEntries >= 0 ? s.tableEntries : 1 << s.bits);
    for (int i = 0; i < entries; ++i) image.palette.push_back(s.colour(i));
    image.clrUsed = s.clrUsed;
    image.sizeImage = s.sizeImage;
    image.pixel = s.pixel;
    return kit::MakeBmp(image);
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
    kit::Put32(b, packedSize);
    kit::Put32(b, unpackedSize);
    b.insert(b.end(), stream.begin(), stream.end());
    return b;
}

}  // namespace pictures_test
