// Runs the data-driven panels over damaged resource files: the aircraft
// panel over a file of its backgrounds and its own page (1101..1111, taken
// from the sample pile's "panel4.res" and opened over it, so the fonts,
// the pointer and the other pages stay the pile's); the lesson and map
// panels, opened by their openers, over a file of that page's set on
// their base 1080 (with the map's current-location pictures and the
// lesson badges from its pictures); or ground school over a "grschool.res"
// of its page (1112..1117), the replay areas and two lessons' movies and
// pause lists from the pile's own. The file is either the input itself or
// that file with the input's (3-byte position, value) pairs written over
// it (an input of one even byte runs the pile's own); the input's first
// byte also chooses the panel, the aircraft, lesson or location, and the
// order and sort of the clicks. The panel runs as the game runs it,
// through the loop-mode machine: entered (screen record, background,
// button list, action table), then pass by pass clicks on the movie (in
// ground school) and on each button's rectangle, dispatched as mouse
// events through the panel's slab, then Space and Esc, each pass drawn,
// until it leaves or the passes run out; pages and panels the clicks open
// run the same way. A fatal error ends the run (caught here); nothing may
// fault, hang, draw outside the screen's pages or change the file.
// links: panels test_ui_support
// pile: fontpile scrnpile
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../2d/testdev.h"
#include "2d.h"
#include "dbg.h"
#include "exitmsg.h"
#include "fuzzfile.h"
#include "graphics.h"
#include "kb.h"
#include "memall.h"
#include "panels.h"
#include "pelorglob.h"
#include "pelortext.h"
#include "pl_clock.h"
#include "prefs.h"
#include "instructor.h"
#include "pelor.h"
#include "res.h"
#include "test_ui_env.h"
#include "vessabuf.h"
#include "wsshell.h"

namespace {

typedef std::vector<uint8_t> Bytes;

const char* const kPanelPile = VELIVAR_GENPILE "/panel4.res";
const char* const kSchoolPile = VELIVAR_GENPILE "/grschool.res";
const char* const kPanelFile = "planefo.res";
const char* const kLessonsFile = "lessons.res";
constexpr Id kPagePictures = PLANEFO_BASE + PANEL_PICTURES, kPageHilites = PLANEFO_BASE + PANEL_HILITES;
constexpr int kLessonPage = MAP_BASE / LESSON_PAGE_STEP;
_panel2mode* const kPanels[4] = {&_planefo, &_gndskul, &_lesson_panel, &_map_panel};
constexpr int kLessons[2] = {0, GNDSKUL_LOOPING};
constexpr int kPasses = 40;          // loop passes a run may take
constexpr int kFrames = 4000;        // shell frames a run may take (the movie's waits)
constexpr uint32_t kFrameMs = 50;    // the clock's step a frame

// Both pages of every mode, and guard bytes after each.
class Device : public TestDisplayDevice {
 public:
  static constexpr size_t kGuard = 4096;
  static constexpr uint8_t kMark = 0xA5;
  bool guards_intact() const {
    for (const std::vector<uint8_t>* p : {&page0, &page1})
      if (!p->empty())
        for (size_t k = p->size() - kGuard; k < p->size(); k++)
          if ((*p)[k] != kMark) return false;
    return true;
  }
  // The lock count now.
  int locks() {
    const int n = Lock();
    Unlock();
    return n - 1;
  }

 protected:
  cModeOperations* DoSetMode(const sDispModeProperties& p, int flags, grs_drvcap* cap) override {
    cModeOperations* ops = TestDisplayDevice::DoSetMode(p, flags, cap);
    if (ops) {
      for (std::vector<uint8_t>* page : {&page0, &page1})
        if (!page->empty()) page->resize(page->size() + kGuard, kMark);
      cap->vbase = page0.data();
      cap->vbase2 = page1.empty() ? nullptr : page1.data();
    }
    return ops;
  }
};

// The game's clock moves a step each frame; past the run's frames the
// window is taken as closed, which ends any wait.
class Shell : public cWinShell {
 public:
  Shell() : cWinShell(2, nullptr) {}
  uint32_t now = 1000;
  int frames = 0;
  void BeginFrame() override {
    now += kFrameMs;
    plat_clock_set(now);
    if (++frames > kFrames) gShellQuitSeen = 1;
    cWinShell::BeginFrame();
  }
};

// Preferences kept in memory.
struct MemoryPrefs : PrefStore {
  PreferencesLogEntry e{};
  bool read(PreferencesLogEntry& out) override {
    out = e;
    return true;
  }
  void write(const PreferencesLogEntry& in) override { e = in; }
};

Bytes panel_base, school_base, lessons_base;
MemoryPrefs prefs;
Device* device = nullptr;
Shell* shell = nullptr;
uiSlab main_slab;
Region main_root;
int passes = 0;
int base_locks = 0;
bool fatal_seen = false;

int quiet(int, const char*) { return 0; }
uint32_t mouse_time() { return shell ? shell->now : 0; }

Bytes file_now(const char* name) {
  FILE* in = fopen(name, "rb");
  if (!in) abort();
  Bytes b;
  uint8_t chunk[65536];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, in)) > 0;) b.insert(b.end(), chunk, chunk + n);
  fclose(in);
  return b;
}

