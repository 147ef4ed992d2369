// A running game for the director's tests: a small picture archive of flat colours in a
// scratch folder, the game started through InitApp and run as the simulator runs it on
// the test host, and a record of what each frame drew (sprite quads, blend states,
// materials, device-context takes) and of the game's events.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gfx/sprite.h"
#include "platform/d3dx/d3dx.h"
#include "scene/trace.h"
#include "tools/sim/sim_game.h"

namespace director_test {

// Flat colours of the test pictures (X8R8G8B8 as presented), by archive entry.
std::uint32_t PictureColor(int entry);

struct Quad {
    std::string sprite;  // "card", "background", "figure", "overlay", "vision0".."vision10", "?"
    bool world = false;
    float x = 0, y = 0;  // screen quads: the top-left vertex
    int alpha = 0;       // 0..255 from the vertex colour
    bool blend = false;
    DWORD srcBlend = 0, destBlend = 0;
};

struct FrameRecord {
    std::vector<Quad> quads;
    std::vector<D3DMATERIAL7> materials;
    int dcTakes = 0;
    int clears = 0, begins = 0, ends = 0, updates = 0;
    std::vector<std::string> order;  // "clear", "begin", "end", "update"
};

struct Event {
    std::uint32_t frame;
    std::string name;
    std::map<std::string, std::string> fields;  // numbers and flags as text
};

class DirectorTest : public testing::Test {
protected:
    DirectorTest();
    ~DirectorTest() override;
    void SetUp() override;
    void TearDown() override;

    // Runs frames up to and including k.
    void RunTo(std::uint32_t k);
    // Runs frames until the event is seen (at most limit frames more); its frame, or 0.
    std::uint32_t RunUntil(const std::string& event, std::uint32_t limit);
    // Starts the running phase: a click before frame 747, run to it.
    void StartRunning();
    // Holds music and whispers off for a long while, so that a vision start is the only
    // consumer of the generator on the next frames; the next frame starts a vision.
    void QuietExceptVision();

    // Puts the real device, context and back buffer back in place of the recorders.
    void TearDownProxies();

    const FrameRecord& Frame(std::uint32_t k) { return records_[k]; }
    std::uint32_t Now() const { return game_->CurrentFrame(); }
    std::vector<Event> EventsNamed(const std::string& name) const;
    bool Drawn(std::uint32_t k, const std::string& sprite) const;
    const Quad* Find(std::uint32_t k, const std::string& sprite) const;
    // Counts pixels of the presented frame inside a rectangle that are near a colour (each
    // channel within 48: the smoothed text's inner pixels).
    int CountPixels(int x0, int y0, int x1, int y1, std::uint32_t color) const;
    // The presented frame's pixel.
    std::uint32_t Pixel(int x, int y) const;

    sim::Options options_;
    std::unique_ptr<sim::Game> game_;
    std::vector<Event> events_;
    std::map<std::uint32_t, FrameRecord> records_;
    std::string scratch_, oldDir_;
    bool smoothing_ = false;

private:
    struct Proxies;
    std::unique_ptr<Proxies> proxies_;
    static void Sink(const char* event, const trace::Field* fields, int count);
};

// A generator state whose next draws give these remainders, in order.
unsigned SeedFor(const std::vector<std::pair<int, int>>& moduloAndRemainder);

}  // namespace director_test
