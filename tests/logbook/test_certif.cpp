// The awards queued for their certificates, the crash remark added to a
// flight's comment, and the pilot's personal data.
#include <cstring>

#include "certif.h"
#include "logtest.h"
#include "pilotdata.h"
#include "qzrand.h"

namespace {

class Certificates : public LogTest {};

TEST_F(Certificates, AFourthAwardOfAFlightIsDropped) {
  certif_clear_showlist();
  for (int i : {7, 9, 11, 13}) certif_add_to_showlist(i);
  ASSERT_EQ(certif_showlist_count(), 3);
  EXPECT_EQ(certif_showlist_entry(0), 7);
  EXPECT_EQ(certif_showlist_entry(2), 11);
  EXPECT_EQ(certif_showlist_entry(3), -1);
  EXPECT_EQ(certif_showlist_entry(-1), -1);
  certif_clear_showlist();
  EXPECT_EQ(certif_showlist_count(), 0);
}

TEST_F(Certificates, WithoutRemarksTheCrashRemarkIsOops) {
  ASSERT_GE(ResPile().strings(605, {"", "", "", "", " %s"}).open("strings.res"), 0);
  char text[128] = "Lesson";
  add_insult(text, 128, -1, -1);
  EXPECT_STREQ(text, "Lesson Oops.");
}

TEST_F(Certificates, TheCrashRemarkFitsTheComment) {
  ASSERT_GE(ResPile()
                .strings(603, {"Gravity wins again.", std::string(100, 'x')})
                .strings(605, {"", "", "", "", " - %s"})
                .open("strings.res"),
            0);
  qz_srand(5);
  // A short comment draws again until a remark fits.
  for (int k = 0; k < 20; k++) {
    char text[40] = "Free flight";
    add_insult(text, 40, -1, -1);
    EXPECT_STREQ(text, "Free flight - Gravity wins again.");
  }
  // A comment of 60 characters or more is tried once; when that does not
  // fit, only the joining text is added.
  const std::string long_comment(70, 'c');
  bool joined_only = false, remark = false;
  for (int k = 0; k < 20; k++) {
    char text[100];
    strcpy(text, long_comment.c_str());
    add_insult(text, 100, -1, -1);
    EXPECT_LT(strlen(text), 100u);
    joined_only |= std::string(text) == long_comment + " - ";
    remark |= std::string(text) == long_comment + " - Gravity wins again.";
  }
  EXPECT_TRUE(joined_only);
  EXPECT_TRUE(remark);
  // A joining text that is no format of one text is added as it stands.
  ASSERT_GE(ResPile().strings(605, {"", "", "", "", " %d%s"}).open("strings2.res"), 0);
  char text[40] = "Flight";
  add_insult(text, 40, -1, -1);
  EXPECT_STREQ(text, "Flight %d%s");
}

TEST_F(Certificates, ThePilotDataEntryIsMadeWhenMissing) {
  make_log(WORKING_LOG, "Pilot", 1);
  PilotData d;
  read_pilot_data(d);
  EXPECT_STREQ(d.line[0], "");
  {
    DefaultPilotLog log;
    EXPECT_GE(log->first_record(LOG_PILOT_DATA), 0);
  }
  strcpy(d.line[0], "March 5 1970");
  strcpy(d.line[2], "Glider pilot");
  write_pilot_data(d);
  PilotData back;
  read_pilot_data(back);
  EXPECT_STREQ(back.line[0], "March 5 1970");
  EXPECT_STREQ(back.line[2], "Glider pilot");
  DefaultPilotLog log;
  EXPECT_EQ(log->header().count[LOG_PILOT_DATA], 1);
}

}  // namespace
