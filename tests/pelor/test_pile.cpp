// The sample pile's fonts and English strings, as the build wrote them
// into the game folder.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "font.h"
#include "gametest.h"
#include "pelorglob.h"
#include "pelorstr.h"
#include "pelortext.h"
#include "piletext.h"
#include "qzsprintf.h"

namespace {

namespace fs = std::filesystem;

class Pile : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // The game's resource path: genpile, then the language's folder.
    ResAddSearchPath(VELIVAR_GENPILE ";" VELIVAR_ENGPILE);
  }
};

TEST_F(Pile, EveryFontLoadsThroughTheLibraryAtItsSize) {
  const ResFileNum f = ResOpenResFile("panel4.res", ROM_READ, true);
  ASSERT_GE(f, 0);
  struct Case {
    Id id;
    int height;
    bool colour;
  } cases[] = {{919, 7, false},  {920, 14, false}, {921, 7, false},  {922, 10, false}, {923, 10, false},
               {927, 7, false},  {928, 9, false},  {929, 14, false}, {930, 10, false}, {931, 9, false},
               {493, 7, false},  {924, 6, true},   {925, 8, true},   {926, 12, true},  {932, 18, true}};
  // The panels' art lies beside them.
  EXPECT_GE(ResDirCount(f), int(std::size(cases)) + 1) << "the fonts and the panels' pointer";
  for (const Case& c : cases) {
    const uint8_t* data = static_cast<const uint8_t*>(ResLockData(c.id));
    ASSERT_TRUE(data) << c.id;
    ASSERT_TRUE(gr_font_valid(data, ResSize(c.id))) << c.id;
    const grs_font* font = reinterpret_cast<const grs_font*>(data);
    EXPECT_EQ(gr_font_string_height(font, "0"), c.height) << c.id;
    EXPECT_EQ((data[0] | data[1] << 8) == GRD_COLOR_FONT_ID, c.colour) << c.id;
    EXPECT_GT(gr_font_string_width(font, "0:00:00"), 0) << c.id;
    ResUnlockData(c.id);
  }
  for (int mode = 0; mode < 4; mode++) {
    cur_vid_mode = mode;
    text_init();
    EXPECT_EQ(textfont_id, mode == 3 ? 920 : 919);
    EXPECT_EQ(gr_font_string_height(textfont, "A"), mode == 3 ? 14 : 7);
  }
}

TEST_F(Pile, PercentCapitalSPrintsThePauseText) {
  std::vector<PiletextResource> source;
  std::string error;
  ASSERT_TRUE(piletext_read_folder(PILETEXT_TEXT, &source, &error)) << error;
  init_strings();
  ASSERT_GE(string_res_file, 0);
  char buf[128];
  qz_snprintf(buf, sizeof buf, "%S", MKREF(556, 33));
  const auto game = std::find_if(source.begin(), source.end(), [](const PiletextResource& r) { return r.id == 556; });
  ASSERT_NE(game, source.end());
  EXPECT_EQ(buf, game->items.at(33));
  EXPECT_GT(strlen(buf), 0u);
  EXPECT_LE(strlen(buf), 64u);  // the pause text takes at most 64 characters

  // Every text of the files, item for item.
  for (const PiletextResource& r : source) {
    EXPECT_EQ(RefItemCount(Id(r.id)), int(r.items.size())) << r.id;
    for (size_t i = 0; i < r.items.size(); i++) EXPECT_EQ(get_temp_string(MKREF(Id(r.id), unsigned(i))), r.items[i]);
  }
  // The language's string file is never shadowed by one in genpile.
  EXPECT_FALSE(fs::exists(VELIVAR_GENPILE "/strings.res"));
}

// What the flight loop, the crash, the recorder and the calibration page
// show: there, and drawn with the text font's glyphs.
TEST_F(Pile, TheTextsTheGameShowsAreThereAndDrawable) {
  init_strings();
  ASSERT_GE(ResOpenResFile("panel4.res", ROM_READ), 0);
  text_init();
  ASSERT_TRUE(textfont);
  std::vector<Ref> wanted;
  for (unsigned i = 0; i <= 19; i++) wanted.push_back(MKREF(556, i));
  for (unsigned i : {21u, 22u, 33u, 34u, 35u}) wanted.push_back(MKREF(556, i));
  for (unsigned i = 0; i <= 4; i++) wanted.push_back(MKREF(563, i));
  for (unsigned i = 47; i <= 55; i++) wanted.push_back(MKREF(7450, i));
  for (Ref r : wanted) {
    const char* s = get_temp_string(r);
    EXPECT_GT(strlen(s), 0u) << REFID(r) << ":" << REFINDEX(r);
    for (const char* p = s; *p; p++) {
      if (*p == '\n') continue;
      EXPECT_GT(gr_font_char_width(textfont, uint8_t(*p)), 0) << "'" << *p << "' in " << s;
    }
  }
}

}  // namespace
