// Start-up, shut-down, the point pool and frames.
#include <cstddef>
#include <cstdint>

#include "2d.h"
#include "3d.h"
#include "dbg.h"
#include "fault.h"
#include "g3pool.h"
#include "memall.h"

namespace {

// The free list's links and a free mark per point live beside the pool,
// not in the points: a pointer does not fit a point's 32-bit first field,
// and a stale write through a freed point cannot break the list this way.
g3s_point** pool_links;
uint8_t* pool_free;
int free_count;
bool exhaustion_reported;  // once per frame is enough for the log

constexpr g3s_matrix kIdentity = {FIX_UNIT, 0, 0, 0, FIX_UNIT, 0, 0, 0, FIX_UNIT};

void reset_object_frame() {
  g3d_view_state.object_matrix = kIdentity;
  g3d_view_state.object_translation = {0, 0, 0};
}

// Index of p in the pool, or -1 when p is not one of its points.
long pool_index(const g3s_point* p) {
  const g3s_view_state& vs = g3d_view_state;
  if (!p || !vs.pool) return -1;
  const uintptr_t base = reinterpret_cast<uintptr_t>(vs.pool);
  const uintptr_t at = reinterpret_cast<uintptr_t>(p);
  if (at < base) return -1;
  const uintptr_t off = at - base;
  if (off % sizeof(g3s_point) != 0) return -1;
  const uintptr_t k = off / sizeof(g3s_point);
  if (k >= vs.pool_size) return -1;
  return static_cast<long>(k);
}

void release_pool() {
  MemFree(g3d_view_state.pool);
  g3d_view_state.pool = nullptr;
  g3d_view_state.pool_size = 0;
  g3d_view_state.free_list = nullptr;
  pool_links = nullptr;
  pool_free = nullptr;
  free_count = 0;
}

void push_free(g3s_point* p, long k) {
  pool_links[k] = g3d_view_state.free_list;
  pool_free[k] = 1;
  g3d_view_state.free_list = p;
  free_count++;
}

g3s_point* pop_free() {
  g3s_point* p = g3d_view_state.free_list;
  const long k = p - g3d_view_state.pool;
  g3d_view_state.free_list = pool_links[k];
  pool_free[k] = 0;
  free_count--;
  return p;
}

}  // namespace

void g3_pool_exhausted() {
  if (exhaustion_reported) return;
  exhaustion_reported = true;
  DbgWarning("g3: point pool exhausted (%d points)\n", int(g3d_view_state.pool_size));
}

int g3_init(uint16_t n, int ax, int ay, int az) {
  g3s_view_state& vs = g3d_view_state;

  // Sort the axis numbers by three compare-exchanges; the swap bits say
  // which exchanges happened, the flip bits which sorted axis was negated.
  int a[3] = {ax, ay, az};
  bool f[3];
  for (int k = 0; k < 3; k++) {
    f[k] = a[k] < 0;
    if (f[k]) a[k] = static_cast<int>(0u - static_cast<unsigned>(a[k]));
  }
  uint8_t swaps = 0;
  auto exchange = [&](int i, int j, uint8_t bit) {
    if (a[i] >= a[j]) {
      const int t = a[i];
      a[i] = a[j];
      a[j] = t;
      const bool tf = f[i];
      f[i] = f[j];
      f[j] = tf;
      swaps |= bit;
    }
  };
  exchange(0, 1, 1);
  exchange(0, 2, 2);
  exchange(1, 2, 4);
  vs.axis_swaps = swaps;
  vs.axis_flips = static_cast<uint8_t>((f[0] ? 1 : 0) | (f[1] ? 2 : 0) | (f[2] ? 4 : 0));

  if (n == 0) return 0;
  const size_t points = size_t(n) * sizeof(g3s_point);
  const size_t links = size_t(n) * sizeof(g3s_point*);
  void* block = MemAlloc(points + links + n);
  if (!block) return 0;

  // A second start-up replaces the pool rather than leaking it.
  release_pool();
  uint8_t* bytes = static_cast<uint8_t*>(block);
  vs.pool = static_cast<g3s_point*>(block);
  pool_links = reinterpret_cast<g3s_point**>(bytes + points);
  pool_free = bytes + points + links;
  for (size_t k = 0; k < n; k++) {
    vs.pool[k] = g3s_point{};
    pool_links[k] = nullptr;
    pool_free[k] = 0;
  }
  vs.pool_size = n;
  // No point is free before the first frame starts.
  vs.free_list = nullptr;
  free_count = 0;

  // The divide-fault service records nothing; the projection's two
  // divisions guard themselves. Registered all the same, as the game's
  // start-up expects of the library.
  ex_startup(1);
  ex_push_div_call(reinterpret_cast<const void*>(&g3_project_point),
                   reinterpret_cast<const void*>(&g3_project_point));
  ex_push_div_call(reinterpret_cast<const void*>(&g3_project_list),
                   reinterpret_cast<const void*>(&g3_project_list));

  reset_object_frame();
  return n;
}

void g3_shutdown() { release_pool(); }

g3s_point* g3_alloc_point() {
  if (!g3d_view_state.free_list) {
    g3_pool_exhausted();
    return nullptr;
  }
  return pop_free();
}

void g3_free_point(g3s_point* p) {
  const long k = pool_index(p);
  if (k < 0) {
    DbgWarning("g3_free_point: not a pool point\n");
    return;
  }
  if (pool_free[k]) {
    DbgWarning("g3_free_point: point %d freed twice\n", int(k));
    return;
  }
  push_free(p, k);
}

int g3_alloc_list(int n, g3s_point** out) {
  if (n <= 0) return 0;
  if (free_count < n) {
    g3_pool_exhausted();
    return 0;
  }
  for (int k = 0; k < n; k++) out[k] = pop_free();
  return n;
}

void g3_free_list(int n, g3s_point** list) {
  for (int k = n - 1; k >= 0; k--) g3_free_point(list[k]);
}

g3s_point* g3_dup_point(const g3s_point* p) {
  g3s_point* q = g3_alloc_point();
  if (q) *q = *p;
  return q;
}

int g3_count_free_points() { return free_count; }

void g3_start_frame_size(int w, int h, fix aspect) {
  g3s_view_state& vs = g3d_view_state;
  vs.aspect = aspect;
  vs.canvas_w = w;
  vs.canvas_h = h;
  // Half the size as a fix.
  vs.x_scale = vs.centre_x = static_cast<fix>(static_cast<uint32_t>(w) * 32768u);
  vs.y_scale = vs.centre_y = static_cast<fix>(static_cast<uint32_t>(h) * 32768u);
  reset_object_frame();

  // Every point is free again, in pool order.
  vs.free_list = nullptr;
  free_count = 0;
  for (long k = long(vs.pool_size) - 1; k >= 0; k--) push_free(&vs.pool[k], k);
  exhaustion_reported = false;
}

int g3_end_frame() {
  reset_object_frame();
  return 0;
}

void g3_start_frame() {
  // The screen geometry comes from the current canvas and the display.
  const fix aspect = grd_cap ? grd_cap->aspect : FIX_UNIT;
  const int w = grd_canvas ? grd_canvas->bm.w : 0;
  const int h = grd_canvas ? grd_canvas->bm.h : 0;
  g3_start_frame_size(w, h, aspect);
}
