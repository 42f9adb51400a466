// Damaged copies of the sample pile's aircraft panel (its backgrounds and
// its own page, 1101..1111 of panel4.res, stored whole in a file of their
// own): cut short, a count or offset past the end, a field at its
// extremes. Each copy runs the panel as the game does, with a click on
// every button; it is refused with a message, or read to a sound panel,
// and the file stays as it was.
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "2d.h"
#include "graphics.h"
#include "loopmode.h"
#include "panel_fixture.h"
#include "panels.h"
#include "qzbytes.h"
#include "res.h"
#include "vessabuf.h"

namespace {

const char* const kFile = "planefo.res";
constexpr Id kPictures = PLANEFO_BASE + PANEL_PICTURES, kHilites = PLANEFO_BASE + PANEL_HILITES;
constexpr Id kRects = PLANEFO_BASE + PANEL_RECTS, kScreen = PLANEFO_BASE + PANEL_SCREEN;
constexpr Id kActions = PLANEFO_BASE + PANEL_ACTIONS;
constexpr int kPileButtons = 12;

// The pile's resources, each body as it is in memory, and where each
// lies in the file made of them.
struct Body {
  Id id;
  Bytes bytes;
  bool compound;
};
std::vector<Body> pile_bodies(const char* name, const std::vector<Id>& ids) {
  std::vector<Body> out;
  const int f = ResOpenResFile(name, ROM_READ);
  EXPECT_GE(f, 0);
  for (Id id : ids) {
    const uint8_t* p = static_cast<const uint8_t*>(ResLockData(id));
    EXPECT_TRUE(p) << id;
    if (!p) continue;
    out.push_back({id, Bytes(p, p + ResSize(id)), ResIsCompound(id)});
    ResUnlockData(id);
  }
  ResCloseResFile(f);
  return out;
}

// Test state the panel's handlers reach.
class PanelDamage;
PanelDamage* running = nullptr;
int passes = 0;
int segments_seen = -1;
std::string fatal;
int16_t guarded_enter(_loopmode* m);
void click_everything(_panel2mode* d);

class PanelDamage : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    StartDisplay(0);
    install_panels();
    panel_front_end.fbo_loopmode = nullptr;
    running = this;
  }
  void TearDown() override {
    running = nullptr;
    PanelTest::TearDown();
  }

  // The ids of the pile file written whole (nothing compressed) into the
  // file name of the game folder, so each body lies in it as in memory.
  void Build(const char* pile_name, const std::vector<Id>& ids, const char* name) {
    file_name = name;
    bodies = pile_bodies(pile_name, ids);
    ASSERT_EQ(bodies.size(), ids.size());
    ResPile pile;
    for (const Body& b : bodies) pile.plain(b.id, b.bytes, b.compound ? RDF_COMPOUND : 0);
    const int f = pile.open(name);
    ASSERT_GE(f, 0);
    for (const Body& b : bodies) at[b.id] = RESDESC(b.id)->offset;
    ResCloseResFile(f);
    const std::string written = read_file(name);
    file = Bytes(written.begin(), written.end());
    for (const Body& b : bodies)
      ASSERT_TRUE(std::equal(b.bytes.begin(), b.bytes.end(), file.begin() + long(at[b.id]))) << b.id;
  }

  const Bytes& body(Id id) const {
    for (const Body& b : bodies)
      if (b.id == id) return b.bytes;
    static const Bytes none;
    return none;
  }
  // Where item i of a compound body begins in the file.
  size_t item_at(Id id, unsigned i) const { return at.at(id) + GetLE32(&body(id)[2 + 4 * i]); }

  struct Outcome {
    std::string fatal;  // "" none
    int buttons = -1;   // the list the panel made (-1 none)
    int actions = -1;
    int32_t exit = 0;
  };
  // Panel d run over the damaged file (opened by the test unless the panel
  // opens it itself); every button is clicked in turn, then Esc leaves.
  Outcome RunOver(_panel2mode* d, const Bytes& damaged) {
    write_file(file_name, std::string(damaged.begin(), damaged.end()));
    Outcome o;
    const int f = d->resfile ? -1 : ResOpenResFile(file_name, ROM_READ);
    fatal.clear();
    passes = 0;
    // The scratch block holds the last copy's background under the same name.
    vessabuf_signature = 0;
    seen_buttons = seen_actions = -1;
    // A page action of the last copy turned it to another page.
    d->bg_id = first_page;
    const panel2_callback update = d->update;
    d->enter = guarded_enter;
    d->update = click_everything;
    own_update = update;
    loopmode_push(d);
    loopmode_go(&o.exit);
    loopmode_unwind(0);
    loopmode_go(nullptr);
    d->enter = Panel2_enter;
    d->update = update;
    own_update = nullptr;
    if (f >= 0) ResCloseResFile(f);
    o.fatal = fatal;
    o.buttons = seen_buttons;
    o.actions = seen_actions;
    EXPECT_EQ(read_file(file_name), std::string(damaged.begin(), damaged.end())) << "the file was written";
    return o;
  }

 public:
  const char* file_name = nullptr;
  uint16_t first_page = 0;
  std::vector<Body> bodies;
  std::map<Id, size_t> at;
  Bytes file;
  int seen_buttons = -1, seen_actions = -1;
  panel2_callback own_update = nullptr;
  std::string caught(const std::function<void()>& fn) { return fatal_message(fn); }
  PanelDisplay* screen() { return display; }
};

