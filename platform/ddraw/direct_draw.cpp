// The DirectDraw and Direct3D objects of a window's render context.
#include <cstring>

#include "platform/ddraw/adapter.h"
#include "platform/ddraw/legacy.h"
#include "platform/ddraw/factories.h"
#include "platform/win32/com/object.h"

namespace ddraw {
namespace {

class DirectDraw final : public win32::ComObject<IDirectDraw7> {
public:
    explicit DirectDraw(host::WindowId window) : window_(window) {}

    // Blocks until the next refresh of the window's screen; the host never spins.
    HRESULT WaitForVerticalBlank(DWORD, HANDLE) override {
        // The flags and the event are ignored, so waiting for the start and for the end of the
        // blank are the same here.
        host::Current().WaitForVerticalBlank(window_);
        return DD_OK;
    }

    HRESULT GetMonitorFrequency(DWORD* hertz) override {
        if (!hertz) return DDERR_INVALIDPARAMS;
        int rate = host::Current().Screen().refreshHz;
        // A rate of zero or less is reported as unsupported, and the caller's number is left
        // untouched.
        if (rate <= 0) return DDERR_UNSUPPORTED;
        *hertz = DWORD(rate);
        return DD_OK;
    }

    HRESULT GetDeviceIdentifier(DDDEVICEIDENTIFIER2* identifier, DWORD) override {
        if (!identifier) return DDERR_INVALIDPARAMS;
        // Cleared first, so that whatever the adapter lookup leaves out reads as zero and not as
        // the caller's old memory.
        std::memset(identifier, 0, sizeof(*identifier));
        DescribeAdapter(*identifier);
        return DD_OK;
    }

protected:
    void* Answer(REFIID iid) override {
        // Adds this interface to those the base class answers for; other ids are passed on to it.
        if (iid == IID_IDirectDraw7) return static_cast<IDirectDraw7*>(this);
        return ComObject::Answer(iid);
    }

private:
    host::WindowId window_;
};

// The interface has no methods beyond IUnknown, so the base class supplies all that is needed.
class Direct3D final : public win32::ComObject<IDirect3D7> {};

}  // namespace

IDirectDraw7* CreateDirectDraw(host::WindowId window) { return new DirectDraw(window); }

IDirect3D7* CreateDirect3D() { return new Direct3D(); }

}  // namespace ddraw
