// The data-driven panels on fixtures made in code: the actions by kind and
// mouse bits, the lesson page's badges and pointer, the map's current
// location, the aircraft panel's selection over the loop-mode stack, and
// ground school's segments against the clock.
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "2d.h"
#include "instructor.h"
#include "loadscr.h"
#include "loopmode.h"
#include "memall.h"
#include "moviewrite.h"
#include "mouse.h"
#include "panel_fixture.h"
#include "panels.h"
#include "pelor.h"
#include "prefs.h"
#include "qzbytes.h"

namespace {

// One stored action: the kind byte first, then three bytes read by kind. For kinds 0 and 2 they
// are the kind, argument and flags of the code the panel leaves with, so action(0, 4, 5, 6) ends
// the run with {4, 5, 6}.
Bytes action(uint8_t k, uint8_t a, uint8_t b, uint8_t c) { return Bytes{k, a, b, c}; }
// The actions lie end to end with no header, so button i's starts at byte 4 * i and the number of
// actions follows from the resource's size.
Bytes table(const std::vector<Bytes>& actions) {
  Bytes t;
  for (const Bytes& a : actions) t.insert(t.end(), a.begin(), a.end());
  return t;
}
// Left, top, right and bottom as little-endian 16-bit numbers. Right and bottom are one past the
// last pixel: 10 to 50 is a button 40 wide.
Bytes rect_item(int l, int t, int r, int b) {
  Bytes out(8);
  PutLE16(&out[0], uint16_t(l));
  PutLE16(&out[2], uint16_t(t));
  PutLE16(&out[4], uint16_t(r));
  PutLE16(&out[6], uint16_t(b));
  return out;
}
// One colour throughout, so reading back a single pixel tells which picture was drawn there.
Bytes solid(int w, int h, uint8_t c) { return frame_item(w, h, Bytes(size_t(w) * size_t(h), c)); }

// A page of base b: a background, n buttons of 40 x 20 in a row at y 100
// (picture colour 50 + i, highlight 150 + i), the screen record and the
// actions.
void add_page(ResPile& pile, Id b, const std::vector<Bytes>& actions, int n = -1) {
  // Without n there is one button for each action. A larger n leaves the last buttons with
  // pictures and rectangles but no action.
  if (n < 0) n = int(actions.size());
  std::vector<Bytes> pics, his, rects;
  for (int i = 0; i < n; i++) {
    pics.push_back(solid(40, 20, uint8_t(50 + i)));
    his.push_back(solid(40, 20, uint8_t(150 + i)));
    // Button 2, for example, covers x 110 to 149 and y 100 to 119. The 10 columns between
    // neighbours keep the background's colour 7.
    rects.push_back(rect_item(10 + 50 * i, 100, 50 + 50 * i, 120));
  }
  Bytes screen(8);
  PutLE32(&screen[0], 2);
  PutLE16(&screen[4], 320);
  PutLE16(&screen[6], 400);
  // The resources take the ids b to b + 5 in this order, so two pages in one pile need bases at
  // least six apart, as 3000 and 3088 are below.
  pile.compound(b, {solid(320, 400, 7)})
      .compound(Id(b + 1), pics)
      .compound(Id(b + 2), his)
      .compound(Id(b + 3), rects)
      .plain(Id(b + 4), screen)
      .plain(Id(b + 5), table(actions));
}

// A click notice (0x400), a double press's release (0x82) or the like on
// button i of the running panel's list.
void click(_panel2mode* d, int i, uint16_t bits) {
  // A failed ASSERT returns from this helper only, not from the test. It keeps the null list from
  // being read, and the pass limit then ends the run.
  ASSERT_TRUE(d->buttons);
  uiEvent ev{};
  const Rect& r = d->buttons->rects[i];
  // The middle of the rectangle: button 0, at 10 to 50 by 100 to 120, is clicked at (30, 110).
  ev.x = short((r.left + r.right) / 2);
  ev.y = short((r.top + r.bottom) / 2);
  gadg_set(&ev, GADG_LIST, bits);
  gadg_set_value(&ev, i);
  // The event goes straight to the list's region, so the handler gets exactly these bits and has
  // acted by the time click returns. Tests check the stack and the stored preferences right after
  // it.
  uiDispatchToRegion(&ev, d->buttons);
}

// A loop mode standing in for the front end, and one whose loop runs the
// test's step (pass numbers from 1).
struct Step : _loopmode {
  // Called once a pass from step_loop. It often captures a test's locals by reference, so the mode
  // must not run after they are gone.
  std::function<void(int)> step;
  int passes = 0, enters = 0;
};
// The stack hands back the base pointer. The cast holds because only make_step installs these
// callbacks, and it makes a Step.
int16_t step_enter(_loopmode* m) {
  static_cast<Step*>(m)->enters++;
  return 0;
}
int16_t step_loop(_loopmode* m) {
  Step* s = static_cast<Step*>(m);
  // Counted before the step runs, so the first step sees 1 and the 60th is the last. A mode that
  // nothing ends fails here with -1 instead of hanging the whole run.
  if (++s->passes > 60) {
    ADD_FAILURE() << "never left";
    loopmode_unwind(-1);
  } else if (s->step) {
    s->step(s->passes);
  }
  return 0;
}
// Returned by value, but the loop-mode stack works on its address: the caller's variable has to
// stay in place until loopmode_go returns.
Step make_step() {
  Step s;
  s.flags = LOOPMODE_UI;
  s.enter = step_enter;
  s.loop = step_loop;
  s.exit = nullptr;
  return s;
}

// The update of a panel under test: the panel's own, then the step.
std::function<void(_panel2mode*, int)> panel_step;
// Tests that run more than one panel set this back to 0 before each, or the pass numbers in their
// steps would carry on from the last run.
int panel_passes = 0;
// The update that test_update displaced, or null for a panel that has none.
panel2_callback own_update = nullptr;
// The panel's own update runs first, so a step sees the state after it. Actions the step clicks
// are seen by the following pass.
void test_update(_panel2mode* d) {
  if (own_update) own_update(d);
  if (++panel_passes > 60) {
    ADD_FAILURE() << "the panel never left";
    loopmode_unwind(-1);
  } else if (panel_step) {
    panel_step(d, panel_passes);
  }
}

// Preferences kept in memory, as a log would keep them.
class PrefMemory : public PrefStore {
 public:
  // Public so that the fixture can fill it with defaults and also hand it out as the preferences
  // in use.
  PreferencesLogEntry e;
  bool read(PreferencesLogEntry& v) override {
    v = e;
    return true;
  }
  void write(const PreferencesLogEntry& v) override { e = v; }
};

class PanelsTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    // The defaults go in before the entry is installed as the store and as the preferences in use;
    // both are this same object, so a stored lesson shows in either.
    pref_set_defaults(&store.e);
    set_pref_store(&store);
    use_prefs(&store.e);
    StartDisplay(0);
    install_panels();
    // With no front end named, a back action finds nothing to re-enter and ends the run with its
    // own code. Tests of the return set this themselves.
    panel_front_end.fbo_loopmode = nullptr;
    panel_step = nullptr;
    panel_passes = 0;
    // -1 is the level that gets the first badge; the lesson page tests raise single lessons from
    // it.
    std::fill(std::begin(player_exp), std::end(player_exp), -1);
    reset_prefs();
  }
  void TearDown() override {
    // These globals may still point at a finished test's locals or at this fixture's store, so
    // they are cleared before either can be used again.
    panel_step = nullptr;
    panel_front_end.fbo_loopmode = nullptr;
    panel_front_end.location = nullptr;
    set_pref_store(nullptr);
    PanelTest::TearDown();
  }
  // Runs d (its update wrapped) until the machine stops; the exit value.
  int32_t Run(_panel2mode* d) {
    // Swaps test_update in for this run only. Most of the panels passed here are globals that
    // later tests use too, so the own update goes back afterwards.
    own_update = d->update;
    d->update = test_update;
    // A value no test expects, so a run that sets no exit value shows up as a failure.
    int32_t out = -7;
    loopmode_push(d);
    loopmode_go(&out);
    d->update = own_update;
    return out;
  }
  static void reset_prefs() { set_lesson_pref(0, 0); }
  PrefMemory store;
};

