// The operating system below the substitute layer, beside the host's window system: font
// files, code page 932, the instance lock, the machine's facts and shared libraries. The
// Win32 faces ask these; only an implementation folder (platform/system/linux/) calls the
// system's own libraries, so another system is another such folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sys {

// ---- Font files -------------------------------------------------------------------------

struct FontRequest {
    std::string family;     // UTF-8; empty asks for the default face
    bool japanese = false;  // the face should cover Japanese
};

struct FontMatch {
    std::string family;      // UTF-8: the asked family when the face has that name, else its first
    std::string file;        // empty when nothing matched at all
    int index = 0;           // face index inside the file
    bool japanese = false;   // the face covers Japanese
    bool hasFamily = false;  // the asked family is among the face's names
};

// Starts reading the font configuration on a thread; the first lookup waits for it.
// Called once, before the first lookup, on the thread that makes them.
void LoadFontsAhead();

// The installed face that best fits the request.
FontMatch MatchFont(const FontRequest& request);

// ---- Code page 932 ----------------------------------------------------------------------
// One owner of the conversions; safe to call from any thread.

// Code page 932 bytes as code points. A byte that starts no character, and a lead byte cut
// off at the end, each become one replacement.
std::u32string Cp932ToUtf32(std::string_view cp932, char32_t replacement);
std::string Cp932ToUtf8(std::string_view cp932, char32_t replacement = U'\uFFFD');
// Every byte is part of a character.
bool IsCp932(std::string_view cp932);

// UTF-8 as code page 932; each character it can't hold (and each malformed sequence)
// becomes the unrepresentable byte.
std::string Utf8ToCp932(std::string_view utf8, char unrepresentable = '?');
// One code point appended as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// ---- Named locks (the instance lock) ----------------------------------------------------

struct NamedLock {
    enum class State {
        Taken,          // this call holds it now, until the process ends
        HeldElsewhere,  // another holder has it (another process, or an earlier call here)
        Unavailable,    // it can't be had at all: where and why say so
    };
    State state = State::Unavailable;
    std::string where;  // the lock's place (its file, or its name when there is no folder)
    std::string why;    // for Unavailable: the reason, as a phrase
};

// Takes the lock of this name for the user's session, without waiting for it. A lock once
// taken is held until the process ends, however it ends; every call makes a fresh hold,
// which excludes every other, in this process too.
NamedLock TakeNamedLock(const std::string& name);

// ---- The machine's facts ----------------------------------------------------------------

struct MemoryFacts {
    std::uint64_t total = 0, available = 0;     // physical memory, bytes
    std::uint64_t swapTotal = 0, swapFree = 0;  // bytes
    std::uint64_t addressSpace = 0;             // user address space this process may use
    std::uint64_t processVirtual = 0;           // of which it uses now
};
MemoryFacts ReadMemory();

struct ReleaseFacts {
    std::string kernelRelease;  // e.g. "6.1.0-18-amd64"
    std::string osRelease;      // the distribution's os-release text (UTF-8), "" when none
};
ReleaseFacts ReadRelease();

// The display adapter the console was booted on (or the first), as the kernel reports it.
struct AdapterFacts {
    unsigned vendorId = 0, deviceId = 0;
    unsigned subsystemVendor = 0, subsystemDevice = 0;
    unsigned revision = 0;
    std::string vendorName, deviceName;  // from the PCI id database; "" when unknown
    std::string driver;                  // the kernel driver's name, "" when none is bound
    std::string driverVersion;           // that module's version text, "" when it has none
};
// Nothing when the machine has no adapter to report (a virtual machine, Xvfb). The names
// are looked up only when asked for.
std::optional<AdapterFacts> ReadAdapter(bool withNames);
// Video memory in bytes where the kernel reports it, else 0.
std::uint64_t AdapterVideoMemory();
// Where the adapter's facts are read: "" for the machine itself, else a folder standing
// for the root (holding sys/class/drm/... and usr/share/misc/pci.ids), for tests.
void SetAdapterRoot(const std::string& root);

// ---- Shared libraries -------------------------------------------------------------------

using Library = void*;
// Stands for every library the process has loaded, for FindSymbol.
inline const Library kLoaded = nullptr;

// Opens a shared library by name, globally (its own dependencies may be looked up by
// name); nothing with *error set when it can't be opened. Never closed.
Library OpenLibrary(const char* soname, std::string* error);
// A function or object of the library, null when it has none.
void* FindSymbol(Library library, const char* name);

}  // namespace sys
