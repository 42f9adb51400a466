// The instructor's written corrections: six comment rows in the cockpit's
// judge-comment window, each showing at most one comment chosen by number
// from a fixed vocabulary of text fragments or a free text, and a signed
// value per row that drives the arrows at the window's edges (where to
// move the stick) and the averages the scoring takes. Texts are references
// into the string resources, so the rows speak the player's language.
#pragma once

#include <cstdint>
#include <memory>

#include "2d.h"
#include "fixpp.h"
#include "res.h"

// One fragment: up to two text references, one of them shown at random,
// and up to four sound numbers that are kept but never played.
class ComStr {
 public:
  static constexpr int max_refs = 2, max_sounds = 4;

  ComStr() = default;
  ComStr(const ComStr&) = delete;
  ComStr& operator=(const ComStr&) = delete;
  // Releases the chosen text's resource.
  virtual ~ComStr();
  // 1 when the reference was taken, 0 when two are held already.
  virtual int add(int ref);
  // A freshly chosen text (the one before released): locked, kept as the
  // last text.
  virtual const char* echo();
  virtual const char* echo_last();
  void StuffSound(int sound);

  int refs() const { return nrefs; }

 protected:
  Ref ref[max_refs] = {};
  int sound[max_sounds] = {};
  const char* last = "";
  int nrefs = 0, nsounds = 0;
  int chosen = -1;
};

// A fragment holding a text made at run time.
class ComStrVar : public ComStr {
 public:
  static constexpr int size = 160;

  ComStrVar();
  // Copies a text shorter than 160 characters; a longer one leaves the
  // buffer as it was. Answers 1.
  int add(const char* text);
  using ComStr::add;
  const char* echo() override { return buffer; }
  const char* echo_last() override { return buffer; }

 private:
  char buffer[size];
};

class Comment_string {
 public:
  static constexpr int rows = 6, choices = 41, variables = 60;
  static constexpr int free_text = 38;  // the choice of every row's free text
  static constexpr Id strings = 550, abort_strings = 555;
  static constexpr Id arrow_art = 1118;  // item 0 doubles as the palette

  typedef int ROWS;

  uint8_t clut[256];  // from the palette item; not used for drawing
  std::unique_ptr<ComStr> fragment[rows][choices];
  std::unique_ptr<ComStr> variable[variables];
  int multiline_n = -1;
  int previous_multiline = -1;
  int choice[rows];
  int shown_choice[rows];
  uint8_t good[rows];
  int value[rows];
  Fixpoint arrow_vector[3];
  int arrow_mode = 4;
  int default_arrow_mode = 4;
  int title_colour = 0, text_colour = 0;
  Fixpoint now = Fixpoint::from_raw(0);
  // The owner's lesson number (none: no lesson); lessons 3 and 34 show no
  // edge arrows.
  const int* lesson = nullptr;

  Comment_string();
  Comment_string(const Comment_string&) = delete;
  Comment_string& operator=(const Comment_string&) = delete;

  void define_text();
  void init(Fixpoint t, int title, int text);
  void init(Fixpoint t);
  // Valid for rows 0..5 and choices -1..40; anything else changes nothing.
  bool set_choice(int row, int c, unsigned char is_good);
  bool set_choice(int row, int c) { return set_choice(row, c, 0); }
  void set_variable(int row, const char* text, unsigned char is_good);
  void set_variable(int row, const char* text) { set_variable(row, text, 0); }
  void clear_comments();
  void clear_all();
  void clear_arrows();
  void arrow(ROWS row, int v);
  void multiline(int n);
  bool all_positive() const;
  void prep_arrows(int unused);
  void output(grs_canvas* canvas);

 private:
  void output(int row, int x, int y);
  void edge_arrow(int k, int x, int y, int w, int h);
};