// ---------------------------------------------------------------------------
// Actions

std::vector<std::pair<fbocode, bool>> selected;
// Only notes the call and never leaves. When a confirmed case still ends with its code, it is
// therefore parse_panel_data that left.
void record_select(_panel2mode*, fbocode code, bool confirmed) { selected.push_back({code, confirmed}); }
std::vector<uint16_t> hacked;
// Keeps just the bits; the number of entries tells how often a special routine was called.
void record_hack(_panel2mode*, const uint8_t*, uint16_t bits) { hacked.push_back(bits); }

TEST_F(PanelsTest, EachKindActsOnTheBitsItTakes) {
  // The exit value of the step's second pass. Getting it back means the action did not leave. The
  // bits combine: 0x82 is the release 0x02 with the double press 0x80, and 0x482 adds the click
  // notice, so a refusal of 0x482 is due to the action and not to a missing bit.
  constexpr int32_t kStayed = 0x777;
  struct Case {
    const char* what;
    Bytes act;
    uint16_t bits;
    bool acted;
    int32_t exit;  // kStayed: the panel stayed
    int selects;   // select calls, confirmed or not
    bool confirmed;
  } cases[] = {
      {"a single click's release does not select", action(2, 1, 3, 0), 0x02, false, kStayed, 0, false},
      {"the click notice selects without confirming", action(2, 1, 3, 0), 0x400, true, kStayed, 1, false},
      {"a double click's release confirms", action(2, 1, 3, 0), 0x82, true, fbocode_pack({1, 3, 2}), 1, true},
      {"a code chosen already is confirmed", action(2, 1, 3, 2), 0x400, true, fbocode_pack({1, 3, 2}), 1, true},
      {"no select function leaves at once", action(2, 0, 5, 0x20), 0x400, true, fbocode_pack({0, 5, 0x22}), 0, false},
      {"a kind past the table has none", action(2, 9, 1, 0), 0x400, true, fbocode_pack({9, 1, 2}), 0, false},
      {"back acts on the release", action(0, 4, 5, 6), 0x02, true, fbocode_pack({4, 5, 6}), 0, false},
      {"back wants a left button", action(0, 4, 5, 6), 0x08, false, kStayed, 0, false},
      {"redraw acts on the release", action(3, 0, 0, 0), 0x02, true, kStayed, 0, false},
      {"an unknown kind does nothing", action(7, 0, 0, 0), 0x482, false, kStayed, 0, false},
  };
  ASSERT_GE(ResPile().compound(3000, {solid(320, 400, 7)}).open("p.res"), 0);
  // The action's second byte picks the entry, so the cases with 1 there reach record_select. Those
  // with 0 or 9 leave at once with flag 2 added: 0x20 becomes 0x22.
  const select_func_t saved = select_funcs[1];
  select_funcs[1] = record_select;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    selected.clear();
    Step s = make_step();
    // Starts as the wrong answer, so the case fails if the action was never parsed.
    bool acted = !c.acted;
    // The action runs inside a live mode because leaving means unwinding the stack. If it leaves
    // in pass 1, pass 2 never comes and the exit value is the action's own.
    s.step = [&](int pass) {
      if (pass == 1) acted = parse_panel_data(reinterpret_cast<_panel2mode*>(&_lesson_panel), c.act.data(), c.bits);
      if (pass == 2) loopmode_unwind(kStayed);
    };
    loopmode_push(&s);
    int32_t out = 0;
    loopmode_go(&out);
    EXPECT_EQ(acted, c.acted);
    EXPECT_EQ(out, c.exit);
    ASSERT_EQ(int(selected.size()), c.selects);
    if (c.selects) {
      EXPECT_EQ(selected[0].second, c.confirmed);
      EXPECT_EQ(selected[0].first.flags & 2, 2) << "the select function sees the chosen flag";
    }
  }
  // The table is shared by all the panels, so the real function goes back for the tests after this
  // one.
  select_funcs[1] = saved;
}

