// The SDL audio sink over SDL's own disk and missing drivers: what the source renders lands
// in the device's output, and a driver that can't start means false, silence and one line saying so.
#include "platform/host/sdl/sdl_audio.h"
#include "platform/win32/kernel/report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class Constant : public host::AudioSource {
public:
    void Render(float* stereo, int frames, int sampleRate) override {
        for (int i = 0; i < frames; ++i) {
            stereo[2 * i] = 0.25f;
            stereo[2 * i + 1] = -0.5f;
        }
        rate = sampleRate;
        pulled += frames;
    }
    std::atomic<int> rate{0};
    std::atomic<long> pulled{0};
};

TEST(SdlAudio, DiskDriverReceivesWhatTheSourceRenders) {
    std::string file = "/tmp/sorvane-sdl-check." + std::to_string(getpid()) + ".raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    Constant source;
    ASSERT_TRUE(sdl::StartAudio(&source));
    // The disk driver pulls as fast as it writes; the cap only keeps a broken driver from hanging.
    for (int i = 0; i < 10000 && source.pulled < 8192; ++i) usleep(1000);
    sdl::StopAudio();
    EXPECT_EQ(source.rate, 44100);

    std::FILE* f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<float> out;
    float buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, sizeof(float), 4096, f)) > 0;) out.insert(out.end(), buffer, buffer + n);
    std::fclose(f);
    std::remove(file.c_str());
    // SDL may write a silent period of its own before the first one it pulls (seen on a
    // loaded machine); from the first sound on, the output is the source's, frame for frame.
    std::size_t first = 0;
    while (first < out.size() && out[first] == 0.0f) ++first;
    first -= first % 2;
    ASSERT_GE(out.size() - first, std::size_t(2 * 4096)) << "only " << first << " silent samples and little after";
    for (std::size_t i = first; i < first + 2 * 4096; i += 2) {
        ASSERT_EQ(out[i], 0.25f) << "frame " << (i - first) / 2;
        ASSERT_EQ(out[i + 1], -0.5f) << "frame " << (i - first) / 2;
    }
}

TEST(SdlAudio, NoDeviceMeansFalseAndNoPulling) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    Constant source;
    EXPECT_FALSE(sdl::StartAudio(&source));
    EXPECT_FALSE(sdl::StartAudio(&source)) << "asked again, still silent";
    sdl::StopAudio();
    EXPECT_EQ(source.pulled, 0);
    // Said once, with the driver and SDL's reason.
    int said = 0;
    for (const std::string& line : win32::ReportedLines()) {
        if (line.rfind("no audio device (NO-SUCH-DRIVER: ", 0) != 0) continue;
        ++said;
        EXPECT_NE(line.find("); running silent"), std::string::npos) << line;
    }
    EXPECT_EQ(said, 1);
}

}  // namespace
