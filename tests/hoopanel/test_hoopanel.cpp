// The hoop panels' own rules: the table scrolls within its first lines 0
// to 11, and a pilot's name is cut at a blank or dash until "%s (%s)" fits
// its field.
#include <gtest/gtest.h>

#include <string>

#include "font.h"
#include "gametest.h"
#include "hoopanel.h"
#include "panel.h"
#include "res.h"

namespace {

class HoopPanel : public GameTest {};

}  // namespace

TEST_F(HoopPanel, ScrollingStopsAtTheFirstLines0And11) {
  HoopLoopMode m{};
  struct Case {
    int from, step, to;
    bool moved;
  } cases[] = {{0, -1, 0, false}, {0, 1, 1, true}, {5, 1, 6, true}, {5, -1, 4, true}, {10, 1, 11, true},
               {11, 1, 11, false}, {11, -1, 10, true}, {1, -1, 0, true}};
  for (const Case& k : cases) {
    m.first_line = k.from;
    m.redraw = 0;
    EXPECT_EQ(hoop_scroll(&m, k.step), k.moved) << k.from << " " << k.step;
    EXPECT_EQ(m.first_line, k.to) << k.from << " " << k.step;
    EXPECT_EQ(m.redraw, k.moved ? 1 : 0) << "the table is drawn again when it moved";
  }
  m.first_line = 0;
  for (int i = 0; i < 30; i++) hoop_scroll(&m, 1);
  EXPECT_EQ(m.first_line, HOOP_LAST_FIRST_LINE);
  for (int i = 0; i < 30; i++) hoop_scroll(&m, -1);
  EXPECT_EQ(m.first_line, 0);
}

TEST_F(HoopPanel, ThePilotsNameIsCutAtABlankOrDashUntilItFits) {
  // Without a font nothing is measured: the whole field.
  char out[96];
  hoop_pilot_field(out, sizeof out, "Anna-Lena Berg", "Pitts", nullptr, 10);
  EXPECT_STREQ(out, "Anna-Lena Berg (Pitts)");
  hoop_pilot_field(out, sizeof out, "No course", "", nullptr, 10);
  EXPECT_STREQ(out, "No course");
  hoop_pilot_field(out, sizeof out, "", "Extra", nullptr, 10);
  EXPECT_STREQ(out, "") << "an empty record's aircraft is not shown";

  // In the panels' font: the last word goes first, then letters.
  const int file = ResOpenResFile(VELIVAR_GENPILE "/panel4.res", ROM_READ);
  ASSERT_GE(file, 0);
  const grs_font* font = static_cast<const grs_font*>(ResLockData(PANEL_FONT));
  ASSERT_TRUE(font);
  const auto width = [&](const char* s) { return int(gr_font_string_width(font, s)); };
  struct Case {
    const char* fits;
    int room;
    const char* shown;
  } cases[] = {{"Anna-Lena Berg (Pitts)", 0, "Anna-Lena Berg (Pitts)"},
               {"Anna-Lena Berg (Pitts)", -1, "Anna-Lena (Pitts)"},
               {"Anna-Lena (Pitts)", 0, "Anna-Lena (Pitts)"},
               {"Anna-Lena (Pitts)", -1, "Anna (Pitts)"},
               {"An (Pitts)", 0, "An (Pitts)"},
               {"(Pitts)", 0, ""}};
  for (const Case& k : cases) {
    hoop_pilot_field(out, sizeof out, "Anna-Lena Berg", "Pitts", font, width(k.fits) + k.room);
    EXPECT_STREQ(out, k.shown) << k.fits << " " << k.room;
  }
  ResUnlockData(PANEL_FONT);
  ResCloseResFile(file);
}
