// Reads damaged cockpit layouts and dial rectangles: a file of the screen
// layouts (10151..10170), the half-screen and full-screen cockpits' dial
// rectangles (10171..10210) and the 3D cockpit's (10040..10044), taken from
// the sample pile's "cokres.res", either the input itself or that file
// with the input's (2-byte position, value) pairs written over it. It is
// opened over the pile's own "cokres.res" (whose pictures stay as they
// are), and read as the cockpits read it: the layout of every aircraft at
// every resolution, each extent its item's rectangle as stored; then the
// half-screen and full-screen cockpits of an aircraft built on a 640 x 480
// screen at two resolutions, their dials drawn on both pages. A layout or
// rectangle refused ends through the fatal route (caught here); nothing
// may fault or draw outside its pages.
// links: pelorcokpit
// pile: scrnpile worldpile
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../2d/testdev.h"
#include "cokfull.h"
#include "cokhalf.h"
#include "cokpit.h"
#include "fuzzfile.h"
#include "memall.h"
#include "palette.h"
#include "qzbytes.h"
#include "res.h"
#include "worldview.h"

namespace {

typedef std::vector<uint8_t> Bytes;

const char* const kCokres = VELIVAR_GENPILE "/cokres.res";
const char* const kTables = "tables.res";
constexpr int kModes[] = {0, 1, 12, 20, 22, 2, -1};
// The resolutions the cockpits are built at on the 640 x 480 screen.
constexpr int kCockpitModes[] = {1, 20};
const ImageExtent Layout::*const kExtents[10] = {&Layout::e0, &Layout::e1, &Layout::e2, &Layout::e3, &Layout::e4,
                                                 &Layout::e5, &Layout::e6, &Layout::e7, &Layout::e8, &Layout::e9};

// Both pages of every mode, and guard bytes after each.
class Device : public TestDisplayDevice {
 public:
  static constexpr size_t kGuard = 4096;
  static constexpr uint8_t kMark = 0xA5;
  bool guards_intact() const {
    for (const std::vector<uint8_t>* p : {&page0, &page1})
      for (size_t k = p->size() - kGuard; k < p->size(); k++)
        if ((*p)[k] != kMark) return false;
    return true;
  }

