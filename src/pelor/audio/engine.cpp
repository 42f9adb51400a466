/*
 * Turns flight state into the pitch and volume of the engine loops, the wind and the creaks.
 * audio_new_frame keeps the two newest states, interpolate_state blends them for the current
 * moment, and audio_set_engine writes the blend to the channels' frequencies and to base_volumes,
 * which is heard at the next volume pass. The hack_interp variables hold one timed script at a
 * time: the engine start, stepped by audio_frame_callback, or the wind-down, stepped by
 * audio_engine_shutdown_callback. The cross-fade tables must be computed and audio_plane set
 * before the loops run.
 */
#include <algorithm>
#include <cstdlib>

#include "airplane.h"
#include "audiohost.h"
#include "audioint.h"
#include "config.h"

Audio_state audio_state_last{}, audio_state_next{};
int new_frame_call_count = 0;
Fixpoint audio_time_correction = R(0);

// Engine values at which the low and high loops play at their own rate. The values carry an offset
// of 400, so 400 is an engine speed of zero.
const Fixpoint recorded_velocity[5][2] = {
    {F(400), F(2200)}, {F(400), F(2200)}, {F(400), F(2200)}, {F(400), F(2200)}, {F(400), F(2200)}};
// Peak level of the low and high loop per aircraft type, on the 0..127 scale.
const int max_vol[5][2] = {{50, 90}, {100, 90}, {110, 75}, {65, 100}, {0, 0}};
// 4.5, 6, 4.5 and 4 seconds. This table and the next two have no glider entry, so a glider must be
// turned away before they are indexed.
const Fixpoint engine_start_times[4] = {R(0x48000), R(0x60000), R(0x48000), R(0x40000)};
// 2.625, 3.5, 1 and 2.5 seconds.
const Fixpoint engine_xfade_lengths[4] = {R(0x2A000), R(0x38000), R(0x10000), R(0x28000)};
const Fixpoint engine_idles[4] = {R(0), R(0), R(0), R(0)};
AudioXfade audio[5];

int audio_plane = 0;
uint8_t engine_on = 0, wind_on = 0;
Fixpoint temp_volume = F(100), audio_doppler_pitch = F(1);
int8_t hack_interp_state = 0;
Fixpoint hack_interp_base = R(0), hack_interp_time = R(0), hack_interp_length = R(0), hack_interp_l2 = R(0),
         engine_origvol = R(0);

CreakVal creak_vals[2] = {};
const Fixpoint creak_decay[2] = {R(45875), R(62259)};                   // 0.7, 0.95 a second
const Fixpoint mag_array[2][2] = {{R(74056), F(1)}, {R(58982), R(45875)}};  // {1.13, 1.0}, {0.9, 0.7}

namespace {

constexpr Fixpoint kSpreadFirst = R(29491), kSpread = R(0x4000);  // 0.45, 0.25
constexpr Fixpoint kMinHighFactor = R(0xC000);                     // 0.75
constexpr Fixpoint kCreakFloor = R(3276);                           // 0.05

bool glider() { return audio_plane == AUDIO_GLIDER; }
int idle_engine() { return fix_int(recorded_velocity[audio_plane][0].raw()); }

// An int moved by a 16.16 weight, as the states are blended.
int scale(int d, Fixpoint w) { return static_cast<int>((static_cast<int64_t>(d) * w.raw()) >> 16); }

void play_looping(uint16_t id, int sound_class) {
  audio_fill_default(&_tmp_sdp);
  _tmp_sdp.loops = 0;
  audio_play(id, &_tmp_sdp, sound_class);
}

// The loops' volume: the ramp's whole part scaled by the state's volume.
Fixpoint loop_volume(Fixpoint ramp, int volume) { return F(fix_int(ramp.raw()) * volume) / F(100) / F(127); }

void set_engine_from(const Audio_state& s) { audio_set_engine(s.engine, s.airspeed, s.volume, s.pitch); }

void glide_to_now(Fixpoint now) { set_engine_from(interpolate_state(audio_state_last, audio_state_next, now)); }

}  // namespace

// The midpoint is 1300 for every type. Type 0 fades over about 715 to 1885, the others over 975 to
// 1625.
void audio_compute_engine_tables() {
  for (int t = 0; t < 5; t++) {
    AudioXfade& x = audio[t];
    x.mid = (recorded_velocity[t][0] + recorded_velocity[t][1]) / F(2);
    x.spread = t == 0 ? kSpreadFirst : kSpread;
    x.low = x.mid * (F(1) - x.spread);
    x.high = x.mid * (F(1) + x.spread);
  }
}

