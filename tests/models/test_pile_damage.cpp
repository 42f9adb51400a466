// Damaged copies of the sample pile's "modelres.res", in its side tables:
// the model colours' offset and entries, a texture list's ids, a texture's
// header and a propeller record's fields at their extremes. Each is read
// to a sound result: colours from inside the table, the textures a list
// names up to its first bad id and only those of their size, the disc
// drawn only from a record whose textures lie inside it; and the first
// aircraft drawn with its interior, ghost and disc at every speed, none of
// it reaching outside its buffers.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>

#include "dprop.h"
#include "flightinfo.h"
#include "modelfix.h"
#include "models.h"
#include "resbytes.h"

namespace {

const char* const kPile = VELIVAR_GENPILE "/modelres.res";

struct Damage {
  const char* what;
  std::function<void(ResBytes&)> damage;
  std::function<void()> check;  // what the game then holds
};

class DamagedPileModels : public ModelTest {
 protected:
  // The first aircraft with its interiors and ghost, lit, each of its
  // propeller speeds.
  void draw_first_aircraft() {
    const g3s_vector light = {FIX_UNIT / 2, -FIX_UNIT / 2, FIX_UNIT / 2};
    model_lighting_init(&light);
    for (double speed : {0.0, 20.0, 400.0, 3000.0}) {
      fbd_info.prop_speed = Fixpoint::from_double(speed);
      // Each in an object frame of its own, as the game draws them.
      const g3s_vector at = {0, 0, 0};
      for (int id : {6800, 6805, 6815, 6825}) {
        if (!g3_start_object(&at)) continue;
        if (id == 6815)
          model_draw(id, 0x18000);
        else
          model_aircraft_draw(id);
        g3_end_object();
      }
    }
  }
};

TEST_F(DamagedPileModels, SideTablesAreReadSoundly) {
  const ResBytes good = ResBytes::read(kPile);
  ASSERT_NE(good.body(6855), ResBytes::npos);
  const size_t prop = good.body(6851);
  ASSERT_NE(prop, ResBytes::npos);
  auto kept = [](int id) { return model_texture(id) != nullptr; };
  start_drawing(12, 0);
  const Damage table[] = {
      {"the colours' offset past the table", [](ResBytes& f) { f.put16(f.body(6855) + 2, 0xFFFF); },
       [] {
         for (uint8_t c : vcolor_tab) EXPECT_EQ(c, 77);
       }},
      {"the colours' offset odd", [](ResBytes& f) { f.put16(f.body(6855) + 2, 5); }, [] {}},
      {"the first colour ends the table", [](ResBytes& f) { f.put16(f.body(6855) + 4, 0xFFFF); },
       [] {
         for (uint8_t c : vcolor_tab) EXPECT_EQ(c, 77);
       }},
      {"colours at their extremes",
       [](ResBytes& f) {
         for (size_t at = f.body(6855) + 4; at + 2 <= f.body(6855) + 202; at += 2) f.put16(at, 0xFFFE);
       },
       [] {}},
      {"a list's second id past the textures", [](ResBytes& f) { f.put32(f.body(6900) + 4, 7144); },
       [&] {
         EXPECT_TRUE(kept(7000));
         set_textures(0);
         EXPECT_EQ(vtext_tab[0], model_texture(7000));
         for (int j = 1; j < MODEL_LIST_MAX; j++) EXPECT_EQ(vtext_tab[j], &model_default_texture) << j;
       }},
      {"a list's ids at their extremes",
       [](ResBytes& f) { f.put32(f.body(6905), 0xFFFFFFFFu), f.put32(f.body(6905) + 4, 0x80000000u); },
       [&] {
         set_textures(5);
         for (int j = 0; j < MODEL_LIST_MAX; j++) EXPECT_EQ(vtext_tab[j], &model_default_texture) << j;
       }},
      {"a list naming one texture four times",
       [](ResBytes& f) {
         for (int k = 0; k < 4; k++) f.put32(f.body(6900) + 4 * size_t(k), 7002);
       },
       [&] {
         EXPECT_TRUE(kept(7002));
         set_textures(0);
         for (int j = 0; j < 4; j++) EXPECT_EQ(vtext_tab[j], model_texture(7002)) << j;
       }},
      {"a texture wider than its pixels", [](ResBytes& f) { f.put16(f.body(7001) + 8, 0x7FFF); },
       [&] { EXPECT_FALSE(kept(7001)); }},
      {"a texture's rows longer than its pixels", [](ResBytes& f) { f.put16(f.body(7002) + 12, 0xFFFF); },
       [&] { EXPECT_FALSE(kept(7002)); }},
      {"a texture of negative height", [](ResBytes& f) { f.put16(f.body(7003) + 10, 0x8000); },
       [&] { EXPECT_FALSE(kept(7003)); }},
      {"a texture of another kind", [](ResBytes& f) { f.b[f.body(7000) + 4] = 0xFF; },
       [&] {
         EXPECT_FALSE(kept(7000));
         EXPECT_TRUE(kept(7001));
       }},
      {"no blades", [](ResBytes& f) { f.put32(f.body(6851), 0); }, [] { EXPECT_EQ(fld_prop, nullptr); }},
      {"blades at their most", [](ResBytes& f) { f.put32(f.body(6851), INT_MAX); },
       [] { EXPECT_EQ(fld_prop, nullptr); }},
      {"a sweep base at its least", [](ResBytes& f) { f.put32(f.body(6851) + 8, 0x80000000u); },
       [] { EXPECT_EQ(fld_prop, nullptr); }},
      {"a blade texture past the record", [](ResBytes& f) { f.put16(f.body(6851) + 144 + 10, 0x7FFF); },
       [] { EXPECT_EQ(fld_prop, nullptr); }},
      {"a disc texture past the record", [](ResBytes& f) { f.put16(f.body(6851) + 160 + 12, 0xFFFF); },
       [] { EXPECT_EQ(fld_prop, nullptr); }},
      {"a blade frame and tip at their extremes",
       [](ResBytes& f) { f.put32(f.body(6851) + 4, INT_MAX), f.put32(f.body(6851) + 12, 0x80000000u); },
       [] { EXPECT_EQ(fld_prop, nullptr); }},
      {"thresholds at their extremes",
       [](ResBytes& f) {
         for (int i = 0; i < 32; i++) f.put32(f.body(6851) + 16 + 4 * size_t(i), i & 1 ? INT_MAX : 0x80000000u);
       },
       [] { EXPECT_NE(fld_prop, nullptr); }},
      {"thirty-two blades as wide as they may be",
       [](ResBytes& f) { f.put32(f.body(6851), 32), f.put32(f.body(6851) + 8, 0x1FFF); },
       [] { EXPECT_NE(fld_prop, nullptr); }},
      {"blade textures of another kind", [](ResBytes& f) { f.b[f.body(6851) + 144 + 4] = 0xFF; }, [] {}},
  };
  for (const Damage& c : table) {
    SCOPED_TRACE(c.what);
    ResBytes bad = good;
    c.damage(bad);
    bad.write("modelres.res");
    const ResFileNum f = ResOpenResFile("modelres.res", ROM_READ);
    ASSERT_GE(f, 0);
    std::memset(vcolor_tab, 77, sizeof vcolor_tab);
    model_init();
    for (int id : {6800, 6805, 6810, 6815, 6825}) EXPECT_EQ(model_load(id), 0) << id;
    const void* record = ResLockData(6851);
    ASSERT_NE(record, nullptr);
    prop_record_set(record, ResSize(6851));
    c.check();
    draw_first_aircraft();
    prop_record_set(nullptr, 0);
    ResUnlockData(6851);
    model_term();
    ResCloseResFile(f);
  }
}

}  // namespace

