// Damaged copies of a hangar file as the game makes it (eleven locations,
// replacements bought in some; the sample pile holds none): cut at several
// lengths, the header and a registration's terminator overwritten, counts
// at their extremes. Every lookup reads a terminated registration, each
// hangar the damage missed as it was; hangars are added only up to the
// location asked for, by whole records; a purchase changes only its own
// slot; no copy is left behind.
#include <climits>
#include <cstring>
#include <functional>

#include "hangars.h"
#include "logtest.h"
#include "qzbytes.h"
#include "qzrand.h"

namespace {

constexpr size_t kHeader = 4, kRecord = 100, kSlot = 10;
size_t slot_at(int location, int aircraft) { return kHeader + kRecord * size_t(location) + kSlot * size_t(aircraft); }

struct Damage {
  const char* what;
  std::function<void(std::vector<uint8_t>&)> damage;
  int whole;  // the hangars left whole by the damage
};

class DamagedHangars : public LogTest {
 protected:
  // The registration of every aircraft at each location to `to`.
  static std::vector<std::string> registrations(int to) {
    std::vector<std::string> out;
    for (int l = 0; l <= to; l++)
      for (int a = 0; a < HANGAR_SLOTS; a++) {
        AircraftID id;
        memset(&id, 'x', sizeof id);
        EXPECT_TRUE(lookup_aircraft_id(l, a, id));
        EXPECT_TRUE(memchr(id.id, 0, sizeof id.id)) << l << " " << a;
        out.push_back(std::string(id.id, strnlen(id.id, sizeof id.id)));
      }
    return out;
  }
};

TEST_F(DamagedHangars, EachReadsTerminatedAndGrowsByWholeHangars) {
  qz_srand(5);
  check_and_create_hangars();
  AircraftID id;
  for (int l = 0; l < 11; l++) ASSERT_TRUE(lookup_aircraft_id(l, 0, id));
  buy_new_plane(3, 2);
  buy_new_plane(10, 4);
  const std::vector<uint8_t> good = bytes_of(HANGAR_FILE);
  ASSERT_EQ(good.size(), kHeader + 11 * kRecord);
  const std::vector<std::string> want = registrations(10);

  const Damage table[] = {
      {"cut to nothing", [](auto& b) { b.clear(); }, 0},
      {"cut inside the header", [](auto& b) { b.resize(2); }, 0},
      {"the header alone", [](auto& b) { b.resize(kHeader); }, 0},
      {"cut inside hangar 5", [](auto& b) { b.resize(kHeader + 5 * kRecord + 37); }, 5},
      {"the last byte missing", [](auto& b) { b.pop_back(); }, 10},
      {"the header overwritten", [](auto& b) { PutLE32(&b[0], 0); }, 11},
      {"a registration without its terminator",
       [](auto& b) { memset(&b[slot_at(6, 3)], 'Z', 6); }, 6},
      {"counts at their extremes",
       [](auto& b) {
         for (int a = 0; a < HANGAR_SLOTS; a++) PutLE32(&b[slot_at(2, a) + 6], a & 1 ? 0xFFFFFFFFu : 0x80000000u);
       },
       11},
  };
  for (const Damage& c : table) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bad = good;
    c.damage(bad);
    put_bytes(HANGAR_FILE, bad);
    const std::vector<std::string> got = registrations(12);
    for (int l = 0; l < c.whole; l++)
      for (int a = 0; a < HANGAR_SLOTS; a++)
        EXPECT_EQ(got[size_t(l * HANGAR_SLOTS + a)], want[size_t(l * HANGAR_SLOTS + a)]) << l << " " << a;
    // Grown by whole hangars to location 12, the bytes before the first
    // hangar it added as they were.
    const std::vector<uint8_t> after = bytes_of(HANGAR_FILE);
    ASSERT_EQ(after.size(), kHeader + 13 * kRecord);
    const size_t kept = bad.size() < kHeader ? 0 : kHeader + (bad.size() - kHeader) / kRecord * kRecord;
    EXPECT_TRUE(std::equal(bad.begin(), bad.begin() + long(kept), after.begin()));
    // A replacement at location 2: that slot's registration and count, and
    // nothing else.
    buy_new_plane(2, 1);
    const std::vector<uint8_t> bought = bytes_of(HANGAR_FILE);
    ASSERT_EQ(bought.size(), after.size());
    for (size_t k = 0; k < bought.size(); k++) {
      if (k < slot_at(2, 1) || k >= slot_at(2, 2)) {
        ASSERT_EQ(bought[k], after[k]) << k;
      }
    }
    EXPECT_EQ(GetLE32(&bought[slot_at(2, 1) + 6]), GetLE32(&after[slot_at(2, 1) + 6]) + 1);
    EXPECT_FALSE(exists("logs/hangar.dat.tmp"));
  }
}

}  // namespace
