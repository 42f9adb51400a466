// The sounds themselves: tones, pulses and filtered noise, each row of the
// table drawn from its own seed.
#include <algorithm>
#include <cmath>
#include <functional>

#include "moviewrite.h"
#include "pilesound.h"
#include "res.h"
#include "snd.h"

namespace {

constexpr double kRate = PILE_SOUND_RATE;
constexpr double kTwoPi = 2 * M_PI;

using Wave = std::vector<double>;

// A xorshift generator. A zero state would stay zero for good, so a seed of 0 becomes 1. Each call
// moves the state on, so the number and order of draws are part of a sound: an extra draw changes
// all the noise after it.
struct Noise {
  uint32_t s;
  explicit Noise(uint32_t seed) : s(seed ? seed : 1) {}
  double next() {  // -1..1
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    // The state runs from 1 to 2^32 - 1, so dividing by 2^31 and taking 1 gives a value above -1
    // and below 1.
    return s / 2147483648.0 - 1.0;
  }
};

// Rounds to the nearest frame: 0.01 s is 110.25, so 110 frames.
uint32_t frames_of(double seconds) { return uint32_t(std::lround(seconds * kRate)); }
double time_of(size_t i) { return double(i) / kRate; }

// A band-pass or low-pass section (two poles, two zeros).
struct Biquad {
  // Coefficients are stored already divided by a0, which spares step a division. The second line
  // is the filter's memory, the last two inputs and outputs, and starts silent.
  double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  // Passes hz at a gain of 1 and falls away on both sides, more steeply as q grows. hz must stay
  // below half the sample rate.
  static Biquad band(double hz, double q) {
    const double w = kTwoPi * hz / kRate, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
    Biquad f;
    f.b0 = alpha / a0;
    f.b2 = -alpha / a0;
    f.a1 = -2 * std::cos(w) / a0;
    f.a2 = (1 - alpha) / a0;
    return f;
  }
  // The gain at zero hertz is 1: the b terms and the a terms both sum to 2 * (1 - c) / a0. The
  // default q gives a flat pass band with no peak at the corner.
  static Biquad low(double hz, double q = M_SQRT1_2) {
    const double w = kTwoPi * hz / kRate, alpha = std::sin(w) / (2 * q), c = std::cos(w), a0 = 1 + alpha;
    Biquad f;
    f.b0 = f.b2 = (1 - c) / 2 / a0;
    f.b1 = (1 - c) / a0;
    f.a1 = -2 * c / a0;
    f.a2 = (1 - alpha) / a0;
    return f;
  }
  double step(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    // The older values must move along before the newer ones overwrite them.
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// Filters a wave in place; a loop is filtered twice round so that its end
// leads into its start.
void filter(Wave& w, Biquad f, bool loop) {
  // The first round discards its output and only leaves the filter's memory as it stands at the
  // wave's end. The filter is passed by value, so the caller's copy keeps its state.
  if (loop)
    for (double x : w) f.step(x);
  for (double& x : w) x = f.step(x);
}

Wave noise(size_t n, Noise& rng) {
  Wave w(n);
  for (double& x : w) x = rng.next();
  return w;
}

void add(Wave& to, const Wave& w, double gain) {
  for (size_t i = 0; i < to.size() && i < w.size(); i++) to[i] += gain * w[i];
}

// Scales the loudest sample to peak, whichever its sign. A silent wave is left alone, as there is
// nothing to divide by.
void normalize(Wave& w, double peak) {
  double m = 0;
  for (double x : w) m = std::max(m, std::abs(x));
  if (m > 0)
    for (double& x : w) x *= peak / m;
}

// Short ramps at both ends, so that a one-shot starts and ends without a click.
void ends(Wave& w, double seconds = 0.005) {
  // Half the length is the limit, so the two ramps never overlap. The default 5 ms is 55 samples,
  // and the first and last samples become exactly 0.
  const size_t r = std::min(w.size() / 2, size_t(seconds * kRate));
  for (size_t i = 0; i < r; i++) {
    const double g = double(i) / r;
    w[i] *= g;
    w[w.size() - 1 - i] *= g;
  }
}

std::vector<uint8_t> to_u8(const Wave& w) {
  std::vector<uint8_t> s(w.size());
  // Silence is 128, -1 gives 1 and 1 gives 255. Clamping before the cast flattens louder values
  // instead of wrapping them round.
  for (size_t i = 0; i < w.size(); i++) s[i] = uint8_t(std::clamp(std::lround(128 + 127 * w[i]), 0L, 255L));
  return s;
}

// Phases are counted in cycles, and this gives the place within the current one. Using floor keeps
// it in 0..1 for negatives too: -0.25 gives 0.75.
double frac(double x) { return x - std::floor(x); }

// --- the engine --------------------------------------------------------------

// Per aircraft type: the low loop's firing rate and the high loop's pitch
// (whole hertz, so that a second of either holds whole periods), the start
// script's starter time and cross-fade (the start sample covers both).
constexpr int kLowHz[4] = {36, 30, 34, 40};
constexpr int kHighHz[4] = {120, 100, 110, 130};
constexpr double kStartT[4] = {4.5, 6.0, 4.5, 4.0};
constexpr double kStartL[4] = {2.625, 3.5, 1.0, 2.5};

// One cylinder firing: a pulse that dies away within its period.
double firing(double phase) { return std::exp(-6 * frac(phase)) - 0.1663; }

Wave engine_low(int t, size_t n, Noise& rng) {
  Wave w(n);
  const double f = kLowHz[t];
  for (size_t i = 0; i < n; i++) {
    const double p = f * time_of(i);
    // firing takes off 0.1663, the mean of exp(-6x) over one period, so the pulses carry no
    // constant offset. The sines sit at two and three times the firing rate, 72 and 108 Hz for a
    // rate of 36.
    w[i] = 0.6 * firing(p) + 0.25 * std::sin(kTwoPi * 2 * p) + 0.15 * std::sin(kTwoPi * 3 * p);
  }
  Wave rumble = noise(n, rng);
  filter(rumble, Biquad::low(400), true);
  // Brought to a peak of 1 first, so that the 0.15 below sets the rumble's level whatever the
  // filter left of it.
  normalize(rumble, 1);
  add(w, rumble, 0.15);
  return w;
}

Wave engine_high(int t, size_t n, Noise& rng) {
  Wave w(n);
  const double f = kHighHz[t];
  for (size_t i = 0; i < n; i++) {
    const double p = f * time_of(i);
    w[i] = 0.5 * (2 * frac(p) - 1) + 0.3 * std::sin(kTwoPi * 2 * p) + 0.2 * std::sin(kTwoPi * 3 * p);
  }
  // Only the tone is softened here; the hiss is added afterwards and keeps its own band.
  filter(w, Biquad::low(2500), true);
  Wave hiss = noise(n, rng);
  filter(hiss, Biquad::band(1000, 0.8), true);
  normalize(hiss, 1);
  add(w, hiss, 0.25);
  return w;
}

// A chug whose firing rate moves from f0 to f1 hertz.
Wave chug(size_t n, double f0, double f1, Noise& rng) {
  Wave w(n);
  double p = 0;
  for (size_t i = 0; i < n; i++) {
    const double f = f0 + (f1 - f0) * double(i) / n;
    // The phase is summed sample by sample because the rate moves; multiplying the current rate by
    // the time would bend the pitch wrongly.
    p += f / kRate;
    // Noise roughens only the first fiftieth of each firing, varying it between 0.4 and 1.2 of its
    // strength. A number is drawn on every sample even so, so the count of draws does not depend
    // on the rates.
    w[i] = firing(p) * (0.8 + 0.4 * rng.next() * (frac(p) < 0.02 ? 1 : 0));
  }
  return w;
}

// Three layers share one wave: the starter's whine and its rattle up to kStartT, and the engine's
// chug, which begins a second before that and runs to the end.
Wave engine_start(int t, size_t n, Noise& rng) {
  const size_t whine = frames_of(kStartT[t]);
  Wave w(n);
  double p = 0;
  for (size_t i = 0; i < whine && i < n; i++) {
    const double x = time_of(i) / kStartT[t];
    // The whine climbs quickly and then levels off, from 150 Hz to about 435 Hz at the starter's
    // end.
    const double f = 150 + 300 * (1 - std::exp(-3 * x));
    p += f / kRate;
    // Falls from 1 to 0 over the starter's last 0.15 s, so the whine does not stop with a click.
    const double let_go = std::min(1.0, (kStartT[t] - time_of(i)) / 0.15);
    w[i] = (0.5 * std::sin(kTwoPi * p) + 0.2 * std::sin(kTwoPi * 2 * p)) * std::min(1.0, 4 * x) * let_go;
  }
  Wave rattle = noise(n, rng);
  filter(rattle, Biquad::band(2000, 2), false);
  normalize(rattle, 1);
  for (size_t i = 0; i < whine && i < n; i++) w[i] += 0.1 * rattle[i];
  // The first coughs in the starter's last second, then the engine runs.
  const size_t cough = whine > frames_of(1) ? whine - frames_of(1) : 0;
  // Rises from half the firing rate to all of it, 18 to 36 Hz for type 0. The length must reach
  // past cough, which holds because the table adds kStartL to kStartT.
  Wave run = chug(n - cough, kLowHz[t] * 0.5, kLowHz[t], rng);
  for (size_t i = cough; i < n; i++) {
    // Sputtering at first, catching as the starter lets go.
    const double x = double(i - cough) / std::max<size_t>(1, whine - cough);
    // A gate at 3 Hz drops every other half-cycle to 0.3 while x climbs from 0 to 1. From the
    // starter's end on the gain is 1.
    const double g = i < whine ? x * (std::sin(kTwoPi * 3 * time_of(i)) > 0 ? 1 : 0.3) : 1.0;
    w[i] += g * run[i - cough];
  }
  ends(w);
  return w;
}

Wave engine_stop(int t, size_t n, Noise& rng) {
  // Slows to 4 Hz while the level below falls in a straight line to nothing.
  Wave w = chug(n, kLowHz[t], 4, rng);
  for (size_t i = 0; i < n; i++) w[i] *= 1 - double(i) / n;
  ends(w);
  return w;
}

// --- effects ------------------------------------------------------------------

Wave wind(size_t n, Noise& rng) {
  Wave w = noise(n, rng);
  filter(w, Biquad::band(500, 0.7), true);
  // The table's 2 s give exactly one swell, so the loop joins; an odd number of seconds would end
  // halfway through one.
  const double cycles = double(n) / kRate / 2;  // one swell each 2 s
  for (size_t i = 0; i < n; i++) w[i] *= 1 + 0.3 * std::sin(kTwoPi * double(i) / n * cycles);
  return w;
}

// A tone sweeping about base hertz rate times a second: whole periods in a second.
Wave woof(size_t n, double base, double depth, double rate) {
  Wave w(n);
  for (size_t i = 0; i < n; i++) {
    const double t = time_of(i);
    // This phase is the integral of base + depth * sin(2 pi rate t), so the pitch swings by depth
    // either side: 45 and 15 give 30 to 60 Hz.
    const double phase = kTwoPi * base * t - depth / rate * std::cos(kTwoPi * rate * t);
    w[i] = std::tanh(2 * std::sin(phase)) + 0.3 * std::sin(2 * phase);
  }
  filter(w, Biquad::low(1500), true);
  return w;
}

Wave crash(size_t n, Noise& rng) {
  Wave w = noise(n, rng);
  filter(w, Biquad::low(2000), false);
  for (size_t i = 0; i < n; i++) {
    const double t = time_of(i);
    // The noise is down to about 0.002 at 0.8 s, over a 60 Hz thump that dies sooner.
    w[i] = w[i] * std::exp(-6.2 * t / 0.8) + 1.2 * std::sin(kTwoPi * 60 * t) * std::exp(-t / 0.15);
  }
  ends(w);
  return w;
}

Wave piece_hit(int k, size_t n, Noise& rng) {
  // k from 0 to 9 spreads the pitch from 300 to 900 Hz. Dividing the decay by len lets long and
  // short hits alike fade to under a hundredth by their end.
  const double f = 300 + 600.0 * k / 9, len = double(n) / kRate;
  Wave rattle = noise(n, rng);
  filter(rattle, Biquad::band(f * 1.5, 3), false);
  normalize(rattle, 1);
  Wave w(n);
  for (size_t i = 0; i < n; i++) {
    const double t = time_of(i);
    w[i] = std::sin(kTwoPi * f * t) * std::exp(-5 * t / len) + 0.6 * rattle[i] * std::exp(-t / 0.03);
  }
  ends(w);
  return w;
}

Wave touch_down(size_t n, Noise& rng) {
  Wave w = noise(n, rng);
  filter(w, Biquad::band(1500, 4), false);
  for (size_t i = 0; i < n; i++) {
    const double t = time_of(i);
    w[i] *= std::min(1.0, t / 0.005) * std::exp(-t / 0.05);
  }
  ends(w);
  return w;
}

// Creak grains: bursts of noise through a resonance falling from f0 to f1
// over the grains; each grain dies away before the next.
Wave creak(size_t n, int grains, double f0, double f1, Noise& rng) {
  Wave w(n, 0.0);
  // Division rounds down, so a few samples at the end may stay silent: 6615 frames in 6 grains of
  // 1102 leave 3.
  const size_t gap = n / grains, len = std::min<size_t>(gap, frames_of(0.05));
  for (int g = 0; g < grains; g++) {
    // A new filter for each grain starts with no ringing from the last. Six grains from 900 to 300
    // step down by 120 Hz; the max avoids dividing by zero for a single grain.
    Biquad res = Biquad::band(f0 + (f1 - f0) * g / std::max(1, grains - 1), 12);
    for (size_t i = 0; i < gap; i++) {
      const double drive = i < len ? rng.next() * std::sin(M_PI * double(i) / len) : 0;
      // The filter keeps ringing after the burst ends. Levels go round 0.7, 0.85 and 1 so that
      // neighbouring grains differ.
      w[g * gap + i] = res.step(drive) * (0.7 + 0.3 * ((g * 7) % 3) / 2.0);
    }
  }
  return w;
}

Wave bell(size_t n, double f, const std::vector<std::pair<double, double>>& partials, double decay) {
  Wave w(n);
  for (size_t i = 0; i < n; i++) {
    const double t = time_of(i);
    double x = 0;
    // Higher partials die faster: one at ratio 2 fades in half the time of the fundamental.
    for (const auto& [ratio, gain] : partials) x += gain * std::sin(kTwoPi * f * ratio * t) * std::exp(-t * ratio / decay);
    w[i] = x;
  }
  ends(w);
  return w;
}

Wave buzz(size_t n) {
  Wave w(n);
  for (size_t i = 0; i < n; i++) w[i] = frac(110 * time_of(i)) < 0.5 ? 1 : -1;
  filter(w, Biquad::low(1200), false);
  // Full level until the last eighth, then straight down to nothing.
  for (size_t i = 0; i < n; i++) w[i] *= std::min(1.0, 8 * (1 - double(i) / n));
  ends(w);
  return w;
}

Wave clunk(size_t n, Noise& rng) {
  Wave thud = noise(n, rng);
  filter(thud, Biquad::low(600), false);
  normalize(thud, 1);
  Wave w(n);
  for (size_t i = 0; i < n; i++) {
    const double t = time_of(i);
    w[i] = std::sin(kTwoPi * 90 * t) * std::exp(-t / 0.06) + 0.5 * thud[i] * std::exp(-t / 0.02);
  }
  ends(w);
  return w;
}

Wave sweep(size_t n, double f0, double f1) {
  Wave w(n);
  double p = 0;
  for (size_t i = 0; i < n; i++) {
    const double x = double(i) / n;
    // Moves by equal ratios rather than equal hertz: from 200 to 2000, the halfway point is about
    // 632 Hz. Both ends must be above zero.
    p += f0 * std::pow(f1 / f0, x) / kRate;
    w[i] = (std::sin(kTwoPi * p) + 0.3 * std::sin(kTwoPi * 3 * p)) * std::sin(M_PI * x);
  }
  return w;
}

Wave click(size_t n) {
  Wave w(n);
  for (size_t i = 0; i < n; i++) w[i] = std::sin(kTwoPi * 2000 * time_of(i)) * std::exp(-time_of(i) / 0.002);
  return w;
}

// Square-wave notes {hertz, seconds} one after another, softened.
Wave notes(const std::vector<std::pair<double, double>>& tune, double bass_ratio = 0) {
  Wave w;
  for (const auto& [f, len] : tune) {
    // The tune alone decides the length, so callers must expect a wave that differs from their n.
    const size_t n = frames_of(len);
    for (size_t i = 0; i < n; i++) {
      const double t = time_of(i);
      // A pitch of 0 is a rest. Time starts again with each note, and the envelope below is 0
      // there, which hides the jump in phase.
      double x = f > 0 ? (frac(f * t) < 0.5 ? 1 : -1) : 0;
      if (bass_ratio > 0 && f > 0) x += 0.5 * (frac(f * bass_ratio * t) < 0.5 ? 1 : -1);
      const double env = std::min(1.0, t / 0.01) * std::min(1.0, (len - t) / 0.03);
      w.push_back(x * std::max(0.0, env));
    }
  }
  filter(w, Biquad::low(2500), false);
  return w;
}

Wave blip(int k, size_t n) {
  // Even k falls an octave and odd k rises one: 0 goes from 400 to 200 Hz, 1 from 600 to 1200.
  const double f0 = 400 + 200 * k, f1 = k % 2 ? f0 * 2 : f0 / 2;
  Wave w(n);
  double p = 0;
  for (size_t i = 0; i < n; i++) {
    p += (f0 + (f1 - f0) * double(i) / n) / kRate;
    w[i] = (frac(p) < 0.5 ? 1 : -1) * (1 - double(i) / n);
  }
  ends(w, 0.002);
  return w;
}

// --- ambient clips ------------------------------------------------------------

Wave breeze(size_t n, Noise& rng, double level) {
  Wave w = noise(n, rng);
  filter(w, Biquad::low(300), false);
  normalize(w, level);
  return w;
}

Wave birds(size_t n, Noise& rng) {
  Wave w = breeze(n, rng, 0.1);
  size_t at = frames_of(0.2);
  while (at < n) {
    // A call of two to five chirps, each a quick sweep.
    const int chirps = 2 + int((rng.next() + 1) * 2);
    // Draws a start between 1500 and 3500 Hz and an end at 0.6 to 1.4 times that, shared by the
    // whole call.
    const double f0 = 2500 + 1000 * rng.next(), up = 1 + 0.4 * rng.next();
    for (int c = 0; c < chirps && at < n; c++) {
      const size_t len = frames_of(0.06 + 0.03 * (rng.next() + 1));
      double p = 0;
      for (size_t i = 0; i < len && at + i < n; i++) {
        const double x = double(i) / len;
        p += f0 * (1 + (up - 1) * x) / kRate;
        w[at + i] += 0.6 * std::sin(kTwoPi * p) * std::sin(M_PI * x);
      }
      at += len + frames_of(0.04);
    }
    // Waits 0.4 to 1.6 s before the next call.
    at += frames_of(0.4 + 0.6 * (rng.next() + 1));
  }
  return w;
}

Wave fly_by(size_t n, Noise& rng) {
  Wave w = breeze(n, rng, 0.15);
  // The pass is loudest at 55% of the clip, and d counts time from there in fifths of the clip:
  // for 6 s, 3.3 s and steps of 1.2 s.
  const double len = double(n) / kRate, mid = len * 0.55;
  double p = 0;
  for (size_t i = 0; i < n; i++) {
    const double t = time_of(i), d = (t - mid) / (len / 5);
    // The 95 Hz drone slides from about 106 down to 84 Hz, fastest at the nearest point.
    const double doppler = 1 - 0.12 * std::tanh(d);  // higher coming, lower going
    p += 95 * doppler / kRate;
    const double loud = std::exp(-d * d / 2);
    w[i] += loud * (0.6 * (2 * frac(p) - 1) + 0.3 * std::sin(kTwoPi * 2 * p));
  }
  // Runs after the mix, so the breeze and the engine are dulled together.
  filter(w, Biquad::low(900), false);
  return w;
}

Wave gusts(size_t n, Noise& rng) {
  Wave w = noise(n, rng);
  filter(w, Biquad::band(350, 0.6), false);
  const double a = 0.5 + 0.5 * rng.next(), b = 1.3 + 0.3 * rng.next();
  for (size_t i = 0; i < n; i++) {
    const double t = time_of(i);
    // One broad swell over the clip, with a ripple of 1 to 1.6 s on it. The level never drops
    // below 0.3 here; the fade at the ends comes in pilesound_samples.
    w[i] *= 0.3 + 0.7 * std::pow(std::sin(M_PI * t / (double(n) / kRate)), 2) * (0.7 + 0.3 * std::sin(kTwoPi * t / b + a));
  }
  return w;
}

Wave squelch(size_t n, Noise& rng) {
  Wave w(n, 0.0);
  Wave hiss = noise(n, rng);
  filter(hiss, Biquad::band(1200, 1.5), false);
  normalize(hiss, 1);
  size_t at = frames_of(0.3);
  while (at < n) {
    // Talk lasts 0.6 to 1.6 s in a voice of 120 to 240 Hz, and the pauses between run from 0.5 to
    // 1.3 s.
    const size_t len = frames_of(0.6 + 0.5 * (rng.next() + 1));
    const double voice = 180 + 60 * rng.next();
    for (size_t i = 0; i < len && at + i < n; i++) {
      const double t = time_of(i), x = double(i) / len;
      const double mumble = std::sin(kTwoPi * voice * t) * (0.5 + 0.5 * std::sin(kTwoPi * 4 * t));
      // Ramps up and down over a twentieth of the talk at either end.
      w[at + i] = (0.25 * hiss[at + i] + 0.5 * mumble) * std::min(1.0, std::min(x, 1 - x) * 20);
    }
    at += len;
    // The squelch's tail: a burst of hiss as the carrier drops.
    for (size_t i = 0; i < frames_of(0.12) && at + i < n; i++) w[at + i] = 0.8 * hiss[at + i] * (1 - double(i) / frames_of(0.12));
    at += frames_of(0.5 + 0.4 * (rng.next() + 1));
  }
  ends(w);
  return w;
}

Wave surf(size_t n, Noise& rng) {
  Wave w = noise(n, rng);
  filter(w, Biquad::low(700), false);
  // Waves come every 2 to 2.8 s, one period for the whole clip.
  const double period = 2.4 + 0.4 * rng.next();
  for (size_t i = 0; i < n; i++) {
    const double ph = frac(time_of(i) / period);
    w[i] *= 0.25 + 0.75 * std::pow(std::sin(M_PI * ph), 4) * (ph < 0.5 ? 1 : 0.6 + 0.4 * (1 - ph));
  }
  return w;
}

// --- the table ------------------------------------------------------------------

struct Row {
  PileSound sound;
  double peak;
  // Gets the frame count and the row's own noise, and may ignore either; pilesound_samples sets
  // the final length.
  std::function<Wave(size_t, Noise&)> make;
};

std::vector<Row> make_rows() {
  using F = PileSoundFile;
  std::vector<Row> r;
  auto sfx = [&](uint16_t id, double seconds, const char* what, std::function<Wave(size_t, Noise&)> make,
                 bool loop = false, double peak = 0.85) {
    r.push_back(Row{PileSound{id, F::SoundFx, false, loop, frames_of(seconds), what}, peak, std::move(make)});
  };
  for (int t = 0; t < 4; t++) {
    // Each type takes four ids in a row: type 2 has 1208 to 1211.
    const uint16_t b = uint16_t(1200 + 4 * t);
    // For type 0 this is 4.5 + 2.625 = 7.125 s.
    sfx(b, kStartT[t] + kStartL[t], "engine start", [t](size_t n, Noise& g) { return engine_start(t, n, g); });
    sfx(b + 1, 1.0, "engine low loop", [t](size_t n, Noise& g) { return engine_low(t, n, g); }, true);
    sfx(b + 2, 1.0, "engine high loop", [t](size_t n, Noise& g) { return engine_high(t, n, g); }, true);
    sfx(b + 3, 2.0, "engine stop", [t](size_t n, Noise& g) { return engine_stop(t, n, g); });
  }
  sfx(1216, 2.0, "wind loop", wind, true, 0.7);
  sfx(1217, 1.0, "alternative low loop", [](size_t n, Noise&) { return woof(n, 45, 15, 2); }, true);
  sfx(1218, 1.0, "alternative high loop", [](size_t n, Noise&) { return woof(n, 150, 40, 3); }, true);
  sfx(1220, 0.6, "hoop passed", [](size_t n, Noise&) { return bell(n, 1320, {{1, 1}, {2, 0.3}}, 0.25); });
  sfx(1221, 0.25, "tow release", clunk);
  const uint16_t hits[10] = {1222, 1225, 1226, 1227, 1228, 1229, 1230, 1231, 1232, 1233};
  for (int k = 0; k < 10; k++)
    sfx(hits[k], 0.2 + 0.2 * k / 9, "crash piece hit", [k](size_t n, Noise& g) { return piece_hit(k, n, g); });
  sfx(1224, 1.2, "crash", crash);
  sfx(1236, 1.5, "program start", [](size_t n, Noise&) { return bell(n, 880, {{1, 1}, {2.76, 0.5}, {5.4, 0.25}}, 0.6); });
  sfx(1237, 1.0, "warp", [](size_t n, Noise&) { return sweep(n, 200, 2000); });
  sfx(1238, 0.4, "hoop missed", [](size_t n, Noise&) { return buzz(n); });
  sfx(1241, 0.15, "touch-down", touch_down);
  sfx(1243, 0.01, "recorder click", [](size_t n, Noise&) { return click(n); });
  sfx(1244, 1.2, "certificate fanfare",
      [](size_t, Noise&) { return notes({{523.25, 0.3}, {659.25, 0.3}, {783.99, 0.6}}); });
  sfx(1253, 0.6, "creak", [](size_t n, Noise& g) { return creak(n, 6, 900, 300, g); });
  sfx(1254, 1.0, "stress creak loop", [](size_t n, Noise& g) { return creak(n, 8, 700, 250, g); }, true);

  auto fbo = [&](uint16_t id, double seconds, const char* what, std::function<Wave(size_t, Noise&)> make,
                 bool movie = false, double peak = 0.85) {
    r.push_back(Row{PileSound{id, F::FboSound, movie, false, frames_of(seconds), what}, peak, std::move(make)});
  };
  fbo(1234, 1.2, "front-end entry chime", [](size_t n, Noise&) {
    Wave w = bell(n, 660, {{1, 1}, {3, 0.2}}, 0.4);
    // The second tone starts 0.45 s in and is made that much shorter, so it ends with the first
    // and stays inside w.
    Wave dong = bell(n - frames_of(0.45), 523.25, {{1, 1}, {3, 0.2}}, 0.4);
    for (size_t i = 0; i < dong.size(); i++) w[frames_of(0.45) + i] += dong[i];
    return w;
  });
  // The radio's tune: our own, a bar of four notes eight times over.
  fbo(1245, 10.0, "radio tune", [](size_t n, Noise&) {
    const double scale[8] = {392.0, 440.0, 493.88, 523.25, 587.33, 659.25, 587.33, 493.88};
    std::vector<std::pair<double, double>> tune;
    // Even bars move one step through the scale and odd bars two, wrapping at eight: bar 1 plays
    // entries 3, 5, 7 and 1.
    for (int bar = 0; bar < 8; bar++)
      for (int k = 0; k < 4; k++) tune.push_back({scale[(bar * 3 + k * (bar % 2 ? 2 : 1)) % 8], 0.3125});
    Wave w = notes(tune, 0.5);
    // Each 0.3125 s note rounds to 3445 frames, so 32 of them make 110240, ten short of the row's
    // 110250; silence fills the rest.
    w.resize(n, 0.0);
    return w;
  });
  for (int k = 0; k < 7; k++)
    fbo(uint16_t(1246 + k), 0.2, "game-machine blip", [k](size_t n, Noise&) { return blip(k, n); });
  const struct {
    uint16_t id;
    double seconds;
    const char* what;
    Wave (*make)(size_t, Noise&);
  } clips[] = {{1400, 5.0, "birds", birds},          {1401, 6.0, "a distant fly-by", fly_by},
               {1402, 5.0, "gusts", gusts},          {1410, 4.0, "radio squelch", squelch},
               {1411, 4.5, "birds", birds},          {1412, 5.5, "a distant fly-by", fly_by},
               {1413, 4.0, "gusts", gusts},          {1414, 6.0, "birds", birds},
               {1415, 4.5, "radio squelch", squelch}, {1416, 6.0, "surf", surf},
               {1417, 5.0, "surf", surf}};
  for (const auto& c : clips) fbo(c.id, c.seconds, c.what, c.make, true, 0.7);
  return r;
}

const std::vector<Row>& rows() {
  // Built once, at the first call, and unchanged after, so pointers from row_of stay good for the
  // rest of the run.
  static const std::vector<Row> r = make_rows();
  return r;
}

const Row* row_of(uint16_t id) {
  for (const Row& r : rows())
    if (r.sound.id == id) return &r;
  return nullptr;
}

}  // namespace

const std::vector<PileSound>& pilesound_table() {
  static const std::vector<PileSound> t = [] {
    std::vector<PileSound> v;
    for (const Row& r : rows()) v.push_back(r.sound);
    return v;
  }();
  return t;
}

const PileSound* pilesound_find(uint16_t id) {
  const Row* r = row_of(id);
  // Points into the rows, not into the copy pilesound_table returns, so compare sounds by id and
  // not by address.
  return r ? &r->sound : nullptr;
}

std::vector<uint8_t> pilesound_samples(const PileSound& s) {
  // The maker and the peak come from the table by id, but the length and the movie flag from s. An
  // unknown id gives no samples.
  const Row* r = row_of(s.id);
  if (!r) return {};
  // The seed depends on the id alone, so adding or moving rows leaves the other sounds as they
  // were.
  Noise rng(0x7E1AF00Du ^ (uint32_t(s.id) * 2654435761u));
  Wave w = r->make(s.frames, rng);
  w.resize(s.frames, 0.0);
  if (s.movie) ends(w, 0.05);  // clips fade in and out of the room's quiet
  // Comes after the fade, so that the peak is exact in what is written.
  normalize(w, r->peak);
  return to_u8(w);
}

std::vector<uint8_t> pilesound_voc(const std::vector<uint8_t>& samples) {
  return SndBuildVoc(samples.data(), uint32_t(samples.size()), PILE_SOUND_RATE, 0);
}

std::vector<uint8_t> pilesound_movie(const std::vector<uint8_t>& samples) {
  MovieWriter mw;
  mw.audio_channels = 1;
  mw.rate_field = MOVIE_RATE_11K;
  MovieWriterAddAudio(&mw, samples.data(), samples.size(), PILE_MOVIE_CHUNK);
  return MovieWriterBuild(mw);
}

std::vector<uint8_t> pilesound_resource(const PileSound& s) {
  const std::vector<uint8_t> samples = pilesound_samples(s);
  return s.movie ? pilesound_movie(samples) : pilesound_voc(samples);
}

bool pilesound_write(const char* path, PileSoundFile file) {
  const ResFileNum f = ResOpenResFile(path, ROM_CREATE);
  if (f < 0) return false;
  bool ok = true;
  for (const PileSound& s : pilesound_table()) {
    if (s.file != file) continue;
    const std::vector<uint8_t> body = pilesound_resource(s);
    // The body is copied because the library takes the block over once ResMake succeeds; until
    // then it is freed here.
    void* p = ResMalloc(body.size());
    if (!p) {
      ok = false;
      break;
    }
    std::copy(body.begin(), body.end(), static_cast<uint8_t*>(p));
    // Stored whole: the movie player streams clips from the file as they lie.
    if (!ResMake(s.id, p, uint32_t(body.size()), 0, f, 0)) {
      ResFree(p);
      ok = false;
      break;
    }
    // The write stands before ok, so one failed write is remembered but the remaining sounds are
    // still tried.
    ok = ResWrite(s.id) >= 0 && ok;
  }
  // The close comes first so that it happens even after a failure, and its own failure counts too.
  return ResCloseResFile(f) == 0 && ok;
}
