// The engine's colour tables: the 256-colour palette with its nearest-colour
// search, the fixed grey and 3-3-2 palettes, the haze rows that fade colours
// toward the sky, the shade tables, the square-root table of the terrain pass,
// and the hand-over of a palette to the 2D library.
#pragma once
#include <cstdint>

#include "fixpp.h"

class QVec3;

class Palette {
 public:
  static constexpr int res_id = 2048;
  static constexpr int res_type = 48;
  static constexpr int bytes = 768;  // 256 x (red, green, blue), 0..255 each

  Palette();  // contents undefined
  explicit Palette(const unsigned char* rgb);
  Palette(const Palette& other);
  Palette& operator=(const Palette& other);
  ~Palette();

  unsigned char* data() { return rgb_; }
  const unsigned char* data() const { return rgb_; }

  // The entry closest to a colour given as (red, green, blue) on 0..255,
  // fractions allowed; among equal distances the first entry.
  unsigned char nearest_index(const QVec3& rgb) const;
  unsigned char nearest_index(Fixpoint r, Fixpoint g, Fixpoint b) const;

  // Resource 2048 of the open resource files; null when it is missing, not of
  // type 48, not 768 bytes long or cannot be read.
  static Palette* read_res();
  // Resource 2048 in the given file open for writing: 0, or -2 when the write
  // did not report 768 bytes.
  short write_res(int file) const;

 private:
  unsigned char* rgb_;
};

class GreyPalette : public Palette {
 public:
  GreyPalette();
};

// The 3-3-2 colour cube: index bits 7..5 red, 4..2 green, 1..0 blue, each
// channel in the middle of its step.
class R3G3B2Palette : public Palette {
 public:
  R3G3B2Palette();
};

// Square roots of i / 4096 for i = 0..4096.
class SqrtTable {
 public:
  static constexpr int entries = 4097;
  SqrtTable();
  Fixpoint operator[](int i) const { return values[i]; }
  Fixpoint values[entries];
};
extern const SqrtTable sqrt_table;

class HazeTable {
 public:
  static constexpr int res_id = 2049;
  static constexpr int res_type = 49;
  static constexpr int row_count = 257;
  static constexpr int bytes = row_count * 256;

  HazeTable();  // rows undefined
  // Row r fades each colour toward the haze colour by 1 - e^(-3 r / 256).
  explicit HazeTable(const Palette& palette);

  // Resource 2049 into the rows; null unless it has type 49 and 65,792 bytes.
  static HazeTable* read_res();
  // The rows as resource 2049 (density is not stored): 0, or -2.
  short write_res(int file) const;

  Fixpoint density;         // the haze rate, raw 16 from every constructor
  int32_t density_squared;  // density squared as an integer; kept by whoever changes density
  unsigned char rows[row_count][256];
};

class ShadeTable {
 public:
  static constexpr int res_id = 2050;  // tables 0..3 are 2050..2053
  static constexpr int res_type = 50;
  static constexpr int bytes = 256;

  ShadeTable(const Palette& palette, Fixpoint factor);

  // Resource 2050 + i; null for i outside 0..3, or unless it has type 50 and
  // 256 bytes.
  static ShadeTable* read_res(int i);
  // 0, -3 for i outside 0..3, -2 when the write was short.
  short write_res(int file, int i) const;

  unsigned char table[256];

 private:
  ShadeTable() = default;
};

// The 2D library's packed palette from 256 RGB triples.
void make_bpal(unsigned char* rgb);
// The 2D library's inverse palette for rgb; its packed palette stays as it was.
void make_ipal(unsigned char* rgb);
// The 2D library's blend tables (2^levels - 1 of them) for rgb; its packed
// palette stays as it was. The result is the library's: non-zero when out of
// memory.
int make_blending_table(int levels, unsigned char* rgb);
