// Object creation from an explicit class table: the in-process classes the program uses.
#include "platform/dmusic/dmusic.h"
#include "platform/win32/com/com.h"

namespace {

const std::vector<win32::ComClass> kClasses = {
    {&CLSID_DirectMusicPerformance, dmusic::CreatePerformance, dmusic::LoadAhead},
    {&CLSID_DirectMusicLoader, dmusic::CreateLoader},
    {&CLSID_DirectMusic, dmusic::CreateDirectMusic},
};
const std::vector<win32::ComClass>* classes = &kClasses;

int preparedIn = 0;  // the COM session the classes last prepared in

}  // namespace

void win32::PrepareClasses() {
    if (win32::ComSession() == 0 || preparedIn == win32::ComSession()) return;
    // Set before the loop, so a prepare function that creates an object itself doesn't start the
    // preparation again.
    preparedIn = win32::ComSession();
    for (const win32::ComClass& entry : *classes)
        if (entry.prepare) entry.prepare();
}

void win32::SetClassTableForTesting(const std::vector<ComClass>* table) {
    // The table is kept by pointer, so it must outlive its use here; null brings back the built-in
    // one.
    classes = table ? table : &kClasses;
    // No running session is numbered 0, so the new table is prepared at the next call.
    preparedIn = 0;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (win32::ComInitializations() == 0) return HRESULT(0x800401F0);  // CO_E_NOTINITIALIZED
    if (outer) return HRESULT(0x80040110);                               // CLASS_E_NOAGGREGATION
    if (!(context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER))) return REGDB_E_CLASSNOTREG;
    // Comes before the lookup, so preparation runs in a session even when the class turns out to
    // be unknown.
    win32::PrepareClasses();
    for (const win32::ComClass& entry : *classes)
        if (*entry.clsid == clsid) return entry.create(iid, out);
    return REGDB_E_CLASSNOTREG;
}