TEST_F(PanelsTest, SpecialRoutinesAreCalledOnlyWhenPresentAndNeverCountAsActing) {
  hack_funcs[3] = record_hack;
  hacked.clear();
  // Entry 3 is filled above, entry 1 is empty and 200 lies past the table. All three return false,
  // and the single recorded call shows that only the first reached a routine.
  const Bytes present = action(0xFF, 3, 0, 0), empty = action(0xFF, 1, 0, 0), beyond = action(0xFF, 200, 0, 0);
  EXPECT_FALSE(parse_panel_data(&_lesson_panel, present.data(), 0x400));
  EXPECT_FALSE(parse_panel_data(&_lesson_panel, empty.data(), 0x400));
  EXPECT_FALSE(parse_panel_data(&_lesson_panel, beyond.data(), 0x400));
  EXPECT_EQ(hacked, std::vector<uint16_t>{0x400});
  // Has to come before the loop below, which expects every entry to be null.
  hack_funcs[3] = nullptr;
  // The hoop courses fill entries 0 and 2; nothing else is there.
  for (int i = 0; i < PANEL_HACK_FUNCS; i++) EXPECT_EQ(hack_funcs[i], nullptr) << i;
}

TEST_F(PanelsTest, BackReentersTheFrontEndWhereItIsOnTheStack) {
  Step front = make_step(), over = make_step();
  panel_front_end.fbo_loopmode = &front;
  const Bytes back = action(0, 0, 0, 0);
  front.step = [&](int pass) {
    // The front end pushes a second mode, whose only pass does the back action. That unwinds to
    // the front end and enters it again, and its second pass ends the run with 0x55.
    if (pass == 1) loopmode_push(&over);
    if (pass == 2) loopmode_unwind(0x55);
  };
  over.step = [&](int) { parse_panel_data(&_lesson_panel, back.data(), 0x02); };
  loopmode_switch(&front);
  int32_t out = 0;
  loopmode_go(&out);
  EXPECT_EQ(front.enters, 2) << "entered again";
  EXPECT_EQ(over.passes, 1);
  EXPECT_EQ(out, 0x55) << "the back code is not the run's";
}

