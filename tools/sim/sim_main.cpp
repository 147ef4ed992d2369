// sorvane-sim: the game on the headless host and a virtual clock, with its events as
// JSON lines and chosen frames as PNG files.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/headless/headless_host.h"
#include "platform/win32/winmm/winmm.h"
#include "scene/trace.h"
#include "tools/sim/sim_game.h"
#include "tools/sim/sim_options.h"
#include "tools/sim/sim_output.h"

namespace {

const sim::Game* running = nullptr;
int traceError = 0;  // why standard output stopped taking the trace

void WriteEvent(const char* event, const trace::Field* fields, int count) {
    std::string line = sim::EventJson(event, running ? running->CurrentFrame() : 0, timeGetTime(), fields, count);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    if (std::ferror(stdout) && !traceError) traceError = errno ? errno : EIO;
}

}  // namespace

int main(int argc, char** argv) {
    host::PrepareStandardStreams();
    sim::Options options;
    std::string error;
    if (!sim::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "sorvane-sim: %s\n%s", error.c_str(), sim::kUsage);
        return 2;
    }

    headless::HeadlessHost host;
    host::Install(&host);
    sim::Game game(host, options);
    running = &game;
    if (options.trace) trace::sink = WriteEvent;

    if (!game.Start()) std::fprintf(stderr, "sorvane-sim: the scene set-up failed\n");
    for (std::uint32_t k = 1; k <= options.frames && !traceError; ++k) {
        game.Frame(k);
        for (const auto& [frame, file] : options.pngs) {
            if (frame != k) continue;
            const headless::WindowRecord& record = host.Window(game.Window());
            bool whole = record.frameWidth == 300 && record.frameHeight == 300 && record.frame.size() >= 300 * 300;
            std::string reason;
            if (!sim::WritePng(file, whole ? record.frame.data() : nullptr, 300, 300, 300, reason))
                std::fprintf(stderr, "sorvane-sim: cannot write %s: %s\n", file.c_str(), reason.c_str());
        }
    }
    if (std::fflush(stdout) != 0 && !traceError) traceError = errno ? errno : EIO;

    trace::sink = nullptr;  // the teardown is not part of the record
    game.Close();
    if (traceError) {
        // A reader that went away ends the run quietly, as it ends any filter.
        if (traceError != EPIPE)
            std::fprintf(stderr, "sorvane-sim: cannot write the trace: %s\n", std::strerror(traceError));
        return 1;
    }
    return 0;
}
