// The loader: reads a Standard MIDI File named by a DMUS_OBJECTDESC into a segment.
#include <new>

#include "platform/dmusic/dmusic.h"
#include "platform/dmusic/segment.h"
#include "platform/dmusic/synth.h"
#include "platform/win32/com/object.h"
#include "platform/win32/kernel/data_file.h"
#include "platform/win32/kernel/paths.h"
#include "platform/win32/kernel/report.h"

namespace dmusic {
namespace {

// The record's size on the original platform, whose pointers are 32 bits wide.
constexpr DWORD kOriginalDescSize = 848;
// Far beyond any piece of music; a larger file is not read.
constexpr std::size_t kMaxFile = std::size_t(16) << 20;

class Loader : public win32::ComObject<IDirectMusicLoader> {
public:
    HRESULT GetObject(DMUS_OBJECTDESC* desc, REFIID iid, void** out) override {
        if (!desc || !out) return E_POINTER;
        *out = nullptr;
        if (desc->dwSize != kOriginalDescSize && desc->dwSize != sizeof(DMUS_OBJECTDESC)) return E_INVALIDARG;
        constexpr DWORD kNeeded = DMUS_OBJ_CLASS | DMUS_OBJ_FILENAME;
        if ((desc->dwValidData & kNeeded) != kNeeded || (desc->dwValidData & ~(kNeeded | DMUS_OBJ_FULLPATH)))
            return E_NOTIMPL;
        if (!(desc->guidClass == CLSID_DirectMusicSegment)) return E_NOTIMPL;
        std::u16string name;
        for (int i = 0;; ++i) {
            if (i == DMUS_MAX_FILENAME) return E_INVALIDARG;  // no terminator inside the field
            if (!desc->wszFileName[i]) break;
            name += desc->wszFileName[i];
        }
        // A relative name is taken from the working directory: no search directory is set.
        std::vector<unsigned char> file;
        std::string path = win32::HostPath(name.c_str());
        if (name.empty() || !win32::ReadReported(path, kMaxFile, file)) return E_FAIL;
        long long ticks = MidiLengthTicks(file.data(), file.size());
        if (ticks < 0 || !Synth::ReaderAccepts(file)) {
            win32::ReportUnusable(path, ticks < 0 ? "not a Standard MIDI File" : "FluidSynth can't play it");
            return E_FAIL;
        }
        auto* segment = new (std::nothrow) Segment(std::move(file), ticks);
        if (!segment) return E_OUTOFMEMORY;
        HRESULT hr = segment->QueryInterface(iid, out);
        segment->Release();
        return hr;
    }

protected:
    void* Answer(REFIID iid) override {
        return iid == IID_IUnknown || iid == IID_IDirectMusicLoader ? static_cast<IDirectMusicLoader*>(this)
                                                                    : nullptr;
    }
};

}  // namespace

HRESULT CreateLoader(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    auto* loader = new (std::nothrow) Loader;
    if (!loader) return E_OUTOFMEMORY;
    HRESULT hr = loader->QueryInterface(iid, out);
    loader->Release();
    return hr;
}

}  // namespace dmusic
