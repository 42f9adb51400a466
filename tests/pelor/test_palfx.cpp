// Palette effects: sent only when something changed, and what each does
// to the world palette.
#include <cstring>

#include "gameserv.h"
#include "gametest.h"
#include "palette.h"
#include "palfx.h"
#include "world.h"

namespace {

class PalFx : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    screen_ = std::make_unique<TestScreen>(20);
    uint8_t rgb[768];
    for (int i = 0; i < 768; i++) rgb[i] = uint8_t(i % 256 == 0 ? 0 : i / 3);
    world_ = std::make_unique<Palette>(rgb);
    World::palette = world_.get();
  }
  void TearDown() override {
    World::palette = nullptr;
    screen_.reset();
    GameTest::TearDown();
  }
  int sends() const { return screen_->device->palette_sets; }
  Bytes shown() const {
    Bytes b(768);
    com_get_pal(0, 256, b.data());
    return b;
  }
  Bytes world() const { return Bytes(world_->data(), world_->data() + 768); }
  static Bytes library() { return Bytes(grd_pal, grd_pal + 768); }

  std::unique_ptr<TestScreen> screen_;
  std::unique_ptr<Palette> world_;
};

TEST_F(PalFx, TwiceWithoutAChangeSendsOnce) {
  const int before = sends();
  do_palfx();
  EXPECT_EQ(sends(), before + 1);
  EXPECT_EQ(shown(), world());
  do_palfx();
  EXPECT_EQ(sends(), before + 1);
  // A change sends again.
  do_white_out(Fixpoint::from_raw(0x8000));
  do_palfx();
  EXPECT_EQ(sends(), before + 2);
}

TEST_F(PalFx, ResetResendsEvenWhenNothingChanged) {
  do_palfx();
  const int before = sends();
  palfx_reset();
  do_palfx();
  EXPECT_EQ(sends(), before + 1);
  // The reset also takes the effects away.
  do_white_out(Fixpoint::from_int(1));
  do_gray_out(Fixpoint::from_raw(0x8000), Fixpoint::from_raw(0));
  palfx_reset();
  EXPECT_EQ(palfx_sun.raw(), 0);
  EXPECT_EQ(palfx_bw.raw(), 0);
  do_palfx();
  EXPECT_EQ(shown(), world());
}

TEST_F(PalFx, WhiteOutGreyOutAndBlackOut) {
  do_white_out(Fixpoint::from_raw(0x8000));
  do_palfx();
  EXPECT_EQ(shown()[0], 127);  // black halfway to white
  EXPECT_EQ(shown(), library());
  EXPECT_EQ(Bytes(fx_pal, fx_pal + 768), library());

  do_white_out(Fixpoint::from_raw(0));
  do_gray_out(Fixpoint::from_int(1), Fixpoint::from_raw(0));  // all grey
  do_palfx();
  const Bytes grey = shown();
  for (int i = 0; i < 256; i++) {
    EXPECT_EQ(grey[3 * i], grey[3 * i + 1]) << i;
    EXPECT_EQ(grey[3 * i], grey[3 * i + 2]) << i;
  }
  do_gray_out(Fixpoint::from_raw(0x4000), Fixpoint::from_int(1));  // black-out: all (80, 80, 80)
  EXPECT_EQ(palfx_bw.raw(), 1 << 16);
  do_palfx();
  for (uint8_t v : shown()) ASSERT_EQ(v, 80);

  // A level above 1.0 leaves that effect out, never the last frame's colours.
  palfx_reset();
  do_white_out(Fixpoint::from_raw(0x18000));
  do_palfx();
  EXPECT_EQ(shown(), world());
}

TEST_F(PalFx, WithPreference8OffTheGForceNeverGreys) {
  gray_out_enabled = 0;
  do_gray_out(Fixpoint::from_raw(0x8000), Fixpoint::from_raw(0));
  do_gray_out(Fixpoint::from_int(1), Fixpoint::from_raw(0x8000));
  EXPECT_EQ(palfx_bw.raw(), 0);
  EXPECT_EQ(palfx_gray.raw(), 0);
  do_palfx();
  EXPECT_EQ(shown(), world());
  // The flight model's route lands here too.
  gray_out_enabled = 1;
  PhysicsServices* was = set_physics_services(&pelor_physics());
  physics_services().do_gray_out(0x8000, 0);
  EXPECT_EQ(palfx_bw.raw(), 0x8000);
  physics_services().do_gray_out(0x10000, 0x2000);
  EXPECT_EQ(palfx_gray.raw(), 0x2000);
  set_physics_services(was);
}

// With a gamma other than 1.0 the display gets the colours through the
// gamma table; the library keeps them plain.
TEST_F(PalFx, GammaGoesThroughTheTable) {
  palfx_gamma = Fixpoint::from_raw(0x8000);
  do_palfx();
  EXPECT_EQ(library(), world());
  const Bytes display = shown();
  EXPECT_NE(display, world());
  EXPECT_EQ(display[3 * 64], gr_gamma_table[world()[3 * 64]]);
  EXPECT_GT(display[3 * 64], world()[3 * 64]);  // brighter
}

TEST_F(PalFx, NothingWithoutAWorldPalette) {
  World::palette = nullptr;
  const int before = sends();
  do_palfx();
  EXPECT_EQ(sends(), before);
}

}  // namespace
