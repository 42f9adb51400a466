/*
 * Holds pixels and computes on them: fills, statistics, halving, random noise, 3-3-2 colour
 * packing, and the textures that hand a picture to the 2D library. Whole-image and single-frame
 * queries share templates that take a pointer and a count, which works because frames lie one
 * after another. For sums, raw16 first brings bytes and Fixpoints to the same 16.16 scale, so one
 * body serves both. Halving and packing return a new image, which the caller must delete; a
 * Texture deletes the picture it was given.
 */
#include "image.h"
#include "imageraw.h"

#include <cmath>
#include <cstring>

#include "2d.h"
#include "args.h"
#include "qzrand.h"

namespace {

float as_float(int64_t raw) { return float(raw) * (1.0f / 65536.0f); }

template <class T>
bool non_zero(T v) {
  return raw16(v) != 0;
}

template <class T>
float mean_of(const T* p, size_t n) {
  // n must not be 0. The long double sum keeps small terms from being lost when many pixels are
  // added.
  long double sum = 0;
  for (size_t i = 0; i < n; i++) sum += as_float(raw16(p[i]));
  return float(sum / n);
}

template <class T>
float variance_of(const T* p, size_t n) {
  // A second pass over the pixels after mean_of, dividing by n and not n - 1: the values 1 and 3
  // have mean 2 and variance 1.
  const float m = mean_of(p, n);
  long double sum = 0;
  for (size_t i = 0; i < n; i++) {
    const long double d = as_float(raw16(p[i])) - m;
    sum += d * d;
  }
  return float(sum / n);
}

template <class T>
T max_of(const T* p, size_t n) {
  T best = p[0];
  for (size_t i = 1; i < n; i++)
    if (p[i] > best) best = p[i];
  return best;
}

template <class T>
T min_of(const T* p, size_t n) {
  T best = p[0];
  for (size_t i = 1; i < n; i++)
    if (p[i] < best) best = p[i];
  return best;
}

// found guards the first comparison, when out holds no candidate yet; out is left alone if every
// element equals v. From 0, 5, 3 with v at 0 it gives 3.
template <class T>
bool min_excluding_of(const T* p, size_t n, T v, T& out) {
  bool found = false;
  for (size_t i = 0; i < n; i++)
    if (!(p[i] == v) && (!found || p[i] < out)) {
      out = p[i];
      found = true;
    }
  return found;
}

template <class T>
unsigned count_non_zero(const T* p, size_t n) {
  unsigned count = 0;
  for (size_t i = 0; i < n; i++) count += non_zero(p[i]);
  return count;
}

enum class Reduce { mean, minimum, maximum };

// A half-size image from the 2 x 2 blocks of src, frame by frame.
template <class Image, class T>
Image* reduced(const Image& src, Reduce how) {
  // Integer halves drop an odd last column or row: 5 x 3 becomes 2 x 1. That keeps 2 * x + 1 and 2
  // * y + 1 inside src.
  Image* out = new Image(src.width / 2, src.height / 2, src.frames);
  for (unsigned f = 0; f < src.frames; f++)
    for (unsigned y = 0; y < out->height; y++)
      for (unsigned x = 0; x < out->width; x++) {
        const T q[4] = {src.at(2 * x, 2 * y, f), src.at(2 * x + 1, 2 * y, f), src.at(2 * x, 2 * y + 1, f),
                        src.at(2 * x + 1, 2 * y + 1, f)};
        T v = q[0];
        if (how == Reduce::mean) {
          // 64 bits, because four 16.16 values can overflow 32. The shift by 2 divides by four,
          // rounding down: bytes 1, 2, 2 and 2 sum to 7 and give 1.
          int64_t sum = 0;
          for (const T& e : q) sum += raw16(e);
          if constexpr (std::is_same_v<T, Fixpoint>)
            v = Fixpoint::from_raw(fix(sum >> 2));
          else
            v = static_cast<T>((sum >> 16) >> 2);
        } else {
          for (const T& e : q)
            if (how == Reduce::minimum ? e < v : e > v) v = e;
        }
        out->at(x, y, f) = v;
      }
  return out;
}

}  // namespace

// --- RootImage and BaseImage ---------------------------------------------------

RootImage::RootImage(unsigned w, unsigned h, unsigned f)
    : width(w), max_x(w - 1), height(h), max_y(h - 1), frames(f), frame_size(w * h), size(w * h * f) {}

