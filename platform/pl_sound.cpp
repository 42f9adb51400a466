/*
 * Mixes a list of sound buffers into 16-bit stereo, either for an SDL audio device or silently
 * against the platform clock. In device mode SDL's thread calls device_callback, which pulls
 * frames through mix_locked and mix_buffer. In silent mode no thread runs: calls that take a
 * buffer first run catch_up, which mixes the elapsed time and discards the sound, so positions and
 * endings still advance. Buffers belong to gBufs from creation until release or close, and a
 * handle is looked up there before it is used.
 */
#include "pl_sound.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "pl_clock.h"
#include "pl_env.h"

// The sample bytes and the play state of one sound. The size of data is fixed at creation; a
// format change only reads the same bytes differently.
struct PlatSndBuffer {
  std::vector<uint8_t> data;
  std::vector<uint8_t> staging;  // what a lock hands out
  uint32_t lock_offset = 0, lock_n1 = 0, lock_n2 = 0;
  bool locked = false;
  PlatSndFormat fmt{};
  uint32_t caps = 0;
  uint32_t freq = 0;  // 0: the format's rate
  int32_t volume = 0, pan = 0;
  // Derived from volume and pan by update_gains, so the mixing loop needs no floating point; 65536
  // is full level.
  int32_t gain_l = 65536, gain_r = 65536;  // 16.16
  bool playing = false, looping = false, lost = false;
  // The upper 32 bits are the frame index and the lower 32 the fraction between frames, which lets
  // any rate step evenly.
  uint64_t pos = 0;  // frames, 32.32
};

