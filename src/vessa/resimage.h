// Images as resources of the open world catalogue. Type 52: a compound of the
// 16-byte bitmap header (item 0) and the pixels (item 1), carrying its own
// size and see-through flag. Type 53: plain pixels, of a size the reader
// knows. Every failure here is fatal.
#pragma once

#include "image.h"

// The resource file the readers and writers use; -1 when no catalogue is open.
extern int catresfileid;

class ResImage {
 public:
  static constexpr int compound_type = 52;
  static constexpr int raw_type = 53;
  static constexpr int header_bytes = 16;

  static void set_catresfileid(int file);

  // Type 53 into the pixels of t's image, which has the resource's size.
  static void read(Texture& t, int id);
  // Bytes offset .. offset + count - 1 only, into the same bytes of t's
  // pixels; the whole resource when both are 0.
  static void read(Texture& t, int id, int offset, int count);
  // Type 52 as a new one-frame image; see_through from bit 0 of its flags.
  static ByteImage* read_byteimage(int id, int& see_through);
  static ByteImage* read_byteimage(int id);
  static Texture* read_texture(int id);
  // The size of type-52 picture id, from its table and header alone; false
  // unless it is a picture read_byteimage would take.
  static bool read_size(int id, unsigned& w, unsigned& h);

  // Into file catresfileid. Compound: 0, or -2 when the file write failed.
  static short write_compound(Texture& t, int id);
  static void write_raw(Texture& t, int id);
  // The caller keeps the image.
  static short write(ByteImage* image, int id, int compound);
  static short write(Texture& t, int id, int compound);
};

// Bytes offset .. offset + count - 1 of a plain resource into buffer + offset.
void ExtractPartial(int id, void* buffer, int offset, int count);
