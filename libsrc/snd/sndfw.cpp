/*
 * Plays samples and half-buffered streams on up to SND_MAX_CHANNELS channels over the plat_snd
 * layer. The arrays indexed by channel describe one voice together, and a channel is free when its
 * SndChannel has no buffer. SndStartup and a positive SndSetChannelCount must come before playing,
 * since the count starts at 0. SndService has to be called regularly: it finds the channels whose
 * sound has ended, and SndStopChannel releases them and reports to snd_end_callback. A stream is
 * opened, asked through SndStreamPosCheck which half wants data, and fed by SndStreamFill.
 */
#include <algorithm>
#include <cstring>

#include "snd.h"

SndEndCallback snd_end_callback = nullptr;
SndPlayWatch snd_play_watch = nullptr;

namespace {

bool gStarted = false;
int gCount = 0;
SndParms gParms[SND_MAX_CHANNELS];
SndChannel gChan[SND_MAX_CHANNELS];
// Buffer offset past which an ending stream is stopped, or -1 while no end has been announced.
int32_t gStop[SND_MAX_CHANNELS];
uint32_t gDataEnd[SND_MAX_CHANNELS];  // end of the data last written into a stream
// Which stream a channel holds, so that a player whose channel was taken (by
// a sample or by another stream) can tell.
uint32_t gSerial[SND_MAX_CHANNELS];
uint32_t gLastSerial = 0;

// Laid over a half before its data, so that a short block is followed by this byte instead of old
// sound.
constexpr uint32_t kStreamFill = 0x7F;

struct AttTable {
  int32_t v[64];
  constexpr AttTable() : v() {
    v[0] = -10000;
    // Each step keeps nine tenths of the last, cut toward zero: -10000, -9000, -8100, -7290 and so
    // on down to -9 at index 63.
    for (int i = 1; i < 64; i++) v[i] = v[i - 1] * 9 / 10;
  }
};
constexpr AttTable kAtt;

bool valid(int ch) { return ch >= 0 && ch < gCount; }

// Stream calls name only a channel: one that holds no stream now is not theirs.
bool holds_stream(int ch) { return valid(ch) && gChan[ch].buffer && (gChan[ch].flags & SND_STREAMING); }

void reset_channel(int ch) {
  gChan[ch] = SndChannel{nullptr, ch, 0, 0, -2, 0};
  gStop[ch] = -1;
  gDataEnd[ch] = 0;
  gSerial[ch] = 0;
  SndParmsDefault(&gParms[ch]);
  gParms[ch].buffer = nullptr;
  gParms[ch].flags = 0;
}

PlatSndFormat format_of(uint32_t rate, uint32_t format) {
  return PlatSndFormat{(uint16_t)((format & SND_STEREO) ? 2 : 1), (uint16_t)((format & SND_16BIT) ? 16 : 8), rate};
}

PlatSndBuffer* SndCreateBuffer(const SndSampleInfo& info, bool one_shot) {
  uint32_t caps = PLAT_SND_CTRL_VOLUME | PLAT_SND_CTRL_PAN | PLAT_SND_CTRL_FREQUENCY;
  if (one_shot) caps |= PLAT_SND_CTRL_STATIC;
  return plat_snd_create(format_of(info.rate, info.format), info.length, caps);
}

int lock_restoring(PlatSndBuffer* b, uint32_t off, uint32_t n, void** p1, uint32_t* n1, void** p2, uint32_t* n2) {
  int r = plat_snd_lock(b, off, n, p1, n1, p2, n2);
  // Lost buffer memory is restored and locked once more; its old contents are gone then, so the
  // caller has to write them.
  if (r == PLAT_SND_LOST && plat_snd_restore(b) == PLAT_SND_OK) r = plat_snd_lock(b, off, n, p1, n1, p2, n2);
  return r;
}

int SndFillBuffer(PlatSndBuffer* b, const uint8_t* data, uint32_t size) {
  void *p1, *p2;
  uint32_t n1, n2;
  if (lock_restoring(b, 0, size, &p1, &n1, &p2, &n2) != PLAT_SND_OK) return 0;
  memcpy(p1, data, n1);
  // A lock may come back in two pieces; the second takes the data from n1 on.
  if (p2) memcpy(p2, data + n1, n2);
  plat_snd_unlock(b, p1, n1, p2, n2);
  return 1;
}

bool is_playing(PlatSndBuffer* b) {
  uint32_t s = 0;
  return b && plat_snd_get_status(b, &s) == PLAT_SND_OK && (s & PLAT_SND_PLAYING);
}

}  // namespace