TEST_F(PanelsTest, APageActionEntersThePanelAgainOnThatPage) {
  ResPile pile;
  // The page id is stored low byte first: 0x10 and 0x0C make 0x0C10, which is 3088.
  add_page(pile, 3000, {action(1, 0x10, 0x0C, 0)});       // to 3088
  add_page(pile, 3088, {action(1, 1, 0, 0), action(3, 0, 0, 0)});  // to 1: a reserved id
  ASSERT_GE(pile.open("p.res"), 0);
  // A copy, as the page action changes the panel's page and the global lesson panel should not
  // keep that.
  _panel2mode d = _lesson_panel;
  d.setup_buttons = lesson_setup_buttons;
  d.bg_id = 3000;
  std::vector<int> pages;
  panel_step = [&](_panel2mode* p, int pass) {
    pages.push_back(p->cur_bg_id);
    if (pass == 1) click(p, 0, 0x02);
    if (pass == 2) {
      // A page reached through an action leaves the pointer where the player clicked instead of
      // moving it to a button.
      EXPECT_EQ(p->first_button, PANEL_POINTER_STAYS);
      // This button asks for page 1. The panel stays on 3088, which is why the third pass records
      // the same page again.
      click(p, 0, 0x02);  // refused: stays
    }
    if (pass == 3) loopmode_unwind(1);
  };
  EXPECT_EQ(Run(&d), 1);
  EXPECT_EQ(pages, (std::vector<int>{3000, 3088, 3088}));
  EXPECT_TRUE(reported("Panel page 1 is no page"));
}

TEST_F(PanelsTest, ButtonsPastTheActionTableHaveNone) {
  ResPile pile;
  add_page(pile, 3000, {action(0, 9, 9, 9)}, 3);  // three pictures, one action
  ASSERT_GE(pile.open("p.res"), 0);
  _panel2mode d = _lesson_panel;
  d.setup_buttons = lesson_setup_buttons;
  d.bg_id = 3000;
  panel_step = [&](_panel2mode* p, int pass) {
    // The list takes its length from the pictures, while the actions are counted apart from their
    // own table, so the two can differ.
    EXPECT_EQ(p->buttons->count, 3);
    EXPECT_EQ(panel_action_count(p), 1);
    if (pass == 1) {
      // Every bit an action could want is set, so only the missing entries keep these clicks from
      // acting. The final count of two passes confirms that none of them left.
      click(p, 2, 0x482);
      click(p, 1, 0x482);
      EXPECT_FALSE(dispatch_panel_data(p, 0x482, 99));
    }
    if (pass == 2) click(p, 0, 0x02);
  };
  EXPECT_EQ(Run(&d), fbocode_pack({9, 9, 9}));
  EXPECT_EQ(panel_passes, 2);
}

// ---------------------------------------------------------------------------
// Lesson pages

class LessonPages : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    ResPile pile;
    // Page 2 (base 12): lessons 3, 4 and 40, then back.
    add_page(pile, 12, {action(2, 1, 3, 0), action(2, 1, 4, 0), action(2, 1, 40, 0), action(0, 0, 0, 0)});
    // One badge for each grade: level -1 shows 201, levels 0 and 1 show 202, and level 2 shows
    // 203.
    pile.compound(LESSON_BADGES, {solid(4, 4, 201), solid(4, 4, 202), solid(4, 4, 203)});
    ASSERT_GE(pile.open("lessons.res"), 0);
  }
};

TEST_F(LessonPages, BadgesShowEachLessonsLevelAndThePointerGoesToTheFirstBelow80) {
  // The pointer goes to the first lesson with a level under 2. With levels 2 and 0 that is button
  // 1. With 2 and 2 it is the centre, as lesson 40 is past the last and does not count.
  struct Case {
    int level3, level4;
    int first;
    uint8_t badge3, badge4;
  } cases[] = {{2, 2, PANEL_POINTER_CENTRE, 203, 203}, {2, 0, 1, 203, 202}, {-1, 1, 0, 201, 202}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level3 * 10 + c.level4);
    player_exp[3] = c.level3;
    player_exp[4] = c.level4;
    // The panel is a global that keeps what the previous case set, so its page, pointer choice and
    // pass count are put back each time.
    _lesson_panel.bg_id = 12;
    _lesson_panel.first_button = PANEL_POINTER_CENTRE;
    panel_passes = 0;
    int first = 99;
    uint8_t at3 = 0, at4 = 0, at40 = 0, kept3 = 0;
    panel_step = [&](_panel2mode* p, int) {
      first = p->first_button;
      // Top-left at each button's top-right corner, on the screen and in
      // the picture kept for repainting.
      at3 = display->pixel(50, 100);
      at4 = display->pixel(100, 100);
      at40 = display->pixel(150, 100);
      // The kept picture is 320 bytes a row. Without the badge in it, a repaint from this copy
      // would wipe the badge off the screen.
      kept3 = panel_background()->bm.bits[100 * 320 + 51];
      loopmode_unwind(0);
    };
    Run(&_lesson_panel);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(at3, c.badge3);
    EXPECT_EQ(kept3, c.badge3);
    EXPECT_EQ(at4, c.badge4);
    EXPECT_EQ(at40, 7) << "no badge for a lesson past the last";
    EXPECT_EQ(_lesson_panel.help, LESSON_HELP);
  }
}

