// The performance: its default port is a synthesizer on the process's mixer.
#include <new>

#include "platform/dmusic/dmusic.h"
#include "platform/dmusic/segment.h"
#include "platform/dmusic/synth.h"
#include "platform/dsound/mixer.h"
#include "platform/win32/com/object.h"

namespace dmusic {
namespace {

// Turns the game's calls into work on one synthesizer that plays through the process's mixer. Init
// must succeed before AddPort, and AddPort before PlaySegment; CloseDown undoes both, after which
// Init may be called again. The synth is owned here while the mixer is handed its bare pointer, so
// adding, playing, stopping and removing happen under the mixer's lock. Arguments outside the
// supported subset get E_NOTIMPL.
class Performance : public win32::ComObject<IDirectMusicPerformance2> {
public:
    HRESULT Init(IDirectMusic** music, IDirectSound* sound, HWND) override {
        if (initialised_) return E_FAIL;
        if (sound) return E_NOTIMPL;  // it always makes its own output
        // A null music asks for no object; a pointer to null has one created for the caller. If
        // that fails, initialised_ stays false and Init can be tried again.
        if (music && !*music) {
            HRESULT hr = CreateDirectMusic(IID_IDirectMusic, reinterpret_cast<void**>(music));
            if (FAILED(hr)) return hr;
        } else if (music) {
            return E_NOTIMPL;
        }
        dsound::Mixer::Instance().EnsureOutput();
        initialised_ = true;
        return S_OK;
    }

    HRESULT AddPort(IDirectMusicPort* port) override {
        if (!initialised_) return E_FAIL;
        // Only the default port is supported, and only one: a second call fails while synth_ is
        // held.
        if (port || synth_) return E_NOTIMPL;
        synth_ = Synth::Take();
        if (!synth_) return E_FAIL;
        dsound::Mixer& mixer = dsound::Mixer::Instance();
        std::lock_guard<std::mutex> hold(mixer.Lock());
        mixer.AddStream(synth_.get());
        return S_OK;
    }

    HRESULT PlaySegment(IDirectMusicSegment* segment, DWORD flags, REFERENCE_TIME start,
                        IDirectMusicSegmentState** state) override {
        if (state) *state = nullptr;
        // A null segment and another implementation's segment both give null here, so both end in
        // E_POINTER.
        auto* ours = dynamic_cast<Segment*>(segment);
        if (!ours) return E_POINTER;
        if (flags || start) return E_NOTIMPL;
        if (!synth_) return E_FAIL;
        // A preset the synth does not hold yet is loaded while the music plays on.
        synth_->Cover(ours->File());
        dsound::Mixer& mixer = dsound::Mixer::Instance();
        std::lock_guard<std::mutex> hold(mixer.Lock());
        // The primary segment replaces whatever played, at once.
        mixer.FlushStream(synth_.get());
        // Flush and Play share one hold of the lock, so nobody else who takes it sees the gap
        // between them. Passes counts the first playing: 2 repeats give 3, endless repeats give
        // -1.
        return synth_->Play(ours->File(), ours->Passes()) ? S_OK : E_FAIL;
    }

    HRESULT Stop(IDirectMusicSegment* segment, IDirectMusicSegmentState* state, MUSIC_TIME time,
                 DWORD flags) override {
        // Only the call that stops everything at once is supported; without a port it still
        // succeeds.
        if (segment || state || time || flags) return E_NOTIMPL;
        if (synth_) {
            dsound::Mixer& mixer = dsound::Mixer::Instance();
            std::lock_guard<std::mutex> hold(mixer.Lock());
            synth_->StopAll();
            mixer.FlushStream(synth_.get());
        }
        return S_OK;
    }

    HRESULT CloseDown() override {
        if (synth_) {
            {
                dsound::Mixer& mixer = dsound::Mixer::Instance();
                std::lock_guard<std::mutex> hold(mixer.Lock());
                synth_->StopAll();
                mixer.RemoveStream(synth_.get());
            }
            // The stream has left the mixer and the lock is released before the synth is given
            // back.
            Synth::Give(std::move(synth_));
        }
        initialised_ = false;
        return S_OK;
    }

protected:
    // Released without CloseDown: the port still goes, and its music with it.
    ~Performance() override { CloseDown(); }

    void* Answer(REFIID iid) override {
        if (iid == IID_IUnknown || iid == IID_IDirectMusicPerformance2)
            return static_cast<IDirectMusicPerformance2*>(this);
        return nullptr;
    }

private:
    bool initialised_ = false;
    std::unique_ptr<Synth> synth_;
};

class DirectMusic : public win32::ComObject<IDirectMusic> {
protected:
    void* Answer(REFIID iid) override {
        return iid == IID_IUnknown || iid == IID_IDirectMusic ? static_cast<IDirectMusic*>(this) : nullptr;
    }
};

template <class T>
HRESULT Create(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    auto* object = new (std::nothrow) T;
    if (!object) return E_OUTOFMEMORY;
    // On success the caller's reference outlives the Release below; on failure that Release
    // destroys the object.
    HRESULT hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
}

}  // namespace

HRESULT CreatePerformance(REFIID iid, void** out) { return Create<Performance>(iid, out); }
HRESULT CreateDirectMusic(REFIID iid, void** out) { return Create<DirectMusic>(iid, out); }

}  // namespace dmusic
