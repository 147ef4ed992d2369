// The archive checked as LoadPicture reads it, through the same file: only the reader knows
// why a picture is missing, so it looks for itself when it made none.
#include "gfx/archive_check.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <strings.h>

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/kernel/paths.h"
#include "platform/win32/kernel/report.h"

namespace {

constexpr std::uint32_t kLargestImage = std::uint32_t(64) << 20;  // the reader's own limit
constexpr std::size_t kHeaders = 14 + 40;
constexpr std::size_t kKept = kHeaders + 4 * 256;  // the headers and the largest colour table
// Far more than the game's archive holds; each check expands a whole entry, so an archive
// of endless tiny or huge entries is not walked to its end.
constexpr unsigned kEntriesChecked = 64;

std::uint32_t U32(const unsigned char* p) {
    return p[0] | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t U16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

bool IsArchiveName(const std::string& name) {
    return name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".tpx") == 0;
}

// Up to count bytes from offset; fewer at the end of the file.
DWORD ReadAt(HANDLE file, std::uint64_t offset, void* out, DWORD count) {
    LONG high = LONG(offset >> 32);
    if (SetFilePointer(file, LONG(std::uint32_t(offset)), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
        GetLastError() != ERROR_SUCCESS)
        return 0;
    DWORD got = 0;
    if (!ReadFile(file, out, count, &got, nullptr)) return 0;
    return got;
}

bool SizeOf(HANDLE file, std::uint64_t& size) {
    LONG high = 0;
    SetLastError(ERROR_INVALID_HANDLE);  // not every failure of FILE_END sets an error of its own
    DWORD low = SetFilePointer(file, 0, &high, FILE_END);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return false;
    size = (std::uint64_t(std::uint32_t(high)) << 32) | low;
    return true;
}

}  // namespace

std::string ArchiveImageFault(const unsigned char* image, std::uint64_t size) {
    if (size < kHeaders) return "cut off: the BMP headers take 54 bytes, the image has " + std::to_string(size);
    std::uint32_t offBits = U32(image + 10), headerSize = U32(image + 14);
    std::int32_t width = std::int32_t(U32(image + 18)), height = std::int32_t(U32(image + 22));
    std::uint16_t planes = U16(image + 26), bits = U16(image + 28);
    std::uint32_t compression = U32(image + 30);
    if (headerSize != 40) return "its information header is " + std::to_string(headerSize) + " bytes; the game reads 40";
    if (planes != 1) return std::to_string(planes) + " planes; the game reads 1";
    if (compression != 0) return "compressed (method " + std::to_string(compression) + "); the game reads plain rows";
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
        return std::to_string(bits) + " bits a pixel; the game reads 1, 4, 8 or 24";
    if (width <= 0 || height <= 0)
        return "width " + std::to_string(width) + " and height " + std::to_string(height) +
               "; the game reads bottom-up pictures of positive size";
    std::uint64_t table = bits == 24 ? 0 : std::uint64_t(4) << bits;
    if (kHeaders + table > size) return "its colour table of " + std::to_string(table) + " bytes is cut off";
    std::uint64_t stride = ((std::uint64_t(width) * bits + 31) / 32) * 4;
    std::uint64_t rows = stride * std::uint64_t(height);
    if (offBits > size || rows > size - offBits)
        return "its pixel rows (" + std::to_string(rows) + " bytes from offset " + std::to_string(offBits) +
               ") pass its end (" + std::to_string(size) + " bytes)";
    return "";
}

namespace {

// The reader expands into 1024-byte pieces and stops, complete, at the first piece that
// no longer fits the block; a stream that fails before that, even only in its check value
// at the very end, gives no picture.
constexpr std::uint64_t kReaderPiece = 1024;

// Expands the entry whose stream starts at offset; "" when the reader would get a bitmap.
std::string EntryFault(HANDLE file, std::uint64_t offset, std::uint32_t unpackedSize) {
    if (unpackedSize > kLargestImage) return "it claims more than 64 MiB";
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return "zlib could not start";
    unsigned char in[16384], out[16384], kept[kKept];
    const std::uint64_t blockFull = (unpackedSize / kReaderPiece + 1) * kReaderPiece;
    std::uint64_t produced = 0;
    int r = Z_OK;
    while (r == Z_OK && produced < blockFull) {
        if (zs.avail_in == 0) {
            DWORD got = ReadAt(file, offset, in, sizeof in);
            if (got == 0) break;
            offset += std::uint64_t(got);
            zs.next_in = in;
            zs.avail_in = uInt(got);
        }
        zs.next_out = out;
        zs.avail_out = uInt(std::min<std::uint64_t>(sizeof out, blockFull - produced));
        const uInt room = zs.avail_out;
        r = inflate(&zs, Z_NO_FLUSH);
        std::uint64_t n = room - zs.avail_out;
        if (produced < kKept) std::memcpy(kept + produced, out, std::size_t(std::min<std::uint64_t>(n, kKept - produced)));
        produced += n;
    }
    std::string damage = zs.msg ? zs.msg : "";
    inflateEnd(&zs);
    if (r != Z_STREAM_END && produced < blockFull)
        return r == Z_OK || r == Z_BUF_ERROR ? "its stream is cut off" : "its stream is damaged (zlib: " + damage + ")";
    if (produced > unpackedSize) produced = unpackedSize;  // the reader's block ends there
    return ArchiveImageFault(kept, produced);
}

// What the walk over a file's entries found; checked once per file.
struct ArchiveFindings {
    bool faulty = false;
};

std::map<std::string, ArchiveFindings>& Checked() {
    static auto* checked = new std::map<std::string, ArchiveFindings>;
    return *checked;
}

// Walks every entry of the archive and says the first fault with what it costs. An entry
// cut off by the end of the file takes all the entries after it with it.
bool ReportArchiveFault(const std::string& hostPath, HANDLE file) {
    std::uint64_t size = 0, at = 0;
    if (!SizeOf(file, size)) return false;
    std::string first;
    int lost = 0;
    int cutAt = -1;  // the entry the end of the file falls in
    for (unsigned entry = 0; at < size && entry < kEntriesChecked; ++entry) {
        std::string fault;
        unsigned char header[8];
        std::uint64_t next = size;
        if (size - at < 8 || ReadAt(file, at, header, 8) != 8) {
            fault = "its header is cut off by the end of the file";
            cutAt = int(entry);
        } else {
            next = at + 8 + U32(header);
            if (next > size) {
                fault = "it is cut off by the end of the file";
                cutAt = int(entry);
            } else {
                fault = EntryFault(file, at + 8, U32(header + 4));
            }
        }
        if (!fault.empty()) {
            if (first.empty()) first = "entry " + std::to_string(entry) + ": " + fault;
            if (cutAt < 0) ++lost;
        }
        at = next;
    }
    if (size == 0) first = "the file is empty", cutAt = 0;
    if (first.empty()) return false;
    std::string means;
    if (cutAt < 0)
        means = lost == 1 ? "that picture will be empty" : std::to_string(lost) + " pictures will be empty";
    else if (cutAt == 0)
        means = "pictures will be empty";
    else if (lost == 0)
        means = "pictures from entry " + std::to_string(cutAt) + " on will be empty";
    else
        means = std::to_string(lost) + (lost == 1 ? " picture" : " pictures") + " before entry " +
                std::to_string(cutAt) + " and all from it on will be empty";
    win32::ReportOnce(hostPath + ": damaged archive: " + first + " (" + means + ")");
    return true;
}

// The findings for the file, walking it the first time it is asked about.
const ArchiveFindings& FindingsOnce(const std::string& hostPath, HANDLE file) {
    auto found = Checked().find(hostPath);
    if (found != Checked().end()) return found->second;
    ArchiveFindings findings;
    findings.faulty = ReportArchiveFault(hostPath, file);
    return Checked().emplace(hostPath, findings).first->second;
}

}  // namespace

void CheckArchiveOnce(const char* path, HANDLE file) {
    const std::string hostPath = win32::HostPath(path);
    if (IsArchiveName(hostPath)) FindingsOnce(hostPath, file);
}

void NoteReadAtEnd(const char* path, HANDLE file) {
    const std::string hostPath = win32::HostPath(path);
    if (!IsArchiveName(hostPath)) return;
    // A damaged or cut archive is read past its end as a matter of course: its own line
    // says what is lost.
    if (FindingsOnce(hostPath, file).faulty) return;
    win32::ReportOnce(hostPath + ": damaged archive: it ends before an entry the game asks for (pictures past its end will "
                          "be empty)");
}