class AircraftPanelDamage : public PanelDamage {
 protected:
  void SetUp() override {
    PanelDamage::SetUp();
    std::vector<Id> ids;
    for (Id id = PLANEFO_BACKGROUND; id <= kActions; id++)
      if (id != PLANEFO_BASE) ids.push_back(id);
    Build(VELIVAR_GENPILE "/panel4.res", ids, kFile);
    _planefo.aircraft = 1;
    first_page = PLANEFO_BASE;
  }
};

// The panel's enter; a fatal error in it ends the run, with the panel left
// as its exit leaves it and the rest put back.
int16_t guarded_enter(_loopmode* m) {
  uiSlab* slab = nullptr;
  uiGetCurrentSlab(&slab);
  _GUIcontext* const gui = TheGUIcontext;
  GUIstyle* const style = TheGUIstyle;
  const uint32_t context = HotkeyContext;
  TestDisplayDevice* const device = running->screen()->device;
  const int locks = device->Lock() - 1;
  device->Unlock();
  int16_t r = 0;
  fatal = running->caught([&] { r = Panel2_enter(m); });
  if (fatal.empty()) return r;
  running->caught([&] {
    if (!grd_screen) set_graphics_mode_wh(2, 320, 400);
    Panel2_exit(m);
  });
  for (uint32_t id = ID_MIN; id <= resDescMax; id++)
    while (gResDesc[id].lock) ResUnlockData(Id(id));
  uiSetCurrentSlab(slab);
  TheGUIcontext = gui;
  TheGUIstyle = style;
  HotkeyContext = context;
  for (int n = device->Lock() - 1; n >= locks; n--) device->Unlock();
  return 1;
}

void mouse(Point p, uint16_t action, uint8_t buttons) {
  uiEvent ev = uiMakeMouseEvent(p, UI_EVENT_MOUSE, action, 0, buttons);
  uiDispatchEvent(&ev);
}

// Pass by pass: a single click on each button (at most 16), then Esc.
void click_everything(_panel2mode* d) {
  if (running->own_update) running->own_update(d);
  const int n = passes++;
  if (n > 40) {
    ADD_FAILURE() << "the panel never left";
    loopmode_unwind(-1);
    return;
  }
  if (n == 0) {
    running->seen_buttons = d->buttons ? d->buttons->count : -1;
    running->seen_actions = panel_action_count(d);
    segments_seen = _gndskul.segments;
  }
  const int count = d->buttons ? std::min(d->buttons->count, 16) : 0;
  if (n < count) {
    const Rect& r = d->buttons->rects[n];
    const Point p{short((r.left + r.right) / 2), short((r.top + r.bottom) / 2)};
    mouse(p, 0x02, 1);
    mouse(p, 0x04, 0);
    return;
  }
  uiEvent esc = uiMakeCookedEvent(Point{0, 0}, 0x1B);
  uiDispatchEvent(&esc);
}

