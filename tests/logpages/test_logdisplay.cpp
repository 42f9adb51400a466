// The logbook page's contents without a screen: which flights a page
// holds, the totals, paging, the selected row, the buttons a row enables
// and the texts of its fields.
#include <cstring>
#include <numeric>

#include "logdisplay.h"
#include "logfront.h"
#include "logpagestest.h"

namespace {

int32_t sum_durations(int from, int to) {
  int32_t s = 0;
  for (int k = from; k <= to; k++) s += fixture_duration(k);
  return s;
}

class LogDisplayTest : public LogPagesTest {
 protected:
  void open(int flights, int on = -2) {
    make_log(0, "Ann", flights);
    use_pilot(0);
    indices = flight_indices();
    log = std::make_unique<PilotLog>();
    mode = _plogloopmode{};
    mode.state = PLOG_OPENED;
    const int flight = on == -2 ? log->current_flight() : on;
    d = std::make_unique<PilotLogDisplay>(log.get(), &mode, flight);
    d->update(true);
  }
  void TearDown() override {
    d.reset();
    log.reset();
    LogPagesTest::TearDown();
  }
  // Rows 0..10 as flight numbers (1..), 0 for an empty row.
  std::vector<int> rows() const {
    std::vector<int> out;
    for (int r = 0; r < LOG_PAGE_ENTRIES; r++) {
      const int i = d->shown().index[r];
      int k = 0;
      for (size_t n = 0; n < indices.size(); n++)
        if (indices[n] == i) k = int(n) + 1;
      out.push_back(i < 0 ? 0 : k);
    }
    return out;
  }
  std::vector<int> indices;
  std::unique_ptr<PilotLog> log;
  _plogloopmode mode{};
  std::unique_ptr<PilotLogDisplay> d;
};

TEST_F(LogDisplayTest, TwentyFiveFlightsOpenOnTheLastPageAtTheLastFlight) {
  open(25);
  EXPECT_EQ(d->count, 25);
  EXPECT_EQ(d->shown().page, 3);
  EXPECT_EQ(rows(), (std::vector<int>{21, 22, 23, 24, 25, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(d->shown().selected, 4);
  EXPECT_EQ(d->brought_forward, sum_durations(1, 20));
  EXPECT_EQ(d->page_seconds, sum_durations(21, 25));
}

TEST_F(LogDisplayTest, AFlightOnAnEarlierPageOpensThatPage) {
  make_log(0, "Ann", 25);
  use_pilot(0);
  const std::vector<int> all = flight_indices();
  for (const auto& [k, page, row] : std::vector<std::tuple<int, int, int>>{{7, 1, 6}, {11, 2, 0}, {20, 2, 9}}) {
    SCOPED_TRACE(k);
    open(25, all[size_t(k - 1)]);
    EXPECT_EQ(d->shown().page, page);
    EXPECT_EQ(d->shown().selected, row);
    EXPECT_EQ(d->brought_forward, sum_durations(1, 10 * (page - 1)));
    d.reset();
    log.reset();
  }
}

// Paging from a page, by keys; the page reached, its first flight and the
// time brought forward; a single step back from page 1 schedules the front
// page, a five-page step never does.
TEST_F(LogDisplayTest, PagingStopsAtEitherEnd) {
  struct Case {
    int from;  // a flight on the starting page
    uint16_t key;
    int page, first;
    bool front_page;
  } cases[] = {
      {1, 0x951, 2, 11, false},  {1, 0x1951, 3, 21, false}, {25, 0x951, 3, 21, false}, {25, 0x949, 2, 11, false},
      {25, 0x1949, 1, 1, false}, {1, 0x949, 1, 1, true},    {25, 0x2947, 1, 1, false}, {1, 0x294F, 3, 21, false},
      {11, 0x2949, 1, 1, false},
  };
  make_log(0, "Ann", 25);
  use_pilot(0);
  const std::vector<int> all = flight_indices();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " " << std::hex << c.key);
    open(25, all[size_t(c.from - 1)]);
    EXPECT_TRUE(d->take_key(c.key));
    EXPECT_EQ(d->shown().page, c.page);
    EXPECT_EQ(rows()[0], c.first);
    EXPECT_EQ(d->brought_forward, sum_durations(1, c.first - 1));
    EXPECT_EQ(mode.nested, c.front_page ? setup_front_page_loop() : nullptr);
    d.reset();
    log.reset();
  }
}

// The next-page button: a click goes one page, a double click five, which
// from page 1 of 3 stops at page 3.
TEST_F(LogDisplayTest, ADoubleClickOnNextFromPageOneStopsAtTheLastPage) {
  make_log(0, "Ann", 25);
  use_pilot(0);
  const int first = flight_indices()[0];
  open(25, first);
  d->press_button(LOG_NEXT, 0x80);
  EXPECT_EQ(d->shown().page, 3);
  d->press_button(LOG_PREVIOUS, 0x400);
  EXPECT_EQ(d->shown().page, 2);
  d->press_button(LOG_PREVIOUS, 0x02);  // the press alone pages nothing
  EXPECT_EQ(d->shown().page, 2);
}

TEST_F(LogDisplayTest, UpAndDownWrapRoundTheTenRows) {
  open(25);
  ASSERT_EQ(d->shown().selected, 4);
  struct Case {
    uint16_t key;
    int row;
  } cases[] = {{0x950, 5}, {0x948, 4}, {0x1948, 3}, {0x948, 2}, {0x948, 1}, {0x948, 0}, {0x948, 9}, {0x2950, 0}};
  for (const Case& c : cases) {
    d->take_key(c.key);
    EXPECT_EQ(d->shown().selected, c.row) << std::hex << c.key;
  }
  EXPECT_EQ(rows()[9], 0) << "row 9 is selected though empty";
}

TEST_F(LogDisplayTest, AnEmptyLogShowsOnePageOfNothing) {
  open(0);
  EXPECT_EQ(d->shown().page, 1);
  EXPECT_EQ(rows(), std::vector<int>(11, 0));
  EXPECT_EQ(d->brought_forward, 0);
  EXPECT_EQ(d->page_seconds, 0);
  EXPECT_FALSE(d->take_key(0x10));  // q is not the page's
  EXPECT_TRUE(d->take_key(0x951));
  EXPECT_EQ(d->shown().page, 1);
  char text[16];
  log_total_text(d->page_seconds, text, sizeof text);
  EXPECT_STREQ(text, "--");
}

// Which buttons a row enables, by state and row: done and paging always,
// fly again after a flight, edit on a flight, replay on a flight with its
// tape or an award; erasing a flight or a tape never.
TEST_F(LogDisplayTest, TheButtonsFollowTheSelectedRow) {
  make_log(0, "Ann", 3);
  use_pilot(0);
  const std::vector<int> all = flight_indices();
  make_tape(all[1]);
  {
    DefaultPilotLog l;
    l->start_flight(LOG_AWARD, 0, 0);
    l->end_flight();
  }
  const uint8_t base = 1 << LOG_DONE | 1 << LOG_PREVIOUS | 1 << LOG_NEXT;
  struct Case {
    uint8_t state;
    int row;
    uint8_t mask;
  } cases[] = {
      {PLOG_OPENED, 0, uint8_t(base | 1 << LOG_EDIT_COMMENT)},
      {PLOG_OPENED, 1, uint8_t(base | 1 << LOG_EDIT_COMMENT | 1 << LOG_REPLAY)},
      {PLOG_OPENED, 3, uint8_t(base | 1 << LOG_REPLAY)},
      {PLOG_OPENED, 5, base},
      {PLOG_FLOWN, 0, uint8_t(base | 1 << LOG_EDIT_COMMENT | 1 << LOG_FLY_AGAIN)},
      {PLOG_QUESTION, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.state) << " row " << c.row);
    log = std::make_unique<PilotLog>();
    mode.state = c.state;
    d = std::make_unique<PilotLogDisplay>(log.get(), &mode, log->current_flight());
    d->select_row(c.row);
    EXPECT_EQ(d->button_mask(), c.mask);
    d.reset();
    log.reset();
  }
}

TEST(LogTexts, DurationsTotalsAndDates) {
  struct Case {
    int32_t seconds;
    const char *duration, *total;
  } cases[] = {{0, "--", "--"},           {59, "0:00:59", "0:00"},    {3725, "1:02:05", "1:02"},
               {39599, "10:59:59", "10:59"}, {39600, "11:00", "11:00"}, {400000, "111:06", "111:06"}};
  for (const Case& c : cases) {
    char a[32], b[32];
    log_duration_text(c.seconds, a, sizeof a);
    log_total_text(c.seconds, b, sizeof b);
    EXPECT_STREQ(a, c.duration) << c.seconds;
    EXPECT_STREQ(b, c.total) << c.seconds;
  }
  setenv("TZ", "EST5", 1);
  tzset();
  char day[16], year[8];
  // 5 March 1997, 3:00 UTC: still the 4th in the pinned zone.
  log_date_text(857530800, day, sizeof day);
  EXPECT_STREQ(day, "4/3");
  log_date_text(857530800 + 6 * 3600, day, sizeof day);
  EXPECT_STREQ(day, "5/3");
  log_year_text(857530800 + 6 * 3600, year, sizeof year);
  EXPECT_STREQ(year, "97");
  log_year_text(946746000, year, sizeof year);  // 1 January 2000
  EXPECT_STREQ(year, "00");
  unsetenv("TZ");
  tzset();
}

}  // namespace