// Resources of the pile file (from) as a file of their own under the
// ids to, each compressed only where the pile compresses it and keep_lzw
// agrees.
struct Want {
  Id to, from;
};
Bytes extract(const char* pile_name, const std::vector<Want>& wants, bool (*keep_lzw)(Id)) {
  struct Body {
    Id id;
    Bytes bytes;
    uint8_t flags, type;
  };
  std::vector<Body> bodies;
  const ResFileNum pile = ResOpenResFile(pile_name, ROM_READ);
  if (pile < 0) abort();
  for (const Want& w : wants) {
    if (!ResInUse(w.from)) abort();
    const uint8_t* p = static_cast<const uint8_t*>(ResLockData(w.from));
    if (!p) abort();
    uint8_t flags = ResFlags(w.from) & (RDF_COMPOUND | RDF_LZW);
    if (!keep_lzw(w.from)) flags &= uint8_t(~RDF_LZW);
    bodies.push_back({w.to, Bytes(p, p + ResSize(w.from)), flags, ResType(w.from)});
    ResUnlockData(w.from);
  }
  ResCloseResFile(pile);
  const char* const scratch = "base.res";
  const ResFileNum out = ResOpenResFile(scratch, ROM_CREATE);
  if (out < 0) abort();
  for (const Body& b : bodies) {
    void* copy = MemAlloc(b.bytes.size());
    if (!copy) abort();
    std::memcpy(copy, b.bytes.data(), b.bytes.size());
    if (!ResMake(b.id, copy, uint32_t(b.bytes.size()), b.type, out, b.flags) || ResWrite(b.id) <= 0) abort();
    ResDeleteEntry(b.id);
  }
  if (ResCloseResFile(out) != 0) abort();
  Bytes file = file_now(scratch);
  unlink(scratch);
  return file;
}
Bytes extract(const char* pile_name, const std::vector<Id>& ids, bool (*keep_lzw)(Id)) {
  std::vector<Want> wants;
  for (Id id : ids) wants.push_back({id, id});
  return extract(pile_name, wants, keep_lzw);
}

bool backgrounds_packed(Id id) { return id <= PLANEFO_BACKGROUND + PLANEFO_AIRCRAFT - 1 || id == GNDSKUL_BASE; }

void test_update(_panel2mode* d);
int16_t guarded_enter(_loopmode* m);