namespace {

// Everything below is shared with the audio thread: every access holds gMix.
std::mutex gMix;
std::vector<PlatSndBuffer*> gBufs;
bool gOpen = false, gSilent = false, gFailNext = false;
SDL_AudioDeviceID gDev = 0;
uint32_t gLastTick = 0;
// Thousandths of a frame left over from the last catch_up.
uint64_t gCarry = 0;
std::vector<int32_t> gAcc;

uint32_t frame_bytes(const PlatSndFormat& f) { return (uint32_t)f.channels * f.bits / 8; }

bool valid_format(const PlatSndFormat& f) {
  return (f.channels == 1 || f.channels == 2) && (f.bits == 8 || f.bits == 16) && f.rate >= PLAT_SND_FREQ_MIN &&
         f.rate <= PLAT_SND_FREQ_MAX;
}

// Turns hundredths of a decibel into a 16.16 factor: -2000 is -20 dB, a tenth of the amplitude, so
// 6554. The minimum is treated as full silence rather than a very small factor.
int32_t gain_of(int32_t hundredths_db) {
  if (hundredths_db <= PLAT_SND_VOLUME_MIN) return 0;
  if (hundredths_db >= 0) return 65536;
  return (int32_t)std::lround(65536.0 * std::pow(10.0, hundredths_db / 2000.0));
}

// Pan only weakens the opposite side: a pan of 2000 leaves the right at the volume's gain and
// multiplies the left by 6554/65536. Call it after either setting changes, or the mixer keeps the
// old gains.
void update_gains(PlatSndBuffer* b) {
  int32_t g = gain_of(b->volume);
  int32_t l = gain_of(b->pan > 0 ? -b->pan : 0), r = gain_of(b->pan < 0 ? b->pan : 0);
  b->gain_l = (int32_t)(((int64_t)g * l) >> 16);
  b->gain_r = (int32_t)(((int64_t)g * r) >> 16);
}

// Compares the pointer without reading through it, so a handle whose buffer was already deleted
// can be tested. The caller holds gMix.
bool known(PlatSndBuffer* b) { return b && std::find(gBufs.begin(), gBufs.end(), b) != gBufs.end(); }

// 8-bit samples are unsigned around 128, so 0 becomes -32768 and 128 becomes 0. 16-bit samples are
// signed with the low byte first, whatever the host's byte order.
int16_t sample_at(const uint8_t* p, uint16_t bits) {
  if (bits == 8) return (int16_t)((p[0] - 128) * 256);
  return (int16_t)(uint16_t)(p[0] | (p[1] << 8));
}

// Adds one buffer's next frames to the accumulator and moves its position. Frames are picked by
// the whole part of pos, without interpolation.
void mix_buffer(PlatSndBuffer* b, int32_t* acc, uint32_t frames) {
  uint32_t align = frame_bytes(b->fmt);
  uint64_t n = b->data.size() / align;
  if (n == 0) {
    b->playing = false;
    return;
  }
  uint32_t hz = b->freq ? b->freq : b->fmt.rate;
  // Source frames per output frame in 32.32: a buffer at half the mixing rate steps 0x80000000, so
  // each of its frames goes out twice.
  uint64_t step = ((uint64_t)hz << 32) / PLAT_SND_MIX_RATE;
  uint64_t end = n << 32;
  bool stereo = b->fmt.channels == 2;
  for (uint32_t i = 0; i < frames; i++) {
    if (b->pos >= end) {
      if (!b->looping) break;
      // The remainder, not 0, keeps the overshoot, so a loop does not drift in pitch or time.
      b->pos %= end;
    }
    const uint8_t* p = b->data.data() + (size_t)(b->pos >> 32) * align;
    int32_t l = sample_at(p, b->fmt.bits);
    int32_t r = stereo ? sample_at(p + align / 2, b->fmt.bits) : l;
    acc[2 * i] += (int32_t)(((int64_t)l * b->gain_l) >> 16);
    acc[2 * i + 1] += (int32_t)(((int64_t)r * b->gain_r) >> 16);
    b->pos += step;
  }
  // Wraps or ends the sound now rather than at the next mix, so a position or status read in
  // between does not see one past the end.
  if (b->pos >= end) {
    if (b->looping) {
      b->pos %= end;
    } else {
      b->playing = false;  // a one-shot ends the moment its last frame is out
      b->pos = 0;
    }
  }
}

// The caller holds gMix. Sums are kept in 32 bits and clamped once at the end, so loud buffers can
// cancel each other before anything is cut. With a null out the positions still advance.
void mix_locked(int16_t* out, uint32_t frames) {
  gAcc.assign((size_t)frames * 2, 0);
  for (PlatSndBuffer* b : gBufs)
    if (b->playing && !b->lost) mix_buffer(b, gAcc.data(), frames);
  if (out)
    for (size_t i = 0; i < gAcc.size(); i++) out[i] = (int16_t)std::clamp(gAcc[i], -32768, 32767);
}

// Headless: bring the silent mix up to the platform clock.
void catch_up() {
  if (!gOpen || !gSilent) return;
  uint32_t now = plat_tick_count();
  // Unsigned subtraction stays right when the tick counter wraps past zero.
  uint32_t ms = now - gLastTick;
  gLastTick = now;
  if (ms > 60000) ms = 60000;  // a stalled run skips ahead rather than mixing for ever
  // Carrying the remainder stops frequent short calls from losing time: a sum of 44544 gives 44
  // frames and leaves 544 for the next call.
  uint64_t num = (uint64_t)ms * PLAT_SND_MIX_RATE + gCarry;
  uint64_t frames = num / 1000;
  gCarry = num % 1000;
  while (frames > 0) {
    // Small chunks keep the accumulator from growing to the size of a long gap.
    uint32_t chunk = (uint32_t)std::min<uint64_t>(frames, 4096);
    mix_locked(nullptr, chunk);
    frames -= chunk;
  }
}

void SDLCALL device_callback(void*, Uint8* stream, int len) {
  // Runs on SDL's audio thread, so anything slow done elsewhere under gMix delays the sound. A
  // frame is two 16-bit samples, hence len / 4.
  std::lock_guard<std::mutex> g(gMix);
  mix_locked(reinterpret_cast<int16_t*>(stream), (uint32_t)len / 4);
}

// Locks the mixer and brings a silent mix up to date; answers whether the
// buffer is one of ours.
struct Guard {
  // Held until the Guard goes out of scope. The mutex is not recursive, so a function holding a
  // Guard must not call another one that locks.
  std::lock_guard<std::mutex> g{gMix};
  bool ok;
  explicit Guard(PlatSndBuffer* b) {
    catch_up();
    ok = known(b);
  }
};

}  // namespace

