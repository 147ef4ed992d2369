// The music's levels: the cache file is plain text, a line a piece and soundfont; it is
// rewritten whole through a temporary file and a rename, and lines it can't read are dropped.
#include "platform/dmusic/levels.h"

#include <dirent.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#include "platform/dmusic/dmusic.h"
#include "platform/dmusic/loudness.h"
#include "platform/dmusic/synth.h"

namespace dmusic {
namespace {

constexpr char kHeader[] = "sorvane music levels 1";
// What the cache keeps of the pieces: a piece larger than this is not kept, nor more of them.
constexpr std::size_t kLargestKept = 1 << 20;
constexpr int kMostKept = 32;

std::string PiecesFolder() {
    const std::string path = LevelCachePath();
    return path.empty() ? "" : path.substr(0, path.rfind('/')) + "/pieces";
}
// A pass longer than this is measured over its first ten minutes.
constexpr long long kLongestPass = 600LL * Synth::kRate;

std::uint64_t Fnv(const void* data, std::size_t size, std::uint64_t h = 14695981039346656037ull) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

std::string Hex(std::uint64_t v) {
    char s[17];
    std::snprintf(s, sizeof s, "%016llx", static_cast<unsigned long long>(v));
    return s;
}

// Renders one pass of the piece with the soundfont and measures it; nothing when the
// soundfont can't be loaded or the player won't take the file.
std::optional<Level> MeasureNow(const std::string& fontPath, const std::vector<unsigned char>& file,
                                const std::atomic<bool>& stop) {
    // With the piece's presets only: the soundfont's other records are not parsed, and its
    // samples are those the game's synth holds, shared.
    std::unique_ptr<Synth> synth = Synth::LoadFrom(fontPath, false, &file);
    if (!synth || !synth->Play(file, 1)) return std::nullopt;
    LoudnessMeter meter(Synth::kRate);
    constexpr int kRun = 4096;
    std::vector<float> run(2 * kRun);
    for (long long at = 0; at < kLongestPass && synth->Playing(); at += kRun) {
        if (stop) return std::nullopt;
        synth->Render(run.data(), kRun);
        meter.Add(run.data(), kRun);
    }
    return Level{meter.Integrated(), meter.TruePeak()};
}

}  // namespace

float GainFor(const Level& level) {
    const double db = std::min(kTargetLufs - level.lufs, kPeakCeilingDbtp - level.peakDbtp);
    return float(std::pow(10.0, std::clamp(db, -40.0, 40.0) / 20));
}

std::string SoundFontIdentity(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return "";
    std::string name = real;
    std::free(real);
    struct stat st;
    if (::stat(name.c_str(), &st) != 0) return "";
    std::ostringstream key;
    key << name << '\n' << st.st_size << '\n' << st.st_mtim.tv_sec << '.' << st.st_mtim.tv_nsec;
    const std::string text = key.str();
    return Hex(Fnv(text.data(), text.size()));
}

std::string PieceIdentity(const std::vector<unsigned char>& file) { return Hex(Fnv(file.data(), file.size())); }

std::string LevelCachePath() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    std::string folder;
    if (cache && *cache == '/') {
        folder = cache;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) return "";
        folder = std::string(home) + "/.cache";
    }
    return folder + "/sorvane/music-levels";
}

std::vector<std::vector<unsigned char>> KeptPieces() {
    std::vector<std::vector<unsigned char>> pieces;
    const std::string folder = PiecesFolder();
    DIR* dir = folder.empty() ? nullptr : ::opendir(folder.c_str());
    if (!dir) return pieces;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != 20 || name.compare(16, 4, ".mid") != 0) continue;
        std::FILE* in = std::fopen((folder + "/" + name).c_str(), "rb");
        if (!in) continue;
        std::vector<unsigned char> file(kLargestKept + 1);
        file.resize(std::fread(file.data(), 1, file.size(), in));
        file.shrink_to_fit();  // the megabyte read into is resident, each piece's
        std::fclose(in);
        if (file.size() <= kLargestKept && PieceIdentity(file) == name.substr(0, 16) &&
            IsStandardMidiFile(file.data(), file.size()))
            pieces.push_back(std::move(file));
        if (int(pieces.size()) == kMostKept) break;
    }
    ::closedir(dir);
    return pieces;
}

