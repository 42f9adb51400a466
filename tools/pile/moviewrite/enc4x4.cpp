/*
 * Encodes a sequence of 8-bit pictures as 4x4 blocks, each written as a variable-length code with
 * optional bytes in a second stream. A first pass turns every picture into tokens, skipping blocks
 * that equal the previous picture, while Encoder gathers the colour sets that the symbols refer to
 * by offset. Only then are code lengths chosen, because one table built from the symbol counts of
 * all pictures serves every frame. A last pass writes the frames with those codes, and the colour
 * sets and tables go into the movie ahead of the pictures.
 */
#include <algorithm>
#include <map>
#include <unordered_map>

#include "draw4x4.h"
#include "moviewrite.h"

namespace {

// One emitted code of a row: a symbol, the bits that follow it in the bit
// stream (a skip's run) and the bytes it takes from the second stream.
struct Token {
  uint32_t symbol;
  int extra_bits;
  uint32_t extra;
  uint8_t bytes[8];
  int nbytes;
};

// Both symbols are emitted with parameter 0 only, so comparing whole symbols is enough to
// recognise them.
constexpr uint32_t kSkip = b4_code(B4_SKIP, 0);
constexpr uint32_t kRepeat = b4_code(B4_REPEAT, 0);

struct Encoder {
  std::vector<uint8_t> map;
  std::map<std::vector<uint8_t>, uint32_t> sets;
  bool ok = true;

  // Returns where the set starts in map, appending it only when it is new. An offset too large for
  // a symbol's parameter clears ok and yields 0; encoding runs on, and Enc4x4Encode rejects the
  // result before writing any output.
  uint32_t set_offset(const std::vector<uint8_t>& set) {
    auto it = sets.find(set);
    if (it != sets.end()) return it->second;
    const uint32_t at = uint32_t(map.size());
    if (at > B4_PARAM_MASK) {
      ok = false;
      return 0;
    }
    map.insert(map.end(), set.begin(), set.end());
    sets.emplace(set, at);
    return at;
  }

  // The code and second-stream bytes that paint px exactly.
  Token block(const uint8_t px[16]) {
    std::vector<uint8_t> colours;
    for (int k = 0; k < 16; k++)
      if (std::find(colours.begin(), colours.end(), px[k]) == colours.end()) colours.push_back(px[k]);
    Token t{};
    if (colours.size() == 1) {
      t.symbol = b4_code(B4_FILL, colours[0] | (uint32_t(colours[0]) << 8));
      return t;
    }
    // Sorted, so that blocks of the same colours share a set; a zero first
    // colour would make its pixels transparent.
    std::sort(colours.begin(), colours.end());
    if (colours[0] == 0) std::swap(colours[0], colours[1]);
    if (colours.size() == 2) {
      // Bit k is set where pixel k has the second colour. With colours 5 and 9 the parameter is
      // 0x0905, and a 9 in the top left pixel alone gives mask 1.
      uint32_t mask = 0;
      for (int k = 0; k < 16; k++)
        if (px[k] == colours[1]) mask |= 1u << k;
      t.symbol = b4_code(B4_TWO, colours[0] | (uint32_t(colours[1]) << 8));
      t.bytes[0] = uint8_t(mask);
      t.bytes[1] = uint8_t(mask >> 8);
      t.nbytes = 2;
      return t;
    }
    const size_t slots = colours.size() <= 4 ? 4 : colours.size() <= 8 ? 8 : 16;
    std::vector<uint8_t> set = colours;
    // Padding repeats a colour already present; no index points at it, since idx is looked up in
    // the unpadded list.
    set.resize(slots, colours[0]);
    uint32_t idx[16];
    for (int k = 0; k < 16; k++) idx[k] = uint32_t(std::find(colours.begin(), colours.end(), px[k]) - colours.begin());
    const uint32_t v = set_offset(set);
    if (slots == 4) {
      uint32_t w = 0;
      for (int k = 0; k < 16; k++) w |= idx[k] << (2 * k);
      t.symbol = b4_code(B4_SET4, v);
      for (int b = 0; b < 4; b++) t.bytes[b] = uint8_t(w >> (8 * b));
      t.nbytes = 4;
    } else if (slots == 8) {
      uint32_t lo = 0, hi = 0;  // rows 0-1 and rows 2-3, 12 bits a row
      for (int k = 0; k < 8; k++) lo |= idx[k] << (3 * k);
      for (int k = 0; k < 8; k++) hi |= idx[8 + k] << (3 * k);
      // Sixteen 3-bit indices make 48 bits: w takes the 24 of lo and the low 8 of hi, x the
      // remaining 16.
      const uint32_t w = lo | ((hi & 0xFF) << 24), x = hi >> 8;
      t.symbol = b4_code(B4_SET8, v);
      for (int b = 0; b < 4; b++) t.bytes[b] = uint8_t(w >> (8 * b));
      t.bytes[4] = uint8_t(x);
      t.bytes[5] = uint8_t(x >> 8);
      t.nbytes = 6;
    } else {
      t.symbol = b4_code(B4_SET16, v);
      for (int i = 0; i < 4; i++) {
        t.bytes[2 * i] = uint8_t(idx[4 * i] | (idx[4 * i + 1] << 4));
        t.bytes[2 * i + 1] = uint8_t(idx[4 * i + 2] | (idx[4 * i + 3] << 4));
      }
      t.nbytes = 8;
    }
    return t;
  }
};

// The smallest k with 2^k >= n: 5 gives 3, 1 gives 0.
int ceil_log2(size_t n) {
  int k = 0;
  while ((size_t(1) << k) < n) k++;
  return k;
}

struct Code {
  uint32_t bits;
  int len;
};

}  // namespace