void audio_set_plane(int type) { audio_plane = type; }

bool woof() { return CfgKeyExists("woof"); }

void audio_engine_on() {
  if (glider() || !audio_running) return;
  // Blending waits until two new states are recorded, so none from an earlier run is heard.
  new_frame_call_count = 0;
  // Zeroed before the plays, because audio_play takes the starting volume from here; the loops
  // begin silent.
  base_volumes[AUDIO_CLASS_ENGINE_LOW] = base_volumes[AUDIO_CLASS_ENGINE_HIGH] = R(0);
  const bool alt = woof();
  // Ending the class first leaves one channel per loop, as audio_set_engine adjusts only the first
  // one it finds.
  audio_end_class(AUDIO_CLASS_ENGINE_LOW);
  play_looping(alt ? uint16_t(SFX_WOOF_LOW) : uint16_t(SFX_ENGINE_LOW + 4 * audio_plane), AUDIO_CLASS_ENGINE_LOW);
  audio_end_class(AUDIO_CLASS_ENGINE_HIGH);
  play_looping(alt ? uint16_t(SFX_WOOF_HIGH) : uint16_t(SFX_ENGINE_HIGH + 4 * audio_plane), AUDIO_CLASS_ENGINE_HIGH);
  engine_on = 1;
}

void audio_engine_off() {
  engine_on = 0;
  audio_end_class(AUDIO_CLASS_ENGINE_LOW);
  audio_end_class(AUDIO_CLASS_ENGINE_HIGH);
}

void audio_wind_on() {
  base_volumes[AUDIO_CLASS_WIND] = R(0);
  audio_end_class(AUDIO_CLASS_WIND);
  play_looping(SFX_WIND, AUDIO_CLASS_WIND);
  wind_on = 1;
}

void audio_wind_off() {
  audio_end_class(AUDIO_CLASS_WIND);
  wind_on = 0;
}

// Starts the silent loops in any case. With start set it also plays the start sample and arms the
// script at state 1, timed from now.
void audio_engine_startup(bool start) {
  audio_engine_on();
  if (!audio_running || glider() || !start) return;
  base_volumes[AUDIO_CLASS_ENGINE_START] = F(1);
  audio_play(uint16_t(SFX_ENGINE_START + 4 * audio_plane), nullptr, AUDIO_CLASS_ENGINE_START);
  hack_interp_state = 1;
  hack_interp_base = audio_host().now();
  hack_interp_time = engine_start_times[audio_plane];
  hack_interp_length = engine_xfade_lengths[audio_plane];
  hack_interp_l2 = F(3);
  MOVRA_engine_idle = engine_idles[audio_plane];
}

// Shifts the states along and stamps both one frame interval late, so that sound glides towards a
// known state instead of guessing ahead. With frames at 10.0 and 10.1 s the corrected times are
// 10.1 and 10.2: at 10.1 the older state sounds, at 10.2 the newer.
void audio_new_frame(int engine, int airspeed, int volume, int pitch, Fixpoint time) {
  new_frame_call_count++;
  const Fixpoint kept = audio_state_last.corrected;
  audio_state_last = audio_state_next;
  audio_state_last.corrected = kept;
  audio_state_next = Audio_state{engine, airspeed, volume, pitch, time, time};
  audio_time_correction = audio_state_next.time - audio_state_last.time;
  if (new_frame_call_count >= 2) {
    audio_state_next.corrected = audio_state_next.time + audio_time_correction;
    audio_state_last.corrected = audio_state_last.time + audio_time_correction;
  }
}

Audio_state interpolate_state(const Audio_state& last, const Audio_state& next, Fixpoint t) {
  const Fixpoint lc = last.corrected, nc = next.corrected;
  Audio_state r = next;
  // States of one moment (or out of order) have no span between them: the
  // newer one holds.
  if (nc > lc) {
    // Outside the two times the nearer state holds, so the weight stays within 0..1. Halfway
    // between engine values 400 and 1300 the result is 850.
    t = std::clamp(t, lc, nc);
    const Fixpoint w = (t - lc) / (nc - lc);
    r.engine = last.engine + scale(next.engine - last.engine, w);
    r.airspeed = last.airspeed + scale(next.airspeed - last.airspeed, w);
    r.volume = last.volume + scale(next.volume - last.volume, w);
    r.pitch = last.pitch + scale(next.pitch - last.pitch, w);
  }
  r.time = r.corrected = t;
  return r;
}

