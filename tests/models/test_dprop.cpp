// The propeller disc: the record's checks, the speed and angle the
// aircraft's engine gives it, its translucency tables and its drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "dprop.h"
#include "flightinfo.h"
#include "ltable.h"
#include "modelbuild.h"
#include "modelfix.h"
#include "models.h"
#include "physics.h"
#include "qzbytes.h"

namespace {

std::vector<double> rising(double first, double step) {
  std::vector<double> t;
  for (int i = 0; i < 32; i++) t.push_back(first + step * i);
  return t;
}

TEST(PropRecord, ChecksWhatTheDiscRelyOn) {
  const Bytes good = prop_record(3, 1.0, 0.03, 1.0, rising(0.1, 0.1), 1, 2);
  EXPECT_TRUE(prop_record_set(good.data(), good.size()));
  ASSERT_NE(fld_prop, nullptr);
  EXPECT_EQ(fld_prop->blades, 3);
  EXPECT_EQ(fld_prop->triangle.bits, good.data() + 176);
  EXPECT_EQ(fld_prop->quad.bits, good.data() + 176 + 32 * 32);
  EXPECT_EQ(fld_prop->triangle.type, BMT_TLUC8);
  EXPECT_EQ(fld_prop->thresholds[31], 209715) << "3.2";

  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Bytes past_end(good.begin(), good.end() - 1);
  Bytes wide = good;
  PutLE16(&wide[160 + 8], 33);
  const Bytes short_header(good.begin(), good.begin() + 175);
  const Case refused[] = {
      {"no blades", prop_record(0, 1.0, 0.03, 1.0, rising(0.1, 0.1), 1, 2)},
      {"negative blades", prop_record(-2, 1.0, 0.03, 1.0, rising(0.1, 0.1), 1, 2)},
      {"an eighth of a turn", prop_record(2, 1.0, 0.125, 1.0, rising(0.1, 0.1), 1, 2)},
      {"a negative sweep base", prop_record(2, 1.0, -0.01, 1.0, rising(0.1, 0.1), 1, 2)},
      {"textures past the end", past_end},
      {"a second texture wider than its pixels", wide},
      {"shorter than its headers", short_header},
  };
  for (const Case& c : refused) {
    EXPECT_TRUE(prop_record_set(good.data(), good.size()));
    EXPECT_FALSE(prop_record_set(c.bytes.data(), c.bytes.size())) << c.what;
    EXPECT_EQ(fld_prop, nullptr) << c.what;
  }
  const Bytes narrow = prop_record(2, 1.0, 0.124, 1.0, rising(0.1, 0.1), 1, 2);
  EXPECT_TRUE(prop_record_set(narrow.data(), narrow.size()));
  EXPECT_TRUE(prop_record_set(nullptr, 0));
  EXPECT_EQ(fld_prop, nullptr);
}

class Prop : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    crd_incrash = 0;
    std::memset(&fbd_info, 0, sizeof fbd_info);
    model_prop_speed = model_prop_angle = Fixpoint::from_raw(0);
  }
  void TearDown() override {
    crd_incrash = 0;
    sim_paused = 0;
    ModelTest::TearDown();
  }
  // The hub one unit ahead of the frame's origin, as the byte code gives it.
  void call_prop(double x = 0) {
    uint8_t data[12] = {};
    PutLE32(data, static_cast<uint32_t>(static_cast<int32_t>(x * 65536)));
    do_prop(data);
  }
  Bytes record = prop_record(3, 1.0, 0.03, 1.0, rising(0.1, 0.1), 1, 1);
};

TEST_F(Prop, EngineSpeedGivesTheSweepAndTheTurn) {
  struct Case {
    double engine;
    fix speed, turn;  // raw per call
  } cases[] = {
      {0, (15 << 16) / 300, (15 << 16) / 78},
      {14.9, (15 << 16) / 300, (15 << 16) / 78},
      {-200, (15 << 16) / 300, (15 << 16) / 78},
      {15, (15 << 16) / 300, (15 << 16) / 78},
      {600, (600 << 16) / 300, (600 << 16) / 78},
      {2700, (2700 << 16) / 300, (2700 << 16) / 78},
  };
  for (const Case& c : cases) {
    fbd_info.prop_speed = Fixpoint::from_double(c.engine);
    model_prop_angle = Fixpoint::from_raw(0x12345);
    call_prop();
    EXPECT_EQ(model_prop_speed.raw(), c.speed) << c.engine;
    EXPECT_EQ(model_prop_angle.raw(), 0x12345 + c.turn) << c.engine;
  }
}

