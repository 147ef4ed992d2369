// The game as the simulator runs it on a headless host: the start-up values, the game's
// own start-up with its dialog answered OK, then the message loop turn by turn, one frame
// per simulated frame.
#pragma once

#include <cstdint>

#include "platform/host/headless/headless_host.h"
#include "tools/sim/sim_options.h"

namespace sim {

class Game {
public:
    Game(headless::HeadlessHost& host, const Options& options) : host_(host), options_(options) {}

    // Frame 0: start-up values at the start time, then InitApp, whose dialog is answered
    // at the set-up time; a given seed replaces the clock's. False when InitApp failed
    // (frames then do nothing more than the game's loop would).
    bool Start();
    // Frame k (from 1): its clock, the clicks due before it, then the loop's turns until
    // the frame the pacer grants (none when it holds the frame back).
    void Frame(std::uint32_t k);
    // A left click in the window, read by the loop on the next frame.
    void Click();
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
    bool quit_ = false;

    void Turns();
};

}  // namespace sim
