/*
 * Decodes video frames made of 4 x 4 pixel blocks and draws them into the current canvas. Draw4x4
 * works in two passes: doHuffmanReading turns the bit stream into block codes row by row while
 * B4RowStreamBytes checks them, and only then do the renderers walk the same codes and take masks
 * and indices from the second stream. Map, tables and 16-bit colours sit in the global
 * draw4x4_state, which borrows its pointers from the caller. Draw4x4Reset has to supply usable
 * tables before a frame can be drawn, and Draw4x4Forget drops the pointers before their memory
 * goes away.
 */
#include "draw4x4.h"

#include <cstring>
#include <vector>

#include "2d.h"
#include "qzbytes.h"

Draw4x4State draw4x4_state = {};

namespace {


inline uint32_t table_entry(uint32_t i) {
  const uint8_t* t = draw4x4_state.tables + 3 * size_t(i);
  return uint32_t(t[0]) | (uint32_t(t[1]) << 8) | (uint32_t(t[2]) << 16);
}

// Bytes past the stream's end read as zero so that the last code can be
// looked up; consuming them marks the stream bad.
inline void fill(B4BitStream* s) {
  // Tops acc up to at least 25 unread bits, enough for the 12-bit lookup. A new byte goes right
  // under the unread ones: with 5 bits held it is shifted by 19 and fills bits 19 to 26.
  while (s->bits <= 24) {
    uint32_t b = s->p < s->end ? *s->p++ : 0;
    s->acc |= b << (24 - s->bits);
    s->bits += 8;
  }
}

inline bool consume(B4BitStream* s, int n) {
  if (uint64_t(n) > s->left) {
    s->bad = true;
    return false;
  }
  s->left -= uint64_t(n);
  s->acc = n >= 32 ? 0 : s->acc << n;
  s->bits -= n;
  return true;
}

constexpr int kSetSize[8] = {0, 0, 4, 8, 16, 0, 0, 0};
// Bytes per block by kind: 16 pixels at 1, 2, 3 and 4 bits make 2, 4, 6 and 8. Eight slots cover
// each value that the 3-bit mask in b4_kind can give.
constexpr int kStreamBytes[8] = {0, 2, 4, 6, 8, 0, 0, 0};

// Index of pixel (i, j) for the colour-set kinds, from the block's bytes.
inline int set_index(uint32_t kind, const uint8_t* q, int i, int j) {
  switch (kind) {
    case B4_SET4:
      return int((GetLE32(q) >> (2 * (4 * i + j))) & 3);
    case B4_SET8: {
      // Eight-colour indices take 48 bits. The upper two rows use the low 24 bits of the first
      // word; the lower two are gathered from bytes 3 to 5, so pixel (2, 1) is bits 3 to 5 of w.
      if (i < 2) return int((GetLE32(q) >> (12 * i + 3 * j)) & 7);
      uint32_t w = (GetLE32(q) >> 24) | (uint32_t(GetLE16(q + 4)) << 8);
      return int((w >> (12 * (i - 2) + 3 * j)) & 7);
    }
    default: {
      uint8_t b = q[2 * i + (j >> 1)];
      return (j & 1) ? b >> 4 : b & 15;
    }
  }
}

// One block at dest (pixels of type P, stride in pixels); conv maps a colour
// to a pixel.
template <typename P, typename Conv>
inline void render_block(uint32_t code, P* dest, int stride, const uint8_t* q, Conv conv, bool wide) {
  const uint32_t kind = b4_kind(code), v = b4_param(code);
  switch (kind) {
    case B4_FILL: {
      if (wide) {
        P c = conv(v & 0xFF);
        for (int i = 0; i < 4; i++)
          for (int j = 0; j < 4; j++) dest[i * stride + j] = c;
      } else {
        // The row word (v << 16) | v, written little-endian.
        const uint32_t w = (v << 16) | v;
        // At 8 bits a fill holds two colours for alternate columns: v = 0x0102 gives each row the
        // pixels 02 01 02 01. The wide path uses the low byte alone.
        for (int i = 0; i < 4; i++)
          for (int j = 0; j < 4; j++) dest[i * stride + j] = P((w >> (8 * j)) & 0xFF);
      }
      break;
    }
    case B4_TWO: {
      const uint32_t mask = GetLE16(q), c0 = v & 0xFF, c1 = (v >> 8) & 0xFF;
      for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
          const bool set = (mask >> (4 * i + j)) & 1;
          // A c0 of 0 is transparent: pixels whose mask bit is clear keep what was there before.
          // c1 is written even when it is 0.
          if (c0) dest[i * stride + j] = conv(set ? c1 : c0);
          else if (set) dest[i * stride + j] = conv(c1);
        }
      break;
    }
    case B4_SET4:
    case B4_SET8:
    case B4_SET16: {
      const uint8_t* set = draw4x4_state.map + v;
      // Only the first colour of the set decides transparency: when it is 0, pixels with index 0
      // are left alone.
      const bool opaque = set[0] != 0;
      for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
          int k = set_index(kind, q, i, j);
          if (opaque || k) dest[i * stride + j] = conv(set[k]);
        }
      break;
    }
    default:
      break;
  }
}

