// Reference counting shared by every COM object the substitute layer implements.
#pragma once

#include "platform/win32/base.h"

namespace win32 {

// Implements IUnknown for an object that exposes the interface I (and IUnknown).
// An object starts with one reference; the last Release deletes it. Derived classes
// that answer further identities override Answer().
template <class I>
class ComObject : public I {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = Answer(iid);
        if (!*out) return E_NOINTERFACE;
        this->AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    ULONG References() const { return references_; }

protected:
    ComObject() = default;
    ~ComObject() override = default;

    // The pointer to hand out for iid, or null. The default answers IUnknown only;
    // objects override it to answer their own identities.
    virtual void* Answer(REFIID iid) { return iid == IID_IUnknown ? static_cast<I*>(this) : nullptr; }

private:
    ULONG references_ = 1;
};

}  // namespace win32