template <class T>
BaseImage<T>::BaseImage(unsigned w, unsigned h) : BaseImage(w, h, 1u) {}

// The pixels of a new byte image start with no set value, so code that only turns bits on, like
// to_bitmask, has to fill first.
template <class T>
BaseImage<T>::BaseImage(unsigned w, unsigned h, unsigned f) : RootImage(w, h, f), data(new T[size]), owns_data(1) {}

template <class T>
BaseImage<T>::BaseImage(unsigned w, unsigned h, T* d) : BaseImage(w, h, 1u, d) {}

template <class T>
BaseImage<T>::BaseImage(unsigned w, unsigned h, unsigned f, T* d) : RootImage(w, h, f), data(d), owns_data(0) {}

template <class T>
BaseImage<T>::~BaseImage() {
  if (owns_data) delete[] data;
}

template <class T>
void BaseImage<T>::fill(T v) {
  for (unsigned i = 0; i < size; i++) data[i] = v;
}

template <class T>
void BaseImage<T>::fill(T v, unsigned frame) {
  T* p = data + size_t(frame) * frame_size;
  for (unsigned i = 0; i < frame_size; i++) p[i] = v;
}

template <class T>
void BaseImage<T>::copy(const BaseImage<T>& src) {
  // Extra frames in src are allowed: size is this image's own, so memcpy takes just the leading
  // frames.
  if (src.width != width || src.height != height || src.frames < frames) {
    Args::error("Image size mismatch in BaseImage<T>::copy(const BaseImage<T>&)");
    return;
  }
  memcpy(static_cast<void*>(data), src.data, sizeof(T) * size);
}

template <class T>
T BaseImage<T>::maximum() const {
  return max_of(data, size);
}
template <class T>
T BaseImage<T>::maximum(unsigned frame) const {
  return max_of(frame_begin(frame), frame_size);
}
template <class T>
T BaseImage<T>::minimum() const {
  return min_of(data, size);
}
template <class T>
T BaseImage<T>::minimum(unsigned frame) const {
  return min_of(frame_begin(frame), frame_size);
}

template <class T>
T BaseImage<T>::minimum_excluding(T v) const {
  T out = v;
  if (!min_excluding_of(data, size, v, out))
    Args::error("Couldn't find a non-excluded value in BaseImage<T>::minimum_excluding(T)");
  return out;
}

template <class T>
T BaseImage<T>::minimum_excluding(T v, unsigned frame) const {
  T out = v;
  if (!min_excluding_of(frame_begin(frame), frame_size, v, out))
    Args::error("Couldn't find a non-excluded value in BaseImage<T>::minimum_excluding(T,unsigned int)");
  return out;
}

template <class T>
unsigned BaseImage<T>::number_non_zero() const {
  return count_non_zero(data, size);
}
template <class T>
unsigned BaseImage<T>::number_non_zero(unsigned frame) const {
  return count_non_zero(frame_begin(frame), frame_size);
}
template <class T>
float BaseImage<T>::mean() const {
  return mean_of(data, size);
}
template <class T>
float BaseImage<T>::mean(unsigned frame) const {
  return mean_of(frame_begin(frame), frame_size);
}
template <class T>
float BaseImage<T>::variance() const {
  return variance_of(data, size);
}
template <class T>
float BaseImage<T>::variance(unsigned frame) const {
  return variance_of(frame_begin(frame), frame_size);
}
template <class T>
float BaseImage<T>::standard_deviation() const {
  return std::sqrt(variance());
}
template <class T>
float BaseImage<T>::standard_deviation(unsigned frame) const {
  return std::sqrt(variance(frame));
}

// The member bodies stand in this .cpp, so a further pixel type needs its own line here to link.
template class BaseImage<unsigned char>;
template class BaseImage<Fixpoint>;

// --- ByteImage -------------------------------------------------------------------

ByteImage::ByteImage(unsigned w, unsigned h) : BaseImage(w, h), palette(nullptr), owns_palette(0) {}
ByteImage::ByteImage(unsigned w, unsigned h, unsigned f) : BaseImage(w, h, f), palette(nullptr), owns_palette(0) {}
ByteImage::ByteImage(unsigned w, unsigned h, unsigned char* d) : BaseImage(w, h, d), palette(nullptr), owns_palette(0) {}
ByteImage::ByteImage(unsigned w, unsigned h, unsigned f, unsigned char* d)
    : BaseImage(w, h, f, d), palette(nullptr), owns_palette(0) {}

