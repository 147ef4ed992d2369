// FluidSynth, opened when the first synthesizer is made rather than with the program: with
// the libraries it brings (audio servers, codecs, glib) it costs the start some 10 ms before
// anything can be shown. Every FluidSynth function the layer calls is forwarded here.
#include <fluidsynth.h>

#include "platform/host/lazy_library.h"

namespace {
// Defines the FluidSynth C functions locally, so callers compile against the ordinary header and
// link without the library itself. A call enters one of the forwarders below, which takes its
// library from FluidSynth() and carries a fallback result for a function that is missing. The
// fallbacks fit together: makers give null, operations give FLUID_FAILED and counts give zero, so
// absence looks to callers like ordinary failure. The soname carries the ABI number 3, the one
// these signatures must match; moving to another means checking each line against that header.
constexpr char kSoname[] = "libfluidsynth.so.3";
// States what the user loses without the library. Like the soname it is a named array with static
// storage because it serves as a template argument, where a string literal written in place would
// not compile.
constexpr char kDisabled[] = "music is off";
// Gives every forwarder the same library: the two arrays select a single LazyLibrary
// instantiation, and nothing is asked of it until a forwarder calls here.
void* FluidSynth() { return host::LazyLibrary<kSoname, kDisabled>(); }
}  // namespace