template <typename P, typename Conv>
const uint8_t* render_row(const uint32_t* list, int entries, int count, P* dest, int stride,
                          const uint8_t* stream, Conv conv, bool wide) {
  int pos = 0;
  for (int e = 0; e < entries && pos < count; e++) {
    const uint32_t code = list[e], kind = b4_kind(code);
    if (kind == B4_SKIP) {
      pos += int(b4_param(code)) + 1;
      continue;
    }
    render_block(code, dest + 4 * pos, stride, stream, conv, wide);
    stream += kStreamBytes[kind];
    pos++;
  }
  return stream;
}

}  // namespace

bool HuffExpandFlashTables(uint8_t* dest, uint32_t size, const uint8_t* packed, uint32_t packed_bytes,
                           uint32_t entry_size) {
  if (!dest || entry_size < 1 || entry_size > 4) return false;
  uint32_t at = 0, pos = 0;
  while (size - at >= entry_size) {
    if (!packed || packed_bytes - pos < 4) {
      memset(dest + at, 0, size - at);
      return false;
    }
    const uint32_t w = GetLE32(packed + pos);
    pos += 4;
    const uint32_t entry = w & 0xFFFFFF;
    // The word 0x02030201 with 3-byte entries writes 01 02 03 twice. A count of 0 writes nothing
    // and the next word is read.
    for (uint32_t n = w >> 24; n > 0 && size - at >= entry_size; n--)
      for (uint32_t b = 0; b < entry_size; b++) dest[at++] = uint8_t(entry >> (8 * b));
  }
  memset(dest + at, 0, size - at);
  return true;
}

void Draw4x4Reset(const uint8_t* map, uint32_t map_size, const uint8_t* tables, uint32_t table_size) {
  Draw4x4State& st = draw4x4_state;
  st.map = map;
  st.map_size = map ? map_size : 0;
  st.table_entries = tables ? table_size / 3 : 0;
  st.tables = st.table_entries >= B4_TOP_ENTRIES ? tables : nullptr;
  if (!st.tables) st.table_entries = 0;
  // The pixel mode is fixed by the canvas that is current at this call; Draw4x4 later refuses a
  // canvas of another type.
  if (grd_canvas && grd_canvas->bm.type == BMT_FLAT16) {
    gr_make_pal1555_from_pal888(st.clut16, grd_pal);
    gr_set_pal16(st.clut16, 0);
    st.flat16 = 1;
  } else {
    st.flat16 = 0;
  }
}

void Draw4x4SetMap(const uint8_t* map, uint32_t map_size) {
  draw4x4_state.map = map;
  draw4x4_state.map_size = map ? map_size : 0;
}

void Draw4x4Forget(const uint8_t* map, const uint8_t* tables) {
  Draw4x4State& st = draw4x4_state;
  if (map && st.map == map) Draw4x4SetMap(nullptr, 0);
  if (tables && st.tables == tables) {
    st.tables = nullptr;
    st.table_entries = 0;
  }
}

void B4BitStreamInit(B4BitStream* s, const uint8_t* p, const uint8_t* end) {
  s->p = p;
  s->end = end;
  s->acc = 0;
  s->bits = 0;
  s->left = end > p ? uint64_t(end - p) * 8 : 0;
  s->bad = false;
}

int doHuffmanReading(B4BitStream* s, uint32_t* list, int count) {
  const Draw4x4State& st = draw4x4_state;
  if (!st.tables || count > B4_MAX_ROW_BLOCKS) return -1;
  int n = 0;
  while (count > 0) {
    fill(s);
    uint32_t e = table_entry(s->acc >> 20);
    uint32_t len = (e >> B4_LEN_SHIFT) & 15;
    if (len) {
      if (!consume(s, int(len))) return -1;
    } else {
      // Codes longer than 12 bits go on in 16-entry sub-tables, up to 4 bits per level. Each level
      // takes bits from the stream, so even a sub-table that points to itself ends when they run
      // out.
      if (!consume(s, 12)) return -1;
      for (;;) {
        const uint32_t sub = e & 0xFFFFFF;
        // table_entries is at least 4096 here, so the subtraction cannot wrap, and sub + 15 stays
        // inside the table.
        if (sub > st.table_entries - 16) return -1;
        fill(s);
        e = table_entry(sub + (s->acc >> 28));
        len = (e >> B4_LEN_SHIFT) & 15;
        if (!consume(s, len ? int(len) : 4)) return -1;
        if (len) break;
      }
    }
    uint32_t code = e & 0xFFFFFF;
    count--;
    const uint32_t kind = b4_kind(code);
    if (kind == B4_SKIP) {
      fill(s);
      uint32_t r = s->acc >> 27;
      if (!consume(s, 5)) return -1;
      // 31 means the rest of the row. With 40 blocks left, count is 39 after the decrement, r
      // becomes 39, and the entry covers 40 blocks: this one and 39 more.
      if (r == 31) r = uint32_t(count);
      code = b4_code(B4_SKIP, r);
      count -= int(r);
    } else if (kind >= B4_REPEAT) {
      if (n == 0) return -1;  // nothing to repeat
      code = list[n - 1];
    }
    if (n == B4_MAX_ROW_BLOCKS) return -1;
    list[n++] = code;
  }
  return n;
}

