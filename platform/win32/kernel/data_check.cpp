// The effect checked as the game reads it, and the count of pictures made: the layer can only
// say why a sound is missing if it looks for itself.
#include "platform/win32/kernel/data_check.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>

#include "platform/dsound/sound_buffer.h"
#include "platform/win32/kernel/data_file.h"
#include "platform/win32/kernel/report.h"

namespace win32 {
namespace {

bool FirstTime(const std::string& path) {
    // Allocated once and not deleted, so the set stays usable while other statics are destroyed at
    // exit. Paths are compared exactly: two spellings of one name count as two files.
    static auto* checked = new std::set<std::string>;
    return checked->insert(path).second;
}

// Builds a little-endian value byte by byte, whatever the alignment or host order: 24 08 00 00
// (hex) gives 0x824, 2084. The casts keep a top byte of 0x80 or more from being shifted into an
// int's sign bit.
std::uint32_t U32(const unsigned char* p) {
    return p[0] | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

unsigned long picturesMade = 0;

}  // namespace

unsigned long PicturesMade() { return picturesMade; }
void NotePictureMade() { ++picturesMade; }

namespace {

// Why the sound bank would get no buffer from the file ("" when it would).
std::string WaveFault(HMMIO file, const std::vector<unsigned char>& bytes) {
    MMCKINFO riff{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    if (mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR) {
        // Twelve bytes cover both tags and the size field between them. That field leaves out the
        // first 8 bytes, so 2084 there means a file of 2092; the sum is 64-bit so that a size near
        // 4 GiB doesn't wrap.
        bool looksRight = bytes.size() >= 12 && !std::memcmp(bytes.data(), "RIFF", 4) &&
                          !std::memcmp(bytes.data() + 8, "WAVE", 4);
        return looksRight ? "cut off: its header says " + std::to_string(8 + std::uint64_t(U32(bytes.data() + 4))) +
                                " bytes, the file has " + std::to_string(bytes.size())
                          : "not a RIFF WAVE file";
    }
    MMCKINFO chunk{};
    chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
    if (mmioDescend(file, &chunk, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) return "no format chunk";
    WAVEFORMATEX format{};
    // Asks for 18 bytes whatever the chunk's own size: in a 16-byte chunk the last two belong to
    // what follows, and they land in cbSize, which nothing here uses.
    if (mmioRead(file, reinterpret_cast<HPSTR>(&format), 18) < 18) return "its format chunk is cut short";
    if (format.wFormatTag != WAVE_FORMAT_PCM) return "not a PCM wave file";
    // Leaves the format chunk before looking for the data, so the search starts from that chunk's
    // end and not from where the read stopped.
    mmioAscend(file, &chunk, 0);
    chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
    if (mmioDescend(file, &chunk, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR)
        return "no data chunk that fits in the file after the format";
    PCMWAVEFORMAT pcm{};
    pcm.wf = {format.wFormatTag, format.nChannels, format.nSamplesPerSec, format.nAvgBytesPerSec,
              format.nBlockAlign};
    pcm.wBitsPerSample = format.wBitsPerSample;
    if (!dsound::IsPlayableFormat(pcm))
        return "PCM with " + std::to_string(format.nChannels) + " channels of " + std::to_string(format.wBitsPerSample) +
               " bits at " + std::to_string(format.nSamplesPerSec) +
               " Hz, which can't be played (mono or stereo, 8 or 16 bits, 100 to 200000 Hz)";
    if (chunk.cksize < DSBSIZE_MIN || chunk.cksize > DSBSIZE_MAX) return "its data chunk holds no usable samples";
    return "";
}

}  // namespace

void CheckWaveOnce(const std::string& hostPath, HMMIO file, const std::vector<unsigned char>& bytes) {
    // The extension is tested first, so other files never enter the set. The path is recorded
    // before the check runs, so a faulty file isn't examined again either.
    if (!NameEndsWith(hostPath, ".wav") || !FirstTime(hostPath)) return;
    std::string fault = WaveFault(file, bytes);
    if (!fault.empty()) ReportOnce(hostPath + ": " + fault + " (that sound is silent)");
}

}  // namespace win32