// Moves from b at start to a at end along a square curve. With a = 0 and b = 50 it gives 50, then
// 37.5 halfway, then 0, which is how the low loop fades out. The end must lie above the start,
// since the span is the divisor.
Fixpoint xfade_ease_in(Fixpoint start, Fixpoint end, Fixpoint a, Fixpoint b, Fixpoint x) {
  if (x < start) return b;
  if (x > end) return a;
  const Fixpoint f = (x - start) / (end - start);
  return b + (a - b) * (f * f);
}

// The mirror image, from a at start to b at end. With a = 0 the halfway value is again three
// quarters of b, so the two loops overlap around the midpoint.
Fixpoint xfade_ease_out(Fixpoint start, Fixpoint end, Fixpoint a, Fixpoint b, Fixpoint x) {
  if (x < start) return a;
  if (x > end) return b;
  const Fixpoint f = (end - x) / (end - start);
  return b + (a - b) * (f * f);
}

// Expects pitch x 1000 and clamps its inputs first. Frequencies are applied at once, while volumes
// only go to base_volumes and need audio_reapply_volumes to reach the channels.
void audio_set_engine(int engine, int airspeed, int volume, int pitch) {
  if (!audio_running) return;
  airspeed = std::abs(airspeed);
  const Fixpoint wind_freq = glider() ? R(52429) + F(airspeed) / F(500) : R(0);  // 0.8 at rest
  engine = std::max(engine, 100);
  volume = std::clamp(volume, 0, 100);
  pitch = std::clamp(pitch, 500, 2000);
  if (!glider() && engine_on) {
    const AudioXfade& x = audio[audio_plane];
    const Fixpoint e = F(engine);
    if (SndParms* low = audio_first_playing(AUDIO_CLASS_ENGINE_LOW)) {
      // Dividing before multiplying keeps the value within 16.16, where engine times pitch would
      // overflow. Engine value 800 at pitch 1000 gives a factor of 2.0.
      low->freq_factor = static_cast<uint32_t>((e / F(400) * F(pitch) / F(1000)).raw());
      SndApplyParms(low);
      base_volumes[AUDIO_CLASS_ENGINE_LOW] =
          loop_volume(xfade_ease_in(x.low, x.high, R(0), F(max_vol[audio_plane][0]), e), volume);
    }
    if (SndParms* high = audio_first_playing(AUDIO_CLASS_ENGINE_HIGH)) {
      high->freq_factor = static_cast<uint32_t>((e / F(2200) * F(pitch) / F(1000)).raw());
      SndApplyParms(high);
      base_volumes[AUDIO_CLASS_ENGINE_HIGH] =
          loop_volume(xfade_ease_out(x.low, x.high, R(0), F(max_vol[audio_plane][1]), e), volume);
      // Reaches the buffer with the next volume pass.
      if (static_cast<fix>(high->freq_factor) < kMinHighFactor.raw())
        high->freq_factor = static_cast<uint32_t>(kMinHighFactor.raw());
    }
  }
  if (wind_on) {
    if (SndParms* w = audio_first_playing(AUDIO_CLASS_WIND)) {
      // 300 knots give the full 127 and 150 knots give 63. Higher speeds exceed 1.0 here and are
      // capped in volume_byte.
      int level = airspeed * 127 / 300;
      // At a pitch of exactly 1000 the wind ignores the state's volume.
      if (pitch != 1000) level = level * volume / 100;
      base_volumes[AUDIO_CLASS_WIND] = F(level) / F(127);
      w->freq_factor = static_cast<uint32_t>(wind_freq.raw());
      SndApplyParms(w);
    }
  }
}

