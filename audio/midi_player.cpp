// CMidiPlayer: a new DirectMusic chain for every piece, torn down on every stop.
#include "audio/midi_player.h"

#include "platform/dmusic/dmusic.h"
#include "platform/win32/com/com.h"

namespace {

// Clearing the pointer along with the reference makes a second call on the same member harmless,
// so the destructor's Release can follow Stop without dropping a reference twice.
template <class T>
void ReleaseHeld(T*& object) {
    if (object) {
        object->Release();
        object = nullptr;
    }
}

constexpr DWORD kInProcess = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
// Every bit set, so SetParam addresses the track groups all at once.
constexpr DWORD kAllGroups = 0xFFFFFFFF;

}  // namespace

// Drops the old chain first, then builds performance, loader and segment in that order. A step
// that fails releases what the earlier steps made, so after E_FAIL Play finds null pointers and
// does nothing.
HRESULT CMidiPlayer::Load(const WCHAR* path) {
    ReleaseHeld(performance);
    ReleaseHeld(loader);
    ReleaseHeld(segment);

    if (FAILED(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, kInProcess, IID_IDirectMusicPerformance2,
                                reinterpret_cast<void**>(&performance)))) {
        performance = nullptr;
        return E_FAIL;
    }
    if (FAILED(performance->Init(nullptr, nullptr, nullptr)) || FAILED(performance->AddPort(nullptr))) {
        ReleaseHeld(performance);
        return E_FAIL;
    }
    if (FAILED(CoCreateInstance(CLSID_DirectMusicLoader, nullptr, kInProcess, IID_IDirectMusicLoader,
                                reinterpret_cast<void**>(&loader)))) {
        loader = nullptr;
        ReleaseHeld(performance);
        return E_FAIL;
    }

    DMUS_OBJECTDESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    // Names the fields the loader may rely on; the rest of the descriptor stays zero.
    desc.dwValidData = DMUS_OBJ_CLASS | DMUS_OBJ_FILENAME;
    desc.guidClass = CLSID_DirectMusicSegment;
    // Copied with its terminator; a longer path is cut to fit the field.
    int i = 0;
    // The null test comes first, so a null path gives an empty name.
    for (; path && path[i] && i < DMUS_MAX_FILENAME - 1; ++i) desc.wszFileName[i] = path[i];
    desc.wszFileName[i] = 0;

    if (FAILED(loader->GetObject(&desc, IID_IDirectMusicSegment2, reinterpret_cast<void**>(&segment))) ||
        !segment) {
        segment = nullptr;
        ReleaseHeld(loader);
        ReleaseHeld(performance);
        return E_FAIL;
    }

    // The segment must be marked as a Standard MIDI File before the download, because the mark
    // affects which instruments are downloaded.
    segment->SetParam(GUID_StandardMIDIFile, kAllGroups, 0, 0, performance);
    segment->SetParam(GUID_Download, kAllGroups, 0, 0, performance);
    segment->SetRepeats(DMUS_SEG_REPEAT_INFINITE);
    return S_OK;
}

void CMidiPlayer::Play() {
    if (!performance || !segment) return;
    performance->PlaySegment(segment, 0, 0, nullptr);
}

void CMidiPlayer::Stop() {
    if (performance) {
        // With no segment or state named, this stops everything the performance is playing.
        performance->Stop(nullptr, nullptr, 0, 0);
        performance->CloseDown();
    }
    if (segment) segment->SetParam(GUID_Unload, kAllGroups, 0, 0, performance);
    ReleaseHeld(segment);
    ReleaseHeld(performance);
    ReleaseHeld(loader);
}

void CMidiPlayer::Release() {
    ReleaseHeld(segment);
    ReleaseHeld(performance);
    ReleaseHeld(loader);
}
