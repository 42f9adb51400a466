/*
 * Moves byte images between memory and resources in two forms: plain pixels, or a compound of a
 * 16-byte header and the pixels. The readers check type and size before any pixel is copied,
 * because the destination is sized from those numbers; compound reads share PictureHead for this.
 * The writers build a resource, write it to the file in catresfileid and then drop the entry
 * again. That id must therefore be set before any call that tests it; read_size and ExtractPartial
 * do not.
 */
#include "resimage.h"

#include <memory>

#include "dbg.h"
#include "qzbytes.h"
#include "res.h"

int catresfileid = -1;

namespace {

// The readers' and writers' guard, on the debug stream as their own message.
bool catalogue_open(const char* who) {
  // Zero is a usable file id; only negative ones count as closed.
  if (catresfileid >= 0) return true;
  DbgStreamSeverity(dbg_stream, DSEV_ERROR, 1) << who << "catresfileid==" << catresfileid << "\n";
  DbgStreamFlush(dbg_stream, DSEV_ERROR);
  return false;
}

// The checked partial read of both forms.
bool extract_partial(int id, void* buffer, int offset, int count) {
  // Offsets count plain bytes, so packed and compound resources are refused before the range is
  // looked at.
  if (ResFlags(Id(id)) & (RDF_LZW | RDF_COMPOUND)) {
    DbgError(1, "ExtractPartial(%d...): LZW or COMPOUND res\n", id);
    return false;
  }
  // The negative tests must come first: offset -1 with count 1 would wrap to 0 in 64 bits and
  // pass. The wide sum keeps 2147483647 + 1 from overflowing an int.
  if (offset < 0 || count < 0 || uint64_t(offset) + uint64_t(count) > ResSize(Id(id))) {
    DbgError(1, "ExtractPartial(%d...): bytes %d+%d outside res of %d\n", id, offset, count, int(ResSize(Id(id))));
    return false;
  }
  // The same offset applies on both sides, so buffer is the start of the whole picture, not of the
  // slice, and needs room for offset + count bytes.
  return ResExtractRange(Id(id), static_cast<unsigned char*>(buffer) + offset, uint32_t(offset), uint32_t(count));
}

// The 16-byte header of a flat8 bitmap as stored: bits pointer 0, then type,
// align, flags, width, height, row bytes and the two log2 sizes.
void put_header(unsigned char* p, const grs_bitmap& bm) {
  // An address in memory means nothing once stored, so the pointer's four bytes are written as
  // zero.
  PutLE32(p, 0);
  p[4] = bm.type;
  p[5] = bm.align;
  PutLE16(p + 6, uint16_t(bm.flags & ~BMF_DEV_MON));  // the device's watch is no property of the picture
  PutLE16(p + 8, uint16_t(bm.w));
  PutLE16(p + 10, uint16_t(bm.h));
  PutLE16(p + 12, bm.row);
  p[14] = bm.wlog;
  p[15] = bm.hlog;
}

}  // namespace

void ResImage::set_catresfileid(int file) { catresfileid = file; }

void ResImage::read(Texture& t, int id) {
  if (!catalogue_open("ResImage::read(): ")) return;
  const Id rid = Id(id);
  if (ResType(rid) != raw_type) {
    DbgError(1, "ResImage::read(): bad resource type: res %d type %d\n", id, int(ResType(rid)));
    return;
  }
  // Plain pixels carry no dimensions, so the only check possible is on the byte count: a 128x128
  // image takes a resource of exactly 16384 bytes. A larger one would run past the image's pixels.
  const size_t want = size_t(t.image->width) * t.image->height;
  if (ResSize(rid) != want) {
    DbgError(1, "ResImage::read(): bad resource size: res %d size %d!=%d\n", id, int(ResSize(rid)), int(want));
    return;
  }
  if (!ResExtractData(rid, t.image->data)) DbgError(1, "ResImage::read(): can't read texture res: %d\n", id);
}

void ResImage::read(Texture& t, int id, int offset, int count) {
  // Only a zero count at offset zero means everything; a zero count at another offset asks for no
  // bytes.
  if (offset == 0 && count == 0) {
    read(t, id);
    return;
  }
  if (!catalogue_open("ResImage::read(): ")) return;
  // The slice must fit the picture as well as the resource.
  if (offset < 0 || count < 0 || uint64_t(offset) + uint64_t(count) > t.image->frame_size) {
    DbgError(1, "ResImage::read(): bytes %d+%d outside the %ux%u image, res %d\n", offset, count, t.image->width,
             t.image->height, id);
    return;
  }
  if (!extract_partial(id, t.image->data, offset, count)) DbgError(1, "ResImage::read(): can't read texture res: %d\n", id);
}

void ExtractPartial(int id, void* buffer, int offset, int count) {
  if (!extract_partial(id, buffer, offset, count)) DbgError(1, "ExtractPartial(%d...): can't read res\n", id);
}

namespace {

enum class PictureFault { none, type, table, header_size, header_read, bits_size };

// The table and 16-byte header of compound picture rid, checked against each
// other: what a reader needs before it reads the pixels.
struct PictureHead {
  // Two items need three offsets, the last marking the end of item 1. The alignment is there
  // because the bytes are read through a RefTable pointer.
  alignas(4) unsigned char table_bytes[6 + 4 * 2];  // a table of exactly two items
  unsigned char header[ResImage::header_bytes];
  uint32_t header_size = 0, bits_size = 0;
  unsigned w = 0, h = 0;
  const RefTable* table() const { return reinterpret_cast<const RefTable*>(table_bytes); }

