/*
 * Supplies the sound layer's default clock, wait and airspeed, and holds the one host that
 * audio_host hands out.
 */
#include "audiohost.h"

#include <chrono>
#include <thread>

#include "readout.h"
#include "wsshell.h"

namespace {

AudioHost gDefaultHost;
AudioHost* gHost = &gDefaultHost;

}  // namespace

// Works in 64 bits because the shifted tick count outgrows 32 bits from 65536 ticks on. 140 ticks
// give 140 x 65536 / 280 = 32768, or 0.5 s.
Fixpoint audio_ticks_to_seconds(uint32_t ticks) {
  return Fixpoint::from_raw(static_cast<fix>(static_cast<uint32_t>((static_cast<uint64_t>(ticks) << 16) / 280)));
}

uint32_t AudioHost::ticks() {
  cWinShell* shell = ShellGetInstance();
  return shell ? shell->GetTime() : 0;
}

Fixpoint AudioHost::now() { return audio_ticks_to_seconds(ticks()); }

void AudioHost::wait_ms(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

Fixpoint AudioHost::airspeed_kts() { return indicated_airspeed_kts(); }

AudioHost& audio_host() { return *gHost; }

// Answers null when the defaults were installed, so passing the answer back restores them.
AudioHost* set_audio_host(AudioHost* h) {
  AudioHost* was = gHost == &gDefaultHost ? nullptr : gHost;
  gHost = h ? h : &gDefaultHost;
  return was;
}
