// The sample pile's model file: every model passes the check, the headers
// carry what the game reads, the wreck's pieces read as the flight model
// reads them, the lists name textures with palettes, the panels hold their
// instrument faces, the propellers are sound; and pictures of each
// aircraft for a person, in test-images/.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "breakobj.h"
#include "dprop.h"
#include "flightinfo.h"
#include "g3modres.h"
#include "modelfix.h"
#include "models.h"
#include "panelrects.h"
#include "physserv.h"
#include "qzbytes.h"
#include "skins.h"
#include "test_png.h"

namespace {

// Reads the pile's resources two ways and compares them: as raw little-endian bytes at fixed
// header offsets, and through the game's own loaders. The base fixture sets up the palette, its
// inverse and the open model file, and hands out items of compound resources. A second fixture
// adds the model tables and a canvas, draws the aircraft from set viewpoints and judges the
// picture by counting palette indices before saving it. Global state such as fbd_info, the current
// propeller record and the lighting switch carries from one draw to the next, so the tests set and
// reset it around each.
const char* const kNames[5] = {"extra300s", "decathlon", "pitts", "su31", "glider"};

// Signed 16.16 fixed point to a double: the stored value 0x00018000 is 98304, which gives 1.5.
double fix_at(const uint8_t* p) { return GetLE32s(p) / 65536.0; }

class PileModels : public ModelTest {
 protected:
  // The palette has to be set before the inverse palette is made, since the inverse maps colours
  // to the entries of the current one. The model colours checked further down are looked up
  // through it.
  void SetUp() override {
    ModelTest::SetUp();
    palette = pilemodels::model_palette();
    gr_set_pal(0, 256, palette.data());
    ASSERT_EQ(gr_init_ipal(), 0);
    open_pile_models();
  }
  // Item i of compound id, and its size.
  const uint8_t* item(int id, int i, size_t* size = nullptr) {
    const RefTable* t = static_cast<const RefTable*>(ResLockData(Id(id)));
    if (!t) return nullptr;
    // An item's size is the distance to the next offset, so the last item relies on the table
    // holding one closing offset after it.
    if (size) *size = RefTableOffset(t, i + 1) - RefTableOffset(t, i);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(t) + RefTableOffset(t, i);
    ResUnlockData(Id(id));
    return p;
  }
};

TEST_F(PileModels, EveryModelPassesTheCheck) {
  std::set<int> found;
  for (int id = 6800; id < 6900; id++) {
    // The propeller records and the colour table also have ids in this range but are not compound,
    // so they are passed over here.
    if (!ResInUse(Id(id)) || !ResIsCompound(Id(id))) continue;
    found.insert(id);
    const int n = RefItemCount(Id(id));
    ASSERT_GE(n, 1) << id;
    for (int i = 0; i < n; i++) {
      g3s_model m;
      const char* why = nullptr;
      EXPECT_EQ(g3_lock_model(MKREF(Id(id), i), &m, &why), 0) << id << ":" << i << " " << (why ? why : "");
      // The model is unlocked only when the lock gave one; a refused model has already been
      // reported with its reason.
      if (m) g3_unlock_model(MKREF(Id(id), i));
    }
  }
  for (int a = 0; a < 5; a++)
    for (int base : {6800, 6805, 6810, 6815, 6825}) EXPECT_TRUE(found.count(base + a)) << base + a;
  // The clubhouse's objects.
  for (int id = 6830; id <= 6850; id++) EXPECT_TRUE(found.count(id)) << id;
  // The exact count also catches a compound resource at an id outside the expected ones, which the
  // lookups above would not notice.
  EXPECT_EQ(found.size(), 25u + 21u);
}

TEST_F(PileModels, ExteriorHeaders) {
  for (int a = 0; a < 5; a++) {
    const uint8_t* m = item(6800 + a, 0);
    ASSERT_NE(m, nullptr);
    for (int k = 32; k < 56; k++) EXPECT_EQ(m[k], 0) << kNames[a] << " byte " << k;
    EXPECT_EQ(GetLE16(m + 68), 10) << kNames[a];
    // The box's high corner is stored first, at bytes 8, 12 and 16, the low corner at 20, 24 and
    // 28, and the radius at 56.
    const double hi[3] = {fix_at(m + 8), fix_at(m + 12), fix_at(m + 16)};
    const double lo[3] = {fix_at(m + 20), fix_at(m + 24), fix_at(m + 28)};
    const double radius = fix_at(m + 56);
    for (int k = 0; k < 3; k++) {
      EXPECT_LT(lo[k], hi[k]);
      // The radius must reach at least as far from the origin as each face of the box; this does
      // not ask it to reach the corners.
      EXPECT_LE(std::max(std::fabs(lo[k]), std::fabs(hi[k])), radius) << kNames[a];
    }
    // Body axes: the nose 2 to 3.2 m ahead (-x), the wings along y.
    EXPECT_TRUE(-lo[0] > 2.0 && -lo[0] < 3.2) << kNames[a] << " " << lo[0];
    EXPECT_GT(hi[0], 3.0) << kNames[a];
    EXPECT_NEAR(hi[1], -lo[1], 1e-3) << kNames[a];
    const double span = hi[1] - lo[1];
    // The last aircraft is the glider, whose 17 m span lies far outside the range allowed for the
    // four powered ones.
    if (a == 4)
      EXPECT_NEAR(span, 17.0, 0.01);
    else
      EXPECT_TRUE(span > 6.5 && span < 10.5) << kNames[a] << " " << span;
  }
}

TEST_F(PileModels, WreckPiecesReadAsTheFlightModelReadsThem) {
  HeadlessPhysics physics;
  // The headless services stand in for the current ones while the pieces are broken, and the old
  // ones are put back at the end.
  PhysicsServices* saved = set_physics_services(&physics);
  for (int a = 0; a < 5; a++) {
    const int n = RefItemCount(Id(6810 + a));
    EXPECT_GE(n, 5) << kNames[a];
    EXPECT_LE(n, 7) << kNames[a];
    for (int i = 0; i < n; i++) {
      size_t size = 0;
      const uint8_t* p = item(6810 + a, i, &size);
      // Each piece is copied byte for byte into the headless services, so the flight model's code
      // works on the same data as the file holds.
      physics.crash_items[a].emplace_back(p, p + size);
    }
    break_piece pieces[MAX_BREAK_OBJS];
    // The count goes in as the room in the array; the number of pieces comes back as the return
    // value.
    int count = MAX_BREAK_OBJS;
    ASSERT_EQ(break3dObj(pieces, &count, a), n) << kNames[a];
    const uint8_t* ext = item(6800 + a, 0);
    for (int i = 0; i < n; i++) {
      const break_piece& b = pieces[i];
      // A reference packs the resource id above the item number: item 2 of 6811 is 6811 * 65536 +
      // 2 = 446365698.
      EXPECT_EQ(b.reference, (6810 + a) << 16 | i);
      double h2 = 0;
      for (int k = 0; k < 3; k++) {
        const double half = b.half[k].raw() / 65536.0, off = b.offset[k].raw() / 65536.0;
        EXPECT_GT(half, 0) << kNames[a] << " piece " << i;
        // Sums the squares of the half extents, so that the piece's size can be checked as half
        // its box's diagonal: halves of 1, 2 and 2 give 3.
        h2 += half * half;
        // Within the whole aircraft's box, as it lay before it broke.
        EXPECT_LE(off + half, fix_at(ext + 8 + 4 * k) + 0.01) << kNames[a] << " piece " << i << " axis " << k;
        EXPECT_GE(off - half, fix_at(ext + 20 + 4 * k) - 0.01) << kNames[a] << " piece " << i << " axis " << k;
        // The piece stands about its own centre: its box's smallest corner.
        const uint8_t* m = static_cast<const uint8_t*>(b.model);
        EXPECT_NEAR(fix_at(m + 20 + 4 * k), -half, 2e-4);
      }
      EXPECT_NEAR(b.size.raw() / 65536.0, std::sqrt(h2), 1e-3);
    }
  }
  set_physics_services(saved);
}

// Reads four-byte ids up to the first zero or the end of the data, so a list of 7000, 7001, 0
// gives two ids. Trailing bytes too few for an id are ignored.
std::vector<uint32_t> list_of(const uint8_t* p, size_t size) {
  std::vector<uint32_t> ids;
  for (size_t k = 0; k + 4 <= size; k += 4) {
    const uint32_t t = GetLE32(p + k);
    if (t == 0) break;
    ids.push_back(t);
  }
  return ids;
}

// The clubhouse's textures: all of 7100..7143 with their palettes, the
// game machine's screen 64 x 64.
TEST_F(PileModels, TheClubhouseTexturesAreThere) {
  for (int t = 7100; t <= 7143; t++) {
    SCOPED_TRACE(t);
    const uint8_t* tx = static_cast<const uint8_t*>(ResLockData(Id(t)));
    ASSERT_NE(tx, nullptr);
    EXPECT_EQ(tx[4], BMT_FLAT8);
    if (t == 7115) {
      EXPECT_EQ(GetLE16(tx + 8), 64);
      EXPECT_EQ(GetLE16(tx + 10), 64);
    }
    ResUnlockData(Id(t));
    // A texture's palette lies 200 ids above it, 7100 with 7300, and holds 256 colours of three
    // bytes.
    EXPECT_EQ(ResSize(Id(t + 200)), 768u);
  }
}

TEST_F(PileModels, ListsNameTexturesWithTheirPalettes) {
  int lists = 0;
  for (int id = 6900; id < 7000; id++) {
    if (!ResInUse(Id(id))) continue;
    lists++;
    const uint8_t* p = static_cast<const uint8_t*>(ResLockData(Id(id)));
    const std::vector<uint32_t> ids = list_of(p, ResSize(Id(id)));
    // list_of also stops at the end of the data, so a list with no closing zero would read well
    // there; the last four bytes are checked on their own.
    EXPECT_EQ(GetLE32(p + ResSize(Id(id)) - 4), 0u) << "zero-ended " << id;
    ResUnlockData(Id(id));
    EXPECT_FALSE(ids.empty()) << id;
    for (uint32_t t : ids) {
      // An aircraft's block, or the clubhouse's textures for its objects.
      if (id >= 6930 && id <= 6950)
        ASSERT_TRUE(t >= 7100 && t <= 7143) << id;
      else
        ASSERT_TRUE(t >= 7000 && t <= 7060) << id;
      const uint8_t* tx = static_cast<const uint8_t*>(ResLockData(Id(t)));
      ASSERT_NE(tx, nullptr) << t;
      const int w = GetLE16(tx + 8), h = GetLE16(tx + 10);
      EXPECT_EQ(tx[4], BMT_FLAT8);
      // Bytes 14 and 15 hold the sides as powers of two: 6 stands for 64. A 64 x 64 texture is
      // then 16 header bytes and 4096 pixels, 4112 in all, with no padding between rows.
      EXPECT_EQ(w, 1 << tx[14]) << t;
      EXPECT_EQ(h, 1 << tx[15]) << t;
      EXPECT_EQ(ResSize(Id(t)), 16u + size_t(w) * h) << t;
      ResUnlockData(Id(t));
      EXPECT_EQ(ResSize(Id(t + 200)), 768u) << t;
    }
  }
  EXPECT_EQ(lists, 20 + 21);
  for (int a = 0; a < 5; a++) {
    const uint8_t* p = static_cast<const uint8_t*>(ResLockData(Id(6905 + a)));
    // In this group of lists the panel texture must come first, with others allowed after it; in
    // the group at 6925 it must be the only entry.
    EXPECT_EQ(list_of(p, ResSize(Id(6905 + a)))[0], uint32_t(pilemodels::kPanelTexture[a]));
    ResUnlockData(Id(6905 + a));
    p = static_cast<const uint8_t*>(ResLockData(Id(6925 + a)));
    EXPECT_EQ(list_of(p, ResSize(Id(6925 + a))), std::vector<uint32_t>{uint32_t(pilemodels::kPanelTexture[a])});
    ResUnlockData(Id(6925 + a));
  }
  // The blocks of the five aircraft do not meet.
  EXPECT_LE(pilemodels::aircraft_textures(0).side, 7012);
  EXPECT_LE(pilemodels::aircraft_textures(2).side, 7040);
  EXPECT_LE(pilemodels::aircraft_textures(3).side, 7049);
}

TEST_F(PileModels, PanelsHoldTheirInstrumentFacesAtTheTablesRectangles) {
  using namespace pilemodels;
  for (int a = 0; a < 5; a++) {
    const uint8_t* tx = static_cast<const uint8_t*>(ResLockData(Id(kPanelTexture[a])));
    ASSERT_NE(tx, nullptr);
    const int w = GetLE16(tx + 8), h = GetLE16(tx + 10);
    EXPECT_EQ(w, kPanelW);
    EXPECT_EQ(h, kPanelH);
    const uint8_t* px = tx + 16;
    std::set<int> lefts;
    for (int d = 0; d < 5; d++) {
      const PanelRect r = panel_rect(a, kPanelItem[a][d]);
      EXPECT_EQ(r.left, kDialPlace[d].left);
      ASSERT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h && r.left < r.right && r.top < r.bottom);
      // Left and top are joined into one key, 12 and 340 giving 12340, so five different keys mean
      // that no two dials share a corner.
      lefts.insert(r.left * 1000 + r.top);
      const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
      EXPECT_EQ(px[cy * w + cx], 0) << "a black face, aircraft " << a << " dial " << d;
      EXPECT_NE(px[r.top * w + r.left], 0) << "the panel around it";
    }
    EXPECT_EQ(lefts.size(), 5u);
    ResUnlockData(Id(kPanelTexture[a]));
  }
}

