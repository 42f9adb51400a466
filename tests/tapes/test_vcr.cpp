// The recorder display: its colour table, where it draws and when it
// redraws, the counter, and the keys.
#include <cstring>
#include <filesystem>
#include <memory>

#include "config.h"
#include "models.h"
#include "onscreen.h"
#include "pelorglob.h"
#include "physics.h"
#include "pilotlog.h"
#include "prefs.h"
#include "qzbytes.h"
#include "res.h"
#include "tapeloop.h"
#include "tapetest.h"
#include "vcr.h"

namespace {

constexpr Ref kEndOfTape = 0x022C0022, kPaused = 0x022C0023, kCrashed = 0x02330003;
// The art's own colours: the background, lamp item i, the crash picture.
constexpr uint8_t kBackground = 10, kCrashPicture = 40;
uint8_t lamp_colour(int item) { return uint8_t(20 + item); }

// Screen colour i: 256 colours apart in 5:5:5.
Bytes rgb_of(int i) { return {uint8_t((i & 31) << 3), uint8_t(((i >> 5) & 7) << 3), 0}; }

int smoke_clears = 0;
void count_smoke_clear() { smoke_clears++; }
int particles_on = -1;
void note_particles(bool on) { particles_on = on; }

class Vcr : public TapeTest {
 protected:
  void SetUp() override {
    TapeTest::SetUp();
    CfgStartup();
    screen_ = std::make_unique<TestScreen>(20);
    uint8_t pal[768];
    for (int i = 0; i < 256; i++) memcpy(pal + 3 * i, rgb_of(i).data(), 3);
    gr_set_pal(0, 256, pal);
    ASSERT_EQ(gr_init_ipal(), 0);
    ASSERT_GE(ResOpenResFile(VELIVAR_GENPILE "/panel4.res", ROM_READ), 0);
    cur_vid_mode = 0;
    curPelorMode = 0;
    sim_paused = 0;
    vcr_speed = F(1);
    vcr_mode = 2;
    draw_level = 0;
    last_end = 0;
    smoke_clears = 0;
    particles_on = -1;
    tape_loop.clear_smoke = count_smoke_clear;
    tape_loop.particles = note_particles;
  }
  void TearDown() override {
    shutdown_vcr();
    canvas_.reset();
    gr_free_ipal();
    screen_.reset();
    CfgShutdown();
    TapeTest::TearDown();
  }

  // The art of graphics mode 0 and the palette item of 7546, whose colour
  // i is the screen's colour i + 1.
  static void make_art(bool palette = true) {
    std::vector<Bytes> items;
    items.push_back(frame_item(48, 46, Bytes(48 * 46, kBackground)));
    for (int i = 1; i <= 12; i++) items.push_back(frame_item(4, 4, Bytes(16, lamp_colour(i))));
    items.push_back(frame_item(48, 46, Bytes(48 * 46, kCrashPicture)));
    Bytes rgb;
    for (int i = 0; i < 256; i++) {
      const Bytes c = rgb_of((i + 1) % 256);
      rgb.insert(rgb.end(), c.begin(), c.end());
    }
    const uint32_t at = first_item_offset(1) + 28 + 1;
    ResPile pile;
    pile.compound(7547, items);
    if (palette) pile.compound(7546, {frame_item(1, 1, {0}, 0, 0, at, palette_record(0, rgb))});
    ASSERT_GE(pile.open("cokres.res"), 0);
  }

  // The flight deck playing a tape of seconds onto the player's aircraft,
  // the display in play mode.
  Recording& replay(double seconds = 20) {
    write_straight_tape("t.rec", 1000, seconds);
    recording = new Recording(R(0), 20000, 0, 0);
    recording->snapshot(R(0));
    recording->set_playback_tape("t.rec");
    recording->play();
    set_vcr_mode(1);
    return *recording;
  }

  // A frame: the deck's step, then the display on a 320x200 canvas.
  void frame(double t) {
    recording->snapshot(D(t));
    draw();
  }
  void draw() {
    if (!canvas_) canvas_ = std::make_unique<MemCanvas>(320, 200);
    draw_vcr(&canvas_->canvas);
  }
  uint8_t at(int x, int y) const { return canvas_->at(x, y); }
  void wipe() { std::fill(canvas_->pixels.begin(), canvas_->pixels.end(), 0); }

