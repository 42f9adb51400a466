// The loading screen as a 640 x 480 flight set-up shows it: the shell's
// full-screen display on the headless platform, the sample pile's picture,
// font and texts, and the frame the platform presented, captured as PNG
// and read back by libpng. The capture goes to test-images/.
#include <algorithm>
#include <set>
#include <string>

#include "../2d/testdev.h"
#include "../platform/png_read.h"
#include "2d.h"
#include "evhandler.h"
#include "font.h"
#include "gametest.h"
#include "panel_fixture.h"
#include "graphics.h"
#include "loadscr.h"
#include "panel.h"
#include "pelorglob.h"
#include "pelorstr.h"
#include "pl_display.h"
#include "pl_window.h"
#include "qzbytes.h"
#include "test_png.h"
#include "test_ui_env.h"

namespace {

struct Quiet : cEventHandler {
  int OnKey(const kbs_event*) override { return 0; }
  void OnMouse(const _qzMouseEvent*) override {}
  void OnCommand(unsigned) override {}
} quiet;
int instance;
// Gives the UI a clock that stays at 0, so nothing in it can depend on how long the test runs.
uint32_t no_time() { return 0; }

class LoadingScreenOnThePile : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    gr_close();
    shell_ = new cWinShell(0, &instance);
    ASSERT_EQ(shell_->Init(&quiet, "pelor95", "Velivar for Windows 95"), 1);
    gpGameShell = shell_;
    ASSERT_EQ(gr_com_device_init(shell_->GetDisplayDevice(), 16), 0);
    set_graphics_mode_wh(20, -1, -1);
    ASSERT_EQ(ui_test_start(&slab_, &root_, Rect{0, 0, 640, 480}, 0x10F, nullptr, no_time), 0);
    ResAddSearchPath(VELIVAR_GENPILE ";" VELIVAR_ENGPILE);
    ASSERT_GE(ResOpenResFile("scrnres.res", ROM_READ), 0);
    ASSERT_GE(ResOpenResFile("panel4.res", ROM_READ), 0);
    init_strings();
    // Just-fly mode would suppress the drawing, and a preset picture or wait would carry over into
    // this test, so the loading screen starts with neither.
    just_fly_mode = 0;
    set_loading_screen(0, 0);
    panel_unload_background();
  }
  void TearDown() override {
    // The order matters: the UI stops while its screen still exists, the screen is freed before
    // graphics closes, and the shell goes last because the display device came from it.
    ui_test_stop(&slab_, &root_);
    if (grd_screen) gr_free_screen(grd_screen);
    grd_screen = nullptr;
    gr_close();
    gIComDevice = nullptr;
    grd_device_table = nullptr;
    gpGameShell = nullptr;
    delete shell_;
    // Takes whatever messages the window left in the platform queue, so the next test doesn't
    // receive them.
    while (plat_peek_message(nullptr, 0, 0, true)) {
    }
    saved_.restore();
    GameTest::TearDown();
  }

 private:
  Saved2dState saved_;
  cWinShell* shell_ = nullptr;
  uiSlab slab_;
  Region root_;
};

TEST_F(LoadingScreenOnThePile, TheMessageInItsTwoColoursOverPicture1563) {
  const int frames = plat_frames_presented();
  draw_loading_screen();
  EXPECT_GT(plat_frames_presented(), frames);
  EXPECT_EQ(loading_screen_picture(), MKREF(1563, 0));
  const std::string path = test_image_path("loading-screen-640x480");
  std::string why;
  ASSERT_TRUE(plat_capture_png(path.c_str(), &why)) << why;
  const PngImage shot = png_read8(path);
  ASSERT_EQ(shot.error, "");
  ASSERT_EQ(shot.w, 640);
  ASSERT_EQ(shot.h, 480);

  // The picture and its colours, as the pile has them.
  const uint8_t* body = static_cast<const uint8_t*>(ResLockData(1563));
  ASSERT_NE(body, nullptr);
  const uint8_t* item = static_cast<const uint8_t*>(RefGetItem(MKREF(1563, 0)));
  // The pixels start 28 bytes into the item. The 32-bit value at byte 24 is an offset from the
  // start of the whole resource, not of the item, and the colours start 4 bytes past it.
  const uint8_t* pixels = item + 28;
  const uint8_t* pal = body + GetLE32(item + 24) + 4;
  EXPECT_TRUE(std::equal(pal, pal + 768, shot.palette.begin())) << "shown in the picture's colours";

  // The message's box in font 920, and the colours that stand out there.
  const char* message = get_string(LOADING_MESSAGE, nullptr, 0);
  ASSERT_GT(std::strlen(message), 0u);
  const grs_font* font = static_cast<const grs_font*>(ResLockData(920));
  ASSERT_NE(font, nullptr);
  short w = 0, h = 0;
  gr_font_string_size(font, message, &w, &h);
  ResUnlockData(920);
  ASSERT_EQ(h, 14);
  // Works out the expected colours separately. Each component adds 255 for a dark pixel (127 or
  // less) and 0 for a light one, and the average is the contrast. With 25 dark pixels out of 100,
  // 6375 / 100 gives 63, and the complement is 192.
  int sum[3] = {0, 0, 0};
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      for (int k = 0; k < 3; k++) sum[k] += pal[3 * pixels[y * 640 + x] + k] <= 127 ? 255 : 0;
  uint8_t contrast[3], complement[3];
  for (int k = 0; k < 3; k++) {
    contrast[k] = uint8_t(sum[k] / (w * h));
    complement[k] = uint8_t(255 - contrast[k]);
  }
  const int text = plain_nearest(contrast, pal), outline = plain_nearest(complement, pal);
  EXPECT_NE(text, outline);

  // Gathers the colour indices that differ from the picture inside the text's box, widened by 2
  // for the outline. Outside it a single changed pixel ends the test.
  std::set<int> in_box;
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++) {
      const int p = shot.at(x, y), picture = pixels[y * 640 + x];
      if (x < w + 2 && y < h + 2) {
        if (p != picture) in_box.insert(p);
      } else {
        ASSERT_EQ(p, picture) << x << ", " << y;
      }
    }
  EXPECT_EQ(in_box, (std::set<int>{text, outline})) << "the message in its two colours";
  // Unlocked only here because pixels and pal point into the locked resource and the loop above
  // still reads them.
  ResUnlockData(1563);

  // Three updates add one dot each. SetUp preset no wait, so clearing returns without asking for
  // input.
  for (int i = 0; i < 3; i++) update_loading_screen();
  EXPECT_EQ(std::string(load_message), std::string(message) + "...");
  clear_loading_screen();
  EXPECT_EQ(loading_screen_picture(), 0u);
}

}  // namespace
