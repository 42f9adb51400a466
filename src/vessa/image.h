// In-memory images: 8-bit pictures with an optional palette, 16.16 images for
// analysis, and textures (an 8-bit picture handed to the 2D library as a
// bitmap). Pixel (x, y) of frame f is element f * frame_size + y * width + x.
#pragma once
#include <cstddef>
#include <cstdio>

#include "fixpp.h"
#include "grs.h"
#include "palette.h"

class ImageCoOrd;
class SubPixelImageCoOrd;
class ImageTransformMatrix;
class QImage;

class RootImage {
 public:
  RootImage(unsigned width, unsigned height, unsigned frames = 1);
  virtual ~RootImage() = default;

  unsigned width;
  unsigned max_x;  // width - 1
  unsigned height;
  unsigned max_y;  // height - 1
  unsigned frames;
  unsigned frame_size;  // width * height
  unsigned size;        // frame_size * frames
};

template <class T>
class BaseImage : public RootImage {
 public:
  // Owned pixels.
  BaseImage(unsigned width, unsigned height);
  BaseImage(unsigned width, unsigned height, unsigned frames);
  // Over the caller's pixels, not owned.
  BaseImage(unsigned width, unsigned height, T* data);
  BaseImage(unsigned width, unsigned height, unsigned frames, T* data);
  ~BaseImage() override;
  BaseImage(const BaseImage&) = delete;
  BaseImage& operator=(const BaseImage&) = delete;

  T& at(unsigned x, unsigned y, unsigned frame = 0) { return data[frame * frame_size + y * width + x]; }
  const T& at(unsigned x, unsigned y, unsigned frame = 0) const { return data[frame * frame_size + y * width + x]; }

  void fill(T v);
  void fill(T v, unsigned frame);
  // Widths and heights equal and src with at least as many frames, else fatal.
  void copy(const BaseImage<T>& src);

  T maximum() const;
  T maximum(unsigned frame) const;
  T minimum() const;
  T minimum(unsigned frame) const;
  // Fatal when every element equals v.
  T minimum_excluding(T v) const;
  T minimum_excluding(T v, unsigned frame) const;
  unsigned number_non_zero() const;
  unsigned number_non_zero(unsigned frame) const;
  // Elements taken as 16.16 values (a byte c counts as c), in float.
  float mean() const;
  float mean(unsigned frame) const;
  float variance() const;
  float variance(unsigned frame) const;
  float standard_deviation() const;
  float standard_deviation(unsigned frame) const;

  // In frame 0: the run of non-zero pixels on row p.y starting at or right of
  // p.x. 1 with first and last set, or 0 (first and last untouched).
  int non_zero_span_after(const ImageCoOrd& p, int& first, int& last) const;
  // Bilinear; the caller keeps the integer parts below max_x and max_y.
  Fixpoint interpolate(const SubPixelImageCoOrd& p, unsigned frame) const;
  // (2r + 1)-square windows around c as 16.16 images; null when the window
  // leaves the image.
  QImage* resamp(const ImageCoOrd& c, int r) const;
  QImage* resamp(const SubPixelImageCoOrd& c, int r) const;
  QImage* resamp(const SubPixelImageCoOrd& c, int r, const ImageTransformMatrix& m) const;

  T* data;
  unsigned char owns_data;

 private:
  const T* frame_begin(unsigned frame) const { return data + size_t(frame) * frame_size; }
};

extern template class BaseImage<unsigned char>;
extern template class BaseImage<Fixpoint>;

class ByteImage : public BaseImage<unsigned char> {
 public:
  // The largest image a file (PCX or raw) may describe, in bytes.
  static constexpr size_t file_max_bytes = size_t(64) << 20;

  ByteImage(unsigned width, unsigned height);
  ByteImage(unsigned width, unsigned height, unsigned frames);
  ByteImage(unsigned width, unsigned height, unsigned char* data);
  ByteImage(unsigned width, unsigned height, unsigned frames, unsigned char* data);
  // One frame holding the canvas's pixels.
  explicit ByteImage(const grs_canvas* canvas);
  ~ByteImage() override;

  // lo + (hi - lo) * rand() / 32,767 in 16.16 steps.
  void fill_random(int lo, int hi);
  // Half-size images (integer halves) from each 2 x 2 block: the floor of the
  // mean, the smallest, the largest.
  ByteImage* reduced2() const;
  ByteImage* reduced2_taking_minimum() const;
  ByteImage* reduced2_taking_maximum() const;
  // The most frequent value; among equal counts the lowest.
  unsigned char most_common_value() const;
  unsigned char most_common_value(unsigned frame) const;
  // The pixels as a packed bit image, rows of `width` bytes, least
  // significant bit first.
  void set_bit(const ImageCoOrd& p, int on);
  // Bit 7 of each pixel of frame 0, packed eight to a byte.
  ByteImage* to_bitmask() const;
  // 3-frame (red, green, blue) images only: the 3-3-2 picture with its own
  // palette, and the noise that dithers it.
  ByteImage* r3g3b2() const;
  void dither_for_r3g3b2();

  // PCX: 0 on success, 1 on failure (a short write, or a failed open or close
  // of the path form when quiet).
  int write_pcx(const char* path, FILE* f) const;
  int write_pcx(const char* path, int quiet) const;
  static ByteImage* read_pcx(FILE* f);
  static ByteImage* read_pcx(const char* path, int quiet);
  // Raw: u32 width, height, frames, then the pixels.
  void write(FILE* f) const;
  static ByteImage* read(FILE* f);

  Palette* palette;
  unsigned char owns_palette;
};

class QImage : public BaseImage<Fixpoint> {
 public:
  using BaseImage<Fixpoint>::BaseImage;

  // lo + ((hi - lo) / 32,767) * rand(), whole numbers only.
  void fill_random(Fixpoint lo, Fixpoint hi);
  QImage* reduced2() const;
  QImage* reduced2_taking_minimum() const;
  QImage* reduced2_taking_maximum() const;
  void multiply(Fixpoint k);
  void multiply(Fixpoint k, unsigned frame);
  // Same width, height and frames as b, else fatal.
  float covariance(const QImage& b) const;
  float correlation(const QImage& b) const;
  float sigma_delta_grey2(const QImage& b) const;
};

// An 8-bit picture presented to the 2D library as a flat8 bitmap over its
// pixels; colour 0 is see-through when see_through is set.
class Texture {
 public:
  Texture(ByteImage* image, int see_through);  // takes the image
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  ByteImage* image;
  grs_bitmap bitmap;
  unsigned char see_through;
};

// The 2 x 2 checker of colours 1 and 2 (see-through) handed out wherever a
// texture level is not loaded. Built on first use, so it never runs before the
// 2D library can watch its bits.
Texture& default_texture();
