// The subset soundfont: the preset table rebuilt with the presets wanted, the instruments
// they play and the samples those use, renumbered; every index is checked against its
// table before it is followed, and a file that does not check out is not subset.
#include "platform/dmusic/soundfont_subset.h"

#include <fcntl.h>
#include <fluidsynth.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>

namespace dmusic {
namespace {

// Far beyond any General MIDI soundfont's (FluidR3_GM's is 197 kB); a larger one is loaded whole.
constexpr std::uint64_t kLargestPresetList = 16 << 20;

unsigned Le16(const unsigned char* p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }
std::uint32_t Le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
void Put16(unsigned char* p, unsigned v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
void Put32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

// One table of the preset list: records of a fixed size, the last one the terminal record.
struct Table {
    const unsigned char* data = nullptr;
    std::size_t count = 0;
    std::size_t size = 0;
    const unsigned char* operator[](std::size_t i) const { return data + i * size; }
};

enum { kPhdr, kPbag, kPmod, kPgen, kInst, kIbag, kImod, kIgen, kShdr, kTables };
constexpr struct {
    char id[5];
    std::size_t size;
} kLayout[kTables] = {{"phdr", 38}, {"pbag", 4}, {"pmod", 10}, {"pgen", 4}, {"inst", 22},
                      {"ibag", 4},  {"imod", 10}, {"igen", 4}, {"shdr", 46}};
constexpr unsigned kInstrumentGen = 41, kSampleGen = 53;

// The zones of one preset or instrument: bags [first, last), each of its generators and
// modulators in the tables' ranges. False when any index is out of order or past its table.
bool ZonesCheck(const Table& bags, const Table& gens, const Table& mods, unsigned first, unsigned last) {
    if (first > last || last >= bags.count) return false;
    for (unsigned b = first; b < last; ++b) {
        const unsigned g0 = Le16(bags[b]), g1 = Le16(bags[b + 1]), m0 = Le16(bags[b] + 2), m1 = Le16(bags[b + 1] + 2);
        if (g0 > g1 || g1 >= gens.count || m0 > m1 || m1 >= mods.count) return false;
    }
    return true;
}

// The zones [first, last) (checked) of a preset or instrument that can sound one of the
// notes: a zone sounds a note when the note's key and velocity are inside its ranges. The
// ranges are read where FluidSynth reads them, the key range first and the velocity range
// first or next; a zone without the generator of type link (its instrument or sample) is
// kept, and is not let become the first zone, the global one, when it was not.
std::vector<unsigned> KeptZones(const Table& bags, const Table& gens, unsigned first, unsigned last, unsigned link,
                                const Notes* notes) {
    constexpr unsigned kKeyRange = 43, kVelocityRange = 44;
    std::vector<unsigned> kept;
    for (unsigned b = first; b < last; ++b) {
        const unsigned g0 = Le16(bags[b]), g1 = Le16(bags[b + 1]);
        bool linked = false, plays = true;
        for (unsigned g = g0; g < g1; ++g) linked = linked || Le16(gens[g]) == link;
        if (notes && linked) {
            unsigned keys[2] = {0, 127}, velocities[2] = {0, 127};
            unsigned g = g0;
            if (g < g1 && Le16(gens[g]) == kKeyRange) keys[0] = gens[g][2], keys[1] = gens[g][3], ++g;
            if (g < g1 && Le16(gens[g]) == kVelocityRange) velocities[0] = gens[g][2], velocities[1] = gens[g][3];
            auto any = [](const std::bitset<128>& set, const unsigned* range) {
                for (unsigned v = range[0]; v <= range[1] && v < 128; ++v)
                    if (set[v]) return true;
                return false;
            };
            plays = any(notes->keys, keys) && any(notes->velocities, velocities);
        }
        if (plays) kept.push_back(b);
    }
    if (!kept.empty() && kept.front() != first) {
        bool linked = false;
        for (unsigned g = Le16(bags[kept.front()]); g < Le16(bags[kept.front() + 1]); ++g)
            linked = linked || Le16(gens[g]) == link;
        if (!linked) kept.insert(kept.begin(), first);
    }
    return kept;
}

// Appends the zones of a preset or instrument to the new tables; the generator of type
// link has its amount renumbered by renumber.
void CopyZones(const Table& bags, const Table& gens, const Table& mods, const std::vector<unsigned>& zones,
               unsigned link, const std::map<unsigned, unsigned>& renumber, std::vector<unsigned char>& newBags,
               std::vector<unsigned char>& newGens, std::vector<unsigned char>& newMods) {
    for (unsigned b : zones) {
        unsigned char bag[4];
        Put16(bag, unsigned(newGens.size() / 4));
        Put16(bag + 2, unsigned(newMods.size() / 10));
        newBags.insert(newBags.end(), bag, bag + 4);
        for (unsigned g = Le16(bags[b]); g < Le16(bags[b + 1]); ++g) {
            unsigned char gen[4];
            std::memcpy(gen, gens[g], 4);
            if (Le16(gen) == link) Put16(gen + 2, renumber.at(Le16(gen + 2)));
            newGens.insert(newGens.end(), gen, gen + 4);
        }
        for (unsigned m = Le16(bags[b] + 2); m < Le16(bags[b + 1] + 2); ++m) newMods.insert(newMods.end(), mods[m], mods[m] + 10);
    }
}

// Appends a table's terminal record and the bag that closes the last zone.
void CloseZones(const Table& gens, const Table& mods, std::vector<unsigned char>& newBags,
                std::vector<unsigned char>& newGens, std::vector<unsigned char>& newMods) {
    unsigned char bag[4];
    Put16(bag, unsigned(newGens.size() / 4));
    Put16(bag + 2, unsigned(newMods.size() / 10));
    newBags.insert(newBags.end(), bag, bag + 4);
    newGens.insert(newGens.end(), gens[gens.count - 1], gens[gens.count - 1] + 4);
    newMods.insert(newMods.end(), mods[mods.count - 1], mods[mods.count - 1] + 10);
}

}  // namespace

std::shared_ptr<const SoundFontSubset> SoundFontSubset::Make(std::uint64_t fileSize, const ReadAt& read,
                                                             const std::set<Preset>& wanted, const Notes* notes) {
    unsigned char head[12];
    if (fileSize < 12 || !read(0, head, 12) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "sfbk", 4) != 0 || Le32(head + 4) != fileSize - 8)
        return nullptr;
    // The three lists, in the order FluidSynth reads them.
    std::uint64_t at = 12;
    std::uint64_t pdtaAt = 0, pdtaSize = 0;
    for (const char* type : {"INFO", "sdta", "pdta"}) {
        unsigned char list[12];
        if (fileSize - at < 12 || !read(at, list, 12) || std::memcmp(list, "LIST", 4) != 0 ||
            std::memcmp(list + 8, type, 4) != 0)
            return nullptr;
        const std::uint64_t size = Le32(list + 4);
        if (size < 4 || size % 2 || size > fileSize - at - 8) return nullptr;
        if (std::strcmp(type, "pdta") == 0) pdtaAt = at, pdtaSize = size;
        at += 8 + size;
    }
    if (pdtaSize > kLargestPresetList) return nullptr;
    std::vector<unsigned char> pdta(std::size_t(pdtaSize - 4));
    if (!read(pdtaAt + 12, pdta.data(), pdta.size())) return nullptr;

