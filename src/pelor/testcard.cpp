// The start-up test card: palette ramp, border, frame counter bar, and the
// last cooked key and mouse position so the input can be checked by hand;
// every key pressed sounds a short tone.
// Esc closes the window.
#include <cstdio>
#include <cstring>

#include "2d.h"
#include "kb.h"
#include "mouse.h"
#include "pelor.h"
#include "snd.h"
#include "testcard_ui.h"

namespace {

constexpr int kW = 640, kH = 480;
constexpr uint8_t kWhite = 63, kBlack = 0;

// 5 x 7 glyphs, one byte per row, bit 4 leftmost.
struct Glyph {
  char c;
  uint8_t rows[7];
};
const Glyph kFont[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'x', {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11}}, {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
};

struct Frame {
  // Not owned: RunTestCard builds a new Frame for each drawn frame. Rows lie pitch bytes apart.
  uint8_t* bits;
  int pitch;
  // Clips pixel by pixel against kW x kH, so a rectangle partly or wholly off the card writes
  // nothing outside it; a width of 0, as the bar has at frame 0, draws nothing.
  void rect(int x, int y, int w, int h, uint8_t c) const {
    for (int j = y; j < y + h; j++)
      if (j >= 0 && j < kH)
        for (int i = x; i < x + w; i++)
          if (i >= 0 && i < kW) bits[j * pitch + i] = c;
  }
  // Text at 2x size; characters without a glyph leave a gap.
  void text(int x, int y, const char* s, uint8_t c) const {
    // Five columns of two pixels plus a two-pixel gap make the step of 12. Lower-case letters have
    // no glyph except x, which the key line needs.
    for (; *s; s++, x += 12)
      for (const Glyph& g : kFont)
        if (g.c == *s)
          for (int r = 0; r < 7; r++)
            for (int b = 0; b < 5; b++)
              if (g.rows[r] & (0x10 >> b)) rect(x + 2 * b, y + 2 * r, 2, 2, c);
  }
};

void make_palette(uint8_t* pal) {
  // Four ramps of 64: grey, red, green, blue.
  for (int i = 0; i < 256; i++) {
    // Stretches the 0..63 step to 0..255, rounding down: step 32 gives 8160 / 63 = 129, step 63
    // gives 255.
    uint8_t v = (uint8_t)((i & 63) * 255 / 63);
    // The top two bits pick the ramp: index 112 is band 1, step 48, so red 194 with green and blue
    // 0.
    int band = i >> 6;
    pal[3 * i] = (band == 0 || band == 1) ? v : 0;
    pal[3 * i + 1] = (band == 0 || band == 2) ? v : 0;
    pal[3 * i + 2] = (band == 0 || band == 3) ? v : 0;
  }
}

void draw(const Frame& f, uint32_t frame, uint16_t key, int mx, int my) {
  f.rect(0, 0, kW, kH, kBlack);
  // Border.
  f.rect(0, 0, kW, 4, kWhite);
  f.rect(0, kH - 4, kW, 4, kWhite);
  f.rect(0, 0, 4, kH, kWhite);
  f.rect(kW - 4, 0, 4, kH, kWhite);
  // The palette: 16 x 16 swatches.
  for (int i = 0; i < 256; i++) f.rect(64 + (i % 16) * 32, 24 + (i / 16) * 16, 30, 14, (uint8_t)i);
  // Frame counter bar: grows one pixel a frame across the card, then again.
  int bar = (int)(frame % 512);
  // A dark grey track, then the red bar over it: at frame 600 the bar is 600 - 512 = 88 pixels
  // long.
  f.rect(64, 300, 512, 16, 16);
  f.rect(64, 300, bar, 16, 64 + 48);
  char line[64];
  snprintf(line, sizeof line, "FRAME %u", (unsigned)frame);
  f.text(64, 330, line, kWhite);
  snprintf(line, sizeof line, "KEY 0x%04X", (unsigned)key);
  f.text(64, 360, line, kWhite);
  snprintf(line, sizeof line, "MOUSE %d,%d", mx, my);
  f.text(64, 390, line, kWhite);
}

uint32_t shell_time() { return gpGameShell ? gpGameShell->GetTime() : 0; }

}  // namespace

// Returns 0 if the mode cannot be set; after that the loop has no exit of its own, and Esc only
// posts the close command to the window.
int RunTestCard(cWinShell* shell) {
  if (gr_set_mode(20, 1) != 0) {  // 640 x 480, 8 bits
    fprintf(stderr, "velivar: the display cannot show 640 x 480\n");
    return 0;
  }
  shell->SetTimerRate(280);
  MouseInit(kW, kH);
  MouseSetTimeSource(shell_time);
  // Needs the mode set above, since it returns at once without grd_cap.
  TestcardUiStart();

  uint8_t pal[768];
  make_palette(pal);
  gr_set_pal(0, 256, pal);

  // Silent where there is no sound device.
  const std::vector<uint8_t> tone = SndBuildTone(440, 150);
  if (SndStartup(nullptr) == 0) SndSetChannelCount(8);

  uint16_t last_key = 0;
  for (uint32_t frame = 0;; frame++) {
    shell->BeginFrame();
    // Empties the ring before drawing: several keys in one frame each reach the hotkeys, but the
    // card shows just the last.
    while (KbQueuePeek().code != KBC_NONE) {
      uint16_t cooked = 0;
      kb_get_cooked(&cooked);
      last_key = cooked;
      TestcardUiKey(cooked);
      if (cooked & KB_FLAG_DOWN) SndPlaySample(1, (uint32_t)tone.size(), tone.data(), nullptr);
      if (cooked == (KB_FLAG_DOWN | 0x1B)) plat_post_message(shell->GetWindow(), WM_COMMAND, SHELL_CMD_CLOSE, 0);
    }
    TestcardUiPump();
    SndService();
    int16_t mx = 0, my = 0;
    MouseGetXY(&mx, &my);
    grs_drvcap* cap = grd_cap;
    // Screen memory is written only while the display is locked; a frame without the lock skips
    // the drawing but still runs EndFrame and the message pump.
    if (cap && shell->GetDisplayDevice()->LockCount() > 0) {
      // The toolkit's pointer is hidden while the card is painted; TestcardUiEndDraw then exposes
      // the buttons, which the black fill in draw has wiped, and shows the pointer last.
      TestcardUiBeginDraw();
      draw(Frame{cap->vbase, cap->pitch}, frame, last_key, mx, my);
      TestcardUiEndDraw();
    }
    shell->EndFrame();
    shell->PumpMessages();
  }
}
