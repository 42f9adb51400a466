/*
 * Builds lookup tables from a 256-entry RGB palette and moves them to and from resources. The
 * nearest-colour search is the core: the haze rows and shade tables ask it for the entry closest
 * to a mixed or scaled colour, so they hold palette indices, not colours. Resource traffic goes
 * through two helpers that tie a table to its exact byte size. The closing functions fill the 2D
 * library's global packed palette, and two of them borrow it and put it back.
 */
#include "palette.h"

#include <cstring>
#include <memory>

#include "2d.h"
#include "fix.h"
#include "qvec3.h"
#include "res.h"

namespace {

// A table read whole from a plain resource of known type and size.
bool read_plain(int id, int type, uint32_t size, void* into) {
  // ResExtractData is given no buffer length, so the size must match before it runs; a longer
  // resource would write past the table.
  if (ResType(Id(id)) != type || ResSize(Id(id)) != size) return false;
  return ResExtractData(Id(id), into) != nullptr;
}

// Makes the resource over the caller's bytes, writes it and forgets it again.
short write_plain(int id, const void* data, uint32_t size, int type, int file) {
  if (!ResMake(Id(id), const_cast<void*>(data), size, uint8_t(type), file, 0)) return -2;
  const long written = ResWrite(Id(id));
  // Done on a short write too, since the resource refers to the caller's buffer, which may be
  // freed later.
  ResUnmake(Id(id));
  return written == long(size) ? 0 : -2;
}

constexpr unsigned char haze_colour[3] = {197, 227, 255};

}  // namespace

// --- Palette -----------------------------------------------------------------

Palette::Palette() : rgb_(new unsigned char[bytes]) {}

Palette::Palette(const unsigned char* rgb) : rgb_(new unsigned char[bytes]) { memcpy(rgb_, rgb, bytes); }

// Goes through the copying constructor so that each palette owns its own array; a shared one would
// be deleted twice.
Palette::Palette(const Palette& other) : Palette(other.rgb_) {}

Palette& Palette::operator=(const Palette& other) {
  if (this != &other) memcpy(rgb_, other.rgb_, bytes);
  return *this;
}

Palette::~Palette() { delete[] rgb_; }

unsigned char Palette::nearest_index(const QVec3& rgb) const { return nearest_index(rgb.x, rgb.y, rgb.z); }

unsigned char Palette::nearest_index(Fixpoint r, Fixpoint g, Fixpoint b) const {
  const Fixpoint target[3] = {r, g, b};
  // 32767.0, above any distance for targets in 0..255: a difference of 255 becomes 15.94, its
  // square about 254, and three channels give at most about 762.
  Fixpoint best = Fixpoint::from_raw(0x7FFF0000);
  int best_index = 0;
  for (int i = 0; i < 256; i++) {
    Fixpoint dist = Fixpoint::from_raw(0);
    for (int k = 0; k < 3; k++) {
      // The shift by 4 keeps each square within 32 bits.
      const Fixpoint d = Fixpoint::from_raw((Fixpoint::from_int(rgb_[3 * i + k]) - target[k]).raw() >> 4);
      dist += d * d;
    }
    if (dist < best) {
      best = dist;
      best_index = i;
    }
  }
  return static_cast<unsigned char>(best_index);
}

Palette* Palette::read_res() {
  std::unique_ptr<Palette> p(new Palette);
  if (!read_plain(res_id, res_type, bytes, p->rgb_)) return nullptr;
  return p.release();
}

short Palette::write_res(int file) const { return write_plain(res_id, rgb_, bytes, res_type, file); }

GreyPalette::GreyPalette() {
  for (int i = 0; i < 256; i++) data()[3 * i] = data()[3 * i + 1] = data()[3 * i + 2] = static_cast<unsigned char>(i);
}

R3G3B2Palette::R3G3B2Palette() {
  for (int i = 0; i < 256; i++) {
    // Index 182 (binary 101 101 10) gives red 160 + 15 = 175, green 160 + 15 = 175 and blue 128 +
    // 31 = 159.
    data()[3 * i] = static_cast<unsigned char>((i & 0xE0) + 15);
    data()[3 * i + 1] = static_cast<unsigned char>(((i & 0x1C) << 3) + 15);
    data()[3 * i + 2] = static_cast<unsigned char>(((i & 3) << 6) + 31);
  }
}