int32_t SndAttenuation(int index) { return kAtt.v[std::clamp(index, 0, 63)]; }

void SndParmsDefault(SndParms* p) {
  p->pan = 64;
  p->volume = 127;
  p->priority = 63;
  p->flags = 0;
  p->reserved = 0;
  p->rate = 22050u * 256u;
  p->freq_factor = 0;
  p->loops = 1;
  p->sample_size = 0;
  p->buffer = nullptr;
}

int SndStartup(const ShellOSInfo*) {
  if (gStarted) return 256;
  if (plat_snd_open(PLAT_SND_AUTO) != PLAT_SND_OK) return 3;
  gStarted = true;
  return 0;
}

int SndSetChannelCount(int count) {
  count = std::clamp(count, 0, SND_MAX_CHANNELS);
  // Every channel stops first: a record reset under a playing buffer would
  // leave it sounding with nobody to reap it.
  SndStopAll();
  // Only now, because SndStopAll walks the old count.
  gCount = count;
  for (int ch = 0; ch < SND_MAX_CHANNELS; ch++) reset_channel(ch);
  return 0;
}

int SndShutdown() {
  if (!gStarted) return 0;
  // Buffers are released while the device is still open, and the end callback runs for each
  // channel that held one.
  SndStopAll();
  plat_snd_close();
  gStarted = false;
  gCount = 0;
  for (int ch = 0; ch < SND_MAX_CHANNELS; ch++) reset_channel(ch);
  return 0;
}

int SndNoOp(int value) { return value; }

void SndStopAll() {
  for (int ch = 0; ch < gCount; ch++) SndStopChannel(ch);
}

void SndStopChannel(int ch) {
  if (!valid(ch)) return;
  PlatSndBuffer* b = gChan[ch].buffer;
  // The buffer is detached before the callback runs, so SndFindChannel already counts the channel
  // as free there.
  gChan[ch].buffer = nullptr;
  gParms[ch].buffer = nullptr;
  gStop[ch] = -1;
  gChan[ch].flags = 0;
  gSerial[ch] = 0;
  if (b) {
    plat_snd_stop(b);
    plat_snd_release(b);
    // A free channel has nothing to report: only a sound that was there ends.
    if (snd_end_callback) snd_end_callback(&gParms[ch]);
  }
  gParms[ch].flags = 0;
}

int SndFindChannel(uint8_t priority, bool no_steal) {
  for (int ch = 0; ch < gCount; ch++)
    if (!gChan[ch].buffer) return ch;
  if (no_steal) return -1;
  for (int ch = 0; ch < gCount; ch++) {
    // Only a strictly lower priority gives way: a playing channel at 63 yields to 64, one at 64
    // does not.
    if (is_playing(gChan[ch].buffer) && gParms[ch].priority < priority) {
      SndStopChannel(ch);
      // The end callback may have started something of its own meanwhile.
      for (int f = 0; f < gCount; f++)
        if (!gChan[f].buffer) return f;
      return -1;
    }
  }
  return -1;
}

void SndApplyParms(SndParms* p) {
  if (!p) return;
  PlatSndBuffer* b = p->buffer;
  if (!b) return;
  // A started record whose buffer has stopped is left alone; one not yet started is applied before
  // its first play.
  if (p->flags & SND_STARTED) {
    uint32_t s = 0;
    if (plat_snd_get_status(b, &s) != PLAT_SND_OK || !(s & PLAT_SND_PLAYING)) return;
  }
  int32_t cur = 0;
  // A volume of 0 to 127 halves to a table index of 0 to 63, so 127 gives -9 and 0 gives -10000.
  int32_t vol = SndAttenuation(p->volume / 2);
  if (plat_snd_get_volume(b, &cur) != PLAT_SND_OK || cur != vol) plat_snd_set_volume(b, vol);
  if (p->volume != 0) {
    int pan = std::min<int>(p->pan, 127);
    // The upper half reads the table backwards with the sign turned: pan 0 gives -10000, 63 gives
    // -9, 64 gives 9 and 127 gives 10000.
    int32_t want = pan < 64 ? SndAttenuation(pan) : -SndAttenuation(127 - pan);
    if (plat_snd_get_pan(b, &cur) != PLAT_SND_OK || cur != want) plat_snd_set_pan(b, want);
  }
  // The factor is 16.16 and the rate is Hz times 256: 0x20000 with 22050 * 256 makes 512 * 5644800
  // >> 16 = 44100. A factor of 0 leaves the frequency alone.
  if (p->freq_factor != 0) {
    // 64-bit: a factor above 2 times a 22 kHz rate no longer fits 32 bits.
    uint32_t hz = (uint32_t)((((uint64_t)(p->freq_factor >> 8)) * p->rate) >> 16);
    hz = std::clamp(hz, PLAT_SND_FREQ_MIN, PLAT_SND_FREQ_MAX);
    uint32_t now = 0;
    if (plat_snd_get_frequency(b, &now) != PLAT_SND_OK || now != hz) plat_snd_set_frequency(b, hz);
  }
}