    Table t[kTables];
    std::size_t in = 0;
    for (int k = 0; k < kTables; ++k) {
        if (pdta.size() - in < 8 || std::memcmp(&pdta[in], kLayout[k].id, 4) != 0) return nullptr;
        const std::uint32_t size = Le32(&pdta[in + 4]);
        in += 8;
        if (size > pdta.size() - in || size % kLayout[k].size != 0) return nullptr;
        t[k] = {&pdta[in], size / kLayout[k].size, kLayout[k].size};
        in += size;
    }
    // Every table ends with its terminal record (a subset of no presets is that alone).
    if (in != pdta.size()) return nullptr;
    for (const Table& table : t)
        if (table.count == 0 || table.count > 0x10000) return nullptr;

    // The presets wanted, in the file's order; each zone checked before it is followed.
    auto subset = std::make_shared<SoundFontSubset>();
    std::vector<std::pair<unsigned, std::vector<unsigned>>> presets;  // with their zones kept
    std::map<unsigned, std::vector<unsigned>> instrumentZones;
    std::map<unsigned, unsigned> instruments, samples;  // old index to new, filled in order below
    for (unsigned p = 0; p + 1 < t[kPhdr].count; ++p) {
        const Preset preset{int(Le16(t[kPhdr][p] + 22)), int(Le16(t[kPhdr][p] + 20))};
        if (!wanted.count(preset)) continue;
        const unsigned first = Le16(t[kPhdr][p] + 24), last = Le16(t[kPhdr][p + 1] + 24);
        if (!ZonesCheck(t[kPbag], t[kPgen], t[kPmod], first, last)) return nullptr;
        std::vector<unsigned> zones = KeptZones(t[kPbag], t[kPgen], first, last, kInstrumentGen, notes);
        for (unsigned b : zones)
            for (unsigned g = Le16(t[kPbag][b]); g < Le16(t[kPbag][b + 1]); ++g)
                if (Le16(t[kPgen][g]) == kInstrumentGen) {
                    if (Le16(t[kPgen][g] + 2) + 1 >= t[kInst].count) return nullptr;
                    instruments[Le16(t[kPgen][g] + 2)] = 0;
                }
        presets.emplace_back(p, std::move(zones));
        subset->presets_.insert(preset);
    }
    for (auto& [i, renumbered] : instruments) {
        const unsigned first = Le16(t[kInst][i] + 20), last = Le16(t[kInst][i + 1] + 20);
        if (!ZonesCheck(t[kIbag], t[kIgen], t[kImod], first, last)) return nullptr;
        std::vector<unsigned>& zones = instrumentZones[i] = KeptZones(t[kIbag], t[kIgen], first, last, kSampleGen, notes);
        for (unsigned b : zones)
            for (unsigned g = Le16(t[kIbag][b]); g < Le16(t[kIbag][b + 1]); ++g)
                if (Le16(t[kIgen][g]) == kSampleGen) {
                    if (Le16(t[kIgen][g] + 2) + 1 >= t[kShdr].count) return nullptr;
                    samples[Le16(t[kIgen][g] + 2)] = 0;
                }
    }
    // A stereo sample's other half, which its header names, comes with it.
    constexpr unsigned kStereo = 0x0E;  // right, left, linked
    auto linked = [&](unsigned s) {
        const unsigned link = Le16(t[kShdr][s] + 42);
        return (Le16(t[kShdr][s] + 44) & kStereo) && link + 1 < t[kShdr].count ? int(link) : -1;
    };
    for (bool added = true; added;) {
        added = false;
        for (const auto& [s, renumbered] : samples) {
            const int link = linked(s);
            if (link >= 0 && !samples.count(unsigned(link))) {
                samples[unsigned(link)] = 0;
                added = true;
                break;
            }
        }
    }
    unsigned next = 0;
    for (auto& [i, renumbered] : instruments) renumbered = next++;
    next = 0;
    for (auto& [s, renumbered] : samples) renumbered = next++;