TEST_F(Prop, PausedTheAngleStandsAndInACrashBothAreZero) {
  fbd_info.prop_speed = Fixpoint::from_int(1000);
  model_prop_angle = Fixpoint::from_raw(777);
  sim_paused = 1;
  call_prop();
  EXPECT_EQ(model_prop_angle.raw(), 777);
  EXPECT_EQ(model_prop_speed.raw(), (1000 << 16) / 300);
  sim_paused = 0;
  crd_incrash = 1;
  call_prop();
  EXPECT_EQ(model_prop_angle.raw(), 0);
  EXPECT_EQ(model_prop_speed.raw(), 0);
}

TEST_F(Prop, TranslucencyRowsFollowTheThresholds) {
  make_lighting_table_from_pal(palette.data());
  // Thresholds (i + 1) / 32: at speed 1.0 colour i's fraction is (i + 1) / 32.
  std::vector<double> t;
  for (int i = 0; i < 32; i++) t.push_back((i + 1) / 32.0);
  const Bytes r = prop_record(2, 1.0, 0.03, 1.0, t, 1, 1);
  ASSERT_TRUE(prop_record_set(r.data(), r.size()));
  auto row = [](int colour) {
    return static_cast<int>((grd_tluc8_list[colour] - dither_lighting_table) / 256);
  };
  set_proptable(FIX_UNIT, false);
  for (int i = 0; i < 32; i++) {
    EXPECT_EQ(row(1 + i), 32 + std::min(31, i + 1)) << i;
    EXPECT_EQ(row(33 + i), 112 + std::min(15, (i + 1) / 2)) << i;
  }
  set_proptable(FIX_UNIT, true);
  for (int i = 0; i < 32; i++) {
    // 32 (1 - (i + 1) / 32) = 31 - i exactly, just short of it after 1/2048.
    EXPECT_EQ(row(1 + i), std::max(0, 30 - i)) << i;
    EXPECT_EQ(row(33 + i), std::max(0, 30 - i)) << i;
  }
  // At or below the first threshold every fraction is 1.0: the whitest rows
  // in front, black behind.
  for (fix speed : {fix(0), fix(FIX_UNIT / 32)}) {
    set_proptable(speed, false);
    for (int i = 0; i < 32; i++) {
      EXPECT_EQ(row(1 + i), 63);
      EXPECT_EQ(row(33 + i), 127);
    }
    set_proptable(speed, true);
    for (int i = 0; i < 32; i++) EXPECT_EQ(row(1 + i), 0);
  }
  // Far above the thresholds the blades vanish: the colour itself.
  set_proptable(fix_from_int(1000), false);
  for (int i = 0; i < 32; i++) {
    EXPECT_EQ(row(1 + i), 32);
    EXPECT_EQ(row(33 + i), 112);
  }
}

// The disc seen along the nose axis from ahead (-x) or behind, drawn over a
// background of colour 200; the blade texture is all colour 1.
class PropDisc : public Prop {
 protected:
  void SetUp() override {
    Prop::SetUp();
    start_drawing(1, 200);
    ASSERT_TRUE(prop_record_set(record.data(), record.size()));
  }
  void view(bool from_front) {
    const double eye[3] = {from_front ? -4.0 : 4.0, 0, 0};
    const double ahead[3] = {from_front ? 1.0 : -1.0, 0, 0}, up[3] = {0, 0, 1};
    look(eye, ahead, up);
  }
  int changed() const { return W * H - count(200); }
};

TEST_F(PropDisc, PausedTheDiscIsStillDrawn) {
  view(true);
  fbd_info.prop_speed = Fixpoint::from_int(100);
  sim_paused = 1;
  call_prop();
  const int first = changed();
  EXPECT_GT(first, 200);
  std::fill(pixels_.begin(), pixels_.end(), 200);
  call_prop();
  EXPECT_EQ(changed(), first) << "the same angle, the same disc";
}