 protected:
  cModeOperations* DoSetMode(const sDispModeProperties& p, int flags, grs_drvcap* cap) override {
    cModeOperations* ops = TestDisplayDevice::DoSetMode(p, flags, cap);
    if (ops) {
      const size_t size = page0.size();
      page0.resize(size + kGuard, kMark);
      page1.assign(size + kGuard, 0);
      std::memset(page1.data() + size, kMark, kGuard);
      cap->vbase = page0.data();
      cap->vbase2 = page1.data();
    }
    return ops;
  }
};

class Scene : public WorldScene {
 public:
  Palette palette;
  Palette* screen_palette() const override { return const_cast<Palette*>(&palette); }
  void set_view_scale(int, int) override {}
  void render(GameScreen*, const QVec3&, const Matrix33&, const Transform&, int, Window**, Renderer**) override {}
};

Bytes base;
Device* device = nullptr;
grs_screen* screen = nullptr;
Scene scene;

void idle() {}

// The layouts and rectangles of the pile's file, as a file of their own.
void make_base() {
  const ResFileNum pile = ResOpenResFile(kCokres, ROM_READ);
  if (pile < 0) abort();
  std::vector<std::pair<Id, std::vector<Bytes>>> tables;
  for (int id = 10040; id <= 10210; id++) {
    if ((id > 10044 && id < 10151) || !ResInUse(Id(id)) || !ResIsCompound(Id(id))) continue;
    std::vector<Bytes> items;
    for (int k = 0; k < RefItemCount(Id(id)); k++) {
      const Ref ref = MKREF(Id(id), unsigned(k));
      const uint8_t* p = static_cast<const uint8_t*>(RefLockItem(ref));
      if (!p) abort();
      items.emplace_back(p, p + RefItemSize(ref));
      ResUnlockData(Id(id));
    }
    tables.push_back({Id(id), items});
  }
  ResCloseResFile(pile);
  const ResFileNum f = ResOpenResFile(kTables, ROM_CREATE);
  if (f < 0) abort();
  for (auto& [id, items] : tables) {
    if (!ResMakeCompound(id, 0, f, 0)) abort();
    for (size_t k = 0; k < items.size(); k++)
      if (!ResAddRef(MKREF(id, unsigned(k)), items[k].data(), uint32_t(items[k].size()))) abort();
    if (ResWrite(id) <= 0) abort();
    ResDeleteEntry(id);
  }
  if (ResCloseResFile(f) != 0) abort();
  base = read_whole(kTables);
}

bool start() {
  char dir[] = "/tmp/fuzzcokXXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) abort();
  ResStartup();
  ResSetMemoryCap(64u << 20);
  make_base();
  device = new Device;
  if (gr_com_device_init(device, 16) != 0 || gr_set_mode(20, 0) != 0) abort();
  screen = gr_alloc_screen(grd_cap->w, short(2 * grd_cap->h));
  if (!screen) abort();
  gr_set_screen(screen);
  device->Lock();
  uint8_t rgb[768];
  for (int i = 0; i < 256; i++) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = uint8_t(i);
  gr_set_pal(0, 256, rgb);
  if (gr_init_ipal() != 0) abort();
  return true;
}

// Extent k of a layout read for the aircraft at the mode is its item's
// rectangle, right and bottom exclusive.
void check(const Layout& l, int mode, int aircraft) {
  const Id id = Id(COKPIT_LAYOUT_BASE + 4 * aircraft + cokpit_resolution_index(mode));
  for (int k = 0; k < 10; k++) {
    const Ref ref = MKREF(id, unsigned(cokpit_layout_item(k, aircraft)));
    const uint8_t* p = static_cast<const uint8_t*>(RefLockItem(ref));
    if (!p || RefItemSize(ref) < 8) abort();
    const int left = int16_t(GetLE16(p)), top = int16_t(GetLE16(p + 2));
    const int right = int16_t(GetLE16(p + 4)), bottom = int16_t(GetLE16(p + 6));
    ResUnlockData(id);
    if (!(l.*kExtents[k] == ImageExtent(left, top, right - left, bottom - top))) abort();
  }
}

// Whatever a fatal error left locked.
void unlock_everything() {
  for (unsigned id = ID_MIN; id <= resDescMax; id++)
    while (gResDesc[id].lock) ResUnlockData(Id(id));
}

void cockpits(int aircraft) {
  for (int mode : kCockpitModes) {
    guarded([&] {
      CokpitHalfScreen c(mode, screen, &scene, 1, aircraft, nullptr, idle);
      c.render_dials(false);
      c.render_dials(true);
    });
    cokpit_fullscreen_dials = 1;
    guarded([&] {
      CokpitFullScreen c(mode, screen, &scene, 1, aircraft, nullptr, idle);
      c.dial_render(false);
      c.dial_render(true);
    });
    cokpit_fullscreen_dials = 0;
    if (!device->guards_intact()) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = start();
  (void)started;
  if (size < 2) return 0;
  put(kTables, input_file(data, size, base, 2));
  const ResFileNum pile = ResOpenResFile(kCokres, ROM_READ);
  if (pile < 0) abort();
  const ResFileNum tables = ResOpenResFile(kTables, ROM_READ);
  for (int mode : kModes)
    for (int a = 0; a < 5; a++) {
      bool read = false;
      Layout l;
      guarded([&] {
        l = Cokpit::which_layout(mode, a);
        read = true;
      });
      if (read) check(l, mode, a);
    }
  cockpits(data[1] % 5);
  unlock_everything();
  if (tables >= 0) ResCloseResFile(tables);
  ResCloseResFile(pile);
  SetExitHook(nullptr);
  SetExitMessage(nullptr);
  return 0;
}