    std::vector<unsigned char> out[kTables];
    for (const auto& [p, zones] : presets) {
        const unsigned char* header = t[kPhdr][p];
        out[kPhdr].insert(out[kPhdr].end(), header, header + 38);
        Put16(&out[kPhdr].back() - 37 + 24, unsigned(out[kPbag].size() / 4));
        CopyZones(t[kPbag], t[kPgen], t[kPmod], zones, kInstrumentGen, instruments, out[kPbag], out[kPgen], out[kPmod]);
    }
    out[kPhdr].insert(out[kPhdr].end(), t[kPhdr][t[kPhdr].count - 1], t[kPhdr][t[kPhdr].count - 1] + 38);
    Put16(&out[kPhdr].back() - 37 + 24, unsigned(out[kPbag].size() / 4));
    CloseZones(t[kPgen], t[kPmod], out[kPbag], out[kPgen], out[kPmod]);
    for (const auto& [i, renumbered] : instruments) {
        const unsigned char* header = t[kInst][i];
        out[kInst].insert(out[kInst].end(), header, header + 22);
        Put16(&out[kInst].back() - 21 + 20, unsigned(out[kIbag].size() / 4));
        CopyZones(t[kIbag], t[kIgen], t[kImod], instrumentZones[i], kSampleGen, samples, out[kIbag], out[kIgen],
                  out[kImod]);
    }
    out[kInst].insert(out[kInst].end(), t[kInst][t[kInst].count - 1], t[kInst][t[kInst].count - 1] + 22);
    Put16(&out[kInst].back() - 21 + 20, unsigned(out[kIbag].size() / 4));
    CloseZones(t[kIgen], t[kImod], out[kIbag], out[kIgen], out[kImod]);
    for (const auto& [s, renumbered] : samples) {
        const unsigned char* header = t[kShdr][s];
        out[kShdr].insert(out[kShdr].end(), header, header + 46);
        // A mono sample's link means nothing; it is cleared rather than left naming another.
        const int link = linked(s);
        Put16(&out[kShdr].back() - 45 + 42, link >= 0 ? samples.at(unsigned(link)) : 0);
    }
    out[kShdr].insert(out[kShdr].end(), t[kShdr][t[kShdr].count - 1], t[kShdr][t[kShdr].count - 1] + 46);