TEST_F(PileModels, PropellersAndModelColours) {
  // Four records only: the fifth aircraft is the glider, which has no propeller.
  for (int a = 0; a < 4; a++) {
    const void* p = ResLockData(Id(6851 + a));
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(prop_record_set(p, ResSize(Id(6851 + a)))) << a;
    EXPECT_EQ(fld_prop->blades, a == 1 ? 2 : 3);
    for (int i = 1; i < 32; i++) EXPECT_GT(fld_prop->thresholds[i], fld_prop->thresholds[i - 1]);
    std::set<int> seen;
    for (const grs_bitmap* bm : {&fld_prop->triangle, &fld_prop->quad})
      for (int k = 0; k < bm->w * bm->h; k++) {
        EXPECT_LE(bm->bits[k], 48);
        seen.insert(bm->bits[k]);
      }
    EXPECT_TRUE(seen.count(1) && seen.count(32) && seen.count(33) && seen.count(48));
    // The record is dropped before its resource is unlocked, so the game does not go on using one
    // that is no longer locked.
    prop_record_set(nullptr, 0);
    ResUnlockData(Id(6851 + a));
  }
  EXPECT_EQ(ResSize(Id(6855)), 202u);
  vcolor_init();
  // Through the inverse palette's 5:5:5 cells: within a cell of the colour.
  for (int k = 0; k < G3_VCOLORS; k++) {
    const pilemodels::Rgb c = pilemodels::kModelColours[k];
    const uint8_t* got = &palette[3 * vcolor_tab[k]];
    // Five bits a channel make cells 8 levels wide, so three channels may differ by 8 each, 24 in
    // total.
    EXPECT_LE(std::abs(got[0] - c.r) + std::abs(got[1] - c.g) + std::abs(got[2] - c.b), 24) << k;
  }
  // The tip's colour must land on its own palette entry exactly, because red_tip finds the tip by
  // comparing pixels with this one index.
  EXPECT_EQ(vcolor_tab[pilemodels::VC_RIGHT_TIP], 128 + pilemodels::VC_RIGHT_TIP);
}

