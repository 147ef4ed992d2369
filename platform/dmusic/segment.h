// A segment: the bytes of one Standard MIDI File and how often it repeats.
#pragma once

#include <memory>
#include <vector>

#include "platform/dmusic/dmusic.h"
#include "platform/win32/com/object.h"

namespace dmusic {

class Segment : public win32::ComObject<IDirectMusicSegment2> {
public:
    Segment(std::vector<unsigned char> file, long long lengthTicks)
        : file_(std::move(file)), lengthTicks_(lengthTicks) {}

    HRESULT SetParam(REFGUID type, DWORD groupBits, DWORD index, MUSIC_TIME time, void* param) override;
    HRESULT SetRepeats(DWORD repeats) override;

    const std::vector<unsigned char>& File() const { return file_; }
    // Passes for the player: -1 without end, otherwise the first pass and the repeats.
    int Passes() const;

protected:
    void* Answer(REFIID iid) override;

private:
    std::vector<unsigned char> file_;
    long long lengthTicks_;
    DWORD repeats_ = 0;
};

}  // namespace dmusic