// --- SqrtTable -----------------------------------------------------------------

SqrtTable::SqrtTable() {
  // i << 4 is i / 4096 in raw 16.16: i = 1024 gives 16384, which is 0.25, and a root of 0.5.
  for (int i = 0; i < entries; i++) values[i] = Fixpoint::from_raw(fix_sqrt(i << 4));
}

// Plain computation with no other static behind it, so building it at start-up
// is safe.
const SqrtTable sqrt_table;

// --- HazeTable -----------------------------------------------------------------

HazeTable::HazeTable() : density(Fixpoint::from_raw(16)), density_squared(16 * 16) {}

HazeTable::HazeTable(const Palette& palette) : HazeTable() {
  const unsigned char* rgb = palette.data();
  const Fixpoint one = Fixpoint::from_int(1);
  for (int r = 0; r < row_count; r++) {
    // t runs from 0 to 1 inclusive, hence 257 rows. Row 0 keeps the colour itself, row 128 has e =
    // 0.223 and so 78% haze, and row 256 still keeps about 5% of the colour.
    const Fixpoint t = Fixpoint::from_int(r) / Fixpoint::from_int(256);
    const Fixpoint e = Fixpoint::from_raw(fix_exp((Fixpoint::from_int(-3) * t).raw()));
    const Fixpoint w = one - e;
    for (int c = 0; c < 256; c++) {
      Fixpoint target[3];
      for (int k = 0; k < 3; k++)
        target[k] = Fixpoint::from_int(haze_colour[k]) * w + Fixpoint::from_int(rgb[3 * c + k]) * e;
      rows[r][c] = palette.nearest_index(target[0], target[1], target[2]);
    }
  }
}

HazeTable* HazeTable::read_res() {
  // The default constructor supplies the density fields, which the resource does not hold; only
  // the rows are read.
  std::unique_ptr<HazeTable> h(new HazeTable);
  if (!read_plain(res_id, res_type, bytes, h->rows)) return nullptr;
  return h.release();
}

short HazeTable::write_res(int file) const { return write_plain(res_id, rows, bytes, res_type, file); }

// --- ShadeTable ----------------------------------------------------------------

ShadeTable::ShadeTable(const Palette& palette, Fixpoint factor) {
  const unsigned char* rgb = palette.data();
  for (int c = 0; c < 256; c++)
    table[c] = palette.nearest_index(Fixpoint::from_int(rgb[3 * c]) * factor, Fixpoint::from_int(rgb[3 * c + 1]) * factor,
                                     Fixpoint::from_int(rgb[3 * c + 2]) * factor);
}

ShadeTable* ShadeTable::read_res(int i) {
  if (i < 0 || i > 3) return nullptr;
  std::unique_ptr<ShadeTable> s(new ShadeTable);
  if (!read_plain(res_id + i, res_type, bytes, s->table)) return nullptr;
  return s.release();
}

short ShadeTable::write_res(int file, int i) const {
  if (i < 0 || i > 3) return -3;
  return write_plain(res_id + i, table, bytes, res_type, file);
}

// --- the 2D library's tables -----------------------------------------------------

void make_bpal(unsigned char* rgb) {
  for (int i = 0; i < 256; i++) grd_bpal[i] = gr_bpal_pack(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
}

void make_ipal(unsigned char* rgb) {
  // gr_recompute_ipal takes no palette argument, so rgb has to stand in grd_bpal while it runs.
  // The saved copy is restored afterwards.
  uint32_t saved[256];
  memcpy(saved, grd_bpal, sizeof saved);
  make_bpal(rgb);
  gr_recompute_ipal();
  memcpy(grd_bpal, saved, sizeof saved);
}

int make_blending_table(int levels, unsigned char* rgb) {
  uint32_t saved[256];
  memcpy(saved, grd_bpal, sizeof saved);
  make_bpal(rgb);
  // The result is held rather than returned at once, so the packed palette is restored when the
  // library reports failure too.
  const int result = gr_init_blend(levels);
  memcpy(grd_bpal, saved, sizeof saved);
  return result;
}