// Run-length packs the entries into little-endian words, with the low 24 bits of the entry below a
// repeat count of 1 to 255. 300 equal entries become two words, with counts 255 and 45.
std::vector<uint8_t> Enc4x4PackTables(const std::vector<uint32_t>& entries) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < entries.size();) {
    size_t n = 1;
    while (n < 255 && i + n < entries.size() && entries[i + n] == entries[i]) n++;
    const uint32_t w = (entries[i] & 0xFFFFFF) | (uint32_t(n) << 24);
    for (int b = 0; b < 4; b++) out.push_back(uint8_t(w >> (8 * b)));
    i += n;
  }
  return out;
}

// Only whole blocks are coded; columns and rows past the last multiple of four are left out. The
// early failures leave out untouched, but a frame whose bit stream is too long returns false with
// out partly filled.
bool Enc4x4Encode(const std::vector<std::vector<uint8_t>>& pictures, int w, int h, Enc4x4Movie* out) {
  if (w < 0 || h < 0 || w / 4 > B4_MAX_ROW_BLOCKS) return false;
  const int bw = w / 4, bh = h / 4;
  for (const auto& p : pictures)
    if (p.size() < size_t(w) * size_t(h)) return false;

  Encoder enc;
  std::vector<std::vector<Token>> rows;  // per frame, per block row
  std::unordered_map<uint32_t, uint64_t> freq;
  for (size_t f = 0; f < pictures.size(); f++) {
    const uint8_t* cur = pictures[f].data();
    // The first picture has nothing to compare with, so all its blocks are painted.
    const uint8_t* prev = f ? pictures[f - 1].data() : nullptr;
    for (int r = 0; r < bh; r++) {
      std::vector<Token> row;
      int run = 0;
      auto flush_run = [&](bool to_row_end) {
        while (run > 0) {
          // A run of 31 in the code means the rest of the row.
          int n = to_row_end ? run : std::min(run, 31);
          // The extra bits hold the run less one, 0 to 30, which frees 31 for the rest of the row.
          // A run of 40 before a painted block becomes 31 and 9, stored as 30 and 8.
          Token t{kSkip, 5, to_row_end ? 31u : uint32_t(n - 1), {}, 0};
          row.push_back(t);
          run -= n;
        }
      };
      for (int b = 0; b < bw; b++) {
        uint8_t px[16];
        bool same = prev != nullptr;
        for (int i = 0; i < 4; i++)
          for (int j = 0; j < 4; j++) {
            const size_t at = size_t(4 * r + i) * size_t(w) + size_t(4 * b + j);
            px[4 * i + j] = cur[at];
            same = same && prev[at] == cur[at];
          }
        if (same) {
          run++;
          continue;
        }
        flush_run(false);
        Token t = enc.block(px);
        if (!row.empty() && row.back().symbol != kSkip) {
          const Token& last = row.back();
          uint32_t last_code = last.symbol;
          // Looks back through repeats to the code they stand for. It cannot end on a skip,
          // because a repeat is never placed right after one. Only the symbol is replaced: the
          // token keeps its own bytes, so two-colour blocks with different masks can still repeat.
          for (auto it = row.rbegin(); last_code == kRepeat && it != row.rend(); ++it) last_code = it->symbol;
          if (last_code == t.symbol) t.symbol = kRepeat;
        }
        row.push_back(t);
      }
      flush_run(true);
      for (const Token& t : row) freq[t.symbol]++;
      rows.push_back(std::move(row));
    }
  }
  if (!enc.ok) return false;

  // Codes: up to 4,096 symbols share one length; beyond, the least frequent
  // go to 16-bit codes through sub-tables.
  std::vector<std::pair<uint64_t, uint32_t>> order;
  for (const auto& [sym, n] : freq) order.emplace_back(n, sym);
  // Ties are broken by symbol, so the output does not depend on the hash map's order.
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  // With no blocks at all, order[0] must still exist to fill the table below.
  if (order.empty()) order.emplace_back(0, b4_code(B4_FILL, 0));
  const size_t n = order.size();
  std::unordered_map<uint32_t, Code> codes;
  std::vector<uint32_t> table(B4_TOP_ENTRIES, (12u << B4_LEN_SHIFT) | order[0].second);
  if (n <= B4_TOP_ENTRIES) {
    // At least one bit, even for a single symbol.
    const int k = std::max(1, ceil_log2(n));
    for (size_t i = 0; i < n; i++) {
      codes[order[i].second] = Code{uint32_t(i), k};
      // Code i owns each 12-bit index that starts with its k bits. Five symbols give k = 3 and 512
      // entries apiece; the rest keep the default set above.
      for (size_t e = i << (12 - k); e < (i + 1) << (12 - k); e++)
        table[e] = (uint32_t(k) << B4_LEN_SHIFT) | order[i].second;
    }
  } else {
    // A sub-table uses up one top entry and adds 16, a net gain of 15, so the excess is divided by
    // 15 and rounded up. 4,097 symbols need one sub-table, leaving 4,095 direct codes and two
    // symbols inside it.
    const size_t subs = (n - B4_TOP_ENTRIES + 14) / 15;
    if (subs > B4_TOP_ENTRIES) return false;
    const size_t leaves = B4_TOP_ENTRIES - subs;
    table.resize(B4_TOP_ENTRIES + 16 * subs, (4u << B4_LEN_SHIFT) | order[0].second);
    for (size_t i = 0; i < leaves; i++) {
      codes[order[i].second] = Code{uint32_t(i), 12};
      table[i] = (12u << B4_LEN_SHIFT) | order[i].second;
    }
    for (size_t j = 0; j < subs; j++) table[leaves + j] = uint32_t(B4_TOP_ENTRIES + 16 * j);
    for (size_t i = leaves; i < n; i++) {
      const size_t j = (i - leaves) / 16, nib = (i - leaves) % 16;
      // The link's 12-bit index followed by a nibble. The table entry says 4 because it counts the
      // nibble alone.
      codes[order[i].second] = Code{uint32_t(((leaves + j) << 4) | nib), 16};
      table[B4_TOP_ENTRIES + 16 * j + nib] = (4u << B4_LEN_SHIFT) | order[i].second;
    }
  }

  out->block_map = enc.map;
  out->tables.clear();
  // Size in bytes once unpacked, at three bytes an entry.
  const uint32_t expanded = uint32_t(table.size() * 3);
  for (int b = 0; b < 4; b++) out->tables.push_back(uint8_t(expanded >> (8 * b)));
  const std::vector<uint8_t> packed = Enc4x4PackTables(table);
  out->tables.insert(out->tables.end(), packed.begin(), packed.end());

  out->frames.clear();
  for (size_t f = 0; f < pictures.size(); f++) {
    B4BitWriter bits;
    std::vector<uint8_t> second;
    for (int r = 0; r < bh; r++)
      for (const Token& t : rows[f * size_t(bh) + size_t(r)]) {
        const Code c = codes[t.symbol];
        bits.put(c.bits, c.len);
        if (t.extra_bits) bits.put(t.extra, t.extra_bits);
        second.insert(second.end(), t.bytes, t.bytes + t.nbytes);
      }
    bits.flush();
    if (bits.bytes.size() + 2 > 0xFFFF) return false;
    std::vector<uint8_t> frame;
    // The frame opens with the offset of its second stream, counted from the frame's start and so
    // including these two bytes.
    const uint32_t at = uint32_t(bits.bytes.size() + 2);
    frame.push_back(uint8_t(at));
    frame.push_back(uint8_t(at >> 8));
    frame.insert(frame.end(), bits.bytes.begin(), bits.bytes.end());
    frame.insert(frame.end(), second.begin(), second.end());
    out->frames.push_back(std::move(frame));
  }
  return true;
}

// Picture i is added with first + i * step.
void Enc4x4AddToMovie(const Enc4x4Movie& e, MovieWriter* w, uint32_t first, uint32_t step) {
  MovieWriterAdd(w, MOVIE_CHUNK_CODEC, 0, 0, e.block_map.data(), e.block_map.size());
  MovieWriterAdd(w, MOVIE_CHUNK_CODEC, 1, 0, e.tables.data(), e.tables.size());
  for (size_t i = 0; i < e.frames.size(); i++)
    MovieWriterAdd(w, MOVIE_CHUNK_PICTURE, MOVIE_PICTURE_CODEC, first + uint32_t(i) * step, e.frames[i].data(),
                   e.frames[i].size());
}