TEST_F(AircraftPanelDamage, EachCopyIsRefusedWithAMessageOrReadToASoundPanel) {
  auto put16 = [](Bytes& b, size_t at, uint16_t v) { PutLE16(&b[at], v); };
  auto put32 = [](Bytes& b, size_t at, uint32_t v) { PutLE32(&b[at], v); };
  const size_t size = file.size();
  const char* const kNoBackground = "Panel background 1102:0 is missing";
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    const char* fatal;    // the fatal message, "" none
    const char* warning;  // a warning reported, "" none looked for
    int buttons;          // the panel's buttons and actions, when it runs
    int actions;
  } cases[] = {
      {"as the pile has it", [](Bytes&) {}, "", "", kPileButtons, kPileButtons},
      {"cut inside the header", [&](Bytes& b) { b.resize(10); }, "", kNoBackground, 0, 0},
      {"cut in the middle", [&](Bytes& b) { b.resize(size / 2); }, "", kNoBackground, 0, 0},
      {"cut in its last bytes", [&](Bytes& b) { b.resize(size - 3); }, "", kNoBackground, 0, 0},
      {"the background's item count past its table",
       [&](Bytes& b) { put16(b, at[PLANEFO_BACKGROUND + 1], 0xFFFF); }, PANEL_BAD_BACKGROUND, "", -1, -1},
      {"the background's item past the end",
       [&](Bytes& b) { put32(b, at[PLANEFO_BACKGROUND + 1] + 6, 0x7FFFFFFF); }, PANEL_BAD_BACKGROUND, "", -1, -1},
      {"the background far wider than its pixels",
       [&](Bytes& b) { put16(b, item_at(PLANEFO_BACKGROUND + 1, 0) + 8, 0x7FFF); }, PANEL_BAD_BACKGROUND, "", -1,
       -1},
      {"the background's palette past the end",
       [&](Bytes& b) { put32(b, item_at(PLANEFO_BACKGROUND + 1, 0) + 24, 0xFFFFFFF0); }, PANEL_BAD_BACKGROUND, "",
       -1, -1},
      {"a huge button count",
       [&](Bytes& b) { put16(b, at[kPictures], 0xFFFF); }, "", "id 1107 cannot be read", 0, kPileButtons},
      {"a button picture's offset past the end",
       [&](Bytes& b) { put32(b, at[kPictures] + 2 + 4 * 3, 0x7FFFFFFF); }, "", "id 1107 cannot be read", 0,
       kPileButtons},
      {"a button picture far taller than its pixels",
       [&](Bytes& b) { put16(b, item_at(kPictures, 2) + 10, 0x7FFF); }, "", "", kPileButtons, kPileButtons},
      {"a highlight of negative width",
       [&](Bytes& b) { put16(b, item_at(kHilites, 0) + 8, 0x8000); }, "", "", kPileButtons, kPileButtons},
      {"a button rectangle far off",
       [&](Bytes& b) {
         for (int k = 0; k < 4; k++) put16(b, item_at(kRects, 0) + 2 * k, k < 2 ? 0x8000 : 0x7FFF);
         for (int k = 0; k < 4; k++) put16(b, item_at(kRects, 1) + 2 * k, 30000);
       },
       "", "", kPileButtons, kPileButtons},
      {"a rectangle item cut to 4 bytes",
       [&](Bytes& b) { put32(b, at[kRects] + 2 + 4 * 2, GetLE32(&b[at[kRects] + 2 + 4 * 1]) + 4); }, "", "",
       kPileButtons, kPileButtons},
      {"action kinds past the table and codes at their extremes",
       [&](Bytes& b) {
         const uint8_t acts[][4] = {{0x07, 0, 0, 0}, {0x02, 0xFF, 0xFF, 0xFF}, {0x01, 0xFF, 0xFF, 0},
                                    {0x01, 0x02, 0x00, 0}, {0xFF, 0xC8, 0, 0}, {0xFE, 0xFF, 0xFF, 0xFF}};
         for (size_t k = 0; k < 6; k++) std::memcpy(&b[at[kActions] + 4 * k], acts[k], 4);
       },
       "", "Panel page 65535 is no page", kPileButtons, kPileButtons},
      {"a screen record of a mode past the table",
       [&](Bytes& b) { put32(b, at[kScreen], 0x7FFFFFFF); }, "Can't set screen mode", "", -1, -1},
      {"a screen record far larger than the screen",
       [&](Bytes& b) { put16(b, at[kScreen] + 4, 0x7FFF), put16(b, at[kScreen] + 6, 0x7FFF); },
       "Can't make screen for mode 2", "", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes damaged = file;
    c.damage(damaged);
    messages.clear();
    const Outcome o = RunOver(&_planefo, damaged);
    if (*c.fatal) {
      EXPECT_NE(o.fatal.find(c.fatal), std::string::npos) << o.fatal;
      EXPECT_EQ(o.buttons, -1) << "no panel";
    } else {
      EXPECT_EQ(o.fatal, "");
      EXPECT_EQ(o.buttons, c.buttons);
      EXPECT_EQ(o.actions, c.actions);
    }
    if (*c.warning) {
      EXPECT_TRUE(reported(c.warning)) << c.warning;
    }
  }
}

