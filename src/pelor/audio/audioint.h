// Helpers the sound layer's files share.
#pragma once
#include "audio.h"

// The default block refilled, as every play that uses it starts.
void audio_fill_default(SndParms* p);
// Every channel in use gets its volume again (no service first).
void audio_reapply_volumes();
// The first channel of the class that is playing, null when none.
SndParms* audio_first_playing(int sound_class);

constexpr Fixpoint F(int whole) { return Fixpoint::from_int(whole); }
constexpr Fixpoint R(fix raw) { return Fixpoint::from_raw(raw); }
