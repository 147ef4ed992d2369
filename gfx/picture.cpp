// LoadPicture and ExpandEntry: a BMP file, or one zlib entry of a TPX archive, as a DIB
// section. Whatever the archive says, nothing outside the expanded block is read or
// written, and an entry whose header doesn't fit its block gives no picture.
#include "gfx/picture.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>

#include "gfx/archive_check.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/gdi/gdi.h"

namespace {

constexpr DWORD kBufferSize = 1024;
constexpr DWORD kFileHeaderSize = 14;
constexpr DWORD kInfoHeaderSize = 40;
// No picture of the game comes near this; larger blocks are refused before allocation.
constexpr DWORD kLargestImage = DWORD(64) << 20;

// The reader's working storage: one set for the program, one load at a time.
z_stream stream;
Bytef inputBuffer[kBufferSize];
Bytef outputBuffer[kBufferSize];
BYTE* outputCursor = nullptr;
BYTE* outputEnd = nullptr;  // the end of the block: appends never pass it

// False when the bytes did not all fit: the block is full.
bool Append(const Bytef* bytes, DWORD count) {
    DWORD room = DWORD(outputEnd - outputCursor);
    bool fits = count <= room;
    if (!fits) count = room;
    std::memcpy(outputCursor, bytes, count);
    outputCursor += count;
    return fits;
}

DWORD Read32(const BYTE* p) {
    return p[0] | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24);
}

// ReadFile, and a read that found nothing noted for the archive check.
void ReadArchive(const char* path, HANDLE file, void* out, DWORD count, DWORD* got) {
    ReadFile(file, out, count, got, nullptr);
    if (*got == 0 && count > 0) NoteReadAtEnd(path, file);
}

// Expands the zlib stream at the file's position into the block at the output cursor.
// True when the stream ended, or filled the block, which ends the expansion there; the
// cursor then stands after the last byte written.
bool ExpandEntry(const char* path, HANDLE file) {
    stream.zalloc = Z_NULL;
    stream.zfree = Z_NULL;
    stream.opaque = Z_NULL;
    stream.next_in = Z_NULL;
    stream.avail_in = 0;
    if (inflateInit(&stream) != Z_OK) return false;
    stream.next_out = outputBuffer;
    stream.avail_out = kBufferSize;
    bool ended = false;
    for (;;) {
        if (stream.avail_in == 0) {
            // Reads are not limited to the entry's packed size: the stream stops at its end.
            DWORD got = 0;
            ReadArchive(path, file, inputBuffer, kBufferSize, &got);
            stream.next_in = inputBuffer;
            stream.avail_in = got;
        }
        int r = inflate(&stream, Z_NO_FLUSH);
        if (r == Z_STREAM_END) {
            Append(outputBuffer, kBufferSize - stream.avail_out);
            ended = true;
            break;
        }
        if (r != Z_OK) break;  // damaged, or the file ended inside the stream
        if (stream.avail_out == 0) {
            if (!Append(outputBuffer, kBufferSize)) {
                ended = true;
                break;
            }
            stream.next_out = outputBuffer;
            stream.avail_out = kBufferSize;
        }
    }
    inflateEnd(&stream);
    return ended;
}

// The bitmap of an expanded image of size bytes, or null when its headers don't fit it.
HBITMAP BitmapFromImage(const BYTE* image, DWORD size) {
    if (size < kFileHeaderSize + kInfoHeaderSize) return nullptr;
    DWORD fileSize = Read32(image + 2);
    DWORD offBits = Read32(image + 10);
    BITMAPINFOHEADER header;
    std::memcpy(&header, image + kFileHeaderSize, sizeof(header));
    header.biSizeImage = fileSize - offBits;
    // The reader is built for 40-byte headers over bottom-up, uncompressed 1-, 4-, 8- and
    // 24-bit rows; the colour table always follows at offset 54.
    if (header.biSize != kInfoHeaderSize || header.biPlanes != 1 || header.biCompression != BI_RGB) return nullptr;
    WORD bits = header.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return nullptr;
    if (header.biWidth <= 0 || header.biHeight <= 0) return nullptr;
    DWORD tableBytes = bits == 24 ? 0 : 4u << bits;
    if (kFileHeaderSize + kInfoHeaderSize + tableBytes > size) return nullptr;
    std::uint64_t stride = ((std::uint64_t(header.biWidth) * bits + 31) / 32) * 4;
    if (offBits > size || stride * std::uint64_t(header.biHeight) > size - offBits) return nullptr;

    HGLOBAL description = GlobalAlloc(GMEM_FIXED, kInfoHeaderSize + tableBytes);
    if (!description) return nullptr;
    auto* info = static_cast<BYTE*>(description);
    std::memcpy(info, &header, kInfoHeaderSize);
    std::memcpy(info + kInfoHeaderSize, image + kFileHeaderSize + kInfoHeaderSize, tableBytes);
    // The colour table is taken whole, whatever biClrUsed says.
    reinterpret_cast<BITMAPINFOHEADER*>(info)->biClrUsed = 0;

    HDC dc = CreateCompatibleDC(nullptr);
    void* pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(info), DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (bitmap)
        SetDIBits(dc, bitmap, 0, UINT(header.biHeight), image + offBits, reinterpret_cast<BITMAPINFO*>(info),
                  DIB_RGB_COLORS);
    DeleteDC(dc);
    GlobalFree(description);
    return bitmap;
}

}  // namespace

HBITMAP LoadPicture(const char* path, DWORD entry) {
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageA(GetModuleHandleA(nullptr), path, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION | LR_LOADFROMFILE));
    if (bitmap) return bitmap;

    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    // Only an archive that gave no picture is looked at: a good one costs nothing more.
    auto noPicture = [&]() -> HBITMAP {
        CheckArchiveOnce(path, file);
        CloseHandle(file);
        return nullptr;
    };

    DWORD packedSize = 0, unpackedSize = 0;
    // An entry header cut short by the end of the file means the entry isn't there.
    auto readHeader = [&]() {
        DWORD got1 = 0, got2 = 0;
        ReadArchive(path, file, &packedSize, 4, &got1);
        ReadArchive(path, file, &unpackedSize, 4, &got2);
        return got1 == 4 && got2 == 4;
    };
    for (DWORD i = 0; i < entry; ++i) {
        if (!readHeader()) return noPicture();
        // A packed size of 2 GiB or more would move the pointer backwards: no archive
        // holds such an entry.
        if (packedSize > 0x7FFFFFFFu ||
            SetFilePointer(file, LONG(packedSize), nullptr, FILE_CURRENT) == INVALID_SET_FILE_POINTER)
            return noPicture();
    }
    if (!readHeader() || unpackedSize > kLargestImage) return noPicture();

    HGLOBAL block = GlobalAlloc(GMEM_FIXED, unpackedSize);
    if (!block) return noPicture();
    auto* image = static_cast<BYTE*>(block);
    outputCursor = image;
    outputEnd = image + unpackedSize;
    bool complete = ExpandEntry(path, file);
    DWORD filled = DWORD(outputCursor - image);

    bitmap = complete ? BitmapFromImage(image, filled) : nullptr;
    GlobalFree(block);
    outputCursor = outputEnd = nullptr;
    if (!bitmap) return noPicture();
    CloseHandle(file);
    return bitmap;
}