namespace {

// A canvas inside a larger block: whatever is drawn outside it lands on
// the guard bytes before or after it.
class GuardedCanvas {
 public:
  static constexpr int W = 96, H = 64, kGuard = 4096;
  GuardedCanvas() : block(size_t(W * H + 2 * kGuard), kMark) {
    gr_init_canvas(&canvas, block.data() + kGuard, BMT_FLAT8, W, H);
    gr_set_canvas(&canvas);
  }
  bool guards_intact() const {
    for (int k = 0; k < kGuard; k++)
      if (block[size_t(k)] != kMark || block[block.size() - 1 - size_t(k)] != kMark) return false;
    return true;
  }
  static constexpr uint8_t kMark = 0xA5;
  std::vector<uint8_t> block;
  grs_canvas canvas{};
};

using DamagedPileDisc = ModelTest;

// The disc of record `bytes` at every angle a frame may turn it to, at
// each speed, seen from 12 m behind and above: true when nothing was drawn
// outside the canvas.
bool disc_stays_inside(const Bytes& bytes) {
  EXPECT_TRUE(prop_record_set(bytes.data(), bytes.size()));
  GuardedCanvas c;
  g3_start_frame_size(GuardedCanvas::W, GuardedCanvas::H, FIX_UNIT);
  const g3s_matrix view = {FIX_UNIT, 0, 0, 0, 0, FIX_UNIT, 0, FIX_UNIT, 0};
  const g3s_vector eye = {0, -12 * FIX_UNIT, FIX_UNIT}, hub = {-2 * FIX_UNIT, 0, 0};
  g3_set_view_matrix(FIX_UNIT, &eye, &view);
  for (fix s : {0x100, 0x0CCC, 0x4000, 0x20000})
    for (int a = 0; a < 0x10000; a += 0x80) draw_prop(a, s, &hub);
  g3_end_frame();
  prop_record_set(nullptr, 0);
  return c.guards_intact();
}

}  // namespace

// Found by fuzzing: a disc whose tip lies thousands of metres from its hub
// reached past the 3D library's range and was drawn outside the canvas.
// Such a record is refused; the largest disc taken stays on the canvas.
TEST_F(DamagedPileDisc, ADiscTooLargeToDrawIsRefused) {
  start_drawing(12, 0);
  const ResBytes pile = ResBytes::read(VELIVAR_GENPILE "/modelres.res");
  const size_t at = pile.body(6852);
  ASSERT_NE(at, ResBytes::npos);
  const Bytes good(pile.b.begin() + long(at), pile.b.begin() + long(at) + 2224);
  EXPECT_TRUE(disc_stays_inside(good));
  struct Case {
    const char* what;
    size_t field;
    uint32_t value;
    bool taken;
  } cases[] = {
      {"the fuzzed tip", 12, 2097217536u, false},  {"a tip at its most", 12, 0x7FFFFFFFu, false},
      {"a tip at its least", 12, 0x80000000u, false}, {"a frame at its most", 4, 0x7FFFFFFFu, false},
      {"a frame at its least", 4, 0x80000000u, false}, {"the widest tip taken", 12, 0x40000u, true},
      {"the largest frame taken", 4, 0x80000u, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bad = good;
    PutLE32(&bad[c.field], c.value);
    EXPECT_EQ(prop_record_set(bad.data(), bad.size()), c.taken);
    if (c.taken) {
      EXPECT_TRUE(disc_stays_inside(bad));
    }
  }
  // Both at once.
  Bytes largest = good;
  PutLE32(&largest[4], 0x80000u);
  PutLE32(&largest[12], 0x40000u);
  EXPECT_TRUE(disc_stays_inside(largest));
}