// The aircraft drawn from above, from the right and from behind.
class AircraftPictures : public PileModels {
 protected:
  void SetUp() override {
    PileModels::SetUp();
    model_init();
    start_drawing(10, kSky, 640, 480);
  }
  static constexpr uint8_t kSky = 108;  // a pale steel blue of the model palette
  enum View { ABOVE, RIGHT, BEHIND };
  void view(View v, double d) {
    // The nose points along -x and the right wing along +y. Seen from above, -x is up in the
    // picture, and from behind, z is up; both put the right wing on the right. The lowered gaze of
    // the other two views matches the raised eye, so each looks at the origin.
    const double eyes[3][3] = {{0, 0, d}, {0, d, 0.1 * d}, {d, 0, 0.25 * d}};
    const double ahead[3][3] = {{0, 0, -1}, {0, -1, -0.1}, {-1, 0, -0.25}};
    const double ups[3][3] = {{-1, 0, 0}, {0, 0, 1}, {0, 0, 1}};
    look(eyes[v], ahead[v], ups[v], 0.4);  // the library takes the inverse of a camera zoom
  }
  void deflect(bool full) {
    // Starting from zero makes the neutral pose the same each time, whatever an earlier draw left
    // in the shared structure.
    std::memset(&fbd_info, 0, sizeof fbd_info);
    if (!full) return;
    fbd_info.aileron = Fixpoint::from_double(0.35);
    fbd_info.aileron_other = Fixpoint::from_double(-0.35);
    fbd_info.elevator = Fixpoint::from_double(0.45);
    fbd_info.rudder = Fixpoint::from_double(0.4);
    fbd_info.load = Fixpoint::from_double(0.1);          // about 4 g: the glider's wings bend
    fbd_info.prop_speed = Fixpoint::from_double(1.0);    // and its airbrakes stand out
  }
  void draw(int a, bool lit) {
    std::fill(pixels_.begin(), pixels_.end(), kSky);
    use_aircraft = a;
    if (lit) {
      const g3s_vector sun = {fx(0.3), fx(-0.45), fx(0.84)};
      model_lighting_init(&sun);
    } else {
      model_lighting_onoff(0);
    }
    model_aircraft_draw(6800 + a);
    // Lighting is switched off again so that it does not carry over into a later draw.
    model_lighting_onoff(0);
  }
  static fix fx(double v) { return static_cast<fix>(v * 65536); }
  // Where the red right wing tip shows: the mean column and how many pixels.
  std::pair<double, int> red_tip() const {
    const uint8_t red = vcolor_tab[pilemodels::VC_RIGHT_TIP];
    double sum = 0;
    int n = 0;
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++)
        if (pixel(x, y) == red) sum += x, n++;
    // With no red pixel the column is -1, which fails the test for lying right of the centre and
    // avoids dividing by zero.
    return {n ? sum / n : -1, n};
  }
};