    std::vector<unsigned char>& list = subset->pdta_;
    list = {'L', 'I', 'S', 'T', 0, 0, 0, 0, 'p', 'd', 't', 'a'};
    for (int k = 0; k < kTables; ++k) {
        unsigned char chunk[8];
        std::memcpy(chunk, kLayout[k].id, 4);
        Put32(chunk + 4, std::uint32_t(out[k].size()));
        list.insert(list.end(), chunk, chunk + 8);
        list.insert(list.end(), out[k].begin(), out[k].end());
    }
    Put32(&list[4], std::uint32_t(list.size() - 8));
    subset->prefixEnd_ = pdtaAt;
    std::memcpy(subset->header_, head, 12);
    Put32(subset->header_ + 4, std::uint32_t(subset->Size() - 8));
    return subset;
}

std::shared_ptr<const SoundFontSubset> SoundFontSubset::Make(const std::string& path, const std::set<Preset>& wanted,
                                                             const Notes* notes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    std::shared_ptr<const SoundFontSubset> subset;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        subset = Make(std::uint64_t(st.st_size), [fd](std::uint64_t at, void* out, std::size_t size) {
            return ::pread(fd, out, size, off_t(at)) == ssize_t(size);
        }, wanted, notes);
    ::close(fd);
    return subset;
}

bool SoundFontSubset::Read(std::uint64_t at, void* out, std::size_t size, const ReadAt& real) const {
    if (at > Size() || size > Size() - at) return false;
    auto* to = static_cast<unsigned char*>(out);
    while (size > 0) {
        std::size_t n;
        if (at < 12) {
            n = std::min<std::uint64_t>(size, 12 - at);
            std::memcpy(to, header_ + at, n);
        } else if (at < prefixEnd_) {
            n = std::size_t(std::min<std::uint64_t>(size, prefixEnd_ - at));
            if (!real(at, to, n)) return false;
        } else {
            n = size;
            std::memcpy(to, pdta_.data() + (at - prefixEnd_), n);
        }
        to += n;
        at += n;
        size -= n;
    }
    return true;
}

namespace {

// The subset a load on this thread is to read, and the file it stands for.
thread_local const SoundFontSubset* pendingSubset = nullptr;
thread_local const std::string* pendingPath = nullptr;

struct Handle {
    int fd = -1;
    const SoundFontSubset* subset = nullptr;
    std::uint64_t size = 0, at = 0;
};

void* Open(const char* name) {
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return nullptr;
    }
    auto* h = new Handle{fd, nullptr, std::uint64_t(st.st_size), 0};
    if (pendingSubset && *pendingPath == name) {
        h->subset = pendingSubset;
        h->size = pendingSubset->Size();
    }
    return h;
}

int Read(void* buffer, fluid_long_long_t count, void* handle) {
    auto* h = static_cast<Handle*>(handle);
    if (count < 0 || std::uint64_t(count) > h->size - h->at) return FLUID_FAILED;
    const auto real = [h](std::uint64_t at, void* out, std::size_t size) {
        return ::pread(h->fd, out, size, off_t(at)) == ssize_t(size);
    };
    const bool read = h->subset ? h->subset->Read(h->at, buffer, std::size_t(count), real)
                                : real(h->at, buffer, std::size_t(count));
    if (!read) return FLUID_FAILED;
    h->at += std::uint64_t(count);
    return FLUID_OK;
}

int Seek(void* handle, fluid_long_long_t offset, int origin) {
    auto* h = static_cast<Handle*>(handle);
    const long long base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? (long long)h->at : (long long)h->size;
    if (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END) return FLUID_FAILED;
    const long long to = base + offset;
    if (to < 0 || std::uint64_t(to) > h->size) return FLUID_FAILED;
    h->at = std::uint64_t(to);
    return FLUID_OK;
}

fluid_long_long_t Tell(void* handle) { return fluid_long_long_t(static_cast<Handle*>(handle)->at); }

int Close(void* handle) {
    auto* h = static_cast<Handle*>(handle);
    ::close(h->fd);
    delete h;
    return FLUID_OK;
}

}  // namespace

void AddSubsetLoader(fluid_synth_t* synth, fluid_settings_t* settings) {
    fluid_sfloader_t* loader = new_fluid_defsfloader(settings);
    if (!loader) return;
    if (fluid_sfloader_set_callbacks(loader, Open, Read, Seek, Tell, Close) != FLUID_OK) {
        delete_fluid_sfloader(loader);
        return;
    }
    fluid_synth_add_sfloader(synth, loader);  // the synth's from now on, and tried first
}

int LoadSubset(fluid_synth_t* synth, const std::string& path, const SoundFontSubset& subset) {
    pendingSubset = &subset;
    pendingPath = &path;
    const int id = fluid_synth_sfload(synth, path.c_str(), 0);
    pendingSubset = nullptr;
    pendingPath = nullptr;
    return id;
}

}  // namespace dmusic
