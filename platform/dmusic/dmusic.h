// DirectMusic: the performance, loader and segment the music player drives, the DirectMusic
// object the start-up probe creates, and their COM identities.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/base.h"

using MUSIC_TIME = LONG;
using REFERENCE_TIME = LONGLONG;

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
struct DMUS_VERSION {
    DWORD dwVersionMS;
    DWORD dwVersionLS;
};

constexpr int DMUS_MAX_NAME = 64;
constexpr int DMUS_MAX_CATEGORY = 64;
constexpr int DMUS_MAX_FILENAME = 260;

constexpr DWORD DMUS_OBJ_OBJECT = 0x1;
constexpr DWORD DMUS_OBJ_CLASS = 0x2;
constexpr DWORD DMUS_OBJ_NAME = 0x4;
constexpr DWORD DMUS_OBJ_CATEGORY = 0x8;
constexpr DWORD DMUS_OBJ_FILENAME = 0x10;
constexpr DWORD DMUS_OBJ_FULLPATH = 0x20;

constexpr DWORD DMUS_SEG_REPEAT_INFINITE = 0xFFFFFFFF;

struct IStream;

// A request to the loader; only the fields marked in dwValidData are read.
struct DMUS_OBJECTDESC {
    DWORD dwSize;  // 848 on the original platform, whose pointers are 32 bits wide
    DWORD dwValidData;
    GUID guidObject;
    GUID guidClass;
    FILETIME ftDate;
    DMUS_VERSION vVersion;
    WCHAR wszName[DMUS_MAX_NAME];
    WCHAR wszCategory[DMUS_MAX_CATEGORY];
    WCHAR wszFileName[DMUS_MAX_FILENAME];
    LONGLONG llMemLength;
    BYTE* pbMemData;
    IStream* pStream;
};

inline constexpr CLSID CLSID_DirectMusic = {
    0x636B9F10, 0x0C7D, 0x11D1, {0x95, 0xB2, 0x00, 0x20, 0xAF, 0xDC, 0x74, 0x21}};
inline constexpr IID IID_IDirectMusic = {
    0x6536115A, 0x7B2D, 0x11D2, {0xBA, 0x18, 0x00, 0x00, 0xF8, 0x75, 0xAC, 0x12}};