bool start() {
  char dir[] = "/tmp/fuzzpanelsXXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) abort();
  ResStartup();
  ResSetMemoryCap(64u << 20);
  DbgSetMessageHook(quiet);
  std::vector<Id> ids;
  for (Id id = PLANEFO_BACKGROUND; id <= PLANEFO_BASE + PANEL_ACTIONS; id++)
    if (id != PLANEFO_BASE) ids.push_back(id);
  panel_base = extract(kPanelPile, ids, backgrounds_packed);
  ids.clear();
  for (Id id = GNDSKUL_BASE; id <= GNDSKUL_BASE + PANEL_ACTIONS; id++) ids.push_back(id);
  for (int l : kLessons) ids.push_back(Id(GNDSKUL_MOVIES + l)), ids.push_back(Id(GNDSKUL_PAUSES + l));
  ids.push_back(GNDSKUL_REPLAY);
  school_base = extract(kSchoolPile, ids, backgrounds_packed);
  // The lesson and map pages are the aircraft page's set on the map's base
  // (lesson page 180 has the same), an aircraft's background under it, the
  // highlights as the map's pictures of the current location and the
  // button pictures as the lesson badges.
  std::vector<Want> wants = {{MAP_BASE, PLANEFO_BACKGROUND}, {Id(MAP_BASE + MAP_HERE), kPageHilites},
                             {LESSON_BADGES, kPagePictures}};
  for (Id k = PANEL_PICTURES; k <= PANEL_ACTIONS; k++) wants.push_back({Id(MAP_BASE + k), Id(PLANEFO_BASE + k)});
  lessons_base = extract(kPanelPile, wants, backgrounds_packed);
  pref_set_defaults(&prefs.e);
  set_pref_store(&prefs);
  use_prefs(&prefs.e);

  device = new Device;
  if (gr_com_device_init(device, 16) != 0 || gr_set_mode(2, 0) != 0) abort();
  grs_screen* screen = gr_alloc_screen(grd_cap->w, short(2 * grd_cap->h));
  if (!screen) abort();
  gr_set_screen(screen);
  device->Lock();
  uint8_t rgb[768];
  for (int i = 0; i < 256; i++) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = uint8_t(i);
  gr_set_pal(0, 256, rgb);
  if (gr_init_ipal() != 0) abort();
  if (HotkeyInit(50) != 0) abort();
  const Rect all{0, 0, grd_cap->w, grd_cap->h};
  if (ui_test_start(&main_slab, &main_root, all, 0x10F, nullptr, mouse_time) != 0) abort();
  shell = new Shell;
  shell->SetTimerRate(280);
  plat_clock_set(shell->now);
  gpGameShell = shell;
  install_panels();
  // Every panel a run may reach (the lesson buttons open ground school)
  // is bounded and guarded.
  for (_panel2mode* d : kPanels) {
    d->enter = guarded_enter;
    d->update = test_update;
  }
  base_locks = device->locks();
  return true;
}

// Whatever a fatal error left locked.
void unlock_everything() {
  for (unsigned id = ID_MIN; id <= resDescMax; id++)
    while (gResDesc[id].lock) ResUnlockData(Id(id));
}

void dispatch_mouse(Point at, uint16_t action, uint8_t buttons) {
  uiEvent ev = uiMakeMouseEvent(at, UI_EVENT_MOUSE, action, shell->now, buttons);
  uiDispatchEvent(&ev);
}

// A click of the kind's sort at p: a press and release, then the
// toolkit's click notice (sort 1), a double click (2) or a right press (3).
void click(Point p, int kind) {
  switch (kind) {
    case 0:
    case 1:
      dispatch_mouse(p, 0x02, 1);
      dispatch_mouse(p, 0x04, 0);
      if (kind == 1) dispatch_mouse(p, UI_MOUSE_SINGLE, 0);
      break;
    case 2:
      dispatch_mouse(p, UI_MOUSE_DOUBLE, 1);
      dispatch_mouse(p, 0x04, 0);
      break;
    default:
      dispatch_mouse(p, 0x08, 2);
      dispatch_mouse(p, 0x10, 0);
      break;
  }
}

Point centre(const Rect& r) { return Point{short((r.left + r.right) / 2), short((r.top + r.bottom) / 2)}; }

// Each pass after the panel's own update: in ground school clicks on the
// movie's screen and its replay area first; then a click on one button
// after another (at most 16 of them, from the first or from the last as
// the input's seed says; one in four of them of a sort that selects, the
// rest a press and release), then the Space key, then Esc; past the run's
// passes the machine is unwound.
int seed = 0;
void test_update(_panel2mode* d) {
  if (d == &_gndskul) gndskul_update(d);
  const int n = passes++;
  if (n >= kPasses) {
    loopmode_unwind(0);
    return;
  }
  const int count = d->buttons ? std::min(d->buttons->count, 16) : 0;
  const int movie = d == &_gndskul ? 4 : 0;
  if (n < movie) {
    click(n % 2 ? centre(_gndskul.replay) : Point{160, 100}, 1);
  } else if (n < movie + count) {
    const int j = n - movie;
    const int k = seed & 4 ? d->buttons->count - 1 - j : j;
    click(centre(d->buttons->rects[k]), (j + seed) % 4 == 0 ? 1 + j % 3 : 0);
  } else {
    uiEvent ev = uiMakeCookedEvent(Point{0, 0}, n == movie + count ? 0x20 : 0x1B);
    uiDispatchEvent(&ev);
  }
}

