/*
 * Checks the region tree: sibling order, coordinates, drawing, notifications, deferral,
 * destruction and hit walks. Regions made here share callbacks that append the region's name and
 * the rectangle they were given to two global lists, one for drawing and one for appear and
 * disappear notes. The name travels as user data, and the root is given a name and a drawing
 * callback as well, so background repaints are recorded too. Rectangles are in the space of the
 * region's parent, which is what most of the expected numbers turn on. Tests clear the lists once
 * their tree stands, so that they see just the step under test.
 */
#include <cstring>

#include "memall.h"
#include "ui_fixture.h"

namespace {

struct Call {
  std::string who;
  Rect r;
  bool operator==(const Call& o) const {
    return who == o.who && r.left == o.r.left && r.top == o.r.top && r.right == o.r.right &&
           r.bottom == o.r.bottom;
  }
};
// Lets a failed comparison print names and rectangles instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Call& c) {
  return os << c.who << "{" << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom
            << "}";
}

std::vector<Call> exposes;
std::vector<Call> notes;
// The answer of the note callback: true keeps a note from going on to the region's children.
bool stop_notes = false;

// Needs user data that is a C string; a null pointer here would be undefined behaviour.
std::string name_of(Region* r) { return static_cast<const char*>(r->user_data); }

bool record_expose(Region* reg, Rect* r) {
  exposes.push_back({name_of(reg), *r});
  return true;
}
// Serves for both appearing and disappearing, so the list alone does not tell which of the two
// happened.
bool record_note(Region* reg, Rect* r) {
  notes.push_back({name_of(reg), *r});
  return stop_notes;
}

std::vector<std::string> who(const std::vector<Call>& v) {
  std::vector<std::string> w;
  for (const Call& c : v) w.push_back(c.who);
  return w;
}

class Regions : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    exposes.clear();
    notes.clear();
    stop_notes = false;
    // Set after the base SetUp, which prepares the root.
    root.expose = record_expose;
    root.user_data = const_cast<char*>("root");
  }
  // The default status lacks 0x200, so creating a region draws nothing and sends no note.
  void Make(Region* parent, Region* r, const char* name, Rect rect, int z = 0,
            uint32_t status = 0x10F) {
    ASSERT_EQ(RegionCreate(parent, r, &rect, z, 0, status, record_expose, record_note, record_note,
                           const_cast<char*>(name)),
              0);
  }
};

// b has z 5 and comes first. a and c share z 3, and c is newer, so the order is b, c, a. Direction
// 0 walks front to back and 1 walks back to front.
TEST_F(Regions, ChildrenKeptInDescendingZNewestFirstAmongEquals) {
  Region a, b, c;
  Make(&root, &a, "a", {0, 0, 5, 5}, 3);
  Make(&root, &b, "b", {0, 0, 5, 5}, 5);
  Make(&root, &c, "c", {0, 0, 5, 5}, 3);
  EXPECT_EQ(RegionFirstChild(&root, 0), &b);
  EXPECT_EQ(RegionNextSibling(&b, 0), &c);
  EXPECT_EQ(RegionNextSibling(&c, 0), &a);
  EXPECT_EQ(RegionFirstChild(&root, 1), &a);
  EXPECT_EQ(RegionNextSibling(&a, 1), &c);
  EXPECT_EQ(RegionNextSibling(&b, 1), nullptr);
  // A new z re-links the region among its siblings.
  ASSERT_EQ(RegionMove(&a, 0, 0, 9), 0);
  EXPECT_EQ(RegionFirstChild(&root, 0), &a);
}

TEST_F(Regions, PositionsThroughTheTree) {
  Region parent, child;
  Make(&root, &parent, "p", {100, 50, 200, 150});
  Make(&parent, &child, "c", {10, 10, 30, 30});
  EXPECT_EQ(child.abs_x, 110);
  EXPECT_EQ(child.abs_y, 60);
  Rect local{0, 0, 20, 20}, out;
  RegionAbsRect(&child, &local, &out);
  EXPECT_EQ(out.left, 100);  // offset by the parent's absolute position
  Region* top = nullptr;
  // Starts from the child's rectangle in its parent's space: {10,10,30,30} moved by the parent's
  // (100,50) gives {110,60,130,80}. The topmost ancestor is handed back as well.
  RegionToScreen(&child, &top, child.r, &out);
  EXPECT_EQ(top, &root);
  EXPECT_EQ((Call{"", out}), (Call{"", {110, 60, 130, 80}}));
  Rect sr = RegionScreenRect(&child);
  EXPECT_EQ((Call{"", sr}), (Call{"", {110, 60, 130, 80}}));
  Point p;
  // The point is in the parent's space, so the child's corner (10,10) is taken off: {15,12}
  // becomes {5,2}.
  RegionToLocal(&child, Point{15, 12}, &p);
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 2);
  // The outer region comes first and the inner one second.
  EXPECT_TRUE(RegionIsWithin(&root, &child));
  EXPECT_FALSE(RegionIsWithin(&child, &parent));

  // A move shifts the whole subtree.
  ASSERT_EQ(RegionMove(&parent, 0, 0, 0), 0);
  EXPECT_EQ(child.abs_x, 10);
  EXPECT_EQ(child.abs_y, 10);
}

