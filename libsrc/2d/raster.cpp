// Polygon coverage as span lists, and its shear and transposition for the
// perspective shells.
#include "raster.h"

#include <cstring>

#include "fix.h"
#include "lin_opaque.h"
#include "tmpalloc.h"

namespace {

// Whole part of a coordinate rounded up, as the shells round.
int32_t ceil_whole(fix c) {
  return static_cast<fix>(static_cast<uint32_t>(c) + 0xFFFFu) >> 16;
}
int16_t ceil16(fix c) { return static_cast<int16_t>(ceil_whole(c)); }

struct side {
  int cur;       // vertex the side starts from
  int32_t end;   // first line past the side
  fix x, dx;
};

// Sets up a side at line i, walking by dir (-1 previous, +1 next).  Some
// vertex lies below i whenever i is before the raster's end, so the walk
// stops within n steps.
void setup_side(side &s, int i, int dir, int n, grs_poly_vertex **vpl) {
  int cur = s.cur;
  int next = (cur + dir + n) % n;
  for (int k = 0; k < n && ceil16(vpl[next]->y) <= i; k++) {
    cur = next;
    next = (next + dir + n) % n;
  }
  const grs_poly_vertex *a = vpl[cur], *b = vpl[next];
  s.cur = next;
  s.end = ceil16(b->y);
  // Stepped as the linear mappers step their sides: a perspective polygon
  // covers what a linear one with the same vertices would.
  s.dx = gri_lin_x_step(fix_sub_wrap(b->x, a->x), fix_sub_wrap(b->y, a->y));
  const fix pre = fix_sub_wrap(static_cast<fix>(static_cast<uint32_t>(ceil_whole(a->y)) << 16),
                               a->y);
  s.x = fix_add_wrap(a->x, fix_mul(s.dx, pre));
}

}  // namespace

int32_t *gr_rasterize(grs_poly_vertex **vpl, int n, int32_t *block, size_t block_size) {
  if (n < 1) return nullptr;
  int start = 0;
  int top = ceil16(vpl[0]->y), end = top;
  for (int k = 1; k < n; k++) {
    const int c = ceil16(vpl[k]->y);
    if (c < top) {
      top = c;
      start = k;
    }
    if (c > end) end = c;
  }
  if (!block) {
    if (top >= end) return nullptr;
    block = static_cast<int32_t *>(TempMalloc(static_cast<uint32_t>(gr_raster_size(top, end))));
    if (!block) return nullptr;
  } else if (gr_raster_size(top, end > top ? end : top) > block_size) {
    return nullptr;
  }
  block[0] = top;
  block[1] = end;
  side left{start, top, 0, 0}, right{start, top, 0, 0};
  int32_t *out = block + 2;
  for (int i = top; i < end; i++) {
    if (i >= left.end) setup_side(left, i, -1, n, vpl);
    if (i >= right.end) setup_side(right, i, 1, n, vpl);
    *out++ = ceil16(left.x);
    *out++ = ceil16(right.x);
    left.x = fix_add_wrap(left.x, left.dx);
    right.x = fix_add_wrap(right.x, right.dx);
  }
  return block;
}

void gr_skew_raster(int32_t *raster, fix slope) {
  const int32_t top = raster[0], end = raster[1];
  uint32_t d = static_cast<uint32_t>(slope) * static_cast<uint32_t>(top);
  int32_t *line = raster + 2;
  for (int32_t i = top; i < end; i++, line += 2) {
    const int32_t shift = static_cast<int32_t>(d) >> 16;
    line[0] -= shift;
    line[1] -= shift;
    d += static_cast<uint32_t>(slope);
  }
}

