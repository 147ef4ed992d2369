// Multimedia file I/O over a file read whole into memory: every chunk is checked against
// the bytes that are really there.
#include "platform/win32/winmm/winmm.h"

#include <cstring>
#include <memory>
#include <vector>

#include "platform/win32/kernel/data_check.h"
#include "platform/win32/kernel/data_file.h"
#include "platform/win32/kernel/paths.h"

// Serves RIFF chunk reading from a file held wholly in memory, so seeking is just a change of
// position. mmioOpenA fills the bytes and hands the handle to the caller, who gives it back
// through mmioClose. mmioDescend finds a chunk and leaves the position at its contents, mmioRead
// copies from there and moves on, and mmioAscend uses the chunk's recorded offset and size to step
// past it. The handle carries no record of open chunks: nesting lives in the MMCKINFO values the
// caller keeps.
struct HMMIO__ {
    std::vector<BYTE> bytes;
    std::size_t position = 0;
};

namespace {

constexpr FOURCC kRiff = mmioFOURCC('R', 'I', 'F', 'F');
constexpr FOURCC kList = mmioFOURCC('L', 'I', 'S', 'T');
// A sound effect is seconds long; anything near this size is not one, and is refused before
// a byte of it is read.
constexpr std::size_t kMaxFile = std::size_t(64) << 20;

// Builds the value lowest byte first, whatever the alignment of p. The caller must have made sure
// that four bytes are there.
DWORD ReadDword(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

}  // namespace

HMMIO mmioOpenA(const char* path, MMIOINFO* info, DWORD flags) {
    if (!path || info || (flags & ~MMIO_ALLOCBUF) != MMIO_READ) return nullptr;
    auto file = std::make_unique<HMMIO__>();
    std::string hostPath = win32::HostPath(path);
    if (!win32::ReadReported(hostPath, kMaxFile, file->bytes)) return nullptr;
    win32::CheckWaveOnce(hostPath, file.get(), file->bytes);
    // The check was given this same handle, so the position is set back to the first byte whatever
    // the check did with it.
    file->position = 0;
    return file.release();
}

MMRESULT mmioDescend(HMMIO file, MMCKINFO* chunk, const MMCKINFO* parent, UINT flags) {
    if (!file || !chunk || (flags & ~(MMIO_FINDCHUNK | MMIO_FINDRIFF)) ||
        flags == (MMIO_FINDCHUNK | MMIO_FINDRIFF))
        return MMSYSERR_INVALPARAM;
    std::size_t end = file->bytes.size();
    if (parent) {
        std::size_t parentEnd = std::size_t(parent->dwDataOffset) + parent->cksize;
        if (parentEnd < end) end = parentEnd;
    }
    // The search moves a local copy, so a failed one leaves both the file position and *chunk as
    // they were.
    std::size_t at = file->position;
    while (at + 8 <= end) {
        const BYTE* header = file->bytes.data() + at;
        MMCKINFO found{};
        found.ckid = ReadDword(header);
        found.cksize = ReadDword(header + 4);
        found.dwDataOffset = DWORD(at + 8);
        std::size_t dataEnd = at + 8 + std::size_t(found.cksize);
        // An overlong chunk ends the search instead of being skipped, since its size is the only
        // guide to the next header.
        if (dataEnd > end) return MMIOERR_CHUNKNOTFOUND;
        bool hasForm = found.ckid == kRiff || found.ckid == kList;
        if (hasForm) {
            // The form type is the first four bytes of the data, so a smaller chunk can't hold
            // one.
            if (found.cksize < 4) return MMIOERR_CHUNKNOTFOUND;
            found.fccType = ReadDword(header + 8);
        }
        bool match = flags == MMIO_FINDRIFF   ? found.ckid == kRiff && found.fccType == chunk->fccType
                     : flags == MMIO_FINDCHUNK ? found.ckid == chunk->ckid
                                               : true;
        if (match) {
            *chunk = found;
            // A RIFF chunk at 0 has its data at 8 and leaves the position at 12, where its first
            // inner chunk begins.
            file->position = found.dwDataOffset + (hasForm ? 4 : 0);
            return MMSYSERR_NOERROR;
        }
        // Chunks start at even distances, and the padding byte isn't counted in the size: 5 bytes
        // of data at 20 end at 25, and the next header is at 26.
        at = dataEnd + (found.cksize & 1);
    }
    return MMIOERR_CHUNKNOTFOUND;
}

LONG mmioRead(HMMIO file, HPSTR buffer, LONG count) {
    if (!file || count < 0 || (!buffer && count > 0)) return -1;
    std::size_t size = file->bytes.size();
    std::size_t from = file->position < size ? file->position : size;
    std::size_t n = std::size_t(count);
    if (n > size - from) n = size - from;
    if (n) std::memcpy(buffer, file->bytes.data() + from, n);
    file->position = from + n;
    return LONG(n);
}

MMRESULT mmioAscend(HMMIO file, MMCKINFO* chunk, UINT) {
    if (!file || !chunk) return MMSYSERR_INVALPARAM;
    // The end is worked out from the chunk, not from the position, so it doesn't matter how much
    // of the data was read.
    std::size_t end = std::size_t(chunk->dwDataOffset) + chunk->cksize + (chunk->cksize & 1);
    if (end > file->bytes.size()) end = file->bytes.size();
    file->position = end;
    return MMSYSERR_NOERROR;
}

MMRESULT mmioClose(HMMIO file, UINT) {
    delete file;
    return MMSYSERR_NOERROR;
}
