// The game's sound layer over the sound library: samples played from the
// two sound files on channels tagged with a sound class, every channel's
// volume from its class and the player's knobs, nested muting, and the
// resources of finished samples handed back to the cache. Beside it the
// engine, wind and creak sounds of a flight, and the one audio stream that
// the instructor's speech and the front end's ambient clips share.
#pragma once
#include <cstdint>
#include <vector>

#include "fixpp.h"
#include "snd.h"

struct Movie;

// --- sound classes and volumes ------------------------------------------------

// The class a sample plays in: its volume knob, and whether a pause mutes it.
enum : int {
  AUDIO_CLASS_SFX = 0,           // one-shot effects
  AUDIO_CLASS_ENGINE_START = 1,  // engine start and stop samples
  AUDIO_CLASS_ENGINE_LOW = 2,
  AUDIO_CLASS_ENGINE_HIGH = 3,
  AUDIO_CLASS_WIND = 5,
  AUDIO_CLASS_SPEECH = 6,
  AUDIO_CLASS_CRASH = 7,         // crash-piece hits
  AUDIO_CLASS_VCR = 8,           // recorder-control clicks
  AUDIO_CLASS_FBO_CLIP = 9,      // front-end ambient clips
  AUDIO_CLASS_TEST = 10,         // the options panel's test sound: never muted
  AUDIO_CLASS_GAME_MACHINE = 11,
  AUDIO_CLASS_CREAK = 12,
  AUDIO_CLASS_STRESS_CREAK = 13,
};
inline constexpr int AUDIO_CLASSES = 14;

enum : int {
  AUDIO_KNOB_VOICE = 0,
  AUDIO_KNOB_ENGINE = 1,  // engine and flight effects
  AUDIO_KNOB_CLIPS = 2,   // front-end clips
  AUDIO_KNOB_MASTER = 3,  // every class
  AUDIO_KNOB_TEST = 4,
  AUDIO_KNOB_GAME_MACHINE = 5,
  AUDIO_KNOB_STRESS = 6,  // stress creaks
};
inline constexpr int AUDIO_KNOBS = 8;

extern const signed char class_volumes[16];  // knob of each class, -1 none
extern Fixpoint base_volumes[AUDIO_CLASSES];
extern Fixpoint volknobs[AUDIO_KNOBS];
// Knob values by preference value 0..5.
extern const Fixpoint pvolumes[6];
extern const Fixpoint stress_pvolumes[6];

// The default parameter block, refilled by every play that uses it.
extern SndParms _tmp_sdp;
extern SndParms* const tmp_parms;

extern uint8_t audio_running;
extern int8_t cur_digi_channels;
extern int soundfx_file, fbosound_file;  // -1 when not open
extern int8_t susp_count;
extern int audio_mute_factor;  // 1, 0 while suspended
extern uint8_t audio_toggle_state;
// Ids of samples that ended since the game's last service call.
extern std::vector<uint16_t> reslock_list;

bool audio_startup();
void audio_shutdown();
bool audio_ok();
// The channel, or -1 (no sound, no such resource, no channel to be had).
int audio_play(uint16_t id, SndParms* parms, int sound_class);
int audio_play_sfx(uint16_t id);
int audio_play_rate(uint16_t id, Fixpoint freq_factor, int sound_class);
int audio_play_exclusive(uint16_t id, SndParms* parms, int sound_class);
void audio_end_class(int sound_class);
int audio_count_class(int sound_class);
// Knobs of 8 and above are ignored; neither re-applies the volumes.
void audio_set_knob(int knob, Fixpoint value);
void set_volknob(int knob, Fixpoint value);
void compute_sdp_volume(SndParms* parms);
void audio_recalc_vols();
void audio_suspend();
void audio_resume();
void audio_call_me_often();
bool audio_throttle_okay();
void audio_EOS_callback(SndParms* parms);
void audio_unlock_finished_samples();
// Alt+V: all sound off, and on again.
bool audio_toggle_func(uint16_t key, uint32_t context, void* data);
inline constexpr uint16_t AUDIO_TOGGLE_KEY = 1398;
inline constexpr uint32_t AUDIO_TOGGLE_CONTEXT = 6;

// The preference setters: engine (knobs 1 and 6), master (3), voice (0),
// each from a value 0..5 (larger values count as 5).
void audio_engine_pref(uint16_t value);
void audio_master_pref(uint16_t value);
void audio_voice_pref(uint16_t value);