TEST_F(AircraftPictures, EachFromAboveTheRightAndBehindTheRightTipOnTheRight) {
  const char* const views[3] = {"above", "right", "behind"};
  for (int a = 0; a < 5; a++) {
    ASSERT_EQ(model_load(6800 + a), 0);
    const double radius = fix_at(item(6800 + a, 0) + 56);
    for (int v = 0; v < 3; v++) {
      // Near enough to fill the picture, behind the tail from behind.
      const double scale[3] = {1.6, 1.6, 1.7};
      view(View(v), scale[v] * radius);
      // Unlit, for the checks: the tip's model colour stands as it is.
      deflect(false);
      draw(a, false);
      const std::vector<uint8_t> neutral = pixels_;
      // The share of the picture the aircraft must cover depends on the view: at 640 x 480 more
      // than 15360 pixels from above, 5120 from the right and 3072 from behind.
      EXPECT_GT(W * H - count(kSky), W * H / (v == ABOVE ? 20 : v == RIGHT ? 60 : 100)) << kNames[a] << " " << views[v];
      // From the right the camera looks along the wing, so the tip is not off to one side and its
      // column says nothing.
      if (v != RIGHT) {
        const auto [x, n] = red_tip();
        EXPECT_GT(n, 15) << kNames[a] << " " << views[v];
        EXPECT_GT(x, W / 2 + 40) << kNames[a] << " " << views[v];
      }
      deflect(true);
      draw(a, false);
      int moved = 0;
      // Counts the pixels that differ from the neutral picture, which was taken from the same
      // viewpoint and equally unlit, so only the deflections can account for them.
      for (size_t k = 0; k < pixels_.size(); k++) moved += pixels_[k] != neutral[k];
      EXPECT_GT(moved, 50) << "the surfaces move: " << kNames[a] << " " << views[v];
      // Lit for the picture, the powered ones with their discs spinning.
      const Fixpoint brakes = fbd_info.prop_speed;
      const void* prop = a < 4 ? ResLockData(Id(6851 + a)) : nullptr;
      if (prop) {
        ASSERT_TRUE(prop_record_set(prop, ResSize(Id(6851 + a))));
        fbd_info.prop_speed = Fixpoint::from_int(2400);
      }
      draw(a, true);
      if (prop) {
        prop_record_set(nullptr, 0);
        ResUnlockData(Id(6851 + a));
      }
      fbd_info.prop_speed = brakes;
      const std::string name = std::string("aircraft-") + kNames[a] + "-" + views[v];
      EXPECT_TRUE(write_canvas_png(name.c_str(), &canvas_, palette.data())) << name;
    }
  }
}