int SndPlaySample(uint32_t user_id, uint32_t size, const uint8_t* data, const SndParms* parms) {
  if (!gStarted) return -1;
  // Without parms the search runs at 64 while the record gets the default 63, so a new default
  // sound can take the channel of an older one when none is free.
  int ch = SndFindChannel(parms ? parms->priority : 64, false);
  if (ch < 0) return -1;
  SndParms& p = gParms[ch];
  if (parms)
    p = *parms;
  else
    SndParmsDefault(&p);
  // The channel stays free until it gets a buffer, so the early returns below have nothing to
  // undo.
  p.buffer = nullptr;
  p.flags &= (uint8_t)~SND_STARTED;  // a copied record must not skip its first apply
  SndSampleInfo info{};
  if (!SndParseVoc(data, size, &info)) return -1;
  PlatSndBuffer* b = SndCreateBuffer(info, p.loops != 0);
  if (!b) return -1;
  SndFillBuffer(b, info.data, info.length);
  p.rate = info.rate * 256u;
  p.buffer = b;
  gChan[ch].buffer = b;
  p.user_id = user_id;
  p.sample = data;
  p.sample_size = size;
  plat_snd_set_position(b, 0);
  SndApplyParms(&p);
  bool loop = p.loops == 0;
  int r = plat_snd_play(b, loop);
  if (r == PLAT_SND_LOST) {
    if (plat_snd_restore(b) != PLAT_SND_OK) {
      r = PLAT_SND_ERR;
    } else {
      SndFillBuffer(b, info.data, info.length);
      plat_snd_set_position(b, 0);
      r = plat_snd_play(b, loop);
    }
  }
  // Released here and not through SndStopChannel, so no end is reported for a sound that never
  // began.
  if (r != PLAT_SND_OK) {
    plat_snd_release(b);
    gChan[ch].buffer = nullptr;
    p.buffer = nullptr;
    return -1;
  }
  p.flags |= SND_STARTED;
  if (snd_play_watch) snd_play_watch(ch, &p);
  return ch;
}

void SndService() {
  for (int ch = 0; ch < gCount; ch++) {
    PlatSndBuffer* b = gChan[ch].buffer;
    if (!b) continue;
    bool streaming = gChan[ch].flags & SND_STREAMING;
    if (streaming && gStop[ch] >= 0) {
      uint32_t pos = 0, half = gChan[ch].half_size, stop = (uint32_t)gStop[ch];
      // The play position wraps, so it must be past the stop and in the same half. With halves of
      // 1000 and a stop at 400, position 450 ends the stream, but 1200 does not: it has yet to
      // come round.
      if (plat_snd_get_position(b, &pos) == PLAT_SND_OK && pos >= stop && ((pos < half) == (stop < half))) {
        SndStopChannel(ch);
        continue;
      }
    }
    // A stream with no stop set is kept even when silent, because it does not play between its
    // opening and its first fill.
    if (!is_playing(b) && !(streaming && gStop[ch] < 0)) SndStopChannel(ch);
  }
}

// Answers 2 for playing and 1 for not playing, so the result cannot be used as a truth value.
int SndIsPlaying(int ch) { return valid(ch) && is_playing(gChan[ch].buffer) ? 2 : 1; }

SndParms* SndChannelParms(int ch) { return valid(ch) ? &gParms[ch] : nullptr; }
SndChannel* SndGetChannel(int ch) { return valid(ch) ? &gChan[ch] : nullptr; }