TEST_F(LessonPages, AClickOpensGroundSchoolAndStoresThePageADoubleClickFlies) {
  _lesson_panel.bg_id = 12;
  panel_step = [&](_panel2mode* p, int pass) {
    if (pass == 1) {
      // The click notice selects lesson 4 without confirming it. The depth counts the modes below
      // the running one, so 1 means ground school with the page under it.
      click(p, 1, 0x400);
      // Ground school is pushed over the page; the test takes it off again.
      EXPECT_EQ(loopmode_depth(), 1);
      EXPECT_EQ(_gndskul.bg_id, GNDSKUL_BASE);
      // Neither is a stored value, so the checks fail if the preference was not read.
      int page = -1, lesson = -1;
      get_lesson_pref(page, lesson);
      EXPECT_EQ(page, 2);
      EXPECT_EQ(lesson, 4);
      EXPECT_EQ(_gndskul.lesson, 4);
      // Replaces ground school on top of the stack, so pass 2 belongs to the lesson page again and
      // the double click reaches its buttons.
      loopmode_switch(p);
    }
    if (pass == 2) click(p, 0, 0x82);
  };
  EXPECT_EQ(Run(&_lesson_panel), fbocode_pack({1, 3, 2}));
  int page = -1, lesson = -1;
  get_lesson_pref(page, lesson);
  EXPECT_EQ(lesson, 3) << "the double click stores it too";
}

TEST_F(LessonPages, APageOnAReservedIdIsRefused) {
  // lesson_go opens the stored page. Page 0 falls on a reserved id, so nothing is pushed and the
  // stack stays empty.
  set_lesson_pref(0, 0);
  lesson_go();
  EXPECT_EQ(loopmode_current(), nullptr);
  EXPECT_TRUE(reported("Lesson page 0 has no panel"));
}

// ---------------------------------------------------------------------------
// The map

TEST_F(PanelsTest, TheMapsCurrentLocationOnlyRedrawsAndTheTableStaysAsStored) {
  const std::vector<Bytes> acts = {action(2, 0, 4, 0), action(0, 0, 0, 0), action(2, 0, 6, 0)};
  ResPile pile;
  add_page(pile, MAP_BASE, acts);
  // A second picture for each button, shown when that button is the current location. Button 0
  // then reads 90 where its ordinary picture would give 50.
  pile.compound(Id(MAP_BASE + MAP_HERE), {solid(40, 20, 90), solid(40, 20, 91), solid(40, 20, 92)});
  ASSERT_GE(pile.open("map.res"), 0);
  const Bytes stored = table(acts);
  // Button 0's action names location 4, so it is the one marked as current.
  location = 4;
  // The second visit would show any change the first one left in the loaded resource, such as the
  // current location's action rewritten as a redraw.
  for (int visit = 0; visit < 2; visit++) {
    SCOPED_TRACE(visit);
    panel_passes = 0;
    panel_step = [&](_panel2mode* p, int pass) {
      if (pass == 1) {
        EXPECT_EQ(p->first_button, 1);
        EXPECT_EQ(display->pixel(12, 102), 90) << "its own picture";
        EXPECT_EQ(display->pixel(112, 102), 52);
        // The same kind of action elsewhere leaves the panel. Here it must stay, or there would be
        // no second pass to click location 6.
        click(p, 0, 0x400);  // redraws
      }
      if (pass == 2) click(p, 2, 0x400);
    };
    Step front = make_step();
    front.step = [](int pass) {
      if (pass == 1) map_go();
    };
    // map_go pushes the global panel itself, so Run cannot wrap it and the update is swapped by
    // hand.
    _map_panel.update = test_update;
    own_update = nullptr;
    loopmode_switch(&front);
    int32_t out = 0;
    loopmode_go(&out);
    _map_panel.update = nullptr;
    EXPECT_EQ(out, fbocode_pack({0, 6, 2}));
    EXPECT_EQ(panel_passes, 2);
    EXPECT_EQ(_map_panel.bg_id, MAP_BASE);
    EXPECT_EQ(_map_panel.help, MAP_HELP);
    const uint8_t* now = static_cast<const uint8_t*>(ResLockData(Id(MAP_BASE + PANEL_ACTIONS)));
    EXPECT_EQ(Bytes(now, now + stored.size()), stored);
    ResUnlockData(Id(MAP_BASE + PANEL_ACTIONS));
  }
  // A global the other tests share; 4 would otherwise mark a button on their maps.
  location = 0;
}

