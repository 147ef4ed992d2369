// JSON lines and a small PNG encoder over zlib.
#include "tools/sim/sim_output.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace sim {

namespace {

// Formats an event as a JSON object and a frame as a PNG, both built in memory first. Event
// strings are escaped here, a null text becoming an empty string, and the caller adds the line
// end. For a PNG, pixel rows are packed to RGB, compressed by zlib, wrapped in checksummed chunks
// and then written to the file in one call.
void AppendString(std::string& out, const char* text) {
    out += '"';
    for (const char* p = text ? text : ""; *p; ++p) {
        // Unsigned, or bytes from 0x80 up could be negative and pass for control characters; as it
        // is they are copied unchanged.
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else {
            out += char(c);
        }
    }
    out += '"';
}

void Put32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back((unsigned char)(v >> shift));
}

// The length counts the data alone, while the CRC covers the type and the data, hence start is
// taken after the length. Numbers go high byte first: 300 is 00 00 01 2C. Empty data, as in IEND,
// still gets a CRC over the type.
void Chunk(std::vector<unsigned char>& out, const char type[4], const std::vector<unsigned char>& data) {
    Put32(out, std::uint32_t(data.size()));
    std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0L, out.data() + start, uInt(out.size() - start));
    Put32(out, std::uint32_t(crc));
}

}  // namespace

std::string EventJson(const char* event, std::uint32_t frame, std::uint32_t ms, const trace::Field* fields,
                      int count) {
    std::string out = "{\"event\":";
    AppendString(out, event);
    out += ",\"frame\":" + std::to_string(frame) + ",\"ms\":" + std::to_string(ms);
    for (int i = 0; i < count; ++i) {
        const trace::Field& f = fields[i];
        out += ',';
        AppendString(out, f.key);
        out += ':';
        switch (f.kind) {
        case trace::Field::Kind::Number: out += std::to_string(f.number); break;
        case trace::Field::Kind::Text: AppendString(out, f.text); break;
        // A flag has no member of its own: it travels in number, where nonzero is true.
        case trace::Field::Kind::Flag: out += f.number ? "true" : "false"; break;
        case trace::Field::Kind::Size:
            out += '[' + std::to_string(f.width) + ',' + std::to_string(f.height) + ']';
            break;
        }
    }
    out += '}';
    return out;
}

bool WritePng(const std::string& path, const std::uint32_t* pixels, int width, int height, int pitchPixels,
              std::string& reason) {
    std::vector<unsigned char> raw;
    raw.reserve(std::size_t(height) * (std::size_t(width) * 3 + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < width; ++x) {
            // Without pixels the picture is black but keeps its size. The pitch counts pixels, not
            // bytes, and the top byte is dropped: 0x00FF8040 gives FF 80 40.
            std::uint32_t p = pixels ? pixels[std::size_t(y) * pitchPixels + x] : 0;
            raw.push_back((unsigned char)(p >> 16));
            raw.push_back((unsigned char)(p >> 8));
            raw.push_back((unsigned char)p);
        }
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 6) != Z_OK) {
        reason = "zlib could not compress the frame";
        return false;
    }
    // compress2 has replaced the bound in packedSize with the real length; without the cut, unused
    // bytes would end up in IDAT.
    packed.resize(packedSize);

    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    Put32(header, std::uint32_t(width));
    Put32(header, std::uint32_t(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter, no interlace
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", {});

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        reason = std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    if (!ok) reason = std::strerror(errno);
    // Buffered bytes may reach the disk only on closing, so a full disk can show up here first. An
    // earlier write error keeps its own reason.
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        reason = std::strerror(errno);
    }
    return ok;
}

}  // namespace sim