TEST_F(Regions, ExposeDrawsBackToFrontAndSkipsWhatLiesBehindThePanel) {
  Region panel, button, other;
  Make(&root, &other, "other", {0, 0, 20, 20}, 1);
  Make(&root, &panel, "panel", {20, 10, 60, 40}, 2);
  Make(&panel, &button, "button", {5, 5, 15, 15});
  exposes.clear();

  // Inside the panel: the panel and what lies in front of it only, each
  // given the rectangle in its parent's space.
  Rect inside{22, 12, 32, 22};
  // The panel covers the whole rectangle, so neither the root nor other is drawn. In the panel's
  // space it is {2,2,12,12}, and clipped to the button's {5,5,15,15} it leaves {5,5,12,12}.
  ASSERT_EQ(RegionExpose(&panel, &inside), 0);
  EXPECT_EQ(exposes, (std::vector<Call>{{"panel", {22, 12, 32, 22}}, {"button", {5, 5, 12, 12}}}));

  // Over the edge of the root: everything that meets it, back to front.
  exposes.clear();
  // Crosses the panel's left edge at x = 20, so what lies behind it shows and has to be drawn too.
  Rect wide{10, 10, 30, 30};
  RegionExpose(&root, &wide);
  EXPECT_EQ(who(exposes), (std::vector<std::string>{"root", "other", "panel", "button"}));

  // Hidden: skipped with its subtree, and hiding draws nothing by itself.
  exposes.clear();
  RegionSetHidden(&panel, true);
  EXPECT_TRUE(exposes.empty());
  bool hidden = false;
  RegionIsHidden(&panel, &hidden);
  EXPECT_TRUE(hidden);
  RegionExpose(&root, &wide);
  EXPECT_EQ(who(exposes), (std::vector<std::string>{"root", "other"}));
  RegionSetHidden(&panel, false);
}

TEST_F(Regions, StatusBitsGateTheCallbacks) {
  Region quiet, shown;
  // With status 0x001 the callbacks are installed but not called, neither on creation nor when the
  // root is exposed over the region.
  Make(&root, &quiet, "quiet", {0, 0, 10, 10}, 0, 0x001);
  Make(&root, &shown, "shown", {0, 0, 10, 10}, 0, 0x20F);
  // Created with 0x200: told it appears, then exposed.
  EXPECT_EQ(who(notes), (std::vector<std::string>{"shown"}));
  EXPECT_EQ(who(exposes), (std::vector<std::string>{"shown"}));
  exposes.clear();
  Rect r{0, 0, 10, 10};
  RegionExpose(&root, &r);
  EXPECT_EQ(who(exposes), (std::vector<std::string>{"root", "shown"}));
}

TEST_F(Regions, AppearReachesChildrenUnlessTheParentStopsIt) {
  Region parent, child;
  Make(&root, &parent, "p", {10, 10, 30, 30});
  Make(&parent, &child, "c", {2, 2, 8, 8});
  RegionRedraw(&parent);
  // The child is handed the parent's whole rectangle moved into the parent's space, {0,0,20,20},
  // not clipped to its own {2,2,8,8} as an expose would be.
  EXPECT_EQ(notes, (std::vector<Call>{{"p", {10, 10, 30, 30}}, {"c", {0, 0, 20, 20}}}));
  notes.clear();
  stop_notes = true;
  RegionRedraw(&parent);
  EXPECT_EQ(who(notes), (std::vector<std::string>{"p"}));
}