// What the panel system changes while a panel runs, as it stood before.
struct Outside {
  uiSlab* slab = nullptr;
  _GUIcontext* gui = TheGUIcontext;
  GUIstyle* style = TheGUIstyle;
  uint32_t context = HotkeyContext;
  Outside() { uiGetCurrentSlab(&slab); }
};

// After a fatal error in one of panel m's handlers: m left as its exit
// leaves it, and what it had not yet given back put back.
void recover(_loopmode* m, const Outside& outside) {
  fatal_seen = true;
  SetExitHook(throw_fatal);
  try {
    // A refused screen mode leaves none.
    if (!grd_screen) set_graphics_mode_wh(2, 320, 400);
    if (m) Panel2_exit(m);
  } catch (const Fatal&) {
  }
  SetExitHook(throw_fatal);
  SetExitMessage(nullptr);
  unlock_everything();
  uiSetCurrentSlab(outside.slab);
  TheGUIcontext = outside.gui;
  TheGUIstyle = outside.style;
  HotkeyContext = outside.context;
  for (int locks = device->locks(); locks > base_locks; locks--) device->Unlock();
}

// The panels' enter; a fatal error in it ends the run.
int16_t guarded_enter(_loopmode* m) {
  const Outside outside;
  try {
    return Panel2_enter(m);
  } catch (const Fatal&) {
  }
  recover(m, outside);
  return 1;
}

// The panel pushed and run, or opened by its opener (which runs it).
void run(_panel2mode* d, void (*opener)() = nullptr) {
  passes = 0;
  const Outside outside;
  SetExitHook(throw_fatal);
  try {
    if (opener) {
      opener();
    } else {
      loopmode_push(d);
      loopmode_go(nullptr);
    }
  } catch (const Fatal&) {
    _loopmode* m = loopmode_current();
    recover(std::find(std::begin(kPanels), std::end(kPanels), m) != std::end(kPanels) ? m : nullptr, outside);
  }
  // Modes a selection left on the stack, and the machine, start afresh.
  loopmode_unwind(0);
  loopmode_go(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = start();
  (void)started;
  if (size < 1) return 0;
  const bool school = data[0] & 2;
  const int choice = (data[0] >> 2) & 7;
  seed = data[0] >> 5;
  const bool lessons = !school && (choice == 5 || choice == 6);
  const Bytes file = input_file(data, size, school ? school_base : lessons ? lessons_base : panel_base, 3);
  if (file.empty()) return 0;
  const char* const name = school ? GNDSKUL_FILE : lessons ? kLessonsFile : kPanelFile;
  put(name, file);
  // Ground school opened from the aircraft panel's lessons finds its own.
  if (!school) put(GNDSKUL_FILE, school_base);
  shell->frames = 0;
  gShellQuitSeen = 0;
  fatal_seen = false;
  vessabuf_signature = 0;
  panel_unload_background();

  const ResFileNum pile = ResOpenResFile(kPanelPile, ROM_READ);
  if (pile < 0) abort();
  ResFileNum own = -1;
  if (school) {
    _gndskul.lesson = kLessons[choice & 1];
    _gndskul.bg_id = GNDSKUL_BASE;
    run(&_gndskul);
  } else if (choice == 5 || choice == 6) {
    own = ResOpenResFile(kLessonsFile, ROM_READ);
    location = seed;
    if (choice == 5) {
      set_lesson_pref(kLessonPage, seed);
      run(&_lesson_panel, lesson_go);
    } else {
      run(&_map_panel, map_go);
    }
    location = 0;
  } else {
    own = ResOpenResFile(kPanelFile, ROM_READ);
    _planefo.aircraft = choice % PLANEFO_AIRCRAFT;
    _planefo.bg_id = PLANEFO_BASE;
    run(&_planefo);
  }
  if (!device->guards_intact()) abort();
  if (fatal_seen) unlock_everything();
  if (own >= 0) ResCloseResFile(own);
  ResCloseResFile(pile);
  // Read only: the file is as it was written.
  if (file_now(name) != file) abort();
  // A run that ended in a fatal error may have left another screen.
  if (!grd_screen || grd_mode != 2) set_graphics_mode_wh(2, 320, 400);
  gShellQuitSeen = 0;
  SetExitHook(nullptr);
  SetExitMessage(nullptr);
  return 0;
}
