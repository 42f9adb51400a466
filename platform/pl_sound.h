// Secondary sound buffers mixed in software: 8- or 16-bit PCM, mono or
// stereo, each with its own volume, pan and playback rate, played once or
// looping. With the SDL back end the mix goes to the audio device from SDL's
// own thread; headless the same mixer runs silent against the platform clock,
// so play positions and ends follow plat_tick_count() exactly.
#pragma once
#include <cstdint>

struct PlatSndBuffer;

struct PlatSndFormat {
  uint16_t channels;  // 1 or 2
  uint16_t bits;      // 8 (unsigned) or 16 (signed, little-endian)
  uint32_t rate;      // frames per second
};

// Results.
enum : int { PLAT_SND_OK = 0, PLAT_SND_ERR = -1, PLAT_SND_LOST = -2 };
// Status bits.
enum : uint32_t { PLAT_SND_PLAYING = 1, PLAT_SND_BUFFERLOST = 2, PLAT_SND_LOOPING = 4 };
// Buffer capabilities.
enum : uint32_t {
  PLAT_SND_CTRL_STATIC = 0x02,
  PLAT_SND_CTRL_FREQUENCY = 0x20,
  PLAT_SND_CTRL_PAN = 0x40,
  PLAT_SND_CTRL_VOLUME = 0x80,
};
// Limits, in hundredths of a decibel and frames per second.
inline constexpr int32_t PLAT_SND_VOLUME_MIN = -10000, PLAT_SND_PAN_RIGHT = 10000;
inline constexpr uint32_t PLAT_SND_FREQ_MIN = 100, PLAT_SND_FREQ_MAX = 200000;
inline constexpr uint32_t PLAT_SND_MIX_RATE = 44100;

enum PlatSndMode { PLAT_SND_AUTO = 0, PLAT_SND_DEVICE = 1, PLAT_SND_SILENT = 2 };

// AUTO follows the back end: the device with SDL, silent headless.
int plat_snd_open(PlatSndMode mode);
void plat_snd_close();  // releases every buffer
bool plat_snd_is_open();
bool plat_snd_is_silent();

PlatSndBuffer* plat_snd_create(const PlatSndFormat& fmt, uint32_t bytes, uint32_t caps);
void plat_snd_release(PlatSndBuffer* b);

// Up to two parts, the second from the start of the buffer when the span
// wraps. What is written there reaches the buffer at unlock.
int plat_snd_lock(PlatSndBuffer* b, uint32_t offset, uint32_t bytes, void** p1, uint32_t* n1, void** p2,
                  uint32_t* n2);
int plat_snd_unlock(PlatSndBuffer* b, void* p1, uint32_t n1, void* p2, uint32_t n2);
int plat_snd_restore(PlatSndBuffer* b);

int plat_snd_play(PlatSndBuffer* b, bool looping);
int plat_snd_stop(PlatSndBuffer* b);
int plat_snd_get_status(PlatSndBuffer* b, uint32_t* status);
int plat_snd_get_position(PlatSndBuffer* b, uint32_t* play_byte);
int plat_snd_set_position(PlatSndBuffer* b, uint32_t play_byte);
int plat_snd_get_volume(PlatSndBuffer* b, int32_t* v);
int plat_snd_set_volume(PlatSndBuffer* b, int32_t v);  // -10000 (silent) .. 0
int plat_snd_get_pan(PlatSndBuffer* b, int32_t* p);
int plat_snd_set_pan(PlatSndBuffer* b, int32_t p);  // -10000 left .. 10000 right
int plat_snd_get_frequency(PlatSndBuffer* b, uint32_t* hz);
int plat_snd_set_frequency(PlatSndBuffer* b, uint32_t hz);  // 0: the format's rate
int plat_snd_get_format(PlatSndBuffer* b, PlatSndFormat* fmt);
int plat_snd_set_format(PlatSndBuffer* b, const PlatSndFormat& fmt);
uint32_t plat_snd_size(PlatSndBuffer* b);

// Mixes frames of interleaved stereo into out; what the device's callback
// runs, open for benchmarks.
void plat_snd_mix(int16_t* out, uint32_t frames);

// The error beep: a short tone through the mixer; false when it is closed.
bool plat_snd_beep();

// Tests: the buffer behaves as if the device took its memory away.
void plat_snd_lose(PlatSndBuffer* b);
// Tests: the next open fails as if there were no audio device.
void plat_snd_fail_next_open();
