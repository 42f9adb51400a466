/*
 * Loads configuration files into the table, changes keys and saves them back, comparing the result
 * byte for byte. A load filter gives each line its priority, which decides whether a later source
 * replaces a value; a save goes through the old file line by line, puts in current values, keeps
 * comments and appends new keys at the end. The failure cases check that a save which cannot
 * finish leaves the old file, the table and the folder as they were. Tests share the fixture's
 * folder helpers and the one global table, so the order of loads, sets and saves within a test
 * matters.
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "cfgtest.h"

namespace {

// Puts every line at 6, above the 1 of an unfiltered load and below the command line.
uint32_t game_filter(const char*) { return 6; }

TEST_F(CfgTest, FileLinesSplitIntoKeyAndValue) {
  // The value starts after the whole run of blanks behind the key and ends at the semicolon or
  // line end. Blanks before that end stay, so joy_gain gives "2 3 " with its last blank, while the
  // \r of a CRLF line is dropped.
  write("p.cfg",
        "joy_gain 2 3 ;gain of the stick\n"
        "  where\t3\n"
        "plane 1;no blank before\n"
        "trail  b c  \n"
        "fly\n"
        "bare;\n"
        "; only a comment\n"
        "\n"
        "   \t \n"
        "crlf on\r\n"
        "last 7");
  ASSERT_EQ(load("p.cfg"), ERR_NONE);
  struct {
    const char* key;
    const char* value;
  } cases[] = {{"joy_gain", "2 3 "}, {"where", "3"}, {"plane", "1"}, {"trail", "b c  "}, {"fly", ""},
               {"bare", ""},         {"crlf", "on"}, {"last", "7"},  {";", "<absent>"}};
  for (auto& c : cases) EXPECT_EQ(get(c.key), c.value) << c.key;
  EXPECT_EQ(CfgGetPriority("where"), CFG_PRI_FILE);
  EXPECT_EQ(CfgLoadFile(path("missing.cfg").c_str(), nullptr), ERR_FILE);
  // A folder opens for reading here but holds no lines: not a file loaded.
  ASSERT_EQ(mkdir(path("pelor.cfg").c_str(), 0700), 0);
  EXPECT_EQ(load("pelor.cfg"), ERR_FILE);
}

TEST_F(CfgTest, LoadFilterDecidesPriorityAndSeesKeylessLines) {
  write("p.cfg", "keep 1\nskip 2\n; note\n\n");
  // Static because a lambda passed as a plain function pointer cannot capture; set to zero by hand
  // since it outlives one run of the test.
  static int keyless;
  keyless = 0;
  ASSERT_EQ(load("p.cfg",
                 [](const char* key) -> uint32_t {
                   // A line without a key reaches the filter as null, here the note and the empty
                   // line, hence a count of 2. The 9 has no key to apply to.
                   if (!key) return keyless++, 9;
                   // Priority 0 leaves the line out of the table.
                   return strcmp(key, "skip") == 0 ? 0 : 6;
                 }),
            ERR_NONE);
  EXPECT_EQ(keyless, 2);
  EXPECT_EQ(CfgGetPriority("keep"), 6u);
  EXPECT_FALSE(CfgKeyExists("skip"));
}

TEST_F(CfgTest, FilesAndCommandLineByPriority) {
  write("p.cfg", "where 3\nplane 1\nplane 2\n");
  // Given before the load, so its value survives by priority and not by coming last.
  args({"where=9"});
  ASSERT_EQ(load("p.cfg", game_filter), ERR_NONE);
  EXPECT_EQ(get("where"), "9");  // the command line wins over a file loaded later
  EXPECT_EQ(CfgGetPriority("where"), CFG_PRI_ARGS);
  EXPECT_EQ(get("plane"), "2");  // the later line of the same priority
  // On a second load plane goes to 1 and back to 2, since a line of equal priority replaces the
  // value.
  ASSERT_EQ(load("p.cfg", game_filter), ERR_NONE);
  EXPECT_EQ(get("plane"), "2");
  EXPECT_EQ(get("where"), "9");

  write("low.cfg", "plane 5\n");
  ASSERT_EQ(load("low.cfg"), ERR_NONE);  // priority 1 under 6
  EXPECT_EQ(get("plane"), "2");
  write("high.cfg", "plane 8\n");
  ASSERT_EQ(load("high.cfg", [](const char*) -> uint32_t { return 7; }), ERR_NONE);
  EXPECT_EQ(get("plane"), "8");
  EXPECT_TRUE(CfgSourceIs(path("high.cfg").c_str(), "plane"));
}

TEST_F(CfgTest, UnchangedFileIsWrittenBackAsItWas) {
  const std::string text =
      "; Velivar settings\n"
      "\n"
      "joy_gain 2 3 ;gain of the stick\n"
      "where 3\n"
      "   \n"
      "plane 1;the aircraft\n";
  write("pelor.cfg", text);
  ASSERT_EQ(load("pelor.cfg", game_filter), ERR_NONE);
  ASSERT_EQ(save("pelor.cfg"), ERR_NONE);
  EXPECT_EQ(read("pelor.cfg"), text);
  // No temporary file may stay behind in the folder.
  EXPECT_EQ(files(), std::vector<std::string>{"pelor.cfg"});
}

TEST_F(CfgTest, SaveWritesCurrentValuesKeepsCommentsAndAppendsOnlyProgramKeys) {
  write("pelor.cfg", "where 3 ;location\nplane 1\nold 5\n; end\n");
  ASSERT_EQ(load("pelor.cfg", game_filter), ERR_NONE);
  // Each change tests one rule of the save. where and plane have lines, so these take the new
  // values, even plane's from the command line. demo and superfly come from the command line and
  // have no line, so they are not added; hidden is held back by priority 0. old keeps its line
  // although its key is gone. Only detail is appended.
  CfgSetValue("where", CFG_INT, CfgInt(7));
  args({"plane=4", "demo=1", "+superfly"});
  CfgSetValue("detail", CFG_INT, CfgInt(2));
  CfgSetValue("hidden", CFG_INT, CfgInt(1));
  CfgSetPriority("hidden", 0);
  CfgDeleteKey("old");
  ASSERT_EQ(save("pelor.cfg"), ERR_NONE);
  // The blank before ;location belonged to the old value "3 " and goes with it.
  EXPECT_EQ(read("pelor.cfg"), "where 7;location\nplane 4\nold 5\n; end\ndetail 2\n");
  // The table is as it was before the save.
  EXPECT_EQ(get("where"), "7");
  EXPECT_EQ(get("demo"), "1");
  EXPECT_FALSE(CfgKeyExists("old"));
}

TEST_F(CfgTest, ValuesCannotAddLinesToTheFile) {
  write("pelor.cfg", "where 1\n");
  ASSERT_EQ(load("pelor.cfg", game_filter), ERR_NONE);
  // A line break inside a value would start a new setting at the next load, so the value ends at
  // the first \r or \n.
  args({"where=3\nsuperfly 1"});
  CfgSetValue("note", CFG_TEXT, CfgText("a\r\nfly 1"));
  EXPECT_EQ(get("where"), "3");
  ASSERT_EQ(save("pelor.cfg"), ERR_NONE);
  EXPECT_EQ(read("pelor.cfg"), "where 3\nnote a\n");
}

TEST_F(CfgTest, SaveKeepsTheLineEndingAndLaterLinesOfAKey) {
  write("pelor.cfg", "a 1\r\nb 2 ;x\r\na 3\r\n");
  ASSERT_EQ(load("pelor.cfg", game_filter), ERR_NONE);
  EXPECT_EQ(get("a"), "3");
  CfgSetValue("a", CFG_INT, CfgInt(5));
  CfgSetValue("c", CFG_INT, CfgInt(6));
  ASSERT_EQ(save("pelor.cfg"), ERR_NONE);
  // Both lines of a get the 5: the last one wins on loading, so a 3 left there would undo the
  // change. b is unchanged and keeps its blank, and the added line takes the file's CRLF.
  EXPECT_EQ(read("pelor.cfg"), "a 5\r\nb 2 ;x\r\na 5\r\nc 6\r\n");
  ASSERT_EQ(load("pelor.cfg", game_filter), ERR_NONE);
  EXPECT_EQ(get("a"), "5");
}

TEST_F(CfgTest, SaveWithoutAnOldFileMakesOneAndKeepsItsRights) {
  CfgSetValue("where", CFG_INT, CfgInt(1));
  // Fixes the mask so that a new file gets 0666 less 022, which is 0644. It is put back before the
  // assertion, which could leave the test early.
  mode_t mask = umask(022);
  int r = save("new.cfg");
  umask(mask);
  ASSERT_EQ(r, ERR_NONE);
  EXPECT_EQ(read("new.cfg"), "where 1\n");
  struct stat st;
  ASSERT_EQ(stat(path("new.cfg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);  // not the temporary file's 0600
  // Rights that differ from the default show that a rewrite takes them from the old file.
  chmod(path("new.cfg").c_str(), 0640);
  ASSERT_EQ(save("new.cfg"), ERR_NONE);
  ASSERT_EQ(stat(path("new.cfg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(CfgTest, SaveFindsTheFileWithDosSeparatorsAndOtherCase) {
  mkdir(path("Sub").c_str(), 0755);
  write("Sub/Pelor.CFG", "where 3 ;c\n");
  ASSERT_EQ(load("Sub/Pelor.CFG", game_filter), ERR_NONE);
  CfgSetValue("where", CFG_INT, CfgInt(4));
  std::string dos = dir + "/sub\\pelor.cfg";
  ASSERT_EQ(CfgSaveFile(dos.c_str(), nullptr), ERR_NONE);
  EXPECT_EQ(read("Sub/Pelor.CFG"), "where 4;c\n");
}

TEST_F(CfgTest, ShortWriteKeepsTheOldFile) {
  std::string text = "where 3\n";
  write("pelor.cfg", text);
  ASSERT_EQ(load("pelor.cfg", game_filter), ERR_NONE);
  // Forty added lines come to well over 600 bytes, far past the limit of 64 set below.
  for (int i = 0; i < 40; i++) CfgSetValue(("key" + std::to_string(i)).c_str(), CFG_TEXT, CfgText("some value"));

  rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  // By default this signal ends the process; ignored, it lets the write fail with an error that
  // the save can report.
  sighandler_t prev = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Only the soft limit is lowered, so it can be raised again without special rights.
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int r = save("pelor.cfg");
  // Restored before any check, as the limit holds for the whole process and would also hit test
  // output sent to a file.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, prev);

  EXPECT_EQ(r, ERR_FILE);
  EXPECT_EQ(read("pelor.cfg"), text);
  EXPECT_EQ(files(), std::vector<std::string>{"pelor.cfg"});
  EXPECT_TRUE(CfgKeyExists("key39"));
}

TEST_F(CfgTest, SaveIntoAMissingFolderFails) {
  CfgSetValue("where", CFG_INT, CfgInt(1));
  // A failed save must also leave the working directory where it was.
  char before[4096], after[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  EXPECT_EQ(save("nowhere/pelor.cfg"), ERR_FILE);
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(before, after);
  EXPECT_TRUE(files().empty());
}

TEST_F(CfgTest, LongLinesAreKeptWhole) {
  std::string note = "; " + std::string(298, 'n');                // 300 characters
  // Longer than 300 characters, with blanks near the end, so a reader working in fixed pieces
  // would take the tail for a setting of its own.
  std::string setting = "gain 5 ;" + std::string(292, 'c') + "x y";  // key, value and a long comment
  std::string text = note + "\n" + setting + "\nwhere 3\n";
  write("pelor.cfg", text);
  ASSERT_EQ(load("pelor.cfg", game_filter), ERR_NONE);
  EXPECT_EQ(get("gain"), "5 ");
  EXPECT_FALSE(CfgKeyExists("nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"));  // the tail is no line
  EXPECT_FALSE(CfgKeyExists(std::string(45, 'c').c_str()));
  EXPECT_FALSE(CfgKeyExists("x"));
  ASSERT_EQ(save("pelor.cfg"), ERR_NONE);
  EXPECT_EQ(read("pelor.cfg"), text);

  // A new value goes into the line, which keeps its whole comment.
  CfgSetValue("gain", CFG_INT, CfgInt(6));
  ASSERT_EQ(save("pelor.cfg"), ERR_NONE);
  EXPECT_EQ(read("pelor.cfg"), note + "\ngain 6;" + std::string(292, 'c') + "x y\nwhere 3\n");
}

TEST_F(CfgTest, SwitchPriorityAsTheWriteFilter) {
  // With CfgSwitchPriority as filter, fly is left out by its 0 and Loud is written by its 2.
  // detail is not listed and takes the default priority of 1. mark is left out for its value,
  // which is the switch mark itself.
  static const CfgSwitchEntry switches[] = {{"fly", 0}, {"Loud", 2}, {nullptr, 0}};
  CfgSetSwitchTable(switches);
  cfg_default_priority = 1;
  CfgSetValue("fly", CFG_TEXT, CfgText(""));
  CfgSetValue("Loud", CFG_INT, CfgInt(1));
  CfgSetValue("detail", CFG_INT, CfgInt(2));
  CfgSetValue("mark", CFG_TEXT, CfgText("@SWITCH:"));
  ASSERT_EQ(save("pelor.cfg", CfgSwitchPriority), ERR_NONE);
  std::string out = read("pelor.cfg");
  EXPECT_EQ(out.find("fly"), std::string::npos);
  EXPECT_EQ(out.find("mark"), std::string::npos);
  EXPECT_NE(out.find("Loud 1\n"), std::string::npos);
  EXPECT_NE(out.find("detail 2\n"), std::string::npos);

  EXPECT_EQ(CfgSwitchPriority("f", "loud"), 1);  // the table compares exactly
  // With the default at 0, an unlisted key is no longer written.
  cfg_default_priority = 0;
  EXPECT_EQ(CfgSwitchPriority("f", "detail"), 0);
}

TEST_F(CfgTest, ClearingSwitchWritesItsKeyAsZero) {
  static const CfgArgEntry rows[] = {{'s', "sound", CFG_ARG_CLEAR}, {0, nullptr, 0}};
  CfgSetArgTable(rows);
  cfg_default_priority = 1;
  write("pelor.cfg", "sound 1\n");
  ASSERT_EQ(load("pelor.cfg", game_filter), ERR_NONE);
  args({"-s"}, CfgSwitchHandler);
  EXPECT_FALSE(CfgKeyExists("sound"));
  EXPECT_TRUE(CfgKeyExists("@SWITCH:sound"));
  ASSERT_EQ(save("pelor.cfg", CfgSwitchPriority), ERR_NONE);
  // The cleared key has no value to put in its old line, so that line stays and the mark adds
  // "sound 0" below it. The later line wins at the next load, which makes the switch last.
  EXPECT_EQ(read("pelor.cfg"), "sound 1\nsound 0\n");
  EXPECT_FALSE(CfgKeyExists("sound"));  // the save leaves the table as it was
  ASSERT_EQ(load("pelor.cfg", game_filter), ERR_NONE);
  EXPECT_EQ(get("sound"), "0");
}

}  // namespace