extern "C" {
// Each line gives the library getter, return type, name, parameters, the arguments passed on and
// the fallback. C linkage makes the names match the header's declarations, so a signature that
// differs from them fails to compile. The fallback must mean failure to the caller: FLUID_FAILED
// is -1, whereas 0 would read as FLUID_OK. A player's status falls back to FLUID_PLAYER_DONE, so a
// loop waiting for the end of a piece stops. Functions returning nothing use void(), an expression
// of type void, which leaves output such as the voice list buffer unwritten.
SORVANE_FORWARD(FluidSynth, fluid_settings_t*, new_fluid_settings, (void), (), nullptr)
SORVANE_FORWARD(FluidSynth, void, delete_fluid_settings, (fluid_settings_t * s), (s), void())
SORVANE_FORWARD(FluidSynth, int, fluid_settings_setint, (fluid_settings_t * s, const char* name, int v),
                (s, name, v), FLUID_FAILED)
SORVANE_FORWARD(FluidSynth, int, fluid_settings_setnum, (fluid_settings_t * s, const char* name, double v),
                (s, name, v), FLUID_FAILED)
SORVANE_FORWARD(FluidSynth, int, fluid_settings_setstr, (fluid_settings_t * s, const char* name, const char* v),
                (s, name, v), FLUID_FAILED)
SORVANE_FORWARD(FluidSynth, fluid_log_function_t, fluid_set_log_function,
                (int level, fluid_log_function_t fun, void* data), (level, fun, data), nullptr)
SORVANE_FORWARD(FluidSynth, fluid_synth_t*, new_fluid_synth, (fluid_settings_t * s), (s), nullptr)
SORVANE_FORWARD(FluidSynth, void, delete_fluid_synth, (fluid_synth_t * s), (s), void())
SORVANE_FORWARD(FluidSynth, int, fluid_synth_sfload, (fluid_synth_t * s, const char* file, int reset),
                (s, file, reset), FLUID_FAILED)
SORVANE_FORWARD(FluidSynth, int, fluid_synth_write_float,
                (fluid_synth_t * s, int len, void* l, int loff, int lincr, void* r, int roff, int rincr),
                (s, len, l, loff, lincr, r, roff, rincr), FLUID_FAILED)
SORVANE_FORWARD(FluidSynth, int, fluid_synth_system_reset, (fluid_synth_t * s), (s), FLUID_FAILED)
SORVANE_FORWARD(FluidSynth, fluid_sfloader_t*, new_fluid_defsfloader, (fluid_settings_t * s), (s), nullptr)
SORVANE_FORWARD(FluidSynth, void, delete_fluid_sfloader, (fluid_sfloader_t * l), (l), void())
SORVANE_FORWARD(FluidSynth, int, fluid_sfloader_set_callbacks,
                (fluid_sfloader_t * l, fluid_sfloader_callback_open_t open, fluid_sfloader_callback_read_t read,
                 fluid_sfloader_callback_seek_t seek, fluid_sfloader_callback_tell_t tell,
                 fluid_sfloader_callback_close_t close),
                (l, open, read, seek, tell, close), FLUID_FAILED)
SORVANE_FORWARD(FluidSynth, void, fluid_synth_add_sfloader, (fluid_synth_t * s, fluid_sfloader_t* l), (s, l), void())
SORVANE_FORWARD(FluidSynth, fluid_sfont_t*, fluid_synth_get_sfont, (fluid_synth_t * s, unsigned int n), (s, n), nullptr)
SORVANE_FORWARD(FluidSynth, fluid_preset_t*, fluid_sfont_get_preset, (fluid_sfont_t * f, int bank, int program),
                (f, bank, program), nullptr)
SORVANE_FORWARD(FluidSynth, int, fluid_synth_set_bank_offset, (fluid_synth_t * s, int id, int offset), (s, id, offset),
                FLUID_FAILED)
SORVANE_FORWARD(FluidSynth, int, fluid_synth_program_change, (fluid_synth_t * s, int chan, int program),
                (s, chan, program), FLUID_FAILED)
SORVANE_FORWARD(FluidSynth, fluid_preset_t*, fluid_synth_get_channel_preset, (fluid_synth_t * s, int chan), (s, chan),
                nullptr)
SORVANE_FORWARD(FluidSynth, int, fluid_synth_all_sounds_off, (fluid_synth_t * s, int chan), (s, chan), FLUID_FAILED)
SORVANE_FORWARD(FluidSynth, int, fluid_synth_get_active_voice_count, (fluid_synth_t * s), (s), 0)
SORVANE_FORWARD(FluidSynth, fluid_player_t*, new_fluid_player, (fluid_synth_t * s), (s), nullptr)
SORVANE_FORWARD(FluidSynth, void, delete_fluid_player, (fluid_player_t * p), (p), void())
SORVANE_FORWARD(FluidSynth, int, fluid_player_add_mem, (fluid_player_t * p, const void* buffer, size_t len),
                (p, buffer, len), FLUID_FAILED)
SORVANE_FORWARD(FluidSynth, int, fluid_player_set_loop, (fluid_player_t * p, int loop), (p, loop), FLUID_FAILED)
SORVANE_FORWARD(FluidSynth, int, fluid_player_play, (fluid_player_t * p), (p), FLUID_FAILED)
SORVANE_FORWARD(FluidSynth, int, fluid_player_stop, (fluid_player_t * p), (p), FLUID_FAILED)
SORVANE_FORWARD(FluidSynth, int, fluid_player_get_status, (fluid_player_t * p), (p), FLUID_PLAYER_DONE)
SORVANE_FORWARD(FluidSynth, int, fluid_synth_get_polyphony, (fluid_synth_t * s), (s), 0)
SORVANE_FORWARD(FluidSynth, void, fluid_synth_get_voicelist, (fluid_synth_t * s, fluid_voice_t* buf[], int size, int id),
                (s, buf, size, id), void())
SORVANE_FORWARD(FluidSynth, unsigned int, fluid_voice_get_id, (const fluid_voice_t* v), (v), 0)
SORVANE_FORWARD(FluidSynth, int, fluid_voice_is_on, (const fluid_voice_t* v), (v), 1)  // missing: left alone
SORVANE_FORWARD(FluidSynth, int, fluid_voice_is_sustained, (const fluid_voice_t* v), (v), 0)
SORVANE_FORWARD(FluidSynth, int, fluid_voice_is_sostenuto, (const fluid_voice_t* v), (v), 0)
SORVANE_FORWARD(FluidSynth, float, fluid_voice_gen_get, (fluid_voice_t * v, int gen), (v, gen), 0.0f)
SORVANE_FORWARD(FluidSynth, void, fluid_voice_gen_set, (fluid_voice_t * v, int gen, float value), (v, gen, value), void())
SORVANE_FORWARD(FluidSynth, void, fluid_voice_update_param, (fluid_voice_t * v, int gen), (v, gen), void())
}