int32_t *gr_flip_raster(int32_t **rasterp) {
  int32_t *raster = *rasterp;
  const int32_t top = raster[0], end = raster[1];
  int32_t c_min = INT32_MAX, c_end = INT32_MIN;
  for (int32_t i = top; i < end; i++) {
    int32_t *line = raster + 2 + 2 * (i - top);
    if (line[1] < line[0]) line[1] = line[0];
    if (line[0] < c_min) c_min = line[0];
    if (line[1] > c_end) c_end = line[1];
  }
  if (top >= end) c_min = c_end = 0;

  int32_t *chunk = static_cast<int32_t *>(TempMalloc(GRD_CHUNK_BYTES));
  if (!chunk) return nullptr;
  const int64_t lines = static_cast<int64_t>(c_end) - c_min;
  if (2 * lines + 4 > GRD_CHUNK_WORDS) {
    TempFree(chunk);
    return nullptr;
  }
  const int32_t C = static_cast<int32_t>(lines);
  int32_t *heads = chunk + 1 - c_min;   // heads[c] for chunk line c
  int32_t *tails = chunk + 1 + C - c_min;
  int32_t *header = chunk + 2 * C + 1;
  chunk[0] = 2 * C + 1;
  std::memset(chunk + 1, 0, sizeof(int32_t) * 2 * static_cast<size_t>(C));
  header[0] = c_min;
  header[1] = c_end;
  header[2] = 0;
  int32_t next_free = 2 * C + 4;

  const auto open_run = [&](int32_t c, int32_t line) {
    int32_t *run = chunk + next_free;
    run[0] = line;
    run[1] = -1;
    run[2] = 0;
    if (heads[c])
      chunk[tails[c] + 2] = next_free;
    else
      heads[c] = next_free;
    tails[c] = next_free;
    next_free += 3;
  };
  int32_t q0 = 0, q1 = 0;  // previous line's span, empty at the start
  int32_t i = top;
  for (; i < end; i++) {
    const int32_t *line = raster + 2 + 2 * (i - top);
    const int32_t x0 = line[0], x1 = line[1];
    // Chunk lines in [x0, x1) that are not in [q0, q1).
    int64_t opens = static_cast<int64_t>(x1) - x0;
    const int32_t o0 = x0 > q0 ? x0 : q0, o1 = x1 < q1 ? x1 : q1;
    if (o1 > o0) opens -= o1 - o0;
    if (next_free + 3 * opens > GRD_CHUNK_WORDS) break;
    // Only the columns that enter or leave: [x0, x1) less [q0, q1), and
    // [q0, q1) less [x0, x1), each at most two pieces.
    const int32_t in0 = x0 < q0 ? x1 < q0 ? x1 : q0 : x0;   // entering before q0
    const int32_t in1 = x1 > q1 ? x0 > q1 ? x0 : q1 : x1;   // entering from q1 on
    for (int32_t c = x0; c < in0; c++) open_run(c, i);
    for (int32_t c = in1; c < x1; c++) open_run(c, i);
    const int32_t out0 = q0 < x0 ? q1 < x0 ? q1 : x0 : q0;  // leaving before x0
    const int32_t out1 = q1 > x1 ? q0 > x1 ? q0 : x1 : q1;  // leaving from x1 on
    for (int32_t c = q0; c < out0; c++) chunk[tails[c] + 1] = i;
    for (int32_t c = out1; c < q1; c++) chunk[tails[c] + 1] = i;
    q0 = x0;
    q1 = x1;
  }
  for (int32_t c = q0; c < q1; c++) chunk[tails[c] + 1] = i;

  if (i >= end) {
    *rasterp = nullptr;
  } else if (i == top) {
    TempFree(chunk);
    return nullptr;
  } else {
    int32_t *rest = raster + 2 * (i - top);  // the entry of line i - 1
    rest[0] = i;
    rest[1] = end;
    *rasterp = rest;
  }
  return chunk;
}

void raster_poly(uint8_t colour, int n, grs_poly_vertex **vpl) {
  int32_t *raster = gr_rasterize(vpl, n, nullptr);
  if (!raster) return;
  // Kept inside the canvas's bitmap: the raster is not clipped.
  const grs_bitmap &bm = grd_canvas->bm;
  const int32_t top = raster[0], end = raster[1];
  for (int32_t i = top < 0 ? 0 : top; i < end && i < bm.h; i++) {
    const int32_t *line = raster + 2 + 2 * (i - top);
    int32_t x0 = line[0], x1 = line[1];
    if (x0 < 0) x0 = 0;
    if (x1 > bm.w) x1 = bm.w;
    if (x1 <= x0) continue;
    uint8_t *p = bm.bits + static_cast<size_t>(i) * bm.row + x0;
    const uint32_t four = colour * 0x01010101u;
    int32_t k = x1 - x0;
    for (; k >= 4; k -= 4, p += 4) std::memcpy(p, &four, 4);
    for (; k > 0; k--) *p++ = colour;
  }
  TempFree(raster);
}
