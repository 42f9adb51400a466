/*
 * Checks how Args indexes and searches its words, where it sends the log, and which misuse is
 * fatal.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "args.h"
#include "vessafix.h"

TEST(Args, WordsOptionsAndTheLog) {
  std::ostringstream log;
  const char* argv[] = {"mkcat", "/t", "med", "in.pcx", "/t"};
  {
    // The inner block ends the life of a, so that the cleared global can be checked after it.
    Args a(5, argv, &log);
    EXPECT_EQ(Args::global, &a);
    EXPECT_EQ(Args::log_stream, &log);
    EXPECT_EQ(a.count(), 5);
    EXPECT_STREQ(a[3], "in.pcx");
    EXPECT_STREQ(a.last(), "/t");
    EXPECT_TRUE(a.option("in.pcx"));
    EXPECT_FALSE(a.option("mkcat"));  // the program is no option
    // "/t" stands at 1 and again at 4; the first one counts, since nothing follows the last.
    EXPECT_STREQ(a.after("/t"), "med");
    EXPECT_EQ(fatal_message([&] { a[5]; }), "ERROR: Attempted to access silly arg; sure you gave enough ?");
    EXPECT_EQ(fatal_message([&] { a.after("med2"); }), "ERROR: Option expected but not found in Args::after");
    a.append("more");
    EXPECT_STREQ(a.last(), "more");
  }
  EXPECT_EQ(Args::global, nullptr);
  const char* to_cout[] = {"mkcat", "/cout"};
  Args b(2, to_cout, &log);
  // The "/cout" word wins over the log stream passed in.
  EXPECT_EQ(Args::log_stream, &std::cout);

  std::vector<std::string> many(300, "w");
  std::vector<const char*> words;
  for (auto& w : many) words.push_back(w.c_str());
  EXPECT_EQ(fatal_message([&] { Args c(int(words.size()), words.data()); }), "ERROR: Too many arguments for Args class");
}
