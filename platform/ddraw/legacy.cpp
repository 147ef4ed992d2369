// The first DirectDraw object and its primary surface, over the DirectDraw 7 object of
// the substitute: what the older entry points of DDRAW.DLL hand out.
#include "platform/ddraw/legacy.h"

#include "platform/ddraw/factories.h"
#include "platform/host/host.h"

namespace {

// Hands out the older DirectDraw objects on top of a DirectDraw 7 object. DirectDrawCreate obtains
// the inner object and wraps it; the wrapper's CreateSurface yields primary surfaces, but only
// once SetCooperativeLevel has succeeded. DirectDrawCreateEx returns a DirectDraw 7 object
// directly, with no wrapper. Wrapper and surfaces share one reference-counting base, whose
// constructor and destructor keep the tally that LiveLegacyObjects reports, so what
// DirectDrawCreateEx returns is not counted there.
int live = 0;

// Reference counting for an object that answers several interfaces.
class LegacyObject {
protected:
    LegacyObject() { ++live; }
    virtual ~LegacyObject() { --live; }
    ULONG AddReference() { return ++references_; }
    ULONG DropReference() {
        // The new count is copied to a local because the member is gone once the object has
        // deleted itself.
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

private:
    // Starts at 1 for the creator, so a new object is handed out without a further AddReference.
    ULONG references_ = 1;
};

// The screen as a surface. Nothing draws on it here; it answers its interfaces.
class PrimarySurface final : public IDirectDrawSurface,
                             public IDirectDrawSurface3,
                             public IDirectDrawSurface4,
                             private LegacyObject {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Each interface base sits at its own address in the object, so the cast must name the
        // interface asked for before the pointer becomes a void*.
        if (iid == IID_IUnknown) *out = static_cast<IDirectDrawSurface*>(this);
        else if (iid == IID_IDirectDrawSurface3) *out = static_cast<IDirectDrawSurface3*>(this);
        else if (iid == IID_IDirectDrawSurface4) *out = static_cast<IDirectDrawSurface4*>(this);
        if (!*out) return E_NOINTERFACE;
        AddReference();
        return S_OK;
    }
    ULONG AddRef() override { return AddReference(); }
    ULONG Release() override { return DropReference(); }
};

class FirstDirectDraw final : public IDirectDraw, public IDirectDraw2, private LegacyObject {
public:
    explicit FirstDirectDraw(IDirectDraw7* inner) : inner_(inner) {}
    // Gives back the reference taken over from DirectDrawCreate; the constructor adds none of its
    // own.
    ~FirstDirectDraw() override { inner_->Release(); }

    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown) {
            *out = static_cast<IDirectDraw*>(this);
        } else if (iid == IID_IDirectDraw2) {
            *out = static_cast<IDirectDraw2*>(this);
        } else if (iid == IID_IDirectDraw7) {
            // This pointer is released on the inner object, so the reference is counted there.
            // Falling through to AddReference would leave the wrapper with a count that no Release
            // matches.
            inner_->AddRef();
            *out = inner_;
            return S_OK;
        }
        if (!*out) return E_NOINTERFACE;
        AddReference();
        return S_OK;
    }
    ULONG AddRef() override { return AddReference(); }
    ULONG Release() override { return DropReference(); }

    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
        (void)window;  // the normal level needs no window
        // An exact comparison: the normal level combined with another flag is refused too, and a
        // refusal leaves an earlier success in force.
        if (flags != DDSCL_NORMAL) return DDERR_UNSUPPORTED;
        cooperative_ = true;
        return DD_OK;
    }

    HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface, IUnknown* outer) override {
        if (!surface) return DDERR_INVALIDPARAMS;
        *surface = nullptr;
        if (!desc || desc->dwSize != kDDSurfaceDescSize) return DDERR_INVALIDPARAMS;
        if (outer) return CLASS_E_NOAGGREGATION;
        // Both fields must match exactly, so a description that also gives a height, say, is
        // refused.
        if (desc->dwFlags != DDSD_CAPS || desc->ddsCaps.dwCaps != DDSCAPS_PRIMARYSURFACE) return DDERR_UNSUPPORTED;
        // The screen belongs to whoever has set a cooperative level.
        if (!cooperative_) return DDERR_GENERIC;
        *surface = new PrimarySurface;
        return DD_OK;
    }

private:
    IDirectDraw7* inner_;
    bool cooperative_ = false;
};

}  // namespace

HRESULT DirectDrawCreate(GUID* driver, IDirectDraw** directDraw, IUnknown* outer) {
    if (!directDraw) return DDERR_INVALIDPARAMS;
    *directDraw = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (driver) return DDERR_UNSUPPORTED;
    // The reference that comes with the inner object passes to the wrapper, whose destructor
    // releases it.
    IDirectDraw7* inner = ddraw::CreateDirectDraw(host::kNoWindow);
    if (!inner) return DDERR_GENERIC;
    *directDraw = new FirstDirectDraw(inner);
    return DD_OK;
}

HRESULT DirectDrawCreateEx(GUID* driver, void** directDraw, REFIID iid, IUnknown* outer) {
    if (!directDraw) return DDERR_INVALIDPARAMS;
    *directDraw = nullptr;
    if (!(iid == IID_IDirectDraw7)) return DDERR_INVALIDPARAMS;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (driver) return DDERR_UNSUPPORTED;
    IDirectDraw7* object = ddraw::CreateDirectDraw(host::kNoWindow);
    if (!object) return DDERR_GENERIC;
    *directDraw = object;
    return DD_OK;
}

int ddraw::LiveLegacyObjects() { return live; }