bool audio_frame_callback(Fixpoint* los_speed, Fixpoint* distance, int engine) {
  if (!audio_running) return false;
  AudioHost& host = audio_host();
  const Fixpoint now = host.now();
  if (host.in_crash()) {
    audio_new_frame(0, 60, 100, 1, now);
  } else {
    Fixpoint volume = F(100), pitch = F(1);
    if (host.chase_camera()) {
      // The floor of 8 also covers a missing distance and bounds the quotient at 375. At 30 the
      // volume is 100, at 60 it is 50; audio_set_engine caps anything louder.
      const Fixpoint d = std::max(distance ? *distance : R(0), F(8));
      const Fixpoint los = los_speed ? *los_speed : R(0);
      volume = F(3000) / d;
      // Positive speed lowers the pitch: 100 gives 0.8, and -100 gives 1.2.
      pitch = F(1) - los / F(500);
      if (los.raw() == 0) volume = std::min(volume, F(80));  // a camera that reports none
    }
    temp_volume = volume;
    audio_doppler_pitch = pitch;
    const int airspeed = fix_int(host.airspeed_kts().raw());
    const int vol = fix_int(volume.raw());
    const int64_t p = (static_cast<int64_t>(pitch.raw()) * 1000) >> 16;
    const int pit = static_cast<int>(std::clamp<int64_t>(p, INT32_MIN, INT32_MAX));
    // Seconds since the script began. T is the start sample's time, L the cross-fade and L2 the
    // glide from idle to the real engine speed.
    const Fixpoint e = now - hack_interp_base;
    const Fixpoint T = hack_interp_time, L = hack_interp_length, L2 = hack_interp_l2;
    switch (hack_interp_state) {
      case 0:
        audio_new_frame(engine, airspeed, vol, pit, now);
        break;
      case 1:
        audio_new_frame(engine, airspeed, 0, pit, now);
        hack_interp_state = 2;
        break;
      case 2:
        // The loops stay silent while the start sample plays, then fade in
        // at the idle pitch.
        if (e > T) {
          // Two states stamped L apart get the corrected times now and now + L, so the loops rise
          // from silence to full volume over the next L seconds.
          audio_new_frame(idle_engine(), airspeed, 0, pit, now - L);
          audio_new_frame(idle_engine(), airspeed, vol, pit, now);
          hack_interp_state = 3;
        }
        break;
      case 3:
        if (e > T + L) {
          // The same device over L2: the engine value glides from idle to the live one. State 4
          // records nothing until that glide is over, as a new frame would cut it short.
          audio_new_frame(idle_engine(), airspeed, vol, pit, now - L2);
          audio_new_frame(engine, airspeed, vol, pit, now);
          hack_interp_state = 4;
        } else {
          // The start sample fades as the loops rise, down to half at (T + L / 2) when the volume
          // is 100.
          base_volumes[AUDIO_CLASS_ENGINE_START] = (F(1) - (e - T) / L) * F(vol) / F(100);
        }
        break;
      case 4:
        if (e > T + L + L2) hack_interp_state = 0;
        break;
      default:
        break;
    }
  }
  SndService();
  // The blend sets base_volumes, so it has to come before the volumes are reapplied below.
  if (new_frame_call_count >= 2) glide_to_now(now);
  audio_unlock_finished_samples();
  audio_reapply_volumes();
  return true;
}

// Applies frequencies only; changed volumes wait for the next volume pass.
bool audio_update(Fixpoint now) {
  SndService();
  const bool two = new_frame_call_count >= 2;
  if (two) glide_to_now(now);
  audio_unlock_finished_samples();
  return two;
}

// In a crash the loops stop at once. Otherwise this arms the wind-down, which
// audio_engine_shutdown_callback must then step: audio_frame_callback would take the same state 1
// for an engine start.
void audio_engine_wind_shutdown() {
  audio_wind_off();
  if (glider()) return;
  AudioHost& host = audio_host();
  if (host.in_crash()) {
    engine_on = 0;
    audio_end_class(AUDIO_CLASS_ENGINE_LOW);
    audio_end_class(AUDIO_CLASS_ENGINE_HIGH);
    return;
  }
  const Fixpoint now = host.now();
  hack_interp_state = 1;
  hack_interp_base = now;
  hack_interp_time = F(3);
  hack_interp_length = F(1);
  // The newest state again, then the same at idle: the pitch falls over 3 s.
  const Audio_state s = audio_state_next;
  // Stamped 3 s apart, the pair sounds from now to now + 3, so idle is reached just as the
  // script's first phase ends.
  audio_new_frame(s.engine, s.airspeed, s.volume, s.pitch, now - F(3));
  audio_new_frame(idle_engine(), s.airspeed, s.volume, s.pitch, now);
  glide_to_now(now);
}