int plat_snd_open(PlatSndMode mode) {
  // An open mixer is kept as it is, and the requested mode is ignored.
  if (plat_snd_is_open()) return PLAT_SND_OK;
  if (gFailNext) {
    gFailNext = false;
    return PLAT_SND_ERR;
  }
  if (mode == PLAT_SND_AUTO) mode = plat_backend() == PLAT_BACKEND_HEADLESS ? PLAT_SND_SILENT : PLAT_SND_DEVICE;
  static bool closes_at_exit = false;
  if (!closes_at_exit) {
    // The audio thread must stop before the buffer list goes away.
    closes_at_exit = true;
    atexit(plat_snd_close);
  }
  if (mode == PLAT_SND_DEVICE) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return PLAT_SND_ERR;
    SDL_AudioSpec want{}, have{};
    want.freq = (int)PLAT_SND_MIX_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = device_callback;
    gDev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts to what the device takes
    if (gDev == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return PLAT_SND_ERR;
    }
  }
  {
    std::lock_guard<std::mutex> g(gMix);
    gOpen = true;
    gSilent = mode == PLAT_SND_SILENT;
    gLastTick = plat_tick_count();
    gCarry = 0;
  }
  // SDL opens a device paused; starting it last means the first callback finds the mixer state
  // set.
  if (gDev) SDL_PauseAudioDevice(gDev, 0);
  return PLAT_SND_OK;
}