// ---------------------------------------------------------------------------
// The aircraft panel

class AircraftPanel : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    ResPile pile;
    // Each aircraft's background has its own colour, 10 + a, so one pixel tells whose panel is up.
    for (int a = 0; a < PLANEFO_AIRCRAFT; a++) pile.compound(Id(PLANEFO_BACKGROUND + a), {solid(320, 400, uint8_t(10 + a))});
    // Fly, take off, aircraft 3, a special button.
    add_page(pile, PLANEFO_BASE,
             {action(2, 2, 0, 0x0A), action(2, 2, 0, 2), action(2, 2, 3, 0), action(0xFF, 1, 0, 0)});
    ASSERT_GE(pile.open("planefo.res"), 0);
  }
};

// The stored actions name aircraft 0, and the panel puts its own aircraft in: with aircraft 1,
// button 1 leaves with {2, 1, 2} and button 0 with {2, 1, 0x0A}. Both have flag 2 stored already,
// so one click confirms them.
TEST_F(AircraftPanel, FlyCarriesTheAircraftAndTheSpecialButtonShowsTheBackground) {
  panel_step = [&](_panel2mode* p, int pass) {
    if (pass == 1) {
      EXPECT_EQ(p->first_button, 1) << "Fly";
      // Button 3 starts at x 160 and its picture would be colour 53. Reading 11 shows that a
      // button with a special action is left undrawn.
      EXPECT_EQ(display->pixel(165, 105), 11) << "the background, not its picture";
      click(p, 1, 0x400);
    }
  };
  _planefo.aircraft = 1;
  _planefo.bg_id = PLANEFO_BASE;
  EXPECT_EQ(Run(&_planefo), fbocode_pack({2, 1, 2}));
  panel_passes = 0;
  panel_step = [&](_panel2mode* p, int) { click(p, 0, 0x400); };
  EXPECT_EQ(Run(&_planefo), fbocode_pack({2, 1, 0x0A}));
}

TEST_F(AircraftPanel, AThumbnailPutsItsAircraftsPanelOverTheCurrentAndTheModeBelowIsGone) {
  Step front = make_step();
  std::vector<int> aircraft;
  int depth_after = -1, not_found = -1;
  front.step = [&](int pass) {
    if (pass == 1) planefo_go(0);
  };
  panel_step = [&](_panel2mode* p, int pass) {
    aircraft.push_back(static_cast<PlanefoMode*>(p)->aircraft);
    if (pass == 1) {
      EXPECT_EQ(loopmode_depth(), 1);
      // Button 2 has no chosen flag, so the click selects aircraft 3 instead of flying. The depth
      // stays 1 because the front end's place was taken as the new panel went on top.
      click(p, 2, 0x400);
      depth_after = loopmode_depth();
    }
    // The front end is no longer on the stack. The call reports that, yet still ends the run with
    // the given value, 0x66.
    if (pass == 2) not_found = loopmode_unwind_to(&front, 0x66);
  };
  own_update = _planefo.update;
  _planefo.update = test_update;
  loopmode_switch(&front);
  int32_t out = 0;
  loopmode_go(&out);
  _planefo.update = own_update;
  EXPECT_EQ(aircraft, (std::vector<int>{0, 3}));
  EXPECT_EQ(depth_after, 1) << "the panel in place of the front end";
  EXPECT_EQ(not_found, LOOPMODE_NOT_FOUND);
  EXPECT_EQ(out, 0x66);
  EXPECT_EQ(front.enters, 1);
}

// Once a thumbnail has put a panel in the front end's place, the back
// action can no longer re-enter it: the run ends with the visit's own
// location, so the game comes back to the same clubhouse (not location 0).
TEST_F(AircraftPanel, BackAfterAThumbnailVisitsTheSameLocationAgain) {
  Step front = make_step();
  // Not 0, so the result can be told apart from the location stored in the back action itself.
  const int where = 6;
  panel_front_end.fbo_loopmode = &front;
  panel_front_end.location = &where;
  const Bytes back = action(0, 0, 0, 0);
  front.step = [&](int pass) {
    if (pass == 1) planefo_go(0);
  };
  panel_step = [&](_panel2mode* p, int pass) {
    if (pass == 1) click(p, 2, 0x400);
    if (pass == 2) parse_panel_data(p, back.data(), 0x02);
  };
  own_update = _planefo.update;
  _planefo.update = test_update;
  loopmode_switch(&front);
  int32_t out = 0;
  loopmode_go(&out);
  _planefo.update = own_update;
  const fbocode code = fbocode_unpack(out);
  EXPECT_EQ(code.kind, 0);
  EXPECT_EQ(code.arg, where);
  EXPECT_EQ(code.flags, 0);
  EXPECT_EQ(front.enters, 1);
}

