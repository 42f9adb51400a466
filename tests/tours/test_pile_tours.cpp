// The sample pile's tours: a file for every location, each read whole by
// the tour's own reader, its lines running from the location's first to
// the last of its set (602:17 for locations 0..3, 602:33 for the others)
// with a stop for each of the thirteen objects after the welcome board,
// and every position inside the clubhouse.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "kampf.h"

namespace {

TEST(PileTours, EveryLocationsTourReadsItsLinesToTheEnd) {
  for (int l = 0; l < 11; l++) {
    SCOPED_TRACE(l);
    char name[32];
    kampf_file_name(l, name, sizeof name);
    const std::string path = std::string(VELIVAR_GENPILE) + "/" + name;
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0) << path;
    KampfRecord r;
    int records = 0, waits = 0, lines = 0;
    while (kampf_record_read(fd, &r)) {
      if (records == 0) {
        EXPECT_EQ(r.kind, KAMPF_POSITION);
      }
      records++;
      waits += r.kind == KAMPF_WAIT;
      lines += r.kind == KAMPF_WAIT || r.kind == KAMPF_STRING;
      EXPECT_LE(r.kind, KAMPF_WAIT);
      for (fix c : {r.position.x, r.position.y}) {
        EXPECT_GT(c, 0x10000);
        EXPECT_LT(c, 0x40000);
      }
    }
    EXPECT_EQ(::lseek(fd, 0, SEEK_END) % off_t(KAMPF_RECORD_BYTES), 0);
    ::close(fd);
    const int last = l < 4 ? 17 : 33;
    EXPECT_EQ(int(REFINDEX(kampf_fbo_strings[l])) + lines, last);
    const int greetings = l < 4 ? 4 - l : l == 4 ? 3 : l == 5 ? 2 : 1;
    EXPECT_EQ(waits, greetings - 1 + 13);
  }
}

}  // namespace
