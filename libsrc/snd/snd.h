// Samples on prioritised channels and streams in halves, over the platform's
// mixed sound buffers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pl_sound.h"

struct ShellOSInfo;

inline constexpr int SND_MAX_CHANNELS = 16;
inline constexpr uint8_t SND_STARTED = 0x02;     // SndParms flags
inline constexpr uint8_t SND_STREAMING = 0x01;   // SndChannel flags
inline constexpr uint32_t SND_16BIT = 1, SND_STEREO = 2;  // format flags

struct SndParms {
  uint8_t pan;       // 0 left, 64 centre, 127 right
  uint8_t volume;    // 0..127
  uint8_t priority;  // a sound takes a channel only from a lower one
  uint8_t flags;
  uint8_t reserved;
  uint32_t rate;         // frames per second x 256
  uint32_t freq_factor;  // 16.16 times the sample's rate; 0 its own
  uint32_t user_id;
  uint32_t loops;  // 0 for ever, else once
  const uint8_t* sample;
  uint32_t caller_value;
  uint32_t sample_size;
  PlatSndBuffer* buffer;  // null while the channel is free
};

struct SndChannel {
  PlatSndBuffer* buffer;
  int32_t number;
  uint8_t flags;
  uint8_t half;       // where the play position is
  int32_t state;      // -2 just opened, -1 first half out, else the last half seen
  uint32_t half_size;  // bytes
};

struct SndSampleInfo {
  uint32_t rate;
  uint32_t format;  // SND_16BIT, SND_STEREO
  uint16_t flags;
  const uint8_t* data;
  uint32_t length;  // bytes
};

// The game's name for the record.
typedef SndParms snd_digi_parms;

typedef void (*SndEndCallback)(SndParms* parms);
extern SndEndCallback snd_end_callback;
// Told of every sample that starts playing (channel and its live record);
// null by default. Tests watch the game's sounds through it.
typedef void (*SndPlayWatch)(int channel, const SndParms* parms);
extern SndPlayWatch snd_play_watch;

int SndStartup(const ShellOSInfo* info);  // 0, 256 already started, 3 no sound
int SndSetChannelCount(int count);
int SndShutdown();
int SndNoOp(int value);
void SndParmsDefault(SndParms* p);
int SndPlaySample(uint32_t user_id, uint32_t size, const uint8_t* data, const SndParms* parms);
void SndApplyParms(SndParms* p);
void SndStopChannel(int channel);
void SndStopAll();
void SndService();
int SndIsPlaying(int channel);  // 2 playing, else 1
SndParms* SndChannelParms(int channel);
SndChannel* SndGetChannel(int channel);
int SndFindChannel(uint8_t priority, bool no_steal);
uint32_t SndGetStatus(int channel);

int SndOpenStream(const SndSampleInfo* info);
// The stream a channel holds now: a number no other stream had, 0 when the
// channel holds no stream (it ended, or a sample took the channel). The
// stream calls below do nothing on a channel that holds no stream.
uint32_t SndStreamSerial(int channel);
int SndStreamPosCheck(int channel);
void SndStreamFill(int channel, int half, const uint8_t* data, uint32_t size);
void SndSetStreamFormat(int channel, uint32_t format);
void SndSetStreamRate(int channel, uint32_t rate);

// The attenuation for a volume or pan table index 0..63, hundredths of a dB.
int32_t SndAttenuation(int index);

// Creative Voice data: the first sound block, never read past size bytes.
bool SndParseVoc(const uint8_t* data, uint32_t size, SndSampleInfo* out);
// A whole file around one block of samples: type 1 for 8-bit mono whose rate
// a time constant gives exactly, else type 9.
std::vector<uint8_t> SndBuildVoc(const uint8_t* samples, uint32_t bytes, uint32_t rate, uint32_t format);
// A sine tone as an 8-bit mono file at 22,050 Hz (a check that sound is heard).
std::vector<uint8_t> SndBuildTone(uint32_t hz, uint32_t ms);
bool SndWriteVoc(const char* path, const uint8_t* samples, uint32_t bytes, uint32_t rate, uint32_t format);