struct Levels::Impl {
    using Key = std::pair<std::string, std::string>;  // soundfont, piece
    std::mutex lock;
    std::map<Key, Level> known;
    std::set<std::string> fontsRead;
    std::deque<std::tuple<std::string, std::string, std::vector<unsigned char>>> waiting;
    std::set<Key> queued, unmeasurable;  // the latter tried once, not again in this run
    std::thread worker;
    bool working = false;  // something is waiting or being measured
    std::condition_variable idle, wake;
    std::atomic<bool> stop{false};
    std::atomic<unsigned> generation{0};
    int measured = 0;

    // Every line of the cache file that reads as one.
    static std::map<Key, Level> ReadFile() {
        std::map<Key, Level> lines;
        std::ifstream in(LevelCachePath());
        std::string line;
        if (!std::getline(in, line) || line != kHeader) return lines;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string font, piece, rest;
            Level level;
            if (fields >> font >> piece >> level.lufs >> level.peakDbtp && !(fields >> rest) && font.size() == 16 &&
                piece.size() == 16 && std::isfinite(level.lufs) && std::isfinite(level.peakDbtp))
                lines[{font, piece}] = level;
        }
        return lines;
    }

    // With the lock held. Those of the soundfont, the first time it is asked about.
    void ReadFont(const std::string& font) {
        if (!fontsRead.insert(font).second) return;
        for (const auto& [key, level] : ReadFile())
            if (key.first == font) known.emplace(key, level);
    }

    // The file as it was, with this line added; a folder that can't be written keeps the
    // level for this process only.
    static void WriteFile(const Key& key, const Level& level, const std::vector<unsigned char>& file) {
        const std::string path = LevelCachePath();
        if (path.empty()) return;
        const std::string folder = path.substr(0, path.rfind('/'));
        ::mkdir(folder.substr(0, folder.rfind('/')).c_str(), 0700);
        ::mkdir(folder.c_str(), 0700);
        KeepPiece(key.second, file);
        std::map<Key, Level> lines = ReadFile();
        lines[key] = level;
        const std::string temporary = path + "." + std::to_string(::getpid()) + ".tmp";
        {
            std::ofstream out(temporary, std::ios::trunc);
            if (!out) return;
            out << kHeader << '\n';
            char text[64];
            for (const auto& [k, l] : lines) {
                std::snprintf(text, sizeof text, " %.3f %.3f\n", l.lufs, l.peakDbtp);
                out << k.first << ' ' << k.second << text;
            }
            out.flush();
            if (!out) {
                out.close();
                std::remove(temporary.c_str());
                return;
            }
        }
        if (std::rename(temporary.c_str(), path.c_str()) != 0) std::remove(temporary.c_str());
    }

    // Through a temporary file and a rename, as the levels.
    static void KeepPiece(const std::string& piece, const std::vector<unsigned char>& file) {
        const std::string folder = PiecesFolder(), path = folder + "/" + piece + ".mid";
        struct stat st;
        if (file.size() > kLargestKept || ::stat(path.c_str(), &st) == 0) return;
        ::mkdir(folder.c_str(), 0700);
        const std::string temporary = path + "." + std::to_string(::getpid()) + ".tmp";
        std::FILE* out = std::fopen(temporary.c_str(), "wb");
        if (!out) return;
        const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
        if (std::fclose(out) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0)
            std::remove(temporary.c_str());
    }

    // With the lock held.
    void Queue(const std::string& fontPath, const std::string& font, const std::vector<unsigned char>& file) {
        const Key key{font, PieceIdentity(file)};
        if (stop || known.count(key) || unmeasurable.count(key) || !queued.insert(key).second) return;
        waiting.emplace_back(fontPath, font, file);
        working = true;
        if (worker.joinable())
            wake.notify_one();
        else
            worker = std::thread([this] { Work(); });
    }

    // One thread for the process, asleep while there is nothing to measure.
    void Work() {
        std::unique_lock<std::mutex> hold(lock);
        bool woken = true;
        while (!stop) {
            if (waiting.empty()) {
                working = false;
                idle.notify_all();
                wake.wait(hold, [&] { return stop || !waiting.empty(); });
                woken = true;
                continue;
            }
            if (woken) {
                // The request came from a change of music: the synth made here would contend
                // with the rest of it for the process's memory map, so it waits till that is over.
                woken = false;
                hold.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                hold.lock();
                continue;
            }
            auto [fontPath, font, file] = std::move(waiting.front());
            waiting.pop_front();
            const Key key{font, PieceIdentity(file)};
            hold.unlock();
            std::optional<Level> level = MeasureNow(fontPath, file, stop);
            // The measuring synth's soundfont and samples were this thread's own arena of
            // the allocator, which keeps freed memory resident unless asked to give it back.
            ::malloc_trim(0);
            if (level) WriteFile(key, *level, file);
            hold.lock();
            queued.erase(key);
            if (!level && !stop) unmeasurable.insert(key);
            if (level) {
                known[key] = *level;
                ++measured;
                generation.fetch_add(1, std::memory_order_release);
            }
        }
        working = false;
        idle.notify_all();
    }
};

