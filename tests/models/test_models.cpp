// The model slots: loading, texture lists and their textures, the model
// colours, the parameter words of the aircraft models and the lighting.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "dprop.h"
#include "flightinfo.h"
#include "g3light.h"
#include "modelbuild.h"
#include "modelfix.h"
#include "models.h"
#include "qzbytes.h"

namespace {

using modelbuild::Paint;

// A plain coloured box is enough wherever a test looks at slots, locks or texture lists and not at
// the picture.
Bytes box(int colour = 5) { return modelbuild::box_model({1, 1, 1}, colour); }

// Ids are stored as 32-bit little-endian words. No terminator is added: a test that wants one
// passes a 0 itself.
Bytes list(const std::vector<uint32_t>& ids) {
  Bytes b(4 * ids.size());
  for (size_t i = 0; i < ids.size(); i++) PutLE32(&b[4 * i], ids[i]);
  return b;
}

// A 4 x 4 texture whose pixels are its palette's colours 0..15, with a
// palette in which colour k is the test palette's colour `base + k`.
void add_texture(ModelTest& t, int id, int base) {
  Bytes px(16);
  for (int k = 0; k < 16; k++) px[k] = static_cast<uint8_t>(k);
  // The 2, 2 are the base-2 logarithms of the width and height and have to agree with the 4, 4.
  t.plain[id] = bitmap_resource(4, 4, 2, 2, px);
  // Entries from 16 up stay black, so a pixel mapped a second time would look up a black entry and
  // lose its colour.
  Bytes pal(768, 0);
  for (int k = 0; k < 16; k++) std::memcpy(&pal[3 * k], &t.palette[3 * (base + k)], 3);
  // A texture's palette has the texture's id plus 200: texture 7000 uses palette 7200.
  t.plain[id + 200] = pal;
}

class Models : public ModelTest {
 protected:
  // The descriptor is read only for a valid id; an id not in any open file counts as having no
  // lock.
  int lock(int id) const { return ResIdValid(Id(id)) ? int(gResDesc[id].lock) : 0; }
  // A resource can be unlocked yet still in memory, so the tests look at this apart from the lock
  // count.
  bool cached(int id) const { return ResPtr(Id(id)) != nullptr; }
};

TEST_F(Models, NothingLoadsBeforeInitOrOutsideTheSlots) {
  compound[6800] = {box()};
  write_models();
  // The model is already in the file, so -1 can only come from the slots not being initialised.
  // Loading refuses with -1 and unloading with -2.
  EXPECT_EQ(model_load(6800), -1);
  EXPECT_EQ(model_unload(6800), -2);
  model_init();
  // 6799 and 6900 lie just outside the slots, which run from 6800 to 6899.
  EXPECT_EQ(model_load(6799), -1);
  EXPECT_EQ(model_load(6900), -1);
  EXPECT_EQ(model_unload(6900), -2);
  EXPECT_EQ(model_load(6801), -1) << "no such model";
  EXPECT_EQ(model_load(6800), 0);
  EXPECT_NE(model_get(6800), nullptr);
  model_term();
  EXPECT_EQ(model_get(6800), nullptr);
  EXPECT_EQ(model_load(6800), -1) << "not ready after model_term";
}

TEST_F(Models, LoadingTwiceLocksOnceAndOneUnloadReleases) {
  compound[6803] = {box()};
  add_texture(*this, 7000, 40);
  // A model's texture list has the model's id plus 100, so 6903 belongs to 6803.
  plain[6903] = list({7000, 0});
  write_models();
  model_init();
  ASSERT_EQ(model_load(6803), 0);
  // The second load succeeds without taking locks again. Loads of a model are not counted, so one
  // unload is enough to release the model, its list and its textures.
  ASSERT_EQ(model_load(6803), 0);
  EXPECT_EQ(lock(6803), 1);
  EXPECT_EQ(lock(7000), 1);
  EXPECT_EQ(lock(6903), 1);
  EXPECT_EQ(model_unload(6803), 0);
  EXPECT_EQ(model_get(6803), nullptr);
  EXPECT_EQ(lock(6803), 0);
  EXPECT_FALSE(cached(6803)) << "dropped once no lock remains";
  EXPECT_EQ(lock(7000), 0);
  EXPECT_FALSE(cached(7000));
  EXPECT_EQ(model_texture(7000), nullptr);
  EXPECT_FALSE(cached(6903));
  // An empty slot is no error, unlike an id outside the slots, which gives -2.
  EXPECT_EQ(model_unload(6803), 0) << "unloading what is not loaded";
}

TEST_F(Models, TexturesAreMappedThroughTheirOwnPalettes) {
  compound[6800] = {box()};
  add_texture(*this, 7001, 100);
  plain[6900] = list({7001});
  write_models();
  model_init();
  ASSERT_EQ(model_load(6800), 0);
  grs_bitmap* bm = model_texture(7001);
  ASSERT_NE(bm, nullptr);
  EXPECT_EQ(bm->w, 4);
  EXPECT_EQ(bm->wlog, 2);
  // The texture's own palette gives entry 0 the test palette's colour 100, yet pixel value 0 is
  // exempt from the mapping.
  EXPECT_EQ(bm->bits[0], 0) << "colour 0 stays 0";
  for (int k = 1; k < 16; k++) EXPECT_EQ(bm->bits[k], 100 + k) << k;
  // The argument is the slot, the model id less 6800. Entries the list does not fill point to the
  // default texture, so none is null.
  set_textures(0);
  EXPECT_EQ(vtext_tab[0], bm);
  EXPECT_EQ(vtext_tab[1], &model_default_texture);
  // The default texture: 2 x 2 pixels 0, 1 / 1, 0.
  EXPECT_EQ(model_default_texture.w, 2);
  EXPECT_EQ(model_default_texture.h, 2);
  const uint8_t* d = model_default_texture.bits;
  EXPECT_EQ(d[0], 0);
  EXPECT_EQ(d[1], 1);
  EXPECT_EQ(d[2], 1);
  EXPECT_EQ(d[3], 0);
}

TEST_F(Models, AListStopsAtTheFirstIdOutsideTheTexturesAndTheRestKeepTheDefault) {
  compound[6800] = {box()};
  for (int t : {7000, 7001, 7002}) add_texture(*this, t, 16);
  // 7150 lies outside the texture ids and ends the list just as a 0 would, so 7002 is not loaded
  // although its resource exists.
  plain[6900] = list({7000, 7001, 7150, 7002, 0});
  write_models();
  model_init();
  ASSERT_EQ(model_load(6800), 0);
  EXPECT_NE(model_texture(7000), nullptr);
  EXPECT_NE(model_texture(7001), nullptr);
  EXPECT_EQ(model_texture(7002), nullptr) << "behind the stop";
  set_textures(0);
  EXPECT_EQ(vtext_tab[0], model_texture(7000));
  EXPECT_EQ(vtext_tab[1], model_texture(7001));
  for (int j = 2; j < G3_VTEXTURES; j++) EXPECT_EQ(vtext_tab[j], &model_default_texture) << j;
  // Drawing leaves the default everywhere.
  model_draw_scale_one(6800);
  for (int j = 0; j < G3_VTEXTURES; j++) EXPECT_EQ(vtext_tab[j], &model_default_texture) << j;
}

TEST_F(Models, ListsEndAtTheirSizeAtSixtyFourIdsAndWhenMissing) {
  compound[6800] = {box()};
  compound[6801] = {box()};
  compound[6802] = {box()};
  std::vector<uint32_t> many;
  // Seventy ids, 7000 to 7069, overrun the limit: entry 63 takes 7063 and the last six are
  // ignored.
  for (int t = 7000; t < 7070; t++) {
    add_texture(*this, t, 16);
    many.push_back(uint32_t(t));
  }
  plain[6900] = list(many);
  plain[6901] = list({7000, 7001});  // no terminator: ends with the data
  write_models();
  model_init();
  ASSERT_EQ(model_load(6800), 0);
  EXPECT_NE(model_texture(7063), nullptr);
  EXPECT_EQ(model_texture(7064), nullptr) << "64 entries at most";
  set_textures(0);
  EXPECT_EQ(vtext_tab[63], model_texture(7063));
  ASSERT_EQ(model_load(6801), 0);
  set_textures(1);
  EXPECT_EQ(vtext_tab[1], model_texture(7001));
  EXPECT_EQ(vtext_tab[2], &model_default_texture);
  // No resource 6902 is written, and the load still succeeds with each entry on the default.
  ASSERT_EQ(model_load(6802), 0) << "a missing list is an empty one";
  set_textures(2);
  for (int j = 0; j < G3_VTEXTURES; j++) EXPECT_EQ(vtext_tab[j], &model_default_texture) << j;
}

TEST_F(Models, ATextureSharedByTwoModelsStaysUntilTheLastIsUnloaded) {
  compound[6800] = {box()};
  compound[6801] = {box()};
  add_texture(*this, 7003, 30);
  add_texture(*this, 7004, 50);
  plain[6900] = list({7003, 0});
  // The shared texture stands at position 0 in one list and 1 in the other, so its place belongs
  // to the list and not to the texture.
  plain[6901] = list({7004, 7003, 0});
  write_models();
  model_init();
  ASSERT_EQ(model_load(6800), 0);
  ASSERT_EQ(model_load(6801), 0);
  grs_bitmap* shared = model_texture(7003);
  ASSERT_NE(shared, nullptr);
  // Pixel 5 maps to 30 + 5 = 35. A second mapping in place would look up entry 35 of the texture's
  // palette, which is black.
  EXPECT_EQ(shared->bits[5], 35) << "mapped once, not twice";
  EXPECT_EQ(model_unload(6800), 0);
  // The first unload must leave the bitmap where it is, because the other model's list still leads
  // to it.
  EXPECT_EQ(model_texture(7003), shared);
  EXPECT_TRUE(cached(7003));
  set_textures(1);
  EXPECT_EQ(vtext_tab[1], shared);
  EXPECT_EQ(vtext_tab[1]->bits[5], 35);
  EXPECT_EQ(model_unload(6801), 0);
  EXPECT_EQ(model_texture(7003), nullptr);
  EXPECT_EQ(model_texture(7004), nullptr);
  EXPECT_FALSE(cached(7003));
  // Loaded again after a drop: read and mapped afresh.
  ASSERT_EQ(model_load(6800), 0);
  // The drop discarded the mapped pixels, so the reload starts from the raw 5 and maps it once
  // more to 35.
  EXPECT_EQ(model_texture(7003)->bits[5], 35);
}

TEST_F(Models, ATextureShorterThanItsHeaderSaysIsNotLoaded) {
  compound[6800] = {box()};
  add_texture(*this, 7000, 16);
  // With one byte missing, the sixteen pixels the header promises no longer fit in the resource.
  plain[7000].resize(plain[7000].size() - 1);
  add_texture(*this, 7001, 16);
  // Byte 4 holds the bitmap type. This one is refused even though the resource has its full size.
  plain[7001][4] = BMT_RSD8;
  add_texture(*this, 7002, 16);
  plain[6900] = list({7000, 7001, 7002});
  write_models();
  model_init();
  ASSERT_EQ(model_load(6800), 0);
  EXPECT_EQ(model_texture(7000), nullptr);
  EXPECT_EQ(model_texture(7001), nullptr);
  EXPECT_NE(model_texture(7002), nullptr) << "the list goes on";
  // A refused texture must not keep the lock taken to inspect it.
  EXPECT_EQ(lock(7000), 0);
  set_textures(0);
  EXPECT_EQ(vtext_tab[0], &model_default_texture);
  // Refused textures keep their places in the list: 7002 stays at entry 2 and is not moved up, so
  // the indices in the model's code still match.
  EXPECT_EQ(vtext_tab[2], model_texture(7002));
}

// A vcolor resource: header words 32 and the offset, then the entries.
Bytes vcolors(unsigned offset, const std::vector<std::array<int, 3>>& entries, bool terminator) {
  // Each entry is three 16-bit words, 6 bytes, and so is the terminator, whose first word is
  // 0xFFFF. The offset counts from the start of the resource.
  Bytes b(offset, 0);
  PutLE16(&b[0], 32);
  PutLE16(&b[2], static_cast<uint16_t>(offset));
  for (const auto& e : entries)
    for (int v : e) {
      b.push_back(static_cast<uint8_t>(v));
      b.push_back(static_cast<uint8_t>(v >> 8));
    }
  if (terminator) b.insert(b.end(), {0xFF, 0xFF, 0, 0, 0, 0});
  return b;
}

TEST_F(Models, ModelColoursComeFromTheTableMappedToThePalette) {
  // Entries in the test palette's colours (their high bytes ignored); the
  // inverse palette finds them again.
  auto colour = [&](int i) {
    // The high bytes set on red and blue are noise: a reader that used the whole word would miss
    // the colour.
    return std::array<int, 3>{palette[3 * i] | 0x100, palette[3 * i + 1], palette[3 * i + 2] | 0x7700};
  };
  std::vector<std::array<int, 3>> e;
  // Descending colours tell the mapped value 200 - j from the plain index j. The resource is 4 +
  // 34 * 6 + 6 = 214 bytes, below the fatal size.
  for (int i = 0; i < 34; i++) e.push_back(colour(200 - i));
  plain[6855] = vcolors(4, e, true);
  write_models();
  std::memset(vcolor_tab, 0, sizeof vcolor_tab);
  vcolor_init();
  for (int j = 0; j < G3_VCOLORS; j++) EXPECT_EQ(vcolor_tab[j], 200 - j) << j;
}

TEST_F(Models, ModelColourTableBoundedByItsSize) {
  std::vector<std::array<int, 3>> e = {{255, 0, 0}, {0, 255, 0}};
  // An offset of 8 leaves a gap after the 4-byte header, so the entries are found only by
  // following the offset word.
  plain[6855] = vcolors(8, e, false);
  write_models();
  std::memset(vcolor_tab, 9, sizeof vcolor_tab);
  vcolor_init();
  EXPECT_EQ(vcolor_tab[0], 7 << 5) << "red";
  EXPECT_EQ(vcolor_tab[1], 7 << 2) << "green";
  // The 9 is the fill from before the call: slots without an entry keep their old value.
  EXPECT_EQ(vcolor_tab[2], 9) << "no terminator: the entries end with the data";
}

TEST_F(Models, ModelColourTableWithItsOffsetPastTheEnd) {
  Bytes b = vcolors(4, {{255, 0, 0}}, true);
  // The resource is 4 + 6 + 6 = 16 bytes, so an offset of 200 leaves nothing to read and the table
  // must stay untouched.
  PutLE16(&b[2], 200);
  plain[6855] = b;
  write_models();
  std::memset(vcolor_tab, 9, sizeof vcolor_tab);
  vcolor_init();
  for (int j = 0; j < G3_VCOLORS; j++) EXPECT_EQ(vcolor_tab[j], 9) << j;
}

TEST_F(Models, AModelColourTableOf256BytesIsFatal) {
  plain[6855] = vcolors(4, std::vector<std::array<int, 3>>(41, {1, 2, 3}), true);
  // 4 + 41 * 6 + 6 = 256: the limit itself is already too large.
  ASSERT_EQ(plain[6855].size(), 256u);
  write_models();
  EXPECT_NE(fatal_message([] { vcolor_init(); }).find("Model: vcolor mapping data too large.\n"), std::string::npos);
}

// A model of ten triangles side by side, triangle k in the colour of
// parameter word k (opcode 31), facing the eye at -y.
Bytes parameter_model() {
  Bytes m(94, 0);
  const int n = 30;
  // The header is 94 bytes, and the offset stored at 78 leads to the code just after it. Byte 66
  // holds the number of points, three for each triangle.
  PutLE16(&m[66], n);
  PutLE16(&m[68], 10);
  PutLE32(&m[78], 94);
  auto u16 = [&](unsigned v) {
    m.push_back(uint8_t(v));
    m.push_back(uint8_t(v >> 8));
  };
  auto f = [&](double v) {
    // 16.16 fixed point, low word first. The cast goes through a signed integer because converting
    // a negative double straight to unsigned is undefined.
    const uint32_t r = uint32_t(int32_t(v * 65536));
    u16(r & 0xFFFF);
    u16(r >> 16);
  };
  u16(3);
  u16(n);
  u16(0);
  for (int k = 0; k < 10; k++) {
    // The centres run from -4.5 to 4.5, one unit apart. Each triangle is 0.8 wide, so neighbours
    // do not touch and the pixel at a centre belongs to one triangle.
    const double x = -4.5 + k;
    // Clockwise on the screen, as the 2D filler takes them.
    f(x - 0.4), f(0), f(-0.4);
    f(x), f(0), f(0.6);
    f(x + 0.4), f(0), f(-0.4);
  }
  for (int k = 0; k < 10; k++) {
    u16(31);
    // Parameter words are addressed by byte, four bytes apart, so triangle 9 reads at 36.
    u16(4 * k);
    u16(4);
    u16(3);
    u16(3 * k);
    u16(3 * k + 1);
    u16(3 * k + 2);
  }
  u16(0);
  // The code is complete here at 94 + 6 + 360 + 140 + 2 = 602 bytes, so the offset stored at 74
  // leads to the zero word pushed next.
  PutLE32(&m[74], uint32_t(m.size()));
  u16(0);
  return m;
}

class AircraftParameters : public Models {
 protected:
  void SetUp() override {
    Models::SetUp();
    compound[6800] = {parameter_model()};
    // A wreck has several items under one id; the second lets a test draw a piece other than item
    // 0.
    compound[6810] = {parameter_model(), parameter_model()};
    write_models();
    model_init();
    ASSERT_EQ(model_load(6800), 0);
    ASSERT_EQ(model_load(6810), 0);
    start_drawing(10, 250);
    std::memset(&fbd_info, 0, sizeof fbd_info);
    // Raw values this small leave quotients whose low byte can be read back as a colour. They are
    // not exact multiples, so the truncation shows as well.
    fbd_info.aileron = Fixpoint::from_raw(402);
    fbd_info.aileron_other = Fixpoint::from_raw(-402);
    fbd_info.elevator = Fixpoint::from_raw(603);
    fbd_info.rudder = Fixpoint::from_raw(81);
    fbd_info.prop_speed = Fixpoint::from_raw(1600);
    fbd_info.load = Fixpoint::from_raw(1213);
  }
  // Each pixel shows the low byte of its parameter word: -100 is 0xFF9C and reads as 0x9C. An
  // undrawn triangle would read as the background, 250.
  std::vector<int> words() {
    std::vector<int> w;
    for (int k = 0; k < 10; k++) w.push_back(pixel_at(-4.5 + k, 0, 0));
    return w;
  }
};

TEST_F(AircraftParameters, PoweredAircraft) {
  use_aircraft = 2;
  model_aircraft_draw(6800);
  // 402 / 4 = 100, -402 / 4 = -100 (truncated toward zero: 0xFF9C), 603 / 6 =
  // 100, 81 / 4 = 20; words 4 and 5 copy 0 and 1.
  EXPECT_EQ(words(), (std::vector<int>{100, 0x9C, 100, 20, 100, 0x9C, 0, 0, 0, 0}));
  // The callout handlers are gone after the draw, so a model drawn next does not inherit the
  // aircraft's.
  EXPECT_EQ(vcall_tab[0], nullptr);
  EXPECT_EQ(vcall_tab[1], nullptr);
}

TEST_F(AircraftParameters, Glider) {
  use_aircraft = 4;
  model_aircraft_draw(6800);
  // Load 1213 / 12 = 101 in words 4..7; the airbrake field 1600 / 8 = 200.
  EXPECT_EQ(words(), (std::vector<int>{100, 0x9C, 100, 20, 101, 101, 101, 101, 200, 200}));
  std::fill(pixels_.begin(), pixels_.end(), 250);
  fbd_info.prop_speed = Fixpoint::from_int(3);
  model_aircraft_draw(6800);
  EXPECT_EQ(words()[8], 0) << "1.0 / 8 = 0x2000";
  std::fill(pixels_.begin(), pixels_.end(), 250);
  // A negative value is held at zero. Unlimited, -1600 / 8 = -200 would show as 0x38.
  fbd_info.prop_speed = Fixpoint::from_raw(-1600);
  model_aircraft_draw(6800);
  EXPECT_EQ(words()[9], 0);
}

TEST_F(AircraftParameters, AWreckPieceTakesTheElevatorByFour) {
  use_aircraft = 0;
  const g3s_model* item0 = model_get(6810);
  ASSERT_NE(item0, nullptr);
  // The handle carries the model id in its upper half and the item number in its lower half. The
  // elevator is divided by 4 here, 603 / 4 = 150, not by 6 as for a whole aircraft.
  model_breakobj_draw(6810 << 16 | 1, nullptr);
  EXPECT_EQ(words(), (std::vector<int>{100, 0x9C, 150, 20, 100, 0x9C, 0, 0, 0, 0}));
  // Bytes that are not the piece's own are never drawn.
  std::fill(pixels_.begin(), pixels_.end(), 250);
  const Bytes other = parameter_model();
  // These bytes equal the piece's own but lie at another address, so the pointer decides and not
  // the contents.
  model_breakobj_draw(6810 << 16 | 1, other.data());
  EXPECT_EQ(count(250), W * H);
  // Unloading the crash model lets its pieces go.
  EXPECT_EQ(model_unload(6810), 0);
  // Drawing pieces must not leave a lock behind that the unload fails to release.
  EXPECT_EQ(gResDesc[6810].lock, 0u);
}

TEST_F(Models, LightingPresets) {
  compound[6800] = {box()};
  write_models();
  // Any distinct non-null address serves: the test only compares the pointer to see that each
  // preset takes the screen's table.
  screen_.ltab = reinterpret_cast<uint8_t*>(this);
  grs_screen* saved = grd_screen;
  grd_screen = &screen_;
  struct Row {
    void (*init)(const g3s_vector*);
    int aircraft;
    uint8_t flags;
    // Ambient, diffuse and specular weight, then the specular threshold, in 16.16: 0x6666 is 0.4,
    // 0x8000 is 0.5 and 0xB333 is 0.7.
    fix w[4];
  } rows[] = {
      {model_lighting_init, 0, 6, {0x6666, 0x8000, 0x6666, 0}},
      {model_lighting_init, 3, 6, {0x6666, 0x9999, 0x8000, 0}},
      {fbo_lighting_init, 0, 6, {0x7333, 0x8CCC, 0x6666, 0}},
      {model_cokpit_lighting_init, 0, 2, {0x6666, 0xB333, 0, 0}},
  };
  for (const Row& r : rows) {
    use_aircraft = r.aircraft;
    const g3s_vector light = {1, 2, 3};
    // Each pass starts from a source no preset is given, so a value left over from the pass before
    // cannot satisfy the check.
    g3d_light_state.light_source = {9, 9, 9};
    r.init(&light);
    const g3s_light_state& ls = g3d_light_state;
    EXPECT_EQ(ls.light_flags, r.flags);
    EXPECT_EQ(ls.ambient, r.w[0]);
    EXPECT_EQ(ls.diffuse_weight, r.w[1]);
    EXPECT_EQ(ls.specular_weight, r.w[2]);
    EXPECT_EQ(ls.specular_threshold, r.w[3]);
    EXPECT_EQ(ls.light_source.z, 3);
    EXPECT_EQ(ls.light_table, screen_.ltab);
  }
  g3d_light_state.light_source = {9, 9, 9};
  model_lighting_init(nullptr);
  EXPECT_EQ(g3d_light_state.light_source.x, 9) << "no light given: the source stays";
  model_lighting_onoff(0);
  EXPECT_EQ(g3d_light_state.light_flags, 0);
  model_lighting_onoff(1);
  EXPECT_EQ(g3d_light_state.light_flags, 6);
  g3d_light_state.light_flags = 0;
  // The light state is global and would otherwise keep a pointer into this test object. The checks
  // above are EXPECTs, so this cleanup runs even after one fails.
  g3d_light_state.light_table = nullptr;
  grd_screen = saved;
}

TEST_F(Models, TheFanTurnsAPartOfItself) {
  // Opcode 31 reads the fan's angle word: triangle 0 shows its low byte.
  compound[6844] = {parameter_model()};
  write_models();
  model_init();
  ASSERT_EQ(model_load(6844), 0);
  start_drawing(10, 250);
  model_fan_angle = 0x1234;
  model_draw_scale_one(6844);
  EXPECT_EQ(pixel_at(-4.5, 0, 0), 0x34);
  // The draw uses the angle first and then steps it back by 0x300. That is a multiple of 256, so
  // the low byte stays 0x34 and the next draw shows the same colour.
  EXPECT_EQ(model_fan_angle, 0x1234 - 0x300);
  // Scaled inside a frame of its own: half size.
  std::fill(pixels_.begin(), pixels_.end(), 250);
  const g3s_vector zero = {0, 0, 0};
  ASSERT_TRUE(g3_start_object(&zero));
  model_draw(6844, FIX_UNIT / 2);
  g3_end_object();
  EXPECT_EQ(pixel_at(-4.5 / 2, 0, 0), 0x34);
  // At half size the whole model spans -2.45 to 2.45, so the old place of triangle 0 must be
  // background.
  EXPECT_EQ(pixel_at(-4.5, 0, 0), 250);
  EXPECT_EQ(model_fan_angle, 0x1234 - 0x600);
}

// Another model drawn after the fan reads no word the fan left behind: its
// moving parts stand at rest.
TEST_F(Models, OnlyTheFanTakesAnAngle) {
  compound[6844] = {parameter_model()};
  compound[6830] = {parameter_model()};
  write_models();
  model_init();
  ASSERT_EQ(model_load(6844), 0);
  ASSERT_EQ(model_load(6830), 0);
  start_drawing(10, 250);
  model_fan_angle = 0x1234;
  model_draw_scale_one(6844);
  std::fill(pixels_.begin(), pixels_.end(), 250);
  model_draw_scale_one(6830);
  // Colour 0 differs from the background 250, so the triangle was drawn and its word was zero, not
  // the fan's 0x34.
  EXPECT_EQ(pixel_at(-4.5, 0, 0), 0);
  // One step of 0x300 for two draws: the other model does not move the fan's angle.
  EXPECT_EQ(model_fan_angle, 0x1234 - 0x300);
}

}  // namespace
