/*
 * Keeps its own heap copies of the command-line words and finds options among them by exact,
 * case-sensitive match. Failures go through error, which can return, so each caller then drops the
 * word or hands back an empty string.
 */
#include "args.h"

#include <cstring>
#include <iostream>

#include "dbg.h"

Args* Args::global = nullptr;
std::ostream* Args::log_stream = nullptr;

Args::Args(int argc, const char* const* argv, std::ostream* out) {
  for (int i = 0; i < argc; i++) append(argv[i]);
  global = this;
  log_stream = option("/cout") ? &std::cout : out;
}

Args::~Args() {
  for (int i = 0; i < count_; i++) delete[] words_[i];
  // A later Args may have taken over global, and must keep it.
  if (global == this) global = nullptr;
}

void Args::append(const char* word) {
  if (count_ >= max_words) {
    error("Too many arguments for Args class");
    return;
  }
  const size_t n = strlen(word);
  words_[count_] = new char[n + 1];
  memcpy(words_[count_], word, n + 1);
  count_++;
}

const char* Args::operator[](int i) const {
  if (i < 0 || i >= count_) {
    error("Attempted to access silly arg; sure you gave enough ?");
    return "";
  }
  return words_[i];
}

// With no words this asks for index -1 and ends in the range error.
const char* Args::last() const { return (*this)[count_ - 1]; }

int Args::option(const char* text) const {
  for (int i = 1; i < count_; i++)
    if (strcmp(words_[i], text) == 0) return 1;
  return 0;
}

const char* Args::after(const char* text) const {
  // Stops one word early: an option in last place has nothing after it and counts as not found.
  for (int i = 1; i + 1 < count_; i++)
    if (strcmp(words_[i], text) == 0) return words_[i + 1];
  error("Option expected but not found in Args::after");
  return "";
}

void Args::error(const char* message) { DbgError(1, "%s", message ? message : ""); }
