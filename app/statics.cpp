// The objects of static storage that live for the whole process, in the order they are
// made before the entry point; they are destroyed in the reverse order after it, so the
// MIDI player goes first and the sound bank last.
#include "app/app.h"
#include "audio/midi_player.h"
#include "audio/sound_bank.h"
#include "sysinfo/system_info.h"

// No constructor: zero-initialised, only registered for destruction.
CSoundBank soundBank;
CSystemInfo systemInfo;
CMidiPlayer midiPlayer;
