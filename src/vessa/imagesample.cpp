// The image operations that work at a position: spans, bilinear samples,
// resampled windows and the packed bit image.
#include "image.h"
#include "imageraw.h"
#include "imagecoord.h"

namespace {

// Bilinear interpolation. Bytes: exact integer sums with a final 64-bit
// product; 16.16 values: every step a 16.16 product.
Fixpoint blend(const unsigned char* p, unsigned width, unsigned xi, unsigned yi, fix fx, fix fy) {
  // Reads the pixel at (xi, yi), its right neighbour and the two below them, so xi + 1 and yi + 1
  // must still lie inside the image.
  const int a = p[yi * width + xi], b = p[yi * width + xi + 1];
  const int c = p[(yi + 1) * width + xi], d = p[(yi + 1) * width + xi + 1];
  // Multiplying by 65536 lifts a byte to 16.16. With a = 10, b = 20 and fx = 0x8000 this gives
  // 655360 + 327680 = 983040, which is 15.0.
  const fix top = a * 65536 + fx * (b - a);
  const fix bottom = c * 65536 + fx * (d - c);
  // bottom - top can reach 255 * 65536, so its product with fy needs 64 bits before the shift.
  return Fixpoint::from_raw(fix(top + ((int64_t(bottom - top) * fy) >> 16)));
}

Fixpoint blend(const Fixpoint* p, unsigned width, unsigned xi, unsigned yi, fix fx, fix fy) {
  const Fixpoint a = p[yi * width + xi], b = p[yi * width + xi + 1];
  const Fixpoint c = p[(yi + 1) * width + xi], d = p[(yi + 1) * width + xi + 1];
  const Fixpoint x = Fixpoint::from_raw(fx), y = Fixpoint::from_raw(fy);
  const Fixpoint top = a + x * (b - a);
  const Fixpoint bottom = c + x * (d - c);
  return top + (bottom - top) * y;
}

}  // namespace

template <class T>
int BaseImage<T>::non_zero_span_after(const ImageCoOrd& p, int& first, int& last) const {
  // Rejects positions left of, above or below the image; a p.x past the right edge falls through
  // to the test after the first loop. On a 0 result first and last keep their old values.
  if (p.x < 0 || p.y < 0 || unsigned(p.y) >= height) return 0;
  const T* row = data + size_t(p.y) * width;
  unsigned x = unsigned(p.x);
  while (x < width && raw16(row[x]) == 0) x++;
  if (x >= width) return 0;
  first = int(x);
  while (x < width && raw16(row[x]) != 0) x++;
  // x has stopped one past the run, so last is inclusive: the row 0 0 5 7 0 searched from 0 gives
  // first 2 and last 3. A search that starts inside a run reports p.x as first, not the run's real
  // start.
  last = int(x) - 1;
  return 1;
}

template <class T>
Fixpoint BaseImage<T>::interpolate(const SubPixelImageCoOrd& p, unsigned frame) const {
  // The whole part selects the pixel and the low 16 bits weight its neighbours: a raw x of 0x28000
  // means column 2, fraction one half. Callers keep p non-negative, since a negative value would
  // turn into a huge unsigned index.
  return blend(frame_begin(frame), width, unsigned(p.x.raw() >> 16), unsigned(p.y.raw() >> 16), p.x.raw() & 0xFFFF,
               p.y.raw() & 0xFFFF);
}

template <class T>
QImage* BaseImage<T>::resamp(const ImageCoOrd& c, int r) const {
  // Checking both ends of the window on both axes keeps the copy loops free of bounds tests.
  // Negative ends are refused before the casts to unsigned.
  if (c.x - r < 0 || c.y - r < 0 || c.x + r < 0 || c.y + r < 0 || unsigned(c.x + r) >= width ||
      unsigned(c.y + r) >= height || unsigned(c.x - r) >= width || unsigned(c.y - r) >= height)
    return nullptr;
  const unsigned side = unsigned(2 * r + 1);
  // The window has odd sides with c in the middle (r = 2 gives 5 x 5), and the caller owns it.
  QImage* out = new QImage(side, side, frames);
  for (unsigned f = 0; f < frames; f++)
    for (unsigned y = 0; y < side; y++)
      for (unsigned x = 0; x < side; x++)
        out->at(x, y, f) = Fixpoint::from_raw(fix(raw16(at(unsigned(c.x - r) + x, unsigned(c.y - r) + y, f))));
  return out;
}