void plat_snd_close() {
  if (gDev) {
    // Closing waits for the callback, which takes gMix: not under it.
    SDL_CloseAudioDevice(gDev);
    gDev = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  std::lock_guard<std::mutex> g(gMix);
  // Deletes every remaining buffer, so handles from before the close are no longer known.
  for (PlatSndBuffer* b : gBufs) delete b;
  gBufs.clear();
  gOpen = gSilent = false;
}

bool plat_snd_is_open() {
  std::lock_guard<std::mutex> g(gMix);
  return gOpen;
}

bool plat_snd_is_silent() {
  std::lock_guard<std::mutex> g(gMix);
  return gOpen && gSilent;
}

PlatSndBuffer* plat_snd_create(const PlatSndFormat& fmt, uint32_t bytes, uint32_t caps) {
  std::lock_guard<std::mutex> g(gMix);
  catch_up();
  if (!gOpen || !valid_format(fmt) || bytes < frame_bytes(fmt)) return nullptr;
  auto* b = new PlatSndBuffer;
  // Starts as silence, which is 0x80 for unsigned 8-bit samples and 0 for 16-bit ones.
  b->data.assign(bytes, fmt.bits == 8 ? 0x80 : 0);
  b->fmt = fmt;
  b->caps = caps;
  gBufs.push_back(b);
  return b;
}

void plat_snd_release(PlatSndBuffer* b) {
  std::lock_guard<std::mutex> g(gMix);
  auto it = std::find(gBufs.begin(), gBufs.end(), b);
  if (it == gBufs.end()) return;
  // Removal and deletion share one lock, so the audio thread cannot be mixing the buffer
  // meanwhile.
  gBufs.erase(it);
  delete b;
}

int plat_snd_lock(PlatSndBuffer* b, uint32_t offset, uint32_t bytes, void** p1, uint32_t* n1, void** p2,
                  uint32_t* n2) {
  Guard g(b);
  if (!g.ok || !p1 || !n1) return PLAT_SND_ERR;
  if (b->lost) return PLAT_SND_LOST;
  uint32_t size = (uint32_t)b->data.size();
  if (b->locked || offset >= size || bytes == 0 || bytes > size) return PLAT_SND_ERR;
  // The buffer is a ring: with size 1000, offset 900 and 200 bytes, the first part is 100 bytes at
  // 900 and the second 100 bytes at 0.
  uint32_t a = std::min(bytes, size - offset), c = bytes - a;
  if (c && (!p2 || !n2)) return PLAT_SND_ERR;
  // The caller edits a copy, so the mixer goes on playing the old bytes until unlock writes the
  // new ones back.
  b->staging.assign(b->data.begin() + offset, b->data.begin() + offset + a);
  b->staging.insert(b->staging.end(), b->data.begin(), b->data.begin() + c);
  b->locked = true;
  b->lock_offset = offset;
  b->lock_n1 = a;
  b->lock_n2 = c;
  *p1 = b->staging.data();
  *n1 = a;
  if (p2) *p2 = c ? b->staging.data() + a : nullptr;
  if (n2) *n2 = c;
  return PLAT_SND_OK;
}

int plat_snd_unlock(PlatSndBuffer* b, void* p1, uint32_t n1, void*, uint32_t n2) {
  Guard g(b);
  if (!g.ok || !b->locked || p1 != b->staging.data()) return PLAT_SND_ERR;
  // The counts say how much was written, cut to what was locked; bytes beyond a smaller count keep
  // their old contents.
  memcpy(b->data.data() + b->lock_offset, b->staging.data(), std::min(n1, b->lock_n1));
  memcpy(b->data.data(), b->staging.data() + b->lock_n1, std::min(n2, b->lock_n2));
  b->locked = false;
  return PLAT_SND_OK;
}

int plat_snd_restore(PlatSndBuffer* b) {
  Guard g(b);
  if (!g.ok) return PLAT_SND_ERR;
  if (b->lost) {
    b->lost = false;
    // The old sound is gone after a restore, so the caller has to fill the buffer again.
    std::fill(b->data.begin(), b->data.end(), b->fmt.bits == 8 ? 0x80 : 0);
  }
  return PLAT_SND_OK;
}

int plat_snd_play(PlatSndBuffer* b, bool looping) {
  Guard g(b);
  if (!g.ok) return PLAT_SND_ERR;
  if (b->lost) return PLAT_SND_LOST;
  // The position is left alone, so playing after a stop resumes where it stopped.
  b->playing = true;
  b->looping = looping;
  return PLAT_SND_OK;
}

int plat_snd_stop(PlatSndBuffer* b) {
  Guard g(b);
  if (!g.ok) return PLAT_SND_ERR;
  b->playing = false;
  return PLAT_SND_OK;
}

int plat_snd_get_status(PlatSndBuffer* b, uint32_t* status) {
  Guard g(b);
  if (!g.ok || !status) return PLAT_SND_ERR;
  uint32_t s = 0;
  if (b->playing) s |= PLAT_SND_PLAYING;
  if (b->playing && b->looping) s |= PLAT_SND_LOOPING;
  if (b->lost) s |= PLAT_SND_BUFFERLOST;
  *status = s;
  return PLAT_SND_OK;
}

int plat_snd_get_position(PlatSndBuffer* b, uint32_t* play_byte) {
  Guard g(b);
  if (!g.ok || !play_byte) return PLAT_SND_ERR;
  *play_byte = (uint32_t)(b->pos >> 32) * frame_bytes(b->fmt);
  return PLAT_SND_OK;
}

int plat_snd_set_position(PlatSndBuffer* b, uint32_t play_byte) {
  Guard g(b);
  if (!g.ok || play_byte >= b->data.size()) return PLAT_SND_ERR;
  // Rounds down to a whole frame: byte 42 of 16-bit stereo becomes frame 10 and reads back as 40.
  b->pos = (uint64_t)(play_byte / frame_bytes(b->fmt)) << 32;
  return PLAT_SND_OK;
}

int plat_snd_get_volume(PlatSndBuffer* b, int32_t* v) {
  Guard g(b);
  if (!g.ok || !v || !(b->caps & PLAT_SND_CTRL_VOLUME)) return PLAT_SND_ERR;
  *v = b->volume;
  return PLAT_SND_OK;
}

int plat_snd_set_volume(PlatSndBuffer* b, int32_t v) {
  Guard g(b);
  if (!g.ok || !(b->caps & PLAT_SND_CTRL_VOLUME) || v < PLAT_SND_VOLUME_MIN || v > 0) return PLAT_SND_ERR;
  b->volume = v;
  update_gains(b);
  return PLAT_SND_OK;
}

int plat_snd_get_pan(PlatSndBuffer* b, int32_t* p) {
  Guard g(b);
  if (!g.ok || !p || !(b->caps & PLAT_SND_CTRL_PAN)) return PLAT_SND_ERR;
  *p = b->pan;
  return PLAT_SND_OK;
}

int plat_snd_set_pan(PlatSndBuffer* b, int32_t p) {
  Guard g(b);
  if (!g.ok || !(b->caps & PLAT_SND_CTRL_PAN) || p < -PLAT_SND_PAN_RIGHT || p > PLAT_SND_PAN_RIGHT)
    return PLAT_SND_ERR;
  b->pan = p;
  update_gains(b);
  return PLAT_SND_OK;
}

int plat_snd_get_frequency(PlatSndBuffer* b, uint32_t* hz) {
  Guard g(b);
  if (!g.ok || !hz || !(b->caps & PLAT_SND_CTRL_FREQUENCY)) return PLAT_SND_ERR;
  *hz = b->freq ? b->freq : b->fmt.rate;
  return PLAT_SND_OK;
}

int plat_snd_set_frequency(PlatSndBuffer* b, uint32_t hz) {
  Guard g(b);
  if (!g.ok || !(b->caps & PLAT_SND_CTRL_FREQUENCY)) return PLAT_SND_ERR;
  if (hz != 0 && (hz < PLAT_SND_FREQ_MIN || hz > PLAT_SND_FREQ_MAX)) return PLAT_SND_ERR;
  // 0 returns the buffer to its format's own rate, and the getter then reports that rate.
  b->freq = hz;
  return PLAT_SND_OK;
}

int plat_snd_get_format(PlatSndBuffer* b, PlatSndFormat* fmt) {
  Guard g(b);
  if (!g.ok || !fmt) return PLAT_SND_ERR;
  *fmt = b->fmt;
  return PLAT_SND_OK;
}

int plat_snd_set_format(PlatSndBuffer* b, const PlatSndFormat& fmt) {
  Guard g(b);
  if (!g.ok || !valid_format(fmt) || b->data.size() < frame_bytes(fmt)) return PLAT_SND_ERR;
  // Frame 100 of 16-bit stereo is byte 400, which becomes frame 400 in 8-bit mono.
  uint64_t byte = (b->pos >> 32) * frame_bytes(b->fmt);
  b->fmt = fmt;
  b->pos = (byte / frame_bytes(fmt)) << 32;  // the same byte, whatever a frame now holds
  return PLAT_SND_OK;
}

uint32_t plat_snd_size(PlatSndBuffer* b) {
  Guard g(b);
  return g.ok ? (uint32_t)b->data.size() : 0;
}

// Mixes on demand without catching up with the clock; out needs room for two samples per frame.
void plat_snd_mix(int16_t* out, uint32_t frames) {
  std::lock_guard<std::mutex> g(gMix);
  mix_locked(out, frames);
}

void plat_snd_lose(PlatSndBuffer* b) {
  Guard g(b);
  if (!g.ok) return;
  b->lost = true;
  b->playing = false;
}

// Spent by the next open of a closed mixer; the one after that goes ahead normally.
void plat_snd_fail_next_open() { gFailNext = true; }

bool plat_snd_beep() {
  // One short tone, made once per open mixer and started over each time.
  static PlatSndBuffer* beep = nullptr;
  if (!plat_snd_is_open()) return false;
  bool have;
  {
    std::lock_guard<std::mutex> g(gMix);
    // Closing the mixer deletes the tone but leaves this pointer set, so it is looked up before
    // reuse. The lock ends with this block because plat_snd_create takes it again.
    have = known(beep);
  }
  if (!have) {
    const PlatSndFormat fmt = {1, 8, 22050};
    const uint32_t n = 22050 / 8;  // an eighth of a second
    beep = plat_snd_create(fmt, n, PLAT_SND_CTRL_VOLUME);
    if (!beep) return false;
    void *p1, *p2;
    uint32_t n1, n2;
    if (plat_snd_lock(beep, 0, n, &p1, &n1, &p2, &n2) != PLAT_SND_OK) return false;
    uint8_t* s = (uint8_t*)p1;
    // Twelve samples high and twelve low make a period of 24, and 22050 / 24 is about 919. Both
    // levels lie 48 from the 0x80 centre.
    for (uint32_t i = 0; i < n1; i++) s[i] = (i / 12) % 2 ? 0xB0 : 0x50;  // about 920 Hz, square
    plat_snd_unlock(beep, p1, n1, p2, n2);
  }
  // Rewinding first makes a beep during a beep start over.
  plat_snd_set_position(beep, 0);
  return plat_snd_play(beep, false) == PLAT_SND_OK;
}
