// Command-line words of the engine's tools; the running game uses only the
// fatal-error routine.
#pragma once
#include <iosfwd>

class Args {
 public:
  static constexpr int max_words = 256;

  // Copies the words and becomes Args::global. The log goes to out, or to
  // standard output when a word after the first is "/cout".
  Args(int argc, const char* const* argv, std::ostream* out = nullptr);
  ~Args();
  Args(const Args&) = delete;
  Args& operator=(const Args&) = delete;

  void append(const char* word);
  int count() const { return count_; }
  // Word i (0 is the program); fatal out of range.
  const char* operator[](int i) const;
  const char* last() const;
  // Whether a word after the first equals text.
  int option(const char* text) const;
  // The word after the first one (after the program) equal to text; fatal
  // when there is none.
  const char* after(const char* text) const;

  // Reports the text (shown as it stands, never read as a format) as a fatal
  // error with exit code 1. Returns only while the program is already ending
  // (or under a test exit hook).
  static void error(const char* message);

  static Args* global;
  static std::ostream* log_stream;

 private:
  int count_ = 0;
  char* words_[max_words] = {};
};