TEST_F(PropDisc, SlowBladesShowWhiteAndTurnBetweenFrames) {
  view(true);
  fbd_info.prop_speed = Fixpoint::from_int(15);
  call_prop();
  const std::vector<uint8_t> a = pixels_;
  const int white = closest_fit(255, 255, 255, palette.data());
  // Below the first threshold the blades are opaque: white in front.
  EXPECT_GT(count(static_cast<uint8_t>(white)), 100);
  for (uint8_t p : pixels_) EXPECT_TRUE(p == 200 || p == white);
  std::fill(pixels_.begin(), pixels_.end(), 200);
  call_prop();
  EXPECT_NE(pixels_, a) << "turned by 15 / 78 of a turn";
  // From behind the same blades are dark.
  view(false);
  std::fill(pixels_.begin(), pixels_.end(), 200);
  call_prop();
  EXPECT_GT(count(0), 100);
  for (uint8_t p : pixels_) EXPECT_TRUE(p == 200 || p == 0);
}

TEST_F(PropDisc, FastBladesMakeASolidRoundDisc) {
  view(true);
  // 1.0 in blade units is 1.0 m; the eye 4 m ahead.
  fbd_info.prop_speed = Fixpoint::from_int(2400);
  call_prop();
  // The hub's pixel and pixels half a metre out all round are covered;
  // nothing beyond sqrt(2) m.
  EXPECT_NE(pixel_at(0, 0, 0), 200);
  for (double a = 0; a < 6.28; a += 0.5) EXPECT_NE(pixel_at(0, 0.5 * std::cos(a), 0.5 * std::sin(a)), 200) << a;
  for (double a = 0; a < 6.28; a += 0.5) EXPECT_EQ(pixel_at(0, 1.5 * std::cos(a), 1.5 * std::sin(a)), 200) << a;
}

TEST_F(PropDisc, NoRecordNoDisc) {
  view(true);
  prop_record_set(nullptr, 0);
  fbd_info.prop_speed = Fixpoint::from_int(100);
  call_prop();
  EXPECT_EQ(changed(), 0);
  EXPECT_EQ(model_prop_speed.raw(), (100 << 16) / 300) << "the state runs on";
}

TEST_F(PropDisc, TheAircraftModelCallsTheDiscAtItsHub) {
  modelbuild::Model m;
  m.box({0, 0, 0}, {0.1, 0.1, 0.1}, modelbuild::Paint::color(9));
  m.callout(0, {0, 0.5, 0});  // half a metre ahead of the box, builder axes
  compound[6800] = {m.build(modelbuild::Model::Axes::BODY)};
  write_models();
  model_init();
  ASSERT_EQ(model_load(6800), 0);
  view(true);
  fbd_info.prop_speed = Fixpoint::from_int(15);
  model_aircraft_draw(6800);
  EXPECT_GT(count(static_cast<uint8_t>(closest_fit(255, 255, 255, palette.data()))), 100);
  EXPECT_EQ(vcall_tab[0], nullptr);
  EXPECT_EQ(grd_canvas->gc.fill_type, FILL_NORM);
}

TEST_F(PropDisc, TheYawStringRunsDownwindFromTheHook) {
  modelbuild::Model m;
  m.box({0, 0, -1}, {0.05, 0.05, 0.05}, modelbuild::Paint::color(9));
  m.callout(1, {0, 0, 0});
  compound[6800] = {m.build(modelbuild::Model::Axes::BODY)};
  write_models();
  model_init();
  ASSERT_EQ(model_load(6800), 0);
  // Seen from just above, the wind streaming back along +x.
  const double eye[3] = {0, 0, 0.15}, ahead[3] = {0, 0, -1}, up[3] = {1, 0, 0};
  look(eye, ahead, up);
  fbd_info.streamer = QVec3(Fixpoint::from_double(0.1), Fixpoint::from_double(0.01), Fixpoint::from_raw(0));
  use_aircraft = 4;
  model_aircraft_draw(6800);
  EXPECT_EQ(pixel_at(0.05, 0.005, -0.034), 8);
  EXPECT_EQ(pixel_at(-0.05, 0, -0.034), 200) << "upwind of the hook";
  EXPECT_EQ(pixel_at(0.15, 0.015, -0.034), 200) << "past its 0.1 m";
  EXPECT_EQ(pixel_at(0.05, 0.03, -0.034), 200) << "a string, not a band";
  EXPECT_EQ(grd_canvas->gc.fill_type, FILL_NORM);
}

}  // namespace
