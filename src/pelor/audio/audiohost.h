// What the sound layer asks of the rest of the game: the shell clock, the
// crash and camera state of the frame, the airspeed, the frame number and
// the preferences. The flight loop installs its own; until then the
// defaults answer from the shell and the flight model, or harmlessly.
#pragma once
#include <cstdint>

#include "fixpp.h"

class AudioHost {
 public:
  virtual ~AudioHost() = default;

  // The shell's clock in ticks (280 a second), 0 without a shell.
  virtual uint32_t ticks();
  // The same in seconds, 16.16.
  virtual Fixpoint now();
  // The pause that lets a muted mix reach the speakers before anything
  // else happens.
  virtual void wait_ms(uint32_t ms);
  // A crash is in progress (crd_incrash).
  virtual bool in_crash() { return false; }
  // A chase or external camera model is active.
  virtual bool chase_camera() { return false; }
  // The indicated airspeed in knots.
  virtual Fixpoint airspeed_kts();
  // The frame loop's frame counter (cur_frame_cnt).
  virtual int frame_count() { return 0; }
  // Preference n of the current pilot.
  virtual int get_pref(int /*n*/) { return 0; }
};

AudioHost& audio_host();
// Installs h (null: the defaults again); answers the previous one.
AudioHost* set_audio_host(AudioHost* h);

// Shell ticks (280 a second) as 16.16 seconds, wrapping as the 32-bit
// value does.
Fixpoint audio_ticks_to_seconds(uint32_t ticks);
