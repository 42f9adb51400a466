/*
 * Checks the platform layer against small files, fixed tables and exact error texts: ini profiles,
 * indexed PNG output, key codes, the clock, input scripts, message boxes and the beep. The file
 * tests set up a ScratchDir first and then use relative names. Pictures go out through
 * plat_write_png8 and come back through png_read8, so libpng judges the result and not the
 * writer's own code. The loaded script outlives a single test, so the script tests clear it before
 * they load and again when they finish.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../gshell/scratch_dir.h"
#include "pl_clock.h"
#include "pl_env.h"
#include "pl_keymap.h"
#include "pl_msgbox.h"
#include "pl_profile.h"
#include "pl_script.h"
#include "pl_sound.h"
#include "pl_window.h"
#include "pl_png.h"
#include "png_read.h"

namespace {

TEST(Profile, ReadsWithWindowsRules) {
  ScratchDir dir;
  ScratchDir::write("p.ini",
                    "; comment\r\n[WinShell]\r\n ShellKind = 1 \r\nName=\"quoted value\"\r\nBad=abc\r\n"
                    "Neg=-12x\r\n[Other]\r\nShellKind=5\r\n");
  // Section and key match in any case, and spaces around both key and value are dropped. A missing
  // key or section gives the default 9, but a key that is there with no number in it gives 0:
  // "abc" reads as 0, and "-12x" as its leading -12.
  struct Case {
    const char *section, *key;
    int def, want;
  } cases[] = {
      {"WinShell", "ShellKind", 9, 1}, {"WINSHELL", "shellkind", 9, 1}, {"Other", "ShellKind", 9, 5},
      {"WinShell", "Missing", 9, 9},   {"Nowhere", "ShellKind", 9, 9},  {"WinShell", "Bad", 9, 0},
      {"WinShell", "Neg", 9, -12},
  };
  for (const Case& c : cases) EXPECT_EQ(plat_profile_get_int(c.section, c.key, c.def, "p.ini"), c.want) << c.key;
  // A file that is not there acts like a missing key.
  EXPECT_EQ(plat_profile_get_int("WinShell", "ShellKind", 4, "absent.ini"), 4);
  char buf[8];
  // The eight-byte buffer holds seven characters and the zero. The return value counts what was
  // copied, so it is 7 and not the 12 of the full text, and the quotes are gone before the cut.
  EXPECT_EQ(plat_profile_get_string("winshell", "name", "", buf, sizeof buf, "p.ini"), 7u);
  EXPECT_STREQ(buf, "quoted ");  // cut to fit
  plat_profile_get_string("WinShell", "None", "dflt", buf, sizeof buf, "p.ini");
  EXPECT_STREQ(buf, "dflt");
}

TEST(Profile, WritesKeepTheRest) {
  ScratchDir dir;
  ScratchDir::write("p.ini", "; keep me\n[Velivar]\nA=1\n\n[Other]\nB=2\n");
  // Each step works on the file the step before it left, and file_after is the whole text, so a
  // lost comment or blank line shows up. A new key goes after the section's last key and ahead of
  // the blank line. A null value removes the key but leaves its section header, and removing a key
  // that is not there still succeeds.
  struct Step {
    const char *section, *key, *value, *file_after;
  } steps[] = {
      // The key keeps the file's own spelling.
      {"velivar", "a", "3", "; keep me\n[Velivar]\nA=3\n\n[Other]\nB=2\n"},
      {"Velivar", "New", "x", "; keep me\n[Velivar]\nA=3\nNew=x\n\n[Other]\nB=2\n"},
      {"Third", "C", "4", "; keep me\n[Velivar]\nA=3\nNew=x\n\n[Other]\nB=2\n[Third]\nC=4\n"},
      {"Other", "B", nullptr, "; keep me\n[Velivar]\nA=3\nNew=x\n\n[Other]\n[Third]\nC=4\n"},
      {"Other", "Gone", nullptr, "; keep me\n[Velivar]\nA=3\nNew=x\n\n[Other]\n[Third]\nC=4\n"},
  };
  for (const Step& s : steps) {
    EXPECT_TRUE(plat_profile_write_string(s.section, s.key, s.value, "p.ini"));
    EXPECT_EQ(ScratchDir::read("p.ini"), s.file_after) << s.key;
  }
  // The write must not leave its temporary file beside the real one.
  EXPECT_EQ(ScratchDir::read("p.ini.tmp"), "<missing>");
  EXPECT_TRUE(plat_profile_write_string("Velivar", "NoPerformanceReminder", "1", "fresh.ini"));
  // A file made from nothing gets CRLF line ends, while the LF file above kept its own.
  EXPECT_EQ(ScratchDir::read("fresh.ini"), "[Velivar]\r\nNoPerformanceReminder=1\r\n");
  EXPECT_FALSE(plat_profile_write_string("S", "K", "V", "no/such/dir/x.ini"));
}

TEST(Png, IndexedPictureReadsBack) {
  ScratchDir dir;
  // The pitch is four bytes wider than the picture. Those bytes stay 0xEE, so a writer that
  // ignored the pitch would shift each row after the first.
  const int w = 300, h = 250, pitch = 304;
  std::vector<uint8_t> px((size_t)pitch * h, 0xEE), pal(768);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) px[(size_t)y * pitch + x] = (uint8_t)(x ^ y);
  // Wraps at 256: entry 37 is 259, stored as 3. Neighbouring bytes differ, so swapped colour
  // channels would be noticed.
  for (int i = 0; i < 768; i++) pal[i] = (uint8_t)(i * 7);
  ASSERT_TRUE(plat_write_png8("a.png", w, h, px.data(), pitch, pal.data()));
  PngImage img = png_read8("a.png");
  ASSERT_EQ(img.error, "");
  EXPECT_EQ(img.w, w);
  EXPECT_EQ(img.h, h);
  EXPECT_EQ(img.palette, pal);
  EXPECT_EQ(img.at(17, 3), 17 ^ 3);
  // 299 ^ 249 is 466, which is 210 in a byte.
  EXPECT_EQ(img.at(w - 1, h - 1), (uint8_t)((w - 1) ^ (h - 1)));  // the pitch padding is not in the picture
  // A picture without width is refused, and so is a folder that does not exist.
  EXPECT_FALSE(plat_write_png8("b.png", 0, 1, px.data(), pitch, pal.data()));
  EXPECT_FALSE(plat_write_png8("no/dir/c.png", w, h, px.data(), pitch, pal.data()));
}

// A picture that cannot be written says why, and leaves nothing behind.
TEST(Png, SaysWhyAPictureWasNotWritten) {
  ScratchDir dir;
  std::vector<uint8_t> px(16, 1), pal(768, 0);
  std::string why;
  // The text names c.png.tmp because the picture is written under that name first and renamed when
  // complete.
  EXPECT_FALSE(plat_write_png8("no/dir/c.png", 4, 4, px.data(), 4, pal.data(), &why));
  EXPECT_EQ(why, "cannot create no/dir/c.png.tmp: No such file or directory");
  // A folder holding the final name lets the writing succeed and only the rename fail, which
  // reaches the clean-up of the finished temporary file.
  ASSERT_EQ(system("mkdir -p taken"), 0);
  EXPECT_FALSE(plat_write_png8("taken", 4, 4, px.data(), 4, pal.data(), &why));
  EXPECT_EQ(why, "cannot rename taken.tmp to taken: Is a directory");
  EXPECT_EQ(ScratchDir::read("taken.tmp"), "<missing>");
  EXPECT_FALSE(plat_write_png8("b.png", 0, 4, px.data(), 4, pal.data(), &why));
  EXPECT_EQ(why, "no picture to write");
  // On Linux a write to /dev/full fails with "No space left on device". The link puts the device
  // under the temporary name, so the writer runs into it by itself. Where the device cannot be
  // opened this part is skipped.
  if (FILE* full = fopen("/dev/full", "wb")) {
    fclose(full);
    ASSERT_EQ(symlink("/dev/full", "full.png.tmp"), 0);
    EXPECT_FALSE(plat_write_png8("full.png", 4, 4, px.data(), 4, pal.data(), &why));
    EXPECT_EQ(why, "cannot write full.png.tmp: No space left on device");
  }
}

// A card-like picture of flat areas is stored compressed, far below its
// 307,200 pixels.
TEST(Png, FlatPicturesAreCompressed) {
  ScratchDir dir;
  const int w = 640, h = 480;
  std::vector<uint8_t> px((size_t)w * h), pal(768, 0);
  // Tiles of 40 by 30 pixels in 16 values: pixel (630, 470) gets (15 + 15) & 15 = 14.
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) px[(size_t)y * w + x] = (uint8_t)((x / 40 + y / 30) & 15);
  ASSERT_TRUE(plat_write_png8("card.png", w, h, px.data(), w, pal.data()));
  FILE* f = fopen("card.png", "rb");
  ASSERT_NE(f, nullptr);
  fseek(f, 0, SEEK_END);
  const long size = ftell(f);
  fclose(f);
  // Less than a fifteenth of the raw pixels, which plain storage could not reach.
  EXPECT_LT(size, 20000);
  PngImage img = png_read8("card.png");
  ASSERT_EQ(img.error, "");
  EXPECT_EQ(img.pixels, px);
}

// Goes from USB HID usage numbers to set one scan codes and Windows virtual keys. Left and right
// Control (224 and 228) share both codes. The up arrow (82) and the pad's 8 (96) share scan code
// 0x48 and differ only in the virtual key, 0x26 against 0x68. Usages outside the map, such as 0
// and 300, give zero for both.
TEST(KeyMap, SetOneWithoutTheExtendedBit) {
  struct Case {
    int usage;
    uint8_t scan, vk;
  } cases[] = {
      {4, 0x1E, 'A'},     {20, 0x10, 'Q'},    {41, 0x01, 0x1B},  {43, 0x0F, 0x09},  {58, 0x3B, 0x70},
      {68, 0x57, 0x7A},   {224, 0x1D, 0x11},  {228, 0x1D, 0x11}, {226, 0x38, 0x12}, {230, 0x38, 0x12},
      {225, 0x2A, 0x10},  {229, 0x36, 0x10},  {82, 0x48, 0x26},  {80, 0x4B, 0x25},  {79, 0x4D, 0x27},
      {81, 0x50, 0x28},   {96, 0x48, 0x68},   {88, 0x1C, 0x0D},  {40, 0x1C, 0x0D},  {85, 0x37, 0x6A},
      {83, 0x45, 0x90},   {71, 0x46, 0x91},   {72, 0x7F, 0x00},  {70, 0xB7, 0x00},  {57, 0x3A, 0x14},
      {0, 0, 0},          {300, 0, 0},
  };
  for (const Case& c : cases) {
    PlatKey k = plat_key_from_usage(c.usage);
    EXPECT_EQ(k.scan, c.scan) << c.usage;
    EXPECT_EQ(k.vk, c.vk) << c.usage;
    // Print Screen alone comes as its extended code, which the keyboard
    // layer cooks apart from the number pad's '*'.
    EXPECT_EQ(k.scan & 0x80, c.usage == 70 ? 0x80 : 0) << c.usage;
  }
  // A scan code shared by two keys can give only one virtual key on the way back.
  EXPECT_EQ(plat_vk_from_scan(0x48), 0x26);  // the arrow, not the pad's 8
  EXPECT_EQ(plat_vk_from_scan(0x45), 0x90);
  EXPECT_EQ(plat_vk_from_scan(0x37), 0x6A);  // the pad's '*'
  // Neither key is one the shell handles itself.
  EXPECT_EQ(plat_vk_from_scan(0xB7), 0);
  EXPECT_EQ(plat_vk_from_scan(0x7F), 0);
}

// The tick count is 32 bits wide and wraps: 0xFFFFFFF0 + 0x20 leaves 0x10.
TEST(Clock, SetAndWrap) {
  plat_clock_set(0xFFFFFFF0u);
  EXPECT_TRUE(plat_clock_is_fixed());
  plat_clock_advance(0x20);
  EXPECT_EQ(plat_tick_count(), 0x10u);
}

TEST(Script, ReadsItsLines) {
  plat_script_clear();
  // Comments, empty lines, leading spaces and a CRLF end are all accepted, and numbers may be
  // decimal or hexadecimal.
  EXPECT_TRUE(plat_script_load_text("# comment\n\n 3 key 0x1E down\n1 press 30\n2 move 5 6\n"
                                    "2 button middle up\n4 activate 0\n5 close\n6 capture shot\r\n"));
  // One for each event line; "press" counts once although it stands for a whole keystroke.
  EXPECT_EQ(plat_script_pending(), 7);
  // Each line is loaded alone into an empty script, so one bad line cannot hide another. Wrapped
  // to 32 bits, 4294967306 would be 10 and 4294967326 would be 30, both acceptable values, so only
  // a range check made before narrowing can refuse them.
  const char* bad[] = {"x key 1 down", "1 key 1 sideways", "1 key 300 down", "1 key 0xE0 down",
                       "1 button thumb down", "1 capture ../up", "1 capture a/b", "1 jump", "-1 close", "1 move 3",
                       "1 answer maybe", "1 answer",
                       // Numbers beyond 32 bits are refused, not wrapped.
                       "4294967306 close", "99999999999999999999 close", "1 key 4294967326 down",
                       "1 move 2147483648 0", "1 move 0 -2147483649", "1 activate 0x100000001"};
  for (const char* line : bad) {
    plat_script_clear();
    EXPECT_FALSE(plat_script_load_text(line)) << line;
    EXPECT_EQ(plat_script_pending(), 0) << line;
  }
  plat_script_clear();
  // The largest and smallest values that still fit, next to the refused ones above.
  EXPECT_TRUE(plat_script_load_text("2147483647 close\n1 move -2147483648 0x7FFFFFFF\n"));
  EXPECT_EQ(plat_script_pending(), 2);
  // The extended codes the keyboard layer cooks: Print Screen is 0xB7.
  plat_script_clear();
  EXPECT_TRUE(plat_script_load_text("1 press 0xB7\n1 key 0xDF up\n"));
  EXPECT_EQ(plat_script_pending(), 2);
  plat_script_clear();
}

// A NUL byte makes its line a bad one, wherever the script comes from; the
// lines before it stay.
TEST(Script, ANulByteIsABadLine) {
  ScratchDir dir;
  // The length is given because a plain C string would end at the NUL, after "2 cl".
  const std::string text("1 close\n2 cl\0ose\n3 close\n", 24);
  plat_script_clear();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(plat_script_load_text(text.data(), text.size()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "velivar: input script line 2 not understood: it holds a NUL byte\n");
  EXPECT_EQ(plat_script_pending(), 1);
  plat_script_clear();
  ScratchDir::write("input.txt", text);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(plat_script_load_file("input.txt"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("line 2"), std::string::npos);
  EXPECT_EQ(plat_script_pending(), 1);
  plat_script_clear();
  // What cannot be read is named with the reason.
  ASSERT_EQ(system("mkdir -p folder"), 0);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(plat_script_load_file("folder"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "velivar: cannot read input script folder: Is a directory\n");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(plat_script_load_file("absent.txt"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "velivar: cannot read input script absent.txt: No such file or directory\n");
  plat_script_clear();
}

// A scripted run answers message boxes from the script, in order, once
// each answer is due; a box with no answer due takes its close answer,
// which for the reminder is never "don't show again".
TEST(Script, AnswersMessageBoxes) {
  plat_force_backend(PLAT_BACKEND_HEADLESS);
  plat_script_clear();
  // The answers are used up one per box. "check" accepts the reminder and ticks it, "yes" answers
  // the first question, "ok" meets a Yes/No box and counts as No, and the second "yes" meets a box
  // with only OK. The last answer is not due during the test and must stay unused.
  ASSERT_TRUE(plat_script_load_text("0 answer check\n0 answer yes\n0 answer ok\n0 answer yes\n"
                                    "100000 answer check\n"));
  EXPECT_EQ(plat_script_pending(), 0);  // answers are not frame events
  bool ticked = false;
  EXPECT_TRUE(plat_reminder_dialog("c", "t", "&Don't", &ticked));
  EXPECT_TRUE(ticked);
  EXPECT_EQ(plat_message_box("q", "c", PLAT_MB_YESNO), PLAT_IDYES);
  EXPECT_EQ(plat_message_box("q", "c", PLAT_MB_YESNO), PLAT_IDNO);  // "ok" is no Yes
  EXPECT_EQ(plat_message_box("q", "c", PLAT_MB_OK), PLAT_IDOK);
  // Nothing due any more: the close answers.
  EXPECT_EQ(plat_message_box("q", "c", PLAT_MB_YESNO), PLAT_IDNO);
  // ticked is still true from the first reminder, so the box itself has to write false.
  EXPECT_TRUE(plat_reminder_dialog("c", "t", "&Don't", &ticked));
  EXPECT_FALSE(ticked);
  plat_script_clear();
}

// The error beep is a tone through the mixer, started over by each beep.
TEST(Beep, SoundsThroughTheMixer) {
  // With the silent output the test pulls the samples itself through plat_snd_mix.
  ASSERT_EQ(plat_snd_open(PLAT_SND_SILENT), PLAT_SND_OK);
  const int before = plat_beep_count();
  for (int k = 0; k < 2; k++) {
    plat_beep();
    // 512 frames of two samples each. More than 500 of the 1024 must be loud, which a few clicks
    // would not reach.
    std::vector<int16_t> out(2 * 512);
    plat_snd_mix(out.data(), 512);
    int loud = 0;
    for (int16_t v : out) loud += v > 1000 || v < -1000;
    EXPECT_GT(loud, 500) << "beep " << k;
  }
  EXPECT_EQ(plat_beep_count(), before + 2);
  plat_snd_close();
}

}  // namespace
