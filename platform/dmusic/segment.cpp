// A segment made from a Standard MIDI File.
#include "platform/dmusic/segment.h"

namespace dmusic {

void* Segment::Answer(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IDirectMusicSegment2) return static_cast<IDirectMusicSegment2*>(this);
    return nullptr;
}

HRESULT Segment::SetParam(REFGUID type, DWORD, DWORD, MUSIC_TIME, void* param) {
    // The file is played as a Standard MIDI File whatever is set, and the port's soundfont
    // already holds every General MIDI instrument, so downloading has nothing to move.
    if (type == GUID_StandardMIDIFile) return S_OK;
    if (type == GUID_Download || type == GUID_Unload) return param ? S_OK : E_POINTER;
    return E_NOTIMPL;
}

HRESULT Segment::SetRepeats(DWORD repeats) {
    repeats_ = repeats;
    return S_OK;
}

int Segment::Passes() const {
    // The synthesizer's player spins without end looping a piece that lasts no time at all.
    if (lengthTicks_ == 0) return 1;
    if (repeats_ == DMUS_SEG_REPEAT_INFINITE || repeats_ >= 0x7FFFFFFE) return -1;
    return int(repeats_) + 1;
}

}  // namespace dmusic