Levels& Levels::Instance() {
    static Levels levels;
    return levels;
}

Levels::Impl& Levels::impl() {
    // Never destroyed: the audio thread may look at the levels until the process ends. The
    // worker is stopped and joined at exit.
    static Impl* impl = new Impl;
    static struct StopAtExit {
        ~StopAtExit() {
            // The worker takes the lock on its way out, so it is not held while joining.
            std::thread worker;
            {
                std::lock_guard<std::mutex> hold(impl->lock);
                impl->stop = true;
                worker = std::move(impl->worker);
            }
            impl->wake.notify_all();
            if (worker.joinable()) worker.join();
        }
    } stopAtExit;
    return *impl;
}

std::optional<Level> Levels::Find(const std::string& font, const std::string& piece) {
    Impl& m = impl();
    std::lock_guard<std::mutex> hold(m.lock);
    m.ReadFont(font);
    auto found = m.known.find({font, piece});
    if (found == m.known.end()) return std::nullopt;
    return found->second;
}

float Levels::Provisional(const std::string& font) {
    Impl& m = impl();
    std::lock_guard<std::mutex> hold(m.lock);
    m.ReadFont(font);
    double sum = 0;
    int count = 0;
    for (const auto& [key, level] : m.known)
        if (key.first == font) sum += 20 * std::log10(GainFor(level)), ++count;
    return count ? float(std::pow(10.0, sum / count / 20)) : 1.0f;
}

void Levels::Measure(const std::string& fontPath, const std::string& font, const std::vector<unsigned char>& file) {
    Impl& m = impl();
    std::lock_guard<std::mutex> hold(m.lock);
    m.ReadFont(font);
    m.Queue(fontPath, font, file);
}

void Levels::MeasureKnownPieces(const std::string& fontPath, const std::string& font) {
    std::vector<std::vector<unsigned char>> pieces = KeptPieces();
    Impl& m = impl();
    std::lock_guard<std::mutex> hold(m.lock);
    m.ReadFont(font);
    for (const auto& file : pieces) m.Queue(fontPath, font, file);
}

unsigned Levels::Generation() const {
    return const_cast<Levels*>(this)->impl().generation.load(std::memory_order_acquire);
}

void Levels::WaitForTesting() {
    Impl& m = impl();
    std::unique_lock<std::mutex> hold(m.lock);
    m.idle.wait(hold, [&] { return !m.working; });
}

void Levels::ForgetForTesting() {
    WaitForTesting();
    Impl& m = impl();
    std::lock_guard<std::mutex> hold(m.lock);
    m.known.clear();
    m.unmeasurable.clear();
    m.fontsRead.clear();
    m.measured = 0;
}

int Levels::MeasuredForTesting() {
    Impl& m = impl();
    std::lock_guard<std::mutex> hold(m.lock);
    return m.measured;
}

}  // namespace dmusic