// Sound resources played through this layer.
enum : uint16_t {
  SFX_ENGINE_START = 1200,  // + 4 x aircraft type
  SFX_ENGINE_LOW = 1201,
  SFX_ENGINE_HIGH = 1202,
  SFX_ENGINE_STOP = 1203,
  SFX_WIND = 1216,
  SFX_WOOF_LOW = 1217,
  SFX_WOOF_HIGH = 1218,
  SFX_HOOP_PASS = 1220,
  SFX_TOW_RELEASE = 1221,
  SFX_CRASH = 1224,
  SFX_FBO_ENTRY = 1234,
  SFX_VOICE_TEST = 1235,
  SFX_PROGRAM_START = 1236,
  SFX_WARP = 1237,
  SFX_HOOP_MISS = 1238,
  SFX_TOUCH_DOWN = 1241,
  SFX_VCR_CLICK = 1243,
  SFX_GAME_MACHINE = 1245,
  SFX_CREAK = 1253,
  SFX_STRESS_CREAK = 1254,
  SFX_FBO_CLIP_FIRST = 1400,
};

// --- engine, wind and creaks ------------------------------------------------

// One recorded sound state: engine value (engine speed + 400), indicated
// airspeed in knots, volume (100 full), Doppler pitch x 1000, the shell
// time it belongs to and the time it sounds at.
struct Audio_state {
  int engine, airspeed, volume, pitch;
  Fixpoint time, corrected;
};
extern Audio_state audio_state_last, audio_state_next;
extern int new_frame_call_count;
extern Fixpoint audio_time_correction;

inline constexpr int AUDIO_GLIDER = 4;
extern const Fixpoint recorded_velocity[5][2];
extern const int max_vol[5][2];
extern const Fixpoint engine_start_times[4], engine_xfade_lengths[4], engine_idles[4];
// The engine loops' cross-fade window per aircraft type, computed at start-up.
struct AudioXfade {
  Fixpoint mid, spread, low, high;
};
extern AudioXfade audio[5];

extern int audio_plane;  // the sound layer's aircraft type
extern uint8_t engine_on, wind_on;
extern Fixpoint temp_volume, audio_doppler_pitch;
// The start-up and wind-down scripts.
extern int8_t hack_interp_state;
extern Fixpoint hack_interp_base, hack_interp_time, hack_interp_length, hack_interp_l2, engine_origvol;

struct CreakVal {
  int frame;
  Fixpoint level;
  uint8_t active;
  uint8_t set;  // since the last maintenance
};
extern CreakVal creak_vals[2];
extern const Fixpoint creak_decay[2];
extern const Fixpoint mag_array[2][2];  // [glider][which]

void audio_compute_engine_tables();
void audio_set_plane(int type);
void audio_engine_on();
void audio_engine_off();
void audio_wind_on();
void audio_wind_off();
void audio_engine_startup(bool start);
// The configuration asks for the alternative engine loops.
bool woof();
void audio_new_frame(int engine, int airspeed, int volume, int pitch, Fixpoint time);
// The state at t between the two, by their corrected times.
Audio_state interpolate_state(const Audio_state& last, const Audio_state& next, Fixpoint t);
void audio_set_engine(int engine, int airspeed, int volume, int pitch);
Fixpoint xfade_ease_in(Fixpoint start, Fixpoint end, Fixpoint a, Fixpoint b, Fixpoint x);
Fixpoint xfade_ease_out(Fixpoint start, Fixpoint end, Fixpoint a, Fixpoint b, Fixpoint x);
// Once a frame: the chase camera's line-of-sight speed and distance, and the
// engine speed + 400. Answers whether sound runs.
bool audio_frame_callback(Fixpoint* los_speed, Fixpoint* distance, int engine);
// Between frames; true once two states are recorded.
bool audio_update(Fixpoint now);
void audio_engine_wind_shutdown();
void audio_engine_shutdown_callback();
// which 0 the airframe creak, 1 the stress creak; the level is scaled and
// clamped to 0..1 in place.
void audio_do_creak(int which, Fixpoint* level);
void audio_maint_creak(int kill, Fixpoint* dt);

// --- speech and streamed clips ---------------------------------------------

inline constexpr uint32_t AUDIO_MOVIE_BUFFER = 65536, AUDIO_MOVIE_BLOCK = 8192;
extern Movie* i_speech;  // the one open stream, null when none
extern uint8_t movie_buffer[AUDIO_MOVIE_BUFFER];
extern int fbo_new_sound;  // 1: the next clip is still to be scheduled
extern Fixpoint fbo_sound_due;
extern int fbo_last_clips[2];  // the two clips chosen last, newest first

// False only while a stream is open.
bool instructor_play(uint16_t speech_id);
void instructor_stop();
bool instructor_is_talking();
void instructor_loop_callback();
void audio_movie_stop();
void audio_prep_fbo();
void audio_fbo_call_me_often();
