// Parsing of the simulator's options; every value is checked, nothing is guessed.
#include "tools/sim/sim_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace sim {

// Turns the command line into an Options and derives the simulated clock from it. ParseOptions
// fills the caller's struct word by word through two strict number parsers, so an option that is
// not given keeps its default. FrameClock keeps no state: the same options, frame and box count
// give the same time.
const char kUsage[] =
    "usage: sorvane-sim [--frames N] [--start-ms T] [--setup-ms D] [--seed S] [--frame-ms F]\n"
    "                   [--click K]... [--modal-ms M] [--trace] [--png K=FILE]...\n";

namespace {

bool ParseU32(const std::string& text, std::uint32_t& value) {
    // Ten digits are enough for 4294967295, and the limit keeps v far from 64-bit overflow;
    // 4294967296 gets through the loop and fails the range check below. On failure value is left
    // as it was.
    if (text.empty() || text.size() > 10) return false;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + std::uint64_t(c - '0');
    }
    if (v > 0xFFFFFFFFull) return false;
    value = std::uint32_t(v);
    return true;
}

bool ParseDecimal(const std::string& text, double& value) {
    if (text.empty()) return false;
    // strtod alone would also take signs, exponents, hex, inf and nan. A malformed 1.2.3 passes
    // this filter, but strtod stops at the second point and *end is then not 0.
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.')) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end && *end == 0 && std::isfinite(value);
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (name == "--trace") {
            options.trace = true;
            continue;
        }
        bool known = name == "--frames" || name == "--start-ms" || name == "--setup-ms" || name == "--seed" ||
                     name == "--frame-ms" || name == "--click" || name == "--modal-ms" || name == "--png";
        if (!known) {
            error = "unknown option " + name;
            return false;
        }
        if (i + 1 >= args.size()) {
            error = name + " needs a value";
            return false;
        }
        const std::string& value = args[++i];
        std::uint32_t n = 0;
        bool ok = true;
        if (name == "--frame-ms") {
            ok = ParseDecimal(value, options.frameMs);
        } else if (name == "--png") {
            // The first = splits the value: 5=a=b.png is frame 5 and file a=b.png. An empty frame
            // or file is refused.
            std::size_t eq = value.find('=');
            ok = eq != std::string::npos && eq + 1 < value.size() && ParseU32(value.substr(0, eq), n);
            if (ok) options.pngs.emplace_back(n, value.substr(eq + 1));
        } else {
            ok = ParseU32(value, n);
            if (ok) {
                if (name == "--frames") options.frames = n;
                if (name == "--start-ms") options.startMs = n;
                if (name == "--setup-ms") options.setupMs = n;
                if (name == "--seed") options.seed = n;
                if (name == "--click") options.clicks.push_back(n);
                if (name == "--modal-ms") options.modalMs = n;
            }
        }
        if (!ok) {
            error = "bad value for " + name + ": " + value;
            return false;
        }
    }
    // A frame that is never run would give no file and nothing to say at the end.
    for (const auto& [frame, file] : options.pngs) {
        // Checked after the loop because --frames may follow --png.
        if (frame >= 1 && frame <= options.frames) continue;
        error = "--png " + std::to_string(frame) + "=" + file + ": no such frame (" +
                (options.frames ? "frames run from 1 to " + std::to_string(options.frames) : std::string("no frame is run")) +
                ")";
        return false;
    }
    return true;
}

std::uint32_t FrameClock(const Options& options, std::uint32_t frame, std::uint32_t boxesClosed) {
    // Computed from the frame number rather than added up, so rounding does not accumulate. With
    // the defaults, frames 1, 2 and 3 have 16, 33 and 50 ms elapsed, giving clocks 3016, 3033 and
    // 3050.
    std::uint64_t elapsed = std::uint64_t(std::floor(double(frame) * options.frameMs));
    std::uint64_t t = std::uint64_t(options.startMs) + options.setupMs + elapsed +
                      std::uint64_t(options.modalMs) * boxesClosed;
    return std::uint32_t(t);  // modulo 2^32
}

}  // namespace sim
