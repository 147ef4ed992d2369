// The table of modules the substitute layer provides by name, for LoadLibraryA and
// GetProcAddress, and the counts that show what is still loaded.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/kernel/kernel.h"

namespace win32 {

struct ModuleExport {
    std::string name;  // matched exactly, as entry point names are
    FARPROC address;
};

struct ModuleDefinition {
    std::string name;  // file name; matched without regard to case
    std::vector<ModuleExport> exports;
};

// What the substitute really provides: DDRAW.DLL with DirectDrawCreate and
// DirectDrawCreateEx. Nothing else (no DirectInput, no Direct3D 8, no DirectPlay).
const std::vector<ModuleDefinition>& ProvidedModules();

// Replaces the table LoadLibraryA searches; null puts the provided modules back. Modules
// still loaded from the previous table stay valid until they are freed.
void SetModuleTable(const std::vector<ModuleDefinition>* table);

// Loads not yet matched by FreeLibrary: of one module by name, and of all modules.
int LoadCount(const std::string& name);
int LoadedModules();

}  // namespace win32