  // Returns the first fault found; each step relies on the ones before it. With offsets 14, 30 and
  // 4126 the header is 16 bytes and the pixels 4096, which fits a 64x64 picture. The sizes stay in
  // the fields after a fault so that the caller can report them.
  PictureFault read(Id rid) {
    if (ResType(rid) != ResImage::compound_type) return PictureFault::type;
    if (RefReadTableInto(rid, table_bytes, sizeof table_bytes) != 0 || RefTableCount(table()) != 2)
      return PictureFault::table;
    // The subtraction is unsigned, so offsets that run backwards give a huge size and fail the
    // next test.
    header_size = RefTableOffset(table(), 1) - RefTableOffset(table(), 0);
    if (header_size != ResImage::header_bytes) return PictureFault::header_size;
    if (!RefExtractItem(table(), MKREF(rid, 0), header)) return PictureFault::header_read;
    w = GetLE16(header + 8);
    h = GetLE16(header + 10);
    bits_size = RefTableOffset(table(), 2) - RefTableOffset(table(), 1);
    return bits_size == size_t(w) * h ? PictureFault::none : PictureFault::bits_size;
  }
};

}  // namespace

// Reports nothing on failure and leaves w and h as they were.
bool ResImage::read_size(int id, unsigned& w, unsigned& h) {
  PictureHead head;
  if (head.read(Id(id)) != PictureFault::none) return false;
  w = head.w;
  h = head.h;
  return true;
}

// The caller owns the returned image. On null, see_through has not been set.
ByteImage* ResImage::read_byteimage(int id, int& see_through) {
  if (!catalogue_open("ResImage::read_byteimage(): ")) return nullptr;
  const Id rid = Id(id);
  PictureHead head;
  switch (head.read(rid)) {
    case PictureFault::none:
      break;
    case PictureFault::type:
      DbgError(1, "ResImage::read(): bad resource type: res %d type %d\n", id, int(ResType(rid)));
      return nullptr;
    case PictureFault::table:
      DbgError(1, "ResImage::read_byteimage(): can't read reftable, res %d\n", id);
      return nullptr;
    case PictureFault::header_size:
      DbgError(1, "ResImage::read_byteimage: bad compound image bitmap size, res %d size %d\n", id,
               int(head.header_size));
      return nullptr;
    case PictureFault::header_read:
      DbgError(1, "ResImage::read_byteimage: can't read compound image bitmap, res %d\n", id);
      return nullptr;
    case PictureFault::bits_size:
      DbgError(1, "ResImage::read_byteimage: raw bits wrong size, res %d, size %d\n", id, int(head.bits_size));
      return nullptr;
  }
  // PictureHead has already matched the pixel item to w * h, so it fills the image exactly. The
  // unique_ptr frees the image if the extraction fails.
  std::unique_ptr<ByteImage> image(new ByteImage(head.w, head.h));
  if (!RefExtractItem(head.table(), MKREF(rid, 1), image->data)) {
    DbgError(1, "ResImage::read_byteimage: can't read compound image rawbits, res %d\n", id);
    return nullptr;
  }
  see_through = GetLE16(head.header + 6) & BMF_TRANS;
  return image.release();
}

ByteImage* ResImage::read_byteimage(int id) {
  int see_through;
  return read_byteimage(id, see_through);
}

Texture* ResImage::read_texture(int id) {
  int see_through = 0;
  ByteImage* image = read_byteimage(id, see_through);
  return image ? new Texture(image, see_through) : nullptr;
}

// The header comes from t.bitmap but the pixel count from t.image; the two must agree on the size
// or PictureHead will refuse the result when it is read back.
short ResImage::write_compound(Texture& t, int id) {
  if (!catalogue_open("ResImage::write_compound(): ")) return -2;
  const Id rid = Id(id);
  unsigned char header[header_bytes];
  put_header(header, t.bitmap);
  const uint32_t bits = uint32_t(t.image->width * t.image->height);
  if (!ResMakeCompound(rid, compound_type, catresfileid, 0)) return -2;
  const bool made = ResAddRef(MKREF(rid, 0), header, header_bytes) && ResAddRef(MKREF(rid, 1), t.image->data, bits);
  // A failed item becomes -1 here instead of an early return, so the entry is still unlocked and
  // deleted below.
  const long written = made ? ResWrite(rid) : -1;
  ResUnlockData(rid);
  ResDeleteEntry(rid);
  return written < 0 ? -2 : 0;
}

void ResImage::write_raw(Texture& t, int id) {
  if (!catalogue_open("ResImage::write_raw(): ")) return;
  const Id rid = Id(id);
  const uint32_t bits = uint32_t(t.image->width * t.image->height);
  // The file keeps resources 4-aligned, and the write counts the padding.
  const long want = long((bits + 3) & ~3u);
  // Stays -1 if the resource can't be made, so that failure reaches the same message as a short
  // write.
  long written = -1;
  if (ResMake(rid, t.image->data, bits, raw_type, catresfileid, 0)) {
    written = ResWrite(rid);
    ResUnmake(rid);
  }
  if (written != want) DbgError(1, "ResImage::write_raw(): wrote %d, not %d\n", int(written), int(want));
}

// The plain form has no result to pass on: its failures go to DbgError only, and 0 comes back
// either way.
short ResImage::write(Texture& t, int id, int compound) {
  if (compound) return write_compound(t, id);
  write_raw(t, id);
  return 0;
}

short ResImage::write(ByteImage* image, int id, int compound) {
  // Locals are destroyed in reverse order, so the wrapper has to be declared before detach.
  Texture wrapper(image, 0);
  // Detached before the wrapper goes, however the write ends.
  struct Detach {
    Texture& t;
    ~Detach() { t.image = nullptr; }
  } detach{wrapper};
  return write(wrapper, id, compound);
}
