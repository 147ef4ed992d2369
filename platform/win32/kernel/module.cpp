// LoadLibraryA, GetProcAddress and FreeLibrary over a table of the modules the substitute
// provides. A module stays loaded while its loads outnumber its frees, as on the original
// platform, and one handle stands for it however often it is loaded.
#include "platform/win32/kernel/module.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "platform/ddraw/legacy.h"
#include "platform/win32/kernel/kernel.h"

namespace {

constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;

struct LoadedModule : HINSTANCE__ {
    win32::ModuleDefinition definition;
    int loads = 0;
};

const std::vector<win32::ModuleDefinition>* activeTable = nullptr;
std::vector<std::unique_ptr<LoadedModule>> loaded;

std::string Folded(const std::string& text) {
    std::string folded = text;
    for (char& c : folded) c = char(std::toupper(static_cast<unsigned char>(c)));
    return folded;
}

// A name without an extension means a .DLL; a trailing dot means no extension at all.
std::string FileNameOf(const std::string& name) {
    const std::size_t slash = name.find_last_of("\\/");
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    if (base.empty()) return base;
    if (base.back() == '.') {
        base.pop_back();
        return Folded(base);
    }
    if (base.find('.') == std::string::npos) base += ".DLL";
    return Folded(base);
}

const std::vector<win32::ModuleDefinition>& Table() {
    return activeTable ? *activeTable : win32::ProvidedModules();
}

LoadedModule* Find(HMODULE module) {
    for (auto& m : loaded)
        if (m.get() == module && m->loads > 0) return m.get();
    return nullptr;
}

}  // namespace

const std::vector<win32::ModuleDefinition>& win32::ProvidedModules() {
    static const std::vector<ModuleDefinition> modules = {
        {"DDRAW.DLL",
         {{"DirectDrawCreate", reinterpret_cast<FARPROC>(&DirectDrawCreate)},
          {"DirectDrawCreateEx", reinterpret_cast<FARPROC>(&DirectDrawCreateEx)}}},
    };
    return modules;
}

void win32::SetModuleTable(const std::vector<ModuleDefinition>* table) { activeTable = table; }

int win32::LoadCount(const std::string& name) {
    int count = 0;
    for (auto& m : loaded)
        if (Folded(m->definition.name) == FileNameOf(name)) count += m->loads;
    return count;
}

int win32::LoadedModules() {
    return int(std::count_if(loaded.begin(), loaded.end(), [](auto& m) { return m->loads > 0; }));
}

HMODULE LoadLibraryA(LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    const std::string wanted = FileNameOf(name);
    for (auto& m : loaded)
        if (m->loads > 0 && Folded(m->definition.name) == wanted) {
            ++m->loads;
            return m.get();
        }
    for (const auto& definition : Table()) {
        if (Folded(definition.name) != wanted) continue;
        // A module loaded again after its last free keeps its handle: one record a name.
        LoadedModule* record = nullptr;
        for (auto& m : loaded)
            if (Folded(m->definition.name) == wanted) record = m.get();
        if (!record) {
            loaded.push_back(std::make_unique<LoadedModule>());
            record = loaded.back().get();
        }
        record->definition = definition;
        record->loads = 1;
        return record;
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    LoadedModule* m = Find(module);
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Look-ups by ordinal are not offered: no module here exports by number.
    if (!name || (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    for (const auto& entry : m->definition.exports)
        if (entry.name == name) return entry.address;
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

BOOL FreeLibrary(HMODULE module) {
    LoadedModule* m = Find(module);
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    --m->loads;
    return TRUE;
}
