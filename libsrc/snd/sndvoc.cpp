/*
 * Reads and writes Creative Voice data. SndParseVoc walks the chain of blocks to the first sound
 * block and describes its samples in place, without copying, so the data must outlive the
 * SndSampleInfo. SndBuildVoc writes a header, one sound block and a terminator; SndWriteVoc and
 * SndBuildTone are built on it.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "qzbytes.h"
#include "snd.h"

namespace {

uint32_t rd24(const uint8_t* p) { return p[0] | (p[1] << 8) | ((uint32_t)p[2] << 16); }

void put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back((uint8_t)x);
  v.push_back((uint8_t)(x >> 8));
}
void put24(std::vector<uint8_t>& v, uint32_t x) {
  put16(v, x);
  v.push_back((uint8_t)(x >> 16));
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
  put16(v, x);
  put16(v, x >> 16);
}

// Samples at offset 6 of a sound-data block of length len at block start b;
// a block cut short by the end of the data keeps what is there.
bool take_samples(uint32_t b, uint32_t len, uint32_t head, uint32_t size, SndSampleInfo* out,
                  const uint8_t* data) {
  // The block length also counts the head - 4 parameter bytes: a length of 1002 with head 6 leaves
  // 1000 bytes of samples. Both tests come first, so that neither subtraction below can wrap.
  if (len < head - 4 || b + head > size) return false;
  uint32_t n = len - (head - 4);
  if (n > size - (b + head)) n = size - (b + head);
  out->data = data + b + head;
  out->length = n;
  return n > 0;
}

}  // namespace

bool SndParseVoc(const uint8_t* data, uint32_t size, SndSampleInfo* out) {
  if (!data || !out || size < 21) return false;
  uint32_t b = data[20];
  while (b + 4 <= size) {
    uint32_t type = data[b], len = rd24(data + b + 1);
    // Each step moves on by at least the 4-byte block head, so the walk ends.
    uint64_t next = (uint64_t)b + 4 + len;
    switch (type) {
      case 0:
        return false;
      case 1:
        if (b + 6 > size) return false;
        // The divisor runs from 1 to 256, never 0: a byte of 156 gives 1000000 / 100 = 10000 Hz.
        out->rate = 1000000u / (256u - data[b + 4]);
        out->format = 0;
        out->flags = 0;
        return take_samples(b, len, 6, size, out, data);
      case 8: {
        if (b + 8 > size || next + 4 > size) return false;
        uint32_t tc = GetLE16(data + b + 4);
        bool stereo = data[b + 7] != 0;
        // This block sets rate and channels for the sound block after it, whose own rate byte is
        // passed over. A constant of 55536 gives 25600 Hz in mono and 12800 Hz in stereo.
        out->rate = (stereo ? 128000000u : 256000000u) / (65536u - tc);
        out->format = stereo ? SND_STEREO : 0;
        out->flags = 0;
        uint32_t nb = (uint32_t)next;
        return take_samples(nb, rd24(data + nb + 1), 6, size, out, data);
      }
      case 9: {
        if (b + 16 > size) return false;
        uint32_t rate = GetLE32(data + b + 4), codec = GetLE16(data + b + 10);
        uint8_t channels = data[b + 9];
        // Only plain PCM can be played; a compressed block would come out as noise.
        if (rate == 0 || (codec != 0 && codec != 4)) return false;
        out->rate = rate;
        out->format = (codec == 4 ? SND_16BIT : 0) | (channels != 1 ? SND_STEREO : 0);
        out->flags = 0;
        return take_samples(b, len, 16, size, out, data);
      }
      default:
        break;
    }
    if (next > size) return false;
    b = (uint32_t)next;
  }
  return false;
}

std::vector<uint8_t> SndBuildVoc(const uint8_t* samples, uint32_t bytes, uint32_t rate, uint32_t format) {
  bool type1 = false;
  uint32_t tc = 0;
  // The short block keeps the rate in one byte, so it serves only 8-bit mono at rates that divide
  // 1000000 evenly: 10000 is stored as 156 and reads back exactly, while 22050 needs the longer
  // block.
  if (format == 0 && rate >= 3922 && 1000000u % rate == 0) {
    tc = 256u - 1000000u / rate;
    type1 = true;
  }
  uint32_t head = type1 ? 2 : 12;
  // The 24-bit block length has to hold the parameters as well as the samples.
  if (rate == 0 || bytes > 0xFFFFFFu - head) return {};
  uint32_t version = type1 ? 0x010A : 0x0114;
  static const char kMagic[] = "Creative Voice File\x1A";
  std::vector<uint8_t> v(kMagic, kMagic + 20);
  put16(v, 26);
  put16(v, version);
  put16(v, (~version + 0x1234) & 0xFFFF);
  if (type1) {
    v.push_back(1);
    put24(v, bytes + 2);
    v.push_back((uint8_t)tc);
    v.push_back(0);  // 8-bit PCM
  } else {
    bool wide = format & SND_16BIT;
    v.push_back(9);
    put24(v, bytes + 12);
    put32(v, rate);
    v.push_back(wide ? 16 : 8);
    v.push_back((format & SND_STEREO) ? 2 : 1);
    put16(v, wide ? 4 : 0);
    put32(v, 0);
  }
  v.insert(v.end(), samples, samples + bytes);
  v.push_back(0);
  return v;
}

bool SndWriteVoc(const char* path, const uint8_t* samples, uint32_t bytes, uint32_t rate, uint32_t format) {
  std::vector<uint8_t> v = SndBuildVoc(samples, bytes, rate, format);
  if (v.empty() || !path) return false;
  FILE* f = fopen(path, "wb");
  if (!f) return false;
  bool ok = fwrite(v.data(), 1, v.size(), f) == v.size();
  // Closing flushes what is still buffered and can fail, so its result counts too; it comes first
  // in the test so that the file is closed even after a short write.
  ok = (fclose(f) == 0) && ok;
  return ok;
}

std::vector<uint8_t> SndBuildTone(uint32_t hz, uint32_t ms) {
  const uint32_t rate = 22050;
  uint32_t n = (uint32_t)((uint64_t)rate * ms / 1000);
  std::vector<uint8_t> s(n);
  for (uint32_t i = 0; i < n; i++) {
    // The ramp takes 200 samples at each end. A swing of 90 around 128 stays within 38 to 218,
    // inside a byte.
    double fade = std::min(1.0, std::min(i, n - 1 - i) / 200.0);  // no clicks at either end
    s[i] = (uint8_t)std::lround(128 + 90 * fade * std::sin(2 * M_PI * hz * i / rate));
  }
  return SndBuildVoc(s.data(), n, rate, 0);
}
