// sorvane-tpx: list, extract, decode and pack the game's picture archives.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gfx/archive_check.h"
#include "gfx/picture.h"
#include "platform/pixels/bitmap_pixels.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/report.h"
#include "tools/tpx/tpx_files.h"
#include "tools/kit/bmp.h"
#include "tools/tpx/tpx_writer.h"

namespace {

// Runs one archive command per call and returns 0 on success, 1 when the work failed and 2 for a
// wrong command line. List and Extract find entries by following the packed sizes from header to
// header, and Extract inflates the stream itself. Decode instead has the game's own reader make
// the picture, and Pack asks the game's check about its inputs. The commands that write a file
// read their input first, compare its identity with the output, and write only once the whole
// result is in memory.
constexpr std::size_t kLargestFile = std::size_t(1) << 30;
constexpr std::size_t kLargestImage = std::size_t(64) << 20;  // the game's reader takes no larger entry

const char kUsage[] =
    "usage: sorvane-tpx list ARCHIVE\n"
    "       sorvane-tpx extract ARCHIVE N OUT\n"
    "       sorvane-tpx decode PATH N OUT.bmp\n"
    "       sorvane-tpx pack OUT IN.bmp...\n"
    "       sorvane-tpx --help\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

int Help() {
    std::fputs(kUsage, stdout);
    // Flushed here so that a full disk or closed pipe shows in the exit code instead of being lost
    // at exit.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "sorvane-tpx: %s\n", message.c_str());
    return 1;
}

// Little-endian: 10 27 00 00 is 10000. The caller makes sure that four bytes exist at this
// position.
std::uint32_t U32(const Bytes& b, std::size_t at) {
    return b[at] | (std::uint32_t(b[at + 1]) << 8) | (std::uint32_t(b[at + 2]) << 16) |
           (std::uint32_t(b[at + 3]) << 24);
}

// Plain decimal digits only: no sign, no spaces, no other base.
bool ParseEntry(const char* text, std::uint32_t& entry) {
    if (!*text) return false;
    std::uint64_t v = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
        v = v * 10 + std::uint64_t(*c - '0');
        // Tested at each digit, so v is at most 4294967295 before the next multiplication and a
        // text of any length can't overflow it. Leading zeros are therefore accepted without
        // limit.
        if (v > 0xFFFFFFFFull) return false;
    }
    entry = std::uint32_t(v);
    return true;
}

// Why the game would give no picture for an entry packed from this BMP file; empty when
// it would give one.
std::string BmpFault(const Bytes& image) {
    // The size test comes first because an empty or one-byte file has no second byte to look at.
    if (image.size() < 2 || image[0] != 'B' || image[1] != 'M') return "not a BMP file (it does not start with \"BM\")";
    if (image.size() > kLargestImage) return "larger than 64 MiB, which the game does not read";
    return ArchiveImageFault(image.data(), image.size());
}

// One archive entry as its header states it. offset is that of the 8-byte header, so the stream
// begins at offset + 8; unpackedSize is only the header's claim and is not checked against the
// stream.
struct Entry {
    std::uint64_t offset;
    std::uint32_t packedSize, unpackedSize;
    bool whole;  // its stream lies inside the file
};

// The entries whose 8-byte headers lie inside the file; complete is false when the last
// one's stream, or a header, is cut off by the end of the file.
std::vector<Entry> Walk(const Bytes& archive, bool& complete) {
    std::vector<Entry> entries;
    std::uint64_t at = 0;
    complete = true;
    // Each step moves on by at least the 8 header bytes, so the walk ends even when packed sizes
    // are 0. An empty file gives no entries and counts as complete.
    while (at < archive.size()) {
        if (archive.size() - at < 8) {
            complete = false;
            break;
        }
        Entry e{at, U32(archive, std::size_t(at)), U32(archive, std::size_t(at) + 4), true};
        // Added in 64 bits, since a packed size near 4 GiB would wrap a 32-bit sum and lead the
        // walk backwards. An entry at 0 with 100 packed bytes puts the next header at 108.
        std::uint64_t next = at + 8 + std::uint64_t(e.packedSize);
        e.whole = next <= archive.size();
        // A cut-off entry is kept too, so that Extract can try it and say what is wrong; being the
        // last, it does not disturb the numbering.
        entries.push_back(e);
        if (!e.whole) {
            complete = false;
            break;
        }
        at = next;
    }
    return entries;
}

