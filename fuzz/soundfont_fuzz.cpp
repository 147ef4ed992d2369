// Fuzz target: the soundfont subset over arbitrary file bytes. What it makes of a file must
// be a file it can read back whole and make the same subset of again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/dmusic/soundfont_subset.h"

namespace {

dmusic::SoundFontSubset::ReadAt Reader(const std::uint8_t* data, std::size_t size) {
    return [data, size](std::uint64_t at, void* out, std::size_t n) {
        if (at > size || n > size - at) return false;
        std::memcpy(out, data + at, n);
        return true;
    };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::set<dmusic::Preset> wanted = [] {
        std::set<dmusic::Preset> all;
        for (int bank : {0, 1, 8, 128})
            for (int program = 0; program < 128; program += 3) all.insert({bank, program});
        return all;
    }();
    // Notes from the file's last bytes, so that the zones' ranges are followed too.
    dmusic::Notes notes;
    for (std::size_t i = 0; i < 8 && i < size; ++i) {
        notes.keys.set(data[size - 1 - i] & 0x7F);
        notes.velocities.set(data[size - 1 - i] >> 1);
    }
    const dmusic::Notes* filter = size % 2 ? &notes : nullptr;
    auto subset = dmusic::SoundFontSubset::Make(size, Reader(data, size), wanted, filter);
    if (!subset) return 0;
    std::vector<std::uint8_t> presented(std::size_t(subset->Size()));
    if (!subset->Read(0, presented.data(), presented.size(), Reader(data, size))) std::abort();
    std::uint8_t byte;
    if (subset->Read(presented.size(), &byte, 1, Reader(data, size))) std::abort();
    auto again =
        dmusic::SoundFontSubset::Make(presented.size(), Reader(presented.data(), presented.size()), wanted, filter);
    if (!again || again->Presets() != subset->Presets() || again->Size() != subset->Size()) std::abort();
    return 0;
}
