// Loading the default content's pictures through CSprite::Load, beside zlib inflating the
// same archive entries from the same file: the ratio is what the loading adds to zlib, and
// the guard against regressions is its staying within twice zlib's time.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "gfx/sprite.h"
#include "platform/ddraw/factories.h"
#include "platform/host/headless/headless_host.h"

namespace {

const std::string kArchive = std::string(SORVANE_BINARY_DIR) + "/data/grp.tpx";

struct Entry {
    std::uint32_t offset, packed, unpacked;
};

// The archive's entries: packed size, unpacked size, then the zlib stream, back to back.
std::vector<Entry> Entries() {
    std::vector<Entry> entries;
    std::ifstream in(kArchive, std::ios::binary);
    std::uint32_t at = 0, sizes[2];
    while (in.read(reinterpret_cast<char*>(sizes), 8)) {
        entries.push_back({at + 8, sizes[0], sizes[1]});
        at += 8 + sizes[0];
        in.seekg(at);
    }
    return entries;
}

// Minor page faults of the process so far: fresh memory touched for the first time.
long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

struct World {
    headless::HeadlessHost host;
    IDirectDrawSurface7* target = nullptr;
    IDirect3DDevice7* device = nullptr;
    World() {
        host::Install(&host);
        target = ddraw::CreateSurface(300, 300, win32::PixelFormat::X8R8G8B8);
        device = ddraw::CreateDevice(target);
    }
    ~World() {
        device->Release();
        target->Release();
    }
};

void LoadAll(benchmark::State& state) {
    if (!std::filesystem::exists(kArchive)) return state.SkipWithError("the default content is not built");
    static World world;
    const std::size_t count = Entries().size();
    const long faults = MinorFaults();
    for (auto _ : state) {
        std::vector<CSprite> sprites(count);
        for (std::size_t i = 0; i < count; ++i) sprites[i].Load(world.device, kArchive.c_str(), DWORD(i));
        benchmark::DoNotOptimize(sprites[0].surface);
        // The game keeps its textures to the end: freeing them is not part of a load.
        state.PauseTiming();
        for (CSprite& s : sprites) s.Release();
        state.ResumeTiming();
    }
    state.counters["faults"] =
        benchmark::Counter(double(MinorFaults() - faults), benchmark::Counter::kAvgIterations);
    state.SetLabel(std::to_string(count) + " pictures");
}

// zlib's own inflate of every entry, each read from the file into memory first.
void LoadAllZlib(benchmark::State& state) {
    if (!std::filesystem::exists(kArchive)) return state.SkipWithError("the default content is not built");
    const std::vector<Entry> entries = Entries();
    const long faults = MinorFaults();
    for (auto _ : state) {
        std::FILE* f = std::fopen(kArchive.c_str(), "rb");
        for (const Entry& e : entries) {
            std::vector<Bytef> packed(e.packed), image(e.unpacked);
            std::fseek(f, long(e.offset), SEEK_SET);
            if (std::fread(packed.data(), 1, packed.size(), f) != packed.size()) state.SkipWithError("short read");
            uLongf size = e.unpacked;
            if (uncompress(image.data(), &size, packed.data(), e.packed) != Z_OK) state.SkipWithError("bad entry");
            benchmark::DoNotOptimize(image.data());
        }
        std::fclose(f);
    }
    state.counters["faults"] =
        benchmark::Counter(double(MinorFaults() - faults), benchmark::Counter::kAvgIterations);
}

// The same, but inflated 1 KiB of output at a time, as the archive reader's loop does:
// what zlib itself costs the reader's loop. The reader's copy out of its own buffer is
// left out.
void LoadAllZlibIn1KiB(benchmark::State& state) {
    if (!std::filesystem::exists(kArchive)) return state.SkipWithError("the default content is not built");
    const std::vector<Entry> entries = Entries();
    for (auto _ : state) {
        std::FILE* f = std::fopen(kArchive.c_str(), "rb");
        for (const Entry& e : entries) {
            std::vector<Bytef> packed(e.packed), image(e.unpacked);
            std::fseek(f, long(e.offset), SEEK_SET);
            if (std::fread(packed.data(), 1, packed.size(), f) != packed.size()) state.SkipWithError("short read");
            z_stream s{};
            inflateInit(&s);
            int r = Z_OK;
            for (uInt at = 0; r == Z_OK; at += 1024) {
                s.next_in = packed.data() + s.total_in;
                s.avail_in = std::min<uInt>(1024, e.packed - uInt(s.total_in));
                s.next_out = image.data() + at;
                s.avail_out = std::min<uInt>(1024, e.unpacked - at);
                while (r == Z_OK && s.avail_out > 0) {
                    if (s.avail_in == 0) {
                        s.next_in = packed.data() + s.total_in;
                        s.avail_in = std::min<uInt>(1024, e.packed - uInt(s.total_in));
                    }
                    r = inflate(&s, Z_NO_FLUSH);
                }
            }
            inflateEnd(&s);
            if (r != Z_STREAM_END) state.SkipWithError("bad entry");
            benchmark::DoNotOptimize(image.data());
        }
        std::fclose(f);
    }
}

BENCHMARK(LoadAll)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadAllZlib)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadAllZlibIn1KiB)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.Guard("pictures", "LoadAll", "zlib inflate", "LoadAllZlib", 2.0, "ms");
    reporter.Context("inflate in 1 KiB", "LoadAllZlibIn1KiB", "zlib inflate", "LoadAllZlib", "ms");
    benchmark::Shutdown();
    return 0;
}