namespace {

// The window of samples, the one at offset (dx, dy) taken at place(dx, dy);
// null as soon as a sample has no bilinear neighbours inside the image.
template <class T, class Place>
QImage* sample_window(const BaseImage<T>& img, int r, Place place) {
  const unsigned side = unsigned(2 * r + 1);
  QImage* out = new QImage(side, side, img.frames);
  for (int dy = -r; dy <= r; dy++)
    for (int dx = -r; dx <= r; dx++) {
      const SubPixelImageCoOrd s = place(dx, dy);
      const fix sx = s.x.raw(), sy = s.y.raw();
      // Signs are tested before the casts. The part-filled window is deleted here because the
      // caller gets only null.
      if (sx < 0 || sy < 0 || unsigned(sx >> 16) >= img.max_x || unsigned(sy >> 16) >= img.max_y) {
        delete out;
        return nullptr;
      }
      for (unsigned f = 0; f < img.frames; f++) out->at(unsigned(dx + r), unsigned(dy + r), f) = img.interpolate(s, f);
    }
  return out;
}

}  // namespace

template <class T>
QImage* BaseImage<T>::resamp(const SubPixelImageCoOrd& c, int r) const {
  return sample_window(*this, r, [&](int dx, int dy) {
    return SubPixelImageCoOrd(c.x + Fixpoint::from_int(dx), c.y + Fixpoint::from_int(dy));
  });
}

// The matrix acts on offsets from c, so the centre sample stays at c whatever m holds. With m0 =
// m3 = 0.5 and m1 = m2 = 0, a radius of 2 samples from c - 1 to c + 1.
template <class T>
QImage* BaseImage<T>::resamp(const SubPixelImageCoOrd& c, int r, const ImageTransformMatrix& m) const {
  return sample_window(*this, r, [&](int dx, int dy) {
    // m0 dx and m2 dx: whole times 16.16; m1 dy and m3 dy: 16.16 products.
    const Fixpoint ox = Fixpoint::from_raw(fix(uint32_t(m.m0.raw()) * uint32_t(dx))) + m.m1 * Fixpoint::from_int(dy);
    // The unsigned product gives the right low 32 bits for a negative dx too, and wraps where a
    // signed one would be undefined on overflow.
    const Fixpoint oy = Fixpoint::from_raw(fix(uint32_t(m.m2.raw()) * uint32_t(dx))) + m.m3 * Fixpoint::from_int(dy);
    return SubPixelImageCoOrd(c.x + ox, c.y + oy);
  });
}

// The template bodies live in this source file, so another element type would need its own lines
// here to link.
template int BaseImage<unsigned char>::non_zero_span_after(const ImageCoOrd&, int&, int&) const;
template int BaseImage<Fixpoint>::non_zero_span_after(const ImageCoOrd&, int&, int&) const;
template Fixpoint BaseImage<unsigned char>::interpolate(const SubPixelImageCoOrd&, unsigned) const;
template Fixpoint BaseImage<Fixpoint>::interpolate(const SubPixelImageCoOrd&, unsigned) const;
template QImage* BaseImage<unsigned char>::resamp(const ImageCoOrd&, int) const;
template QImage* BaseImage<Fixpoint>::resamp(const ImageCoOrd&, int) const;
template QImage* BaseImage<unsigned char>::resamp(const SubPixelImageCoOrd&, int) const;
template QImage* BaseImage<Fixpoint>::resamp(const SubPixelImageCoOrd&, int) const;
template QImage* BaseImage<unsigned char>::resamp(const SubPixelImageCoOrd&, int, const ImageTransformMatrix&) const;
template QImage* BaseImage<Fixpoint>::resamp(const SubPixelImageCoOrd&, int, const ImageTransformMatrix&) const;

void ByteImage::set_bit(const ImageCoOrd& p, int on) {
  // Eight pixels share a byte, so width counts bytes per row here, and the lowest bit is the
  // leftmost pixel: x = 10 is bit 2 of byte 1.
  unsigned char& b = data[size_t(p.y) * width + unsigned(p.x) / 8];
  const unsigned char bit = static_cast<unsigned char>(1u << (unsigned(p.x) % 8));
  b = static_cast<unsigned char>(on ? b | bit : b & ~bit);
}