class GroundSchoolDamage : public PanelDamage {
 protected:
  void SetUp() override {
    PanelDamage::SetUp();
    std::vector<Id> ids;
    for (Id id = GNDSKUL_BASE; id <= GNDSKUL_BASE + PANEL_ACTIONS; id++) ids.push_back(id);
    ids.insert(ids.end(), {GNDSKUL_MOVIES, GNDSKUL_PAUSES, GNDSKUL_REPLAY});
    Build(VELIVAR_GENPILE "/grschool.res", ids, GNDSKUL_FILE);
    _gndskul.lesson = 0;
    first_page = GNDSKUL_BASE;
  }
  TestClock clock;
};

TEST_F(GroundSchoolDamage, EachCopyIsRefusedWithAMessageOrReadToASoundPanel) {
  auto put16 = [](Bytes& b, size_t at, uint16_t v) { PutLE16(&b[at], v); };
  auto put32 = [](Bytes& b, size_t at, uint32_t v) { PutLE32(&b[at], v); };
  const size_t movie = at[GNDSKUL_MOVIES], index = movie + 1024;
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    const char* fatal;  // "" none
    int buttons, actions;
    int segments;  // played on entering
  } cases[] = {
      {"as the pile has it", [](Bytes&) {}, "", 2, 2, 1},
      {"pause counts at their largest",
       [&](Bytes& b) {
         for (int k = 0; k < 4; k++) put16(b, at[GNDSKUL_PAUSES] + 2 * k, 0xFFFF);
       },
       "", 2, 2, 1},
      {"the replay area far off",
       [&](Bytes& b) {
         for (int k = 0; k < 4; k++) put16(b, item_at(GNDSKUL_REPLAY, 0) + 2 * k, k < 2 ? 0x8000 : 0x7FFF);
       },
       "", 2, 2, 1},
      {"the replay table's count past its end", [&](Bytes& b) { put16(b, at[GNDSKUL_REPLAY], 0xFFFF); }, "", 2, 2, 1},
      {"a huge button count", [&](Bytes& b) { put16(b, at[GNDSKUL_BASE + PANEL_PICTURES], 0xFFFF); }, "", 0, 2, 1},
      {"no movie header", [&](Bytes& b) { b[movie] = 'X'; }, GNDSKUL_NO_MOVIE, -1, -1, 0},
      {"the movie's index past its end", [&](Bytes& b) { put32(b, movie + 8, 0x7FFFFFF0); }, GNDSKUL_NO_MOVIE, -1, -1,
       0},
      {"the movie ends at once", [&](Bytes& b) { put32(b, index, 0); }, "", 2, 2, 1},
      {"a picture's offset past the movie",
       [&](Bytes& b) {
         for (int e = 3; e < 7; e++) put32(b, index + 8 * size_t(e) + 4, 0x7FFFFF00);
       },
       "", 2, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes damaged = file;
    c.damage(damaged);
    messages.clear();
    const Outcome o = RunOver(&_gndskul, damaged);
    if (*c.fatal) {
      EXPECT_NE(o.fatal.find(c.fatal), std::string::npos) << o.fatal;
      EXPECT_EQ(o.buttons, -1) << "no panel";
    } else {
      EXPECT_EQ(o.fatal, "");
      EXPECT_EQ(o.buttons, c.buttons);
      EXPECT_EQ(o.actions, c.actions);
      EXPECT_EQ(segments_seen, c.segments);
    }
    EXPECT_EQ(_gndskul.movie, nullptr) << "closed with the panel";
  }
}

}  // namespace