// ---------------------------------------------------------------------------
// Ground school

// Slides of 64 x 48: slide k is colour 30 + k with a band of 100 + k.
std::vector<std::vector<uint8_t>> slides(int n) {
  // Slide k's band is in row 8 * k: slide 2 is colour 32 with row 16 in 102. Row 8 * k must stay
  // under 48, so n may be at most 6.
  std::vector<std::vector<uint8_t>> out;
  for (int k = 0; k < n; k++) {
    std::vector<uint8_t> s(64 * 48, uint8_t(30 + k));
    for (int x = 0; x < 64; x++) s[size_t(8 * k) * 64 + size_t(x)] = uint8_t(100 + k);
    out.push_back(s);
  }
  return out;
}
Bytes movie_of(int n) {
  Enc4x4Movie e;
  EXPECT_TRUE(Enc4x4Encode(slides(n), 64, 48, &e));
  MovieWriter w;
  w.width = 64;
  w.height = 48;
  Enc4x4AddToMovie(e, &w, 0, 3u << 16);
  return MovieWriterBuild(w);
}
// Little-endian 16-bit numbers: {2, 1, 0} becomes the bytes 2 0 1 0 0 0.
Bytes counts(std::initializer_list<uint16_t> c) {
  Bytes b;
  for (uint16_t v : c) b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8));
  return b;
}

class GroundSchool : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    ResPile pile;
    add_page(pile, GNDSKUL_BASE, {action(0, 0, 0, 0), action(2, 1, 0, 2)});
    std::vector<Bytes> replay;
    // Indexed by lesson, so every lesson needs an item even though only two have movies. (50, 35)
    // is inside this area and (200, 200) outside.
    for (int l = 0; l < PANEL_LESSONS; l++) replay.push_back(rect_item(40, 30, 60, 40));
    pile.plain(Id(GNDSKUL_MOVIES + 5), movie_of(5))
        .plain(Id(GNDSKUL_PAUSES + 5), counts({2, 1, 0}))
        .plain(Id(GNDSKUL_MOVIES + 34), movie_of(2))
        .plain(Id(GNDSKUL_PAUSES + 34), counts({0}))
        .compound(GNDSKUL_REPLAY, replay);
    const int f = pile.open(GNDSKUL_FILE);
    ASSERT_GE(f, 0);
    ResCloseResFile(f);  // the panel opens it
  }
  // Compares the whole 64 x 48 picture at the screen's top left. slides(slide + 1) is the shortest
  // set that holds the wanted slide.
  bool shows(int slide) {
    for (int y = 0; y < 48; y++)
      for (int x = 0; x < 64; x++)
        if (display->pixel(x, y) != slides(slide + 1)[size_t(slide)][size_t(y) * 64 + size_t(x)]) return false;
    return true;
  }
  // A click beside the listed buttons, sent to the region ground school keeps for the rest of the
  // screen.
  void screen_click(int x, int y) {
    uiEvent ev{};
    ev.x = short(x);
    ev.y = short(y);
    gadg_set(&ev, GADG_BUTTON, 0x02);
    uiDispatchToRegion(&ev, _gndskul.button);
  }
  TestClock clock;
};

// The pause list {2, 1, 0} is followed through its first entry. Two segments play, the second once
// more than GNDSKUL_WAIT ticks have passed. The countdown is then 0 and only a click goes on, to
// the third segment in phase 1.
TEST_F(GroundSchool, SegmentsFollowThePauseListThreeSecondsApartThenWaitForAClick) {
  struct Seen {
    int segments, countdown, phase, slide;
  };
  std::vector<Seen> seen;
  auto slide_shown = [&] {
    for (int k = 0; k < 5; k++)
      if (shows(k)) return k;
    return -1;
  };
  panel_step = [&](_panel2mode*, int pass) {
    seen.push_back({_gndskul.segments, _gndskul.countdown, _gndskul.phase, slide_shown()});
    // Read anew each pass, since every segment moves last_step and the wait is measured from the
    // latest one.
    const uint32_t t0 = _gndskul.last_step;
    if (pass == 1) clock.set_ticks(t0 + GNDSKUL_WAIT);      // not more than three seconds
    if (pass == 2) clock.set_ticks(t0 + GNDSKUL_WAIT + 1);  // the next plays
    if (pass == 3) clock.set_ticks(t0 + 5000);              // waits
    if (pass == 4) screen_click(200, 200);
    if (pass == 5) loopmode_unwind(0);
  };
  // Set before Run, as the setup picks the movie, the pauses and the loading picture by lesson.
  _gndskul.lesson = 5;
  _gndskul.bg_id = GNDSKUL_BASE;
  Run(&_gndskul);
  ASSERT_EQ(seen.size(), 5u);
  const int expect[5][4] = {{1, 1, 0, 0}, {1, 1, 0, 0}, {2, 0, 0, 1}, {2, 0, 0, 1}, {3, 1, 1, 2}};
  for (int i = 0; i < 5; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[size_t(i)].segments, expect[i][0]);
    EXPECT_EQ(seen[size_t(i)].countdown, expect[i][1]);
    EXPECT_EQ(seen[size_t(i)].phase, expect[i][2]);
    EXPECT_EQ(seen[size_t(i)].slide, expect[i][3]);
  }
  EXPECT_EQ(loading_screen_picture(), MKREF(Id(GNDSKUL_LOADING + 5), 0));
}