  std::unique_ptr<TestScreen> screen_;
  std::unique_ptr<MemCanvas> canvas_;
};

TEST_F(Vcr, TheColourTableComesFromTheArtsPalette) {
  make_art();
  init_vcr();
  for (int i = 0; i < 256; i++) ASSERT_EQ(vcr_clut[i], (i + 1) % 256) << i;
  EXPECT_FALSE(reported("palette"));
}

TEST_F(Vcr, WithoutThePaletteTheTableIsTheIdentitySaidOnce) {
  make_art(false);
  init_vcr();
  init_vcr();
  for (int i = 0; i < 256; i++) ASSERT_EQ(vcr_clut[i], i);
  int said = 0;
  for (const std::string& m : messages) said += m.find("7546") != std::string::npos;
  EXPECT_LE(said, 1);
}

TEST_F(Vcr, TheCounterReadsHoursMinutesSeconds) {
  char text[32];
  vcr_counter_text(D(3725.9), text, sizeof text);
  EXPECT_STREQ(text, "1:02:05");
  vcr_counter_text(R(0), text, sizeof text);
  EXPECT_STREQ(text, "0:00:00");
  vcr_counter_text(F(32767), text, sizeof text);
  EXPECT_STREQ(text, "9:06:07");
}

TEST_F(Vcr, TheDisplayDrawsItsBackgroundLampsAndCounterThroughItsTable) {
  make_art();
  init_vcr();
  replay();
  play_startstop(0, 0, nullptr);
  frame(0);
  // The background from (0, 154), the lit play lamp (item 2) at (27, 167),
  // the unlit back lamp (item 9) at (3, 178), the record lamp not drawn.
  EXPECT_EQ(at(0, 154), kBackground + 1);
  EXPECT_EQ(at(47, 199), kBackground + 1);
  EXPECT_EQ(at(0, 153), 0);
  EXPECT_EQ(at(27, 167), lamp_colour(2) + 1);
  EXPECT_EQ(at(3, 178), lamp_colour(9) + 1);
  EXPECT_EQ(at(3, 167), kBackground + 1);
  // The counter's digits right-aligned in its box (4, 158)..(47, 165), in
  // the LED font's colours through the table.
  int lit = 0, unlit = 0, untranslated = 0;
  for (int y = 158; y < 165; y++)
    for (int x = 4; x < 47; x++) {
      lit += at(x, y) == 2;
      unlit += at(x, y) == 3;
      untranslated += at(x, y) == 1;
    }
  EXPECT_GT(lit, 10);
  EXPECT_GT(unlit, 0);
  EXPECT_EQ(untranslated, 0);

  // The half-screen view puts it over the upper half, and redraws it
  // every frame.
  canvas_.reset();
  curPelorMode = 3;
  frame(0.1);
  EXPECT_EQ(at(0, 54), kBackground + 1);
  EXPECT_EQ(at(27, 67), lamp_colour(2) + 1);
}

TEST_F(Vcr, ThePanelViewRedrawsOnlyAfterAChangeTheOthersEveryFrame) {
  make_art();
  init_vcr();
  replay();
  play_startstop(0, 0, nullptr);
  frame(0);
  frame(0.1);
  wipe();
  frame(0.2);
  // Nothing changed: the background stays as it was (here wiped); the
  // counter box is cleared in colour 0 through the table and drawn again.
  EXPECT_EQ(at(0, 154), 0);
  EXPECT_NE(at(4, 160), 0);
  // A lamp change redraws everything for two frames.
  record_speed(0, 0, vcr_direction(1));
  frame(0.3);
  EXPECT_EQ(at(0, 154), kBackground + 1);
  EXPECT_EQ(at(27, 178), lamp_colour(4) + 1);  // the forward lamp flashes lit
  wipe();
  frame(0.4);
  EXPECT_EQ(at(0, 154), kBackground + 1);
  EXPECT_EQ(at(27, 178), lamp_colour(10) + 1);  // and is unlit again
  frame(0.5);
  wipe();
  frame(0.55);
  EXPECT_EQ(at(0, 154), 0);
  for (int mode : {1, 2, 3, 5}) {
    curPelorMode = mode;
    const int y = mode == 3 ? 54 : 154;
    for (int k = 0; k < 2; k++) {
      wipe();
      frame(0.6 + k * 0.1);
      EXPECT_EQ(at(0, y), kBackground + 1) << mode;
    }
  }
}

TEST_F(Vcr, ForwardDoublesToSixtyFourAndBackTurnsToMinusOne) {
  replay();
  play_startstop(0, 0, nullptr);
  std::vector<double> speeds;
  for (int i = 0; i < 7; i++) {
    EXPECT_TRUE(record_speed(0, 0, vcr_direction(1)));
    speeds.push_back(dbl(vcr_speed));
  }
  EXPECT_EQ(speeds, (std::vector<double>{2, 4, 8, 16, 32, 64, 64}));
  EXPECT_EQ(recording->get_speed(), F(64));
  EXPECT_EQ(particles_on, 1);
  record_speed(0, 0, vcr_direction(-1));
  EXPECT_EQ(vcr_speed, F(-1));
  EXPECT_EQ(recording->get_speed(), F(-1));
  EXPECT_EQ(particles_on, 0);
  record_speed(0, 0, vcr_direction(-1));
  EXPECT_EQ(vcr_speed, F(-2));
  smoke_clears = 0;
  record_speed(0, 0, vcr_direction(1));
  EXPECT_EQ(vcr_speed, F(1));
  EXPECT_EQ(smoke_clears, 1);
  // Outside play mode the keys do nothing.
  set_vcr_mode(2);
  EXPECT_FALSE(record_speed(0, 0, vcr_direction(1)));
  EXPECT_EQ(vcr_speed, F(1));
}

TEST_F(Vcr, PausingSetsTheSpeedBackToOne) {
  replay();
  EXPECT_TRUE(play_startstop(0, 0, nullptr));
  EXPECT_EQ(sim_paused, 0);
  record_speed(0, 0, vcr_direction(1));
  record_speed(0, 0, vcr_direction(1));
  EXPECT_EQ(vcr_speed, F(4));
  EXPECT_TRUE(play_startstop(0, 0, nullptr));
  EXPECT_EQ(vcr_speed, F(1));
  EXPECT_EQ(recording->get_speed(), F(1));
  EXPECT_EQ(sim_paused, 1);
  EXPECT_EQ(onscreen_ref, kPaused);
  EXPECT_EQ(particles_on, 0);
  EXPECT_TRUE(play_startstop(0, 0, nullptr));
  EXPECT_EQ(sim_paused, 0);
  EXPECT_EQ(onscreen_ref, 0u);
  EXPECT_EQ(particles_on, 1);
  // The record key never acts.
  EXPECT_FALSE(record_onoff(0, 0, nullptr));
}

TEST_F(Vcr, TheEndOfTapeTextShowsOnceAndARewindClearsIt) {
  make_art();
  init_vcr();
  replay(2);
  play_startstop(0, 0, nullptr);
  for (double t = 0; t < 1.5; t += 0.1) frame(t);
  EXPECT_EQ(onscreen_ref, 0u);
  frame(2);
  EXPECT_EQ(onscreen_ref, kEndOfTape);
  EXPECT_EQ(particles_on, 0);
  // Shown once: it is not started again while the tape stays at its end.
  onscreen_ref = 0;
  frame(2.1);
  frame(2.2);
  EXPECT_EQ(onscreen_ref, 0u);
  EXPECT_TRUE(recording->end_of_tape());
  onscreen_ref = kEndOfTape;
  EXPECT_TRUE(recording_rewind(0, 0, nullptr));
  EXPECT_EQ(recording->get_playback_status(), TAPE_PLAYING);
  frame(2.3);
  EXPECT_EQ(onscreen_ref, 0u);
  EXPECT_NEAR(dbl(recording->get_playback_time()), 0.35, 1e-3);
}

TEST_F(Vcr, AfterACrashThePictureShowsAndTheKeysRefuse) {
  make_art();
  init_vcr();
  replay();
  recording->set_recording_tape("r.rec");
  crd_incrash = 1;
  recording->start_recording();
  recording->snapshot(D(0.3));
  ASSERT_TRUE(recording->crashed());
  crd_incrash = 0;
  force_vcr_draw();  // as the crash camera's view change does
  draw();
  EXPECT_EQ(at(0, 154), kCrashPicture + 1);
  EXPECT_EQ(at(27, 167), kCrashPicture + 1);
  EXPECT_FALSE(play_startstop(0, 0, nullptr));
  EXPECT_EQ(onscreen_ref, kCrashed);
  EXPECT_FALSE(recording_rewind(0, 0, nullptr));
  // Eject still acts: the display goes off.
  EXPECT_TRUE(vcr_eject(0, 0, nullptr));
  EXPECT_EQ(vcr_mode, 2);
}

TEST_F(Vcr, EjectStopsTheReplayAndTurnsTheDisplayOff) {
  make_art();
  init_vcr();
  replay();
  play_startstop(0, 0, nullptr);
  play_startstop(0, 0, nullptr);  // paused
  frame(1);
  EXPECT_TRUE(vcr_eject(0, 0, nullptr));
  EXPECT_EQ(recording->get_playback_status(), TAPE_STOPPED);
  EXPECT_EQ(vcr_mode, 2);
  EXPECT_EQ(sim_paused, 0);
  EXPECT_EQ(particles_on, 1);
  for (signed char s : vcr_bstate) EXPECT_EQ(s, 2);
  EXPECT_FALSE(vcr_eject(0, 0, nullptr));
  EXPECT_FALSE(play_startstop(0, 0, nullptr));
  // Off, nothing is drawn.
  wipe();
  frame(2);
  EXPECT_EQ(at(0, 154), 0);
  EXPECT_EQ(at(10, 160), 0);
}

TEST_F(Vcr, ALoggedFlightReplaysFromItsTape) {
  CfgSetValue("logfile", CFG_INT, CfgInt(7));
  std::filesystem::create_directory("record");
  DatapathAdd(&pelorDatapath, "record/");
  write_straight_tape("record/rec3.7", 1000, 10);
  recording = new Recording(R(0), 20000, 0, 0);
  recording->snapshot(R(0));
  init_vcr();
  vcr_play(3);
  EXPECT_EQ(vcr_mode, 1);
  EXPECT_EQ(recording->get_playback_status(), TAPE_PLAYING);
  EXPECT_EQ(vcr_bstate[1], 0);
  EXPECT_EQ(sim_paused, 0);
  EXPECT_EQ(PilotLog::_default_log, nullptr);
  EXPECT_EQ(recording->snapshot(F(2)), 0);
  EXPECT_NEAR(dbl(recording->get_playback_time()), 2.25, 1e-3);
  // A flight without a tape plays nothing.
  vcr_play(4);
  EXPECT_EQ(recording->get_playback_status(), TAPE_STOPPED);
}

}  // namespace
