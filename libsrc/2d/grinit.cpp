// Library start-up, display modes and screens.
#include <cstdlib>
#include <cstring>

#include "2d.h"
#include "tmpalloc.h"
#include "wsdisp.h"

// Holds the library's shared display state and takes it from start-up to a usable screen.
// gr_com_device_init records the device, runs gri_init and fetches the list of modes; gr_set_mode
// accepts only modes from that list and then fills in grd_cap. Screens come after that, since
// gr_alloc_screen lays its bitmaps and canvases over the frame buffers described there, and
// gr_set_screen makes one current.
int grd_active = 0;
// Screens are allocated with one and freed with the other, so both must be replaced together,
// before anything is allocated.
grt_malloc gr_malloc = malloc;
grt_free gr_free = free;
cWinDispDevice *gIComDevice = nullptr;
grs_device_table *grd_device_table = nullptr;
_grs_sys_info grd_info;
static grs_drvcap drvcap;
grs_drvcap *grd_cap = &drvcap;
int grd_mode = -1;
int grd_pages = 1;
grs_screen *grd_screen = nullptr;
grs_canvas *grd_screen_canvas = nullptr;
grs_canvas *grd_visible_canvas = nullptr;
int32_t inverse_table[1024];

static grt_detect grd_detect = nullptr;

