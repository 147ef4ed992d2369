// The game as the simulator runs it: the start-up values, the seeding, the window and the
// scene set-up on a headless host, then one frame function call per frame.
#pragma once

#include <cstdint>

#include "platform/host/headless/headless_host.h"
#include "tools/sim/sim_options.h"

namespace sim {

class Game {
public:
    Game(headless::HeadlessHost& host, const Options& options) : host_(host), options_(options) {}

    // Frame 0: start-up values at the start time, the seeding after the set-up time, the
    // window and InitScene. False when the scene set-up failed (frames then do nothing).
    bool Start();
    // Frame k (from 1): its clock, the clicks due before it, then SceneFrame.
    void Frame(std::uint32_t k);
    // The game's own teardown: the window is destroyed as a confirmed close does.
    void Close();

    std::uint32_t CurrentFrame() const { return frame_; }
    host::WindowId Window() const;

private:
    headless::HeadlessHost& host_;
    const Options& options_;
    std::uint32_t frame_ = 0;
    std::uint32_t boxesClosed_ = 0;
    bool started_ = false;
};

}  // namespace sim