// Wraps the new image's own pixels in a bitmap and copies the canvas into it. get_bitmap reads the
// current canvas, hence the push; the pop restores the one that was current before.
ByteImage::ByteImage(const grs_canvas* canvas) : ByteImage(unsigned(canvas->bm.w), unsigned(canvas->bm.h)) {
  grs_bitmap grab;
  gr_init_bitmap(&grab, data, BMT_FLAT8, 0, short(width), short(height));
  gr_push_canvas(const_cast<grs_canvas*>(canvas));
  grd_canvas_table->get_bitmap[2 * BMT_FLAT8 + 1](&grab, 0, 0);
  gr_pop_canvas();
  gr_release_bitmap(&grab);
}

ByteImage::~ByteImage() {
  if (owns_palette && palette) delete palette;
}

void ByteImage::fill_random(int lo, int hi) {
  // The step is cut to 16.16: for 0 to 255 it is raw 510, so a draw of 16384 gives 127 and the
  // largest, 32767, gives 254.
  const Fixpoint scale = Fixpoint::from_int(hi - lo) / Fixpoint::from_int(QZ_RAND_MAX);
  for (unsigned i = 0; i < size; i++)
    data[i] = static_cast<unsigned char>(lo + int((int64_t(scale.raw()) * qz_rand()) >> 16));
}

ByteImage* ByteImage::reduced2() const { return reduced<ByteImage, unsigned char>(*this, Reduce::mean); }
ByteImage* ByteImage::reduced2_taking_minimum() const {
  return reduced<ByteImage, unsigned char>(*this, Reduce::minimum);
}
ByteImage* ByteImage::reduced2_taking_maximum() const {
  return reduced<ByteImage, unsigned char>(*this, Reduce::maximum);
}

namespace {
// Starting at 0 and replacing only on a strictly larger count lets the lowest value win a tie;
// with no pixels the result is 0.
unsigned char most_common_of(const unsigned char* p, size_t n) {
  size_t count[256] = {};
  for (size_t i = 0; i < n; i++) count[p[i]]++;
  int best = 0;
  for (int v = 1; v < 256; v++)
    if (count[v] > count[best]) best = v;
  return static_cast<unsigned char>(best);
}
}  // namespace

unsigned char ByteImage::most_common_value() const { return most_common_of(data, size); }
unsigned char ByteImage::most_common_value(unsigned frame) const {
  return most_common_of(data + size_t(frame) * frame_size, frame_size);
}

ByteImage* ByteImage::to_bitmask() const {
  // Rounded up to whole bytes: a width of 10 takes 2, and the pixel at x 9 lands in byte 1, bit 1.
  ByteImage* out = new ByteImage((width + 7) / 8, height);
  out->fill(0);
  for (unsigned y = 0; y < height; y++)
    for (unsigned x = 0; x < width; x++)
      if (at(x, y) & 0x80) out->at(x / 8, y) |= static_cast<unsigned char>(1 << (x % 8));
  return out;
}

ByteImage* ByteImage::r3g3b2() const {
  if (frames != 3) {
    Args::error("ByteImage::r3g3b2() invoked on non-3 frame image");
    return nullptr;
  }
  ByteImage* out = new ByteImage(width, height);
  // The three planes are read at the same index. Red 200, green 100 and blue 150 keep their top
  // bits as 0xC0, 0x0C and 0x02, which makes 0xCE.
  for (unsigned i = 0; i < frame_size; i++) {
    const unsigned r = data[i], g = data[frame_size + i], b = data[2 * frame_size + i];
    out->data[i] = static_cast<unsigned char>((r & 0xE0) | ((g >> 5) << 2) | (b >> 6));
  }
  // Made for this picture alone and deleted with it through owns_palette.
  out->palette = new R3G3B2Palette;
  out->owns_palette = 1;
  return out;
}