namespace {

// The order is part of the mode numbers, see make_mode_table.
constexpr int16_t group_sizes[13][2] = {
    {320, 200}, {320, 240}, {320, 400}, {360, 200}, {360, 240}, {360, 400}, {640, 350},
    {640, 400}, {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};

constexpr uint8_t mode_flag(int bits) { return bits == 8 || bits == 16 || bits == 24 ? 1 : 0; }

struct mode_table {
  grs_mode_info m[GRD_MODES];
};

constexpr mode_table make_mode_table() {
  mode_table t{};
  constexpr int16_t vga[5][2] = {{320, 200}, {320, 200}, {320, 400}, {320, 240}, {320, 480}};
  constexpr int16_t planar[7][2] = {{640, 350}, {640, 400},  {640, 480},  {800, 600},
                                    {1024, 768}, {1280, 1024}, {1600, 1200}};
  for (int i = 0; i < 5; i++)
    t.m[i] = {int16_t(i), int16_t(i == 0 ? 0x13 : -1), vga[i][0], vga[i][1], 8, mode_flag(8)};
  for (int i = 0; i < 7; i++)
    t.m[5 + i] = {int16_t(5 + i), -1, planar[i][0], planar[i][1], 4, mode_flag(4)};
  constexpr uint8_t depth[5] = {8, 15, 16, 24, 32};
  for (int d = 0; d < 5; d++)
    for (int s = 0; s < 13; s++) {
      // Rows 12 to 76 hold 13 sizes for each depth: 640x480 (size 8) at 16 bits (depth 2) is 12 +
      // 26 + 8 = 46.
      int n = 12 + 13 * d + s;
      t.m[n] = {int16_t(n), -1, group_sizes[s][0], group_sizes[s][1], depth[d],
                mode_flag(depth[d])};
    }
  return t;
}

constexpr mode_table mode_rows = make_mode_table();

}  // namespace

const grs_mode_info (&grd_mode_info)[GRD_MODES] = mode_rows.m;

void gr_set_malloc(grt_malloc routine) { gr_malloc = routine; }
void gr_set_free(grt_free routine) { gr_free = routine; }

static void build_inverse_table(void) {
  // Entry i is 1/i in 16.16, rounded down, so 3 gives 21845. Zero has no inverse and gets the
  // largest positive value.
  inverse_table[0] = 0x7FFFFFFF;
  for (int i = 1; i < 1024; i++) inverse_table[i] = 65536 / i;
}

int gri_init(void) {
  // Set before the early return, so that a repeated call still picks up a changed
  // flat8_function_table.
  grd_function_table_list[BMT_FLAT8] = flat8_function_table;
  grd_function_table_list[BMT_FLAT16] = flat16_function_table;
  if (grd_active) return 0;
  if (!TempMemGetStack()) {
    int r = TempMemInit(nullptr);
    if (r) return r;
  }
  if (grd_detect) {
    int r = grd_detect(&grd_info);
    if (r) return r;
  }
  // Set only after every step has succeeded; a failed start-up can be tried again.
  grd_active = 1;
  build_inverse_table();
  return 0;
}

int gr_com_device_init(cWinDispDevice *device, int flags) {
  gIComDevice = device;
  // Both assignments must come before gri_init, which calls the detect routine and copies the
  // table pointer.
  grd_detect = com_detect;
  flat8_function_table = &pelor_aligned_flat8_function_table;
  if (gri_init()) return -1;
  if (!device || device->Init(grd_cap, flags) != 0) return -1;
  device->GetInfo(&grd_info);
  return 0;
}

int gr_close(void) {
  if (grd_active) {
    if (grd_device_table && grd_device_table->close) grd_device_table->close();
    grd_active = 0;
  }
  return 0;
}

static bool mode_listed(int mode) {
  // The list ends at -1 or at the end of the array.
  for (int16_t m : grd_info.modes) {
    if (m == -1) return false;
    if (m == mode) return true;
  }
  return false;
}

// Answers 65535 for a mode that is not offered, otherwise the device's own result, 0 for success.
int gr_set_mode(int mode, int flags) {
  if (!grd_device_table || !mode_listed(mode) || mode < 0 || mode >= GRD_MODES) return 65535;
  // A refused switch leaves the previous row in place, like everything else.
  const uint16_t old_row = grd_cap->row;
  // Zero marks the row as unknown, so that a value set by the device can be told from one still to
  // be computed.
  grd_cap->row = 0;
  int r = grd_device_table->set_mode(mode, flags);
  if (r) {
    grd_cap->row = old_row;
    return r;
  }
  if (grd_device_table->init) grd_device_table->init();
  grd_driver_canvas_table = grd_canvas_table = grd_canvas_table_list[BMT_DEVICE];
  grd_mode = mode;
  grd_cap->w = grd_mode_info[mode].w;
  grd_cap->h = grd_mode_info[mode].h;
  if (grd_cap->row == 0)
    grd_cap->row = static_cast<uint16_t>(grd_canvas_table->calc_row(grd_cap->w));
  // 0xC000 is 3/4 in 16.16: 640x480 gives 65536, exactly 1.0, and 320x200 gives 78643, about 1.2.
  grd_cap->aspect = static_cast<fix>(
      (0xC000u * static_cast<uint32_t>(static_cast<uint16_t>(grd_cap->w))) /
      static_cast<uint32_t>(static_cast<uint16_t>(grd_cap->h)));
  return 0;
}

grs_screen *gr_alloc_screen(short w, short h) {
  const bool one = h == grd_cap->h;
  // A double-height screen needs the second frame buffer.
  const bool two = h == 2 * grd_cap->h && grd_cap->vbase2;
  if (w != grd_cap->w || !(one || two)) return nullptr;
  grs_screen *s = static_cast<grs_screen *>(gr_malloc(sizeof(grs_screen)));
  if (!s) return nullptr;
  memset(static_cast<void *>(s), 0, sizeof *s);  // ltab and clut start null
  s->c = &s->canvas[0];
  gr_init_bitmap(&s->bm, grd_cap->vbase, BMT_DEVICE, 0, grd_cap->w, grd_cap->h);
  gr_init_bitmap(&s->bm2, grd_cap->vbase2, BMT_DEVICE, 0, grd_cap->w, grd_cap->h);
  gr_init_canvas(&s->canvas[0], grd_cap->vbase, BMT_DEVICE, grd_cap->w, grd_cap->h);
  gr_init_canvas(&s->canvas[1], grd_cap->vbase2, BMT_DEVICE, grd_cap->w, grd_cap->h);
  return s;
}

void gr_free_screen(grs_screen *s) {
  gr_release_bitmap(&s->bm);
  gr_release_bitmap(&s->bm2);
  gr_release_bitmap(&s->canvas[0].bm);
  gr_release_bitmap(&s->canvas[1].bm);
  vfree(s->bm.bits);
  vfree(s->bm2.bits);
  grs_canvas *other = s->c == &s->canvas[0] ? &s->canvas[1] : &s->canvas[0];
  if (s->c->ytab) gr_free(s->c->ytab);
  // The two canvases may share one ytab, which must be freed only once.
  if (other->ytab && other->ytab != s->c->ytab) gr_free(other->ytab);
  gr_free(s);
}

void gr_set_screen(grs_screen *s) {
  grd_screen = s;
  grd_screen_canvas = s->c;
  // Relies on s->c pointing at canvas[0], as gr_alloc_screen leaves it.
  grd_visible_canvas = s->c + 1;
  gr_set_canvas(grd_screen_canvas);
}

// Hands out the frame buffer itself whatever the size, which is why vfree has nothing to release.
uint8_t *valloc(short, short) { return grd_cap->vbase; }
void vfree(uint8_t *) {}