int List(const std::string& path) {
    Bytes archive;
    tpx::FileId id;
    std::string error;
    if (!tpx::ReadInput(path, archive, id, error)) return Fail(error);
    bool complete = false;
    std::vector<Entry> entries = Walk(archive, complete);
    // The intact entries are printed even when the archive is cut off; the failure follows them.
    for (std::size_t i = 0; i < entries.size() && entries[i].whole; ++i)
        std::printf("%zu %llu %u %u\n", i, static_cast<unsigned long long>(entries[i].offset), entries[i].packedSize,
                    entries[i].unpackedSize);
    if (!complete) return Fail(path + ": the last entry is cut off by the end of the file");
    return 0;
}

int Extract(const std::string& path, const char* entryText, const std::string& outPath) {
    std::uint32_t wanted;
    if (!ParseEntry(entryText, wanted)) return Usage();
    Bytes archive;
    tpx::FileId id;
    std::string error;
    if (!tpx::ReadInput(path, archive, id, error)) return Fail(error);
    error = tpx::CheckOutput(outPath, {id});
    if (!error.empty()) return Fail(error);
    bool complete = false;
    std::vector<Entry> entries = Walk(archive, complete);
    if (wanted >= entries.size())
        return Fail(path + ": no entry " + std::string(entryText) + " (it holds " + std::to_string(entries.size()) + ")");
    const Entry& e = entries[wanted];
    std::uint64_t start = e.offset + 8;
    // For a cut-off entry only the bytes present are offered: in a 100-byte archive, an entry at
    // 40 claiming 80 packed bytes starts at 48 and has 52. The subtraction can't go below 0, as
    // Walk lists an entry only when its header is complete.
    std::uint64_t available = std::min<std::uint64_t>(e.packedSize, archive.size() - start);
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return Fail(path + ": zlib could not start");
    zs.next_in = archive.data() + start;
    zs.avail_in = uInt(available);
    // The output grows by doubling up to the limit and never past it, the header's size
    // being only where it starts. realloc, as the system can move large blocks without a
    // copy, so that the old and the new block are not both held.
    std::size_t capacity = std::min<std::size_t>(std::max<std::size_t>(e.unpackedSize, 65536), kLargestImage);
    std::unique_ptr<std::uint8_t, decltype(&std::free)> out(static_cast<std::uint8_t*>(std::malloc(capacity)),
                                                            &std::free);
    std::size_t filled = 0;
    bool tooLarge = false;
    // A failed allocation skips the loop and is reported below with zlib's own errors.
    int r = out ? Z_OK : Z_MEM_ERROR;
    while (r == Z_OK) {
        if (filled == capacity) {
            if (capacity == kLargestFile) {
                // Full at the limit: one more byte means the stream holds more.
                std::uint8_t more;
                zs.next_out = &more;
                zs.avail_out = 1;
                r = inflate(&zs, Z_NO_FLUSH);
                tooLarge = zs.avail_out == 0;
                break;
            }
            // The cap makes capacity land exactly on the limit, which the equality test above
            // relies on: from 3 MiB, doubling reaches 768 MiB and then 1024, not 1536.
            const std::size_t grown = std::min(capacity * 2, kLargestFile);
            auto* moved = static_cast<std::uint8_t*>(std::realloc(out.get(), grown));
            // A failed realloc leaves the old block valid and still owned by out, which frees it
            // on return.
            if (!moved) {
                r = Z_MEM_ERROR;
                break;
            }
            // realloc has already disposed of the old block, so ownership is dropped before reset,
            // which would otherwise free it a second time.
            out.release();
            out.reset(moved);
            capacity = grown;
        }
        const std::size_t room = capacity - filled;
        zs.next_out = out.get() + filled;
        zs.avail_out = uInt(room);
        r = inflate(&zs, Z_NO_FLUSH);
        // Counted before the result is looked at, since the call that ends the stream usually
        // delivers bytes too. When the input runs out early, inflate can make no progress and
        // returns Z_BUF_ERROR, which ends the loop.
        filled += room - zs.avail_out;
    }
    const std::string damage = zs.msg ? zs.msg : r == Z_MEM_ERROR ? "out of memory" : "zlib error " + std::to_string(r);
    inflateEnd(&zs);
    // Tested before r, because the extra byte may also be the stream's last and leave r at
    // Z_STREAM_END.
    if (tooLarge) return Fail(path + ": entry " + std::string(entryText) + " inflates past 1 GiB");
    if (r != Z_STREAM_END)
        return Fail(path + ": entry " + std::string(entryText) + " is " +
                    (r == Z_OK || r == Z_BUF_ERROR ? "cut off" : "damaged (zlib: " + damage + ")"));
    if (!tpx::WriteOutput(outPath, out.get(), filled, error)) return Fail(error);
    return 0;
}