// State 1 lets the loops glide down for 3 s, then starts the stop sample in silence. State 2
// cross-fades the two over 1 s, and afterwards both loops are left at zero volume. In other states
// nothing happens.
void audio_engine_shutdown_callback() {
  const int8_t state = hack_interp_state;
  if (state != 1 && state != 2) return;
  const Fixpoint now = audio_host().now();
  const Fixpoint e = now - hack_interp_base;
  if (state == 1) {
    if (e <= hack_interp_time) {
      glide_to_now(now);
    } else {
      // The low loop's volume at this moment becomes the peak of both fades. The high loop is
      // already at zero, since idle lies below its fade window.
      engine_origvol = base_volumes[AUDIO_CLASS_ENGINE_LOW];
      base_volumes[AUDIO_CLASS_ENGINE_START] = R(0);
      audio_play(uint16_t(SFX_ENGINE_STOP + 4 * audio_plane), nullptr, AUDIO_CLASS_ENGINE_START);
      hack_interp_state = 2;
    }
  } else {
    const Fixpoint L = hack_interp_length;
    if (e <= hack_interp_time + L) {
      // The stop sample rises as the loop falls.
      base_volumes[AUDIO_CLASS_ENGINE_START] = xfade_ease_out(R(0), L, R(0), engine_origvol, e - hack_interp_time);
      base_volumes[AUDIO_CLASS_ENGINE_LOW] = xfade_ease_in(R(0), L, R(0), engine_origvol, e - hack_interp_time);
    } else {
      hack_interp_state = 0;
      base_volumes[AUDIO_CLASS_ENGINE_LOW] = base_volumes[AUDIO_CLASS_ENGINE_HIGH] = R(0);
    }
  }
  audio_reapply_volumes();
}

// Starts or strengthens a creak; audio_maint_creak later passes the level on to base_volumes. A
// level of 0.9 becomes 1.0 on a powered aircraft (0.9 x 1.13, clamped) and 0.81 on a glider for
// the airframe creak.
void audio_do_creak(int which, Fixpoint* level) {
  if (!audio_running || which < 0 || which > 1 || !level) return;
  const Fixpoint l = std::clamp(*level * mag_array[glider() ? 1 : 0][which], R(0), F(1));
  *level = l;
  CreakVal& c = creak_vals[which];
  if (which == 0) {
    if (!c.active) {
      audio_play(SFX_CREAK, nullptr, AUDIO_CLASS_CREAK);
    } else if (!c.set && c.level < l) {
      // A harder creak since the last frame starts it again.
      audio_end_class(AUDIO_CLASS_CREAK);
      audio_play(SFX_CREAK, nullptr, AUDIO_CLASS_CREAK);
    }
  } else if (!c.active) {
    play_looping(SFX_STRESS_CREAK, AUDIO_CLASS_STRESS_CREAK);
  }
  c.level = l;
  c.frame = audio_host().frame_count();
  c.set = 1;
  c.active = 1;
}

// A missing dt counts as zero, so levels then do not decay.
void audio_maint_creak(int kill, Fixpoint* dt) {
  if (!audio_running) return;
  AudioHost& host = audio_host();
  const bool any = creak_vals[0].active || creak_vals[1].active;
  if (kill || (host.in_crash() && any)) {
    audio_end_class(AUDIO_CLASS_CREAK);
    audio_end_class(AUDIO_CLASS_STRESS_CREAK);
    creak_vals[0] = creak_vals[1] = CreakVal{};
    return;
  }
  const Fixpoint step = dt ? *dt : R(0);
  const int frame = host.frame_count();
  for (int i = 0; i < 2; i++) {
    CreakVal& c = creak_vals[i];
    if (!c.active) continue;
    // A creak reported in this very frame keeps its level. An older one decays: 1.0 after a step
    // of 0.1 s at rate 0.7 becomes 0.93, and below 0.05 it drops to zero and ends.
    if (c.frame != frame) {
      c.level = c.level - c.level * step * creak_decay[i];
      if (c.level < kCreakFloor) c.level = R(0);
    }
    c.set = 0;
    if (c.level > R(0)) {
      // Relies on the stress creak's class number following directly after the airframe creak's.
      base_volumes[AUDIO_CLASS_CREAK + i] = c.level;
    } else {
      audio_end_class(AUDIO_CLASS_CREAK + i);
      c.active = 0;
    }
  }
}