TEST_F(AircraftPictures, InteriorsFromThePilotsSeat) {
  for (int a = 0; a < 5; a++) {
    for (int id : {6805 + a, 6825 + a}) {
      ASSERT_EQ(model_load(id), 0);
      // The eye 0.2 behind and above the origin, looking along -x.
      const double eye[3] = {0.2, 0, 0.2}, ahead[3] = {-1, 0, 0}, up[3] = {0, 0, 1};
      look(eye, ahead, up);
      std::fill(pixels_.begin(), pixels_.end(), kSky);
      const g3s_vector light = {fx(0.3), fx(0.2), fx(0.93)};
      use_aircraft = a;
      // The interiors take their light from the cockpit's own lighting call, unlike the outside
      // views, which use model_lighting_init.
      model_cokpit_lighting_init(&light);
      model_aircraft_draw(id);
      model_lighting_onoff(0);
      // The panel fills the lower middle.
      EXPECT_NE(pixel(W / 2, H * 3 / 5), kSky) << id;
      EXPECT_EQ(pixel(W / 2, H / 8), kSky) << id << ": the sky ahead";
      const std::string name = "interior-" + std::to_string(id);
      EXPECT_TRUE(write_canvas_png(name.c_str(), &canvas_, palette.data())) << name;
    }
  }
}

}  // namespace