uint32_t SndGetStatus(int ch) {
  uint32_t s = 0;
  if (!valid(ch) || !gChan[ch].buffer || plat_snd_get_status(gChan[ch].buffer, &s) != PLAT_SND_OK) return 0;
  return s;
}

int SndOpenStream(const SndSampleInfo* info) {
  if (!gStarted || !info) return -1;
  int ch = SndFindChannel(64, false);
  if (ch < 0) return -1;
  SndChannel& c = gChan[ch];
  SndParms& p = gParms[ch];
  SndParmsDefault(&p);
  p.user_id = 0;
  PlatSndBuffer* b = SndCreateBuffer(*info, false);
  if (!b) return -1;
  c.flags = SND_STREAMING;
  c.state = -2;
  c.half = 0;
  c.half_size = info->length / 2;
  c.buffer = b;
  gStop[ch] = -1;
  gDataEnd[ch] = 0;
  // A serial of 0 means no stream, so the counter skips it on wrapping.
  if (++gLastSerial == 0) gLastSerial = 1;
  gSerial[ch] = gLastSerial;
  p.rate = info->rate * 256u;
  p.buffer = b;
  p.sample = nullptr;
  return ch;
}

uint32_t SndStreamSerial(int ch) { return holds_stream(ch) ? gSerial[ch] : 0; }

int SndStreamPosCheck(int ch) {
  if (!holds_stream(ch)) return -1;
  SndChannel& c = gChan[ch];
  uint32_t pos = 0;
  plat_snd_get_position(c.buffer, &pos);
  int now = pos < c.half_size ? 0 : 1;
  c.half = (uint8_t)now;
  // The first two calls ask for half 0 and then half 1 whatever the position, to fill the whole
  // buffer. After that a half is returned once the position has left it, and -1 until then: with
  // state 0 and the position now in half 1, the answer is 0.
  if (c.state == -2) {
    c.state = -1;
    return 0;
  }
  if (c.state == -1) {
    c.state = now;
    return 1;
  }
  if (c.state == now) return -1;
  int left = c.state;
  c.state = now;
  return left;
}

void SndStreamFill(int ch, int half, const uint8_t* data, uint32_t size) {
  if (!holds_stream(ch) || half < 0 || half > 1) return;
  SndChannel& c = gChan[ch];
  PlatSndBuffer* b = c.buffer;
  uint32_t off = half ? c.half_size : 0;
  if (c.half_size == 0) return;
  size = std::min(size, c.half_size);  // a half holds no more
  void *p1, *p2;
  uint32_t n1, n2;
  if (lock_restoring(b, off, c.half_size, &p1, &n1, &p2, &n2) != PLAT_SND_OK) return;
  memset(p1, kStreamFill, n1);
  if (data && size) memcpy(p1, data, std::min(size, n1));
  // Empty data announces the end. The stop is where the previous block ended, so it is taken
  // before gDataEnd changes below: 1000 bytes put in half 1, with halves of 4096, ended at 5096.
  if (size == 0) {
    gStop[ch] = (int32_t)gDataEnd[ch];
    plat_snd_play(b, false);
  }
  gDataEnd[ch] = off + size;
  plat_snd_unlock(b, p1, n1, p2, n2);
  // The first fill starts the buffer looping; later ones normally find it playing.
  if (!is_playing(b)) {
    plat_snd_play(b, true);
    gParms[ch].flags |= SND_STARTED;
  }
}

void SndSetStreamFormat(int ch, uint32_t format) {
  if (!holds_stream(ch)) return;
  PlatSndFormat f{};
  if (plat_snd_get_format(gChan[ch].buffer, &f) != PLAT_SND_OK) return;
  plat_snd_set_format(gChan[ch].buffer, format_of(f.rate, format));
}

void SndSetStreamRate(int ch, uint32_t rate) {
  if (!holds_stream(ch)) return;
  PlatSndFormat f{};
  if (plat_snd_get_format(gChan[ch].buffer, &f) != PLAT_SND_OK) return;
  f.rate = rate;
  // Kept in step, so that SndApplyParms computes from the new rate.
  if (plat_snd_set_format(gChan[ch].buffer, f) == PLAT_SND_OK) gParms[ch].rate = rate * 256u;
}