TEST_F(GroundSchool, TheFlyButtonFliesItsLessonAndAReplayClickStartsAgain) {
  panel_step = [&](_panel2mode* p, int pass) {
    if (pass == 1) {
      EXPECT_EQ(p->first_button, 1);
      // The replay area does nothing special before the first pause: this click just plays the
      // second segment. Once phase 1 is reached, the same spot starts the movie again.
      screen_click(50, 35);  // in the replay area, but before the first pause
      EXPECT_EQ(_gndskul.segments, 2);
      clock.set_ticks(_gndskul.last_step + 1);
      screen_click(200, 200);  // the pause passed: phase 1
      EXPECT_EQ(_gndskul.phase, 1);
      screen_click(50, 35);
      EXPECT_EQ(_gndskul.segments, 0) << "started again";
      EXPECT_EQ(_gndskul.phase, 0);
      click(p, 1, 0x400);
    }
  };
  _gndskul.lesson = 5;
  _gndskul.bg_id = GNDSKUL_BASE;
  // The stored action has lesson 0; the code carries the lesson on show, 5.
  EXPECT_EQ(Run(&_gndskul), fbocode_pack({1, 5, 2}));
}

TEST_F(GroundSchool, Lesson34StartsAgainAtItsEnd) {
  std::vector<int> segments;
  bool playing_again = false;
  panel_step = [&](_panel2mode*, int pass) {
    // Taken before the pass acts, so each entry shows what the previous pass led to: clicks give
    // 2, then 0 at the end of the two slides, then 1, and the stopped movie gives the last 0.
    segments.push_back(_gndskul.segments);
    if (pass <= 3) screen_click(200, 200);
    // Stopped without a click: the update starts it again.
    if (pass == 4) _gndskul.movie->playing = 0;
    if (pass == 5) {
      playing_again = _gndskul.movie->playing != 0;
      loopmode_unwind(0);
    }
  };
  _gndskul.lesson = 34;
  _gndskul.bg_id = GNDSKUL_BASE;
  Run(&_gndskul);
  // Two pictures, then the click that finds the end starts it again.
  EXPECT_EQ(segments, (std::vector<int>{1, 2, 0, 1, 0}));
  EXPECT_TRUE(playing_again);
  EXPECT_TRUE(_gndskul.movie == nullptr) << "closed with the panel";
}

// The allocator in force, but for the movie buffer's size.
MemAllocatorSet before_refusing;
// Refuses just the one size and passes the rest on, so everything else that allocates still works.
void* refuse_movie_buffer(size_t size) { return size == GNDSKUL_BUFFER ? nullptr : before_refusing.alloc(size); }

TEST_F(GroundSchool, WithoutRoomForItsBufferTheGameEndsWithAFailure) {
  // Saved before the replacement goes in; refuse_movie_buffer forwards to this copy and would
  // otherwise call itself.
  before_refusing = mem_current;
  mem_current.alloc = refuse_movie_buffer;
  _gndskul.lesson = 5;
  // fatal_message wants exit code 1 too.
  EXPECT_EQ(fatal_message([&] { gndskul_setup_bg(&_gndskul); }), GNDSKUL_NO_BUFFER);
  mem_current = before_refusing;
  EXPECT_EQ(_gndskul.movie, nullptr);
}

TEST_F(GroundSchool, WithoutItsMovieTheGameEnds) {
  const int f = ResOpenResFile(GNDSKUL_FILE, ROM_READ);
  ASSERT_GE(f, 0);
  // The fixture's file has movies for lessons 5 and 34 only.
  _gndskul.lesson = 6;
  // The message only has to contain this text, while the one for the buffer must equal its
  // constant.
  EXPECT_NE(fatal_message([&] { gndskul_setup_bg(&_gndskul); }).find(GNDSKUL_NO_MOVIE), std::string::npos);
  gndskul_cleanup_bg(&_gndskul);
  ResCloseResFile(f);
}

}  // namespace