void ByteImage::dither_for_r3g3b2() {
  if (frames != 3) {
    Args::error("ByteImage::dither_for_r3g3b2() invoked on non-3 frame image");
    return;
  }
  // Half a quantisation step of each channel: 3 bits of red and green, 2 of
  // blue. The planes are dithered one after the other.
  for (unsigned f = 0; f < 3; f++) {
    // qz_rand() - 16384 runs from -16384 to 16383, so a shift of 10 gives noise of -16 to 15 and a
    // shift of 9 gives -32 to 31.
    const int shift = f == 2 ? 9 : 10;
    unsigned char* p = data + size_t(f) * frame_size;
    for (unsigned i = 0; i < frame_size; i++) {
      int v = p[i] + ((qz_rand() - 16384) >> shift);
      // Without the clamp the cast would wrap: 250 + 15 is 265, which would become 9 instead of
      // 255.
      p[i] = static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  }
}

// --- QImage ----------------------------------------------------------------------

void QImage::fill_random(Fixpoint lo, Fixpoint hi) {
  const Fixpoint step = (hi - lo) / Fixpoint::from_int(QZ_RAND_MAX);
  for (unsigned i = 0; i < size; i++) {
    // Unsigned multiplication wraps in a defined way, also for a negative step; the mask then
    // drops the fraction. From 0 to 100 the step is raw 200, and a draw of 16384 gives raw
    // 3276800, exactly 50.
    const fix v = fix_add_wrap(lo.raw(), fix(uint32_t(step.raw()) * uint32_t(qz_rand())));
    data[i] = Fixpoint::from_raw(v & ~0xFFFF);
  }
}

QImage* QImage::reduced2() const { return reduced<QImage, Fixpoint>(*this, Reduce::mean); }
QImage* QImage::reduced2_taking_minimum() const { return reduced<QImage, Fixpoint>(*this, Reduce::minimum); }
QImage* QImage::reduced2_taking_maximum() const { return reduced<QImage, Fixpoint>(*this, Reduce::maximum); }

void QImage::multiply(Fixpoint k) {
  for (unsigned i = 0; i < size; i++) data[i] = data[i] * k;
}

void QImage::multiply(Fixpoint k, unsigned frame) {
  Fixpoint* p = data + size_t(frame) * frame_size;
  for (unsigned i = 0; i < frame_size; i++) p[i] = p[i] * k;
}

float QImage::covariance(const QImage& b) const {
  if (b.width != width || b.height != height || b.frames != frames) {
    Args::error("Size mismatch in QImage::covariance(const QImage&)");
    return 0;
  }
  const float ma = mean(), mb = b.mean();
  long double sum = 0;
  for (unsigned i = 0; i < size; i++)
    sum += (long double)(as_float(data[i].raw()) - ma) * (as_float(b.data[i].raw()) - mb);
  return float(sum / size);
}

// Dividing by both deviations takes out the contrast, leaving about -1 to 1. Neither image may be
// constant, as its deviation is 0.
float QImage::correlation(const QImage& b) const {
  return covariance(b) / (standard_deviation() * b.standard_deviation());
}

// The variance of the difference once both means are removed, so an even brightness offset counts
// for nothing: 1, 3 against 11, 13 gives 0, while against 2, 2 it gives 1.
float QImage::sigma_delta_grey2(const QImage& b) const {
  if (b.width != width || b.height != height || b.frames != frames) {
    Args::error("Size mismatch in QImage::sigma_delta_grey2(const QImage&)");
    return 0;
  }
  const float ma = mean(), mb = b.mean();
  long double sum = 0;
  for (unsigned i = 0; i < size; i++) {
    const long double d = (long double)(as_float(data[i].raw()) - ma) - (as_float(b.data[i].raw()) - mb);
    sum += d * d;
  }
  return float(sum / size);
}

// --- Texture ---------------------------------------------------------------------

Texture::Texture(ByteImage* img, int see) : image(img), see_through(see ? 1 : 0) {
  // The bitmap points into the image's pixels, so the destructor releases it before they are
  // deleted. Sizes pass as short, so neither side may exceed 32767.
  gr_init_bitmap(&bitmap, image->data, BMT_FLAT8, see_through ? BMF_TRANS : 0, short(image->width),
                 short(image->height));
}

Texture::~Texture() {
  gr_release_bitmap(&bitmap);
  delete image;
}

Texture& default_texture() {
  // Static because the image only points at these bytes and does not own them. One texture is
  // shared by all callers, so none of them may delete it.
  static unsigned char checker[4] = {1, 2, 2, 1};
  // Never destroyed: tiles may still point at it while the program ends.
  static Texture* const t = new Texture(new ByteImage(2, 2, checker), 1);
  return *t;
}