long B4RowStreamBytes(const uint32_t* list, int entries, int count) {
  const Draw4x4State& st = draw4x4_state;
  long bytes = 0;
  int pos = 0;
  for (int e = 0; e < entries && pos < count; e++) {
    const uint32_t kind = b4_kind(list[e]), v = b4_param(list[e]);
    if (kind == B4_SKIP) {
      pos += int(v) + 1;
      continue;
    }
    // Testing v against map_size first keeps the subtraction from wrapping. In a 100-byte map a
    // 16-colour set at 90 has only 10 bytes and is refused.
    if (kSetSize[kind] && (!st.map || v > st.map_size || st.map_size - v < uint32_t(kSetSize[kind]))) return -1;
    bytes += kStreamBytes[kind];
    pos++;
  }
  return bytes;
}

const uint8_t* doRenderBlocks(const uint32_t* list, int entries, int count, uint8_t* dest, int stride,
                              const uint8_t* stream) {
  return render_row(list, entries, count, dest, stride, stream, [](uint32_t c) { return uint8_t(c); }, false);
}

const uint8_t* doRenderBlocks16(const uint32_t* list, int entries, int count, uint16_t* dest, int stride,
                                const uint8_t* stream) {
  const uint16_t* clut = draw4x4_state.clut16;
  return render_row(list, entries, count, dest, stride, stream, [clut](uint32_t c) { return clut[c & 0xFF]; },
                    true);
}

bool Draw4x4(const uint8_t* frame, int width, int height, uint32_t size) {
  const Draw4x4State& st = draw4x4_state;
  grs_canvas* c = grd_canvas;
  if (!st.tables || !frame || size < 2 || width < 0 || height < 0 || !c || !c->bm.bits) return false;
  const int bw = width / 4, bh = height / 4;
  if (bw > B4_MAX_ROW_BLOCKS || bw * 4 > c->bm.w || bh * 4 > c->bm.h) return false;
  const bool wide = st.flat16 != 0;
  if (wide ? c->bm.type != BMT_FLAT16 : (c->bm.type != BMT_FLAT8 && c->bm.type != BMT_DEVICE)) return false;
  if (c->bm.row < bw * 4 * (wide ? 2 : 1)) return false;
  if (wide && (reinterpret_cast<uintptr_t>(c->bm.bits) & 1)) return false;
  const uint32_t second = GetLE16(frame);
  if (second < 2 || second > size) return false;

  // Decode and check the whole frame before drawing any of it.
  static std::vector<uint32_t> codes;
  // Both vectors are static, so their storage is reused from frame to frame, and two calls must
  // not overlap.
  static std::vector<int> counts;
  codes.resize(size_t(bh) * B4_MAX_ROW_BLOCKS);
  counts.resize(size_t(bh));
  B4BitStream s;
  B4BitStreamInit(&s, frame + 2, frame + size);
  uint64_t stream_bytes = 0;
  for (int r = 0; r < bh; r++) {
    uint32_t* list = codes.data() + size_t(r) * B4_MAX_ROW_BLOCKS;
    const int n = doHuffmanReading(&s, list, bw);
    if (n < 0) return false;
    const long b = B4RowStreamBytes(list, n, bw);
    if (b < 0) return false;
    stream_bytes += uint64_t(b);
    counts[size_t(r)] = n;
  }
  // The renderers walk the codes by the same rule as B4RowStreamBytes, so this total is just what
  // they will read from q.
  if (stream_bytes > size - second) return false;

  const uint8_t* q = frame + second;
  for (int r = 0; r < bh; r++) {
    const uint32_t* list = codes.data() + size_t(r) * B4_MAX_ROW_BLOCKS;
    if (wide) {
      const int stride = c->bm.row / 2;
      uint16_t* d = reinterpret_cast<uint16_t*>(c->bm.bits) + size_t(r) * 4 * stride;
      q = doRenderBlocks16(list, counts[size_t(r)], bw, d, stride, q);
    } else {
      uint8_t* d = c->bm.bits + size_t(r) * 4 * c->bm.row;
      q = doRenderBlocks(list, counts[size_t(r)], bw, d, c->bm.row, q);
    }
  }
  return true;
}
