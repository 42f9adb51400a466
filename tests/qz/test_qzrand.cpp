/*
 * Checks the generator's known first values, its repeatability and its range.
 */
#include <gtest/gtest.h>

#include "qzrand.h"

TEST(QzRand, FifteenBitsAndRepeatsAfterASeed) {
  // The linear congruential step of the C standard's example generator.
  qz_srand(1);
  EXPECT_EQ(qz_rand(), 16838);
  EXPECT_EQ(qz_rand(), 5758);
  EXPECT_EQ(qz_rand(), 10113);
  qz_srand(99);
  int first[50], lo = QZ_RAND_MAX, hi = 0;
  for (int& v : first) v = qz_rand();
  qz_srand(99);
  for (int v : first) EXPECT_EQ(qz_rand(), v);
  // 100000 draws over 32768 possible values are enough to meet both ends with this seed.
  for (int i = 0; i < 100000; i++) {
    const int v = qz_rand();
    lo = v < lo ? v : lo;
    hi = v > hi ? v : hi;
  }
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, QZ_RAND_MAX);
}