int Decode(const std::string& path, const char* entryText, const std::string& outPath) {
    std::uint32_t wanted;
    if (!ParseEntry(entryText, wanted)) return Usage();
    // The game's reader says nothing of why a file can't be opened: look first.
    Bytes input;
    tpx::FileId id;
    std::string error;
    // The bytes are not used further: the read gives the reason for a failure and the identity for
    // the output check, and LoadPicture then opens the path itself.
    if (!tpx::ReadInput(path, input, id, error)) return Fail(error);
    error = tpx::CheckOutput(outPath, {id});
    if (!error.empty()) return Fail(error);
    HBITMAP bitmap = LoadPicture(path.c_str(), wanted);
    if (!bitmap) return Fail(path + ": no picture for entry " + entryText);
    win32::DibView view;
    win32::ViewOfBitmap(bitmap, view);
    const win32::PixelView& p = view.pixels;
    kit::BmpImage image;
    image.width = p.width;
    image.height = p.height;
    // Captures the view by reference, so the bitmap has to outlive MakeBmp. It is deleted right
    // after that, before the write can fail and return.
    image.pixel = [&](int x, int y) {
        const std::uint8_t* row = p.pixels + std::ptrdiff_t(y) * p.pitch;
        return win32::DecodeRaw(p.format, win32::ReadRaw(row, p.format, x), view.palette, view.paletteSize);
    };
    Bytes bmp = kit::MakeBmp(image);
    DeleteObject(bitmap);
    if (!tpx::WriteOutput(outPath, bmp, error)) return Fail(error);
    return 0;
}

int Pack(const std::string& outPath, int count, char** inputs) {
    std::vector<Bytes> images;
    std::vector<tpx::FileId> ids;
    std::string error;
    for (int i = 0; i < count; ++i) {
        Bytes image;
        tpx::FileId id;
        if (!tpx::ReadInput(inputs[i], image, id, error)) return Fail(error);
        std::string fault = BmpFault(image);
        if (!fault.empty()) return Fail(std::string(inputs[i]) + ": " + fault);
        images.push_back(std::move(image));
        ids.push_back(id);
    }
    // Waits until the loop is done because the output must be compared with the identity of every
    // input.
    error = tpx::CheckOutput(outPath, ids);
    if (!error.empty()) return Fail(error);
    if (!tpx::WriteOutput(outPath, PackTpx(images), error)) return Fail(error);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    win32::SetReportName("sorvane-tpx");
    if (argc < 2) return Usage();
    std::string command = argv[1];
    if (command == "--help" && argc == 2) return Help();
    if (command == "list" && argc == 3) return List(argv[2]);
    if (command == "extract" && argc == 5) return Extract(argv[2], argv[3], argv[4]);
    if (command == "decode" && argc == 5) return Decode(argv[2], argv[3], argv[4]);
    // For pack out.tpx a.bmp b.bmp, argc is 5: the count is 2 and the inputs start at a.bmp. The
    // test on argc guarantees at least one input.
    if (command == "pack" && argc >= 4) return Pack(argv[2], argc - 3, argv + 3);
    return Usage();
}