inline constexpr CLSID CLSID_DirectMusicPerformance = {
    0xD2AC2881, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
inline constexpr IID IID_IDirectMusicPerformance2 = {
    0x6FC2CAE0, 0xBC78, 0x11D2, {0xAF, 0xA6, 0x00, 0xAA, 0x00, 0x24, 0xD8, 0xB6}};
inline constexpr CLSID CLSID_DirectMusicLoader = {
    0xD2AC2892, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
inline constexpr IID IID_IDirectMusicLoader = {
    0x2FFAACA2, 0x5DCA, 0x11D2, {0xAF, 0xA6, 0x00, 0xAA, 0x00, 0x24, 0xD8, 0xB6}};
inline constexpr CLSID CLSID_DirectMusicSegment = {
    0xD2AC2882, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
inline constexpr IID IID_IDirectMusicSegment2 = {
    0xD38894D1, 0xC052, 0x11D2, {0x87, 0x2F, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
inline constexpr GUID GUID_StandardMIDIFile = {
    0x06621075, 0xE92E, 0x11D1, {0xA8, 0xC5, 0x00, 0xC0, 0x4F, 0xA3, 0x72, 0x6E}};
inline constexpr GUID GUID_Download = {
    0xD2AC28A7, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
inline constexpr GUID GUID_Unload = {
    0xD2AC28A8, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};

struct IDirectSound;
struct IDirectMusicPort;
struct IDirectMusicSegmentState;

// The DirectMusic object; the program only creates and releases it.
struct IDirectMusic : IUnknown {};

struct IDirectMusicSegment : IUnknown {
    // GUID_StandardMIDIFile, GUID_Download and GUID_Unload, with a performance as param.
    virtual HRESULT SetParam(REFGUID type, DWORD groupBits, DWORD index, MUSIC_TIME time, void* param) = 0;
    // How many times the segment plays again after its first pass; DMUS_SEG_REPEAT_INFINITE.
    virtual HRESULT SetRepeats(DWORD repeats) = 0;
};
struct IDirectMusicSegment2 : IDirectMusicSegment {};

struct IDirectMusicPerformance : IUnknown {
    // With every argument null the performance makes its own DirectMusic and DirectSound.
    virtual HRESULT Init(IDirectMusic** music, IDirectSound* sound, HWND window) = 0;
    // Null adds the default port, a General MIDI synthesizer; fails when there is none.
    virtual HRESULT AddPort(IDirectMusicPort* port) = 0;
    // Flags 0 and start time 0: the primary segment, from its beginning, at once.
    virtual HRESULT PlaySegment(IDirectMusicSegment* segment, DWORD flags, REFERENCE_TIME startTime,
                                IDirectMusicSegmentState** state) = 0;
    // With no segment and no state: all music stops at once, notes and tails cut.
    virtual HRESULT Stop(IDirectMusicSegment* segment, IDirectMusicSegmentState* state, MUSIC_TIME time,
                         DWORD flags) = 0;
    virtual HRESULT CloseDown() = 0;
};
struct IDirectMusicPerformance2 : IDirectMusicPerformance {};

struct IDirectMusicLoader : IUnknown {
    // DMUS_OBJ_CLASS (CLSID_DirectMusicSegment) and DMUS_OBJ_FILENAME: a Standard MIDI File
    // read from a path relative to the working directory (or full, with DMUS_OBJ_FULLPATH).
    virtual HRESULT GetObject(DMUS_OBJECTDESC* desc, REFIID iid, void** out) = 0;
};

namespace dmusic {
// The objects behind the class table; each answers iid or fails with E_NOINTERFACE.
HRESULT CreatePerformance(REFIID iid, void** out);
HRESULT CreateLoader(REFIID iid, void** out);
HRESULT CreateDirectMusic(REFIID iid, void** out);

// True when the bytes are a Standard MIDI File whose every track parses to its end.
bool IsStandardMidiFile(const BYTE* bytes, std::size_t size);
// The length in ticks of such a file's longest track, or -1 when it is not one.
long long MidiLengthTicks(const BYTE* bytes, std::size_t size);
// The channels (bit n for channel n) on which a note of such a file may sound before a
// program change of that channel reaches the synthesizer's player, which sends each tick's
// events track by track: those play the instrument a reset gives them. Every channel for a
// file that is not one.
unsigned ChannelsPlayingDefaults(const BYTE* bytes, std::size_t size);

// The General MIDI soundfont the default port loads: the file SORVANE_SOUNDFONT names when
// it is set, else the first of the standard places that holds one; empty when there is
// none, which is said once on stderr.
std::string SoundFontPath();
// Test hook: a non-null path replaces the search ("" means none is installed).
void SetSoundFontForTesting(const char* path);
// Starts loading the synthesizer and its soundfont on a worker thread, so that the first
// performance finds them ready; the first use waits for the worker only if it must.
void LoadAhead();
}  // namespace dmusic

namespace win32 {
// One class CoCreateInstance can make: it answers iid or fails with E_NOINTERFACE.
struct ComClass {
    const CLSID* clsid;
    HRESULT (*create)(REFIID iid, void** out);
    // May be null: slow set-up that may start ahead of use (see PrepareClasses).
    void (*prepare)() = nullptr;
};
// Calls the prepare function of every class in the table, once COM is initialised, the
// first time it is called: when the program's thread turns to its first dialog, whose
// initialisation is long, or at the first creation; again after COM is started anew.
// Work started earlier would compete
// with the program's own start-up.
void PrepareClasses();
// Test hook: CoCreateInstance searches this table instead of the real one; null restores it.
void SetClassTableForTesting(const std::vector<ComClass>* table);
}  // namespace win32