// Absorbing works one way: a new rectangle inside a queued one is dropped, but a larger newcomer
// does not replace a smaller one already queued, so the second case keeps both.
TEST_F(Regions, DeferredExposesAbsorbAndDrawAtTheLastEnd) {
  struct Case {
    Rect first, second;
    int queued;
  } cases[] = {
      {{0, 0, 10, 10}, {0, 0, 5, 5}, 1},  // covered by the queued one
      {{0, 0, 5, 5}, {0, 0, 10, 10}, 2},
      {{0, 0, 5, 5}, {5, 5, 9, 9}, 2},
  };
  for (const Case& c : cases) {
    exposes.clear();
    ASSERT_EQ(RegionBeginDefer(), 0);
    // Deferrals nest, so two begins need two ends, and nothing is drawn before the second.
    ASSERT_EQ(RegionBeginDefer(), 0);
    RegionExpose(&root, &c.first);
    RegionExpose(&root, &c.second);
    EXPECT_TRUE(exposes.empty());
    EXPECT_EQ(RegionDeferredCount(), c.queued);
    EXPECT_EQ(RegionEndDefer(true), 0);  // still one open
    EXPECT_TRUE(exposes.empty());
    EXPECT_EQ(RegionEndDefer(true), 0);
    EXPECT_EQ(int(exposes.size()), c.queued);
    EXPECT_EQ(RegionDeferredCount(), 0);
  }
  // Newest first.
  EXPECT_EQ(exposes[0].r.left, 5);
}

TEST_F(Regions, DeferralEndsWithoutDrawingOrFailsWhenNoneIsOpen) {
  EXPECT_EQ(RegionEndDefer(true), 6);
  RegionBeginDefer();
  Rect r{0, 0, 4, 4};
  RegionExpose(&root, &r);
  // Ending with false discards the queue, and the rectangle is not drawn later either.
  EXPECT_EQ(RegionEndDefer(false), 0);
  EXPECT_TRUE(exposes.empty());
  EXPECT_EQ(RegionDeferredCount(), 0);

  // The pool holds 40 exposes; the 41st is refused.
  RegionBeginDefer();
  // One-pixel strips side by side: none covers another, so none is absorbed and each uses up an
  // entry.
  for (short i = 0; i < 40; i++) {
    Rect d{i, 0, short(i + 1), 1};
    ASSERT_EQ(RegionExpose(&root, &d), 0);
  }
  // Lies on row 10, away from the strips, so it cannot be absorbed and needs an entry of its own.
  Rect extra{0, 10, 1, 11};
  EXPECT_EQ(RegionExpose(&root, &extra), 7);
  RegionEndDefer(true);
  EXPECT_EQ(exposes.size(), 40u);
}

TEST_F(Regions, AQueuedExposeOutlivesItsRegion) {
  // Taken from the heap because REG_AUTO_FREE makes the destroy free the records; locals could not
  // be used with it.
  Region* panel = static_cast<Region*>(MemAlloc(sizeof(Region)));
  Region* button = static_cast<Region*>(MemAlloc(sizeof(Region)));
  Make(&root, panel, "panel", {20, 10, 60, 40}, 0, 0x10F | REG_AUTO_FREE);
  Make(panel, button, "button", {5, 5, 15, 15}, 0, 0x10F | REG_AUTO_FREE);
  exposes.clear();
  RegionBeginDefer();
  Rect part{0, 0, 10, 10};
  RegionExpose(button, &part);
  RegionExpose(panel, panel->r);
  // Both records freed here (under the sanitizer a stale pointer would be
  // caught at the end of the deferral).
  RegionDestroy(panel, true);
  EXPECT_TRUE(exposes.empty());
  RegionEndDefer(true);
  // What the dead regions covered is drawn through the root: the button's
  // rectangle moved into the screen, then the panel's.
  ASSERT_FALSE(exposes.empty());
  // The dead regions' own callbacks must not run, although both had exposes waiting.
  for (const Call& c : exposes) EXPECT_EQ(c.who, "root");
  // The button's {5,5,15,15} moved by the panel's corner (20,10) is {25,15,35,25}.
  EXPECT_TRUE((std::find(exposes.begin(), exposes.end(), Call{"root", {25, 15, 35, 25}}) !=
               exposes.end()));
  EXPECT_TRUE((std::find(exposes.begin(), exposes.end(), Call{"root", {20, 10, 60, 40}}) !=
               exposes.end()));
  EXPECT_EQ(root.sub_region, nullptr);
}

TEST_F(Regions, DestroyingAPanelNeverPaintsItBack) {
  Region panel, a, b;
  Make(&root, &panel, "panel", {20, 10, 60, 40});
  Make(&panel, &a, "a", {0, 0, 10, 10});
  // The panel is 40 by 30, so b sticks out by 5 on the right and 5 at the bottom. That part has to
  // be repainted without drawing the panel again.
  Make(&panel, &b, "b", {30, 20, 45, 35});  // reaches outside the panel
  exposes.clear();
  notes.clear();
  RegionDestroy(&panel, true);
  for (const Call& c : exposes) EXPECT_EQ(c.who, "root") << c;
  EXPECT_FALSE(exposes.empty());
  // Each is told it disappears.
  EXPECT_EQ(who(notes), (std::vector<std::string>{"panel", "b", "a", "b", "a"}));
}

TEST_F(Regions, ResizeKeepsTheCornerAndExposesTheNewRectangle) {
  Region r;
  Make(&root, &r, "r", {10, 10, 20, 20});
  exposes.clear();
  // Takes a width and a height, not a corner: 10 + 5 = 15 and 10 + 30 = 40.
  ASSERT_EQ(RegionResize(&r, 5, 30), 0);
  EXPECT_EQ((Call{"", *r.r}), (Call{"", {10, 10, 15, 40}}));
  ASSERT_FALSE(exposes.empty());
  // Looks at the last entry, since the root may be drawn first where the old rectangle was.
  EXPECT_EQ(exposes.back(), (Call{"r", {10, 10, 15, 40}}));
  RegionDestroy(&r, false);
}

// The answers are 0 for fully visible, 1 for partly covered and 2 for fully covered. Just what
// lies in front counts: cover meets partial, but partial has the lower z, so cover still answers
// 0.
TEST_F(Regions, ObscuredAnswers) {
  Region back, partial, cover, inner;
  Make(&root, &back, "back", {10, 10, 20, 20}, 1);
  EXPECT_EQ(RegionObscured(&back, back.r), 0);
  Make(&root, &partial, "partial", {15, 15, 30, 30}, 2);
  EXPECT_EQ(RegionObscured(&back, back.r), 1);
  Make(&root, &cover, "cover", {5, 5, 25, 25}, 3);
  EXPECT_EQ(RegionObscured(&back, back.r), 2);
  EXPECT_EQ(RegionObscured(&cover, cover.r), 0);
  // The region's own children count for the first, not the second.
  Make(&cover, &inner, "inner", {0, 0, 20, 20});
  // inner fills the whole 20 by 20 of cover.
  EXPECT_EQ(RegionObscured(&cover, cover.r), 2);
  EXPECT_EQ(RegionObscuredByOthers(&cover, cover.r), 0);
}

TEST_F(Regions, PointWalkFrontToBack) {
  Region low, high, child;
  Make(&root, &low, "low", {0, 0, 30, 30}, 1);
  Make(&root, &high, "high", {10, 10, 40, 40}, 2);
  Make(&high, &child, "child", {0, 0, 5, 5});
  std::vector<std::string> seen;
  // Returning false keeps the walk going. The list comes in through the data pointer because the
  // lambda may not capture.
  auto visit = [](Region* r, Point, void* d) {
    static_cast<std::vector<std::string>*>(d)->push_back(name_of(r));
    return false;
  };
  // {12,12} is {2,2} inside high, which its child's {0,0,5,5} holds. Direction 0 visits children
  // before their parent, and direction 1 gives the exact reverse.
  RegionTraversePoint(&root, Point{12, 12}, visit, 0, &seen);
  EXPECT_EQ(seen, (std::vector<std::string>{"child", "high", "low", "root"}));
  seen.clear();
  RegionTraversePoint(&root, Point{12, 12}, visit, 1, &seen);
  EXPECT_EQ(seen, (std::vector<std::string>{"root", "low", "high", "child"}));
}

TEST_F(Regions, SlabsSwitchAsAUnit) {
  uiSlab other;
  Region r2;
  // Made without a parent, as it is to be the root of its own tree.
  Make(nullptr, &r2, "r2", {0, 0, 10, 10});
  ASSERT_EQ(uiMakeSlab(&other, &r2, nullptr), 0);
  EXPECT_EQ(other.focus.entries.capacity, 5);
  EXPECT_EQ(other.cstack.count, 1);
  uiSetCurrentSlab(&other);
  uiSlab* cur = nullptr;
  uiGetCurrentSlab(&cur);
  EXPECT_EQ(cur, &other);
  uiDestroySlab(&other);
  EXPECT_EQ(other.root, nullptr);
  uiGetCurrentSlab(&cur);
  EXPECT_EQ(cur, nullptr);  // a destroyed slab is no longer current
  // Puts the fixture's slab back, as none is current after the destroy.
  uiSetCurrentSlab(&slab);
}

}  // namespace
