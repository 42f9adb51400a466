// Making resources in memory and writing, erasing and packing them in files.
#include <unistd.h>

#include <cstring>

#include "dbg.h"
#include "memall.h"
#include "resint.h"

namespace {

// Yields null unless the slot number is in range and the file is open, has edit information and
// was opened for writing, so ResMake and ResWrite can refuse on this one test.
ResFileSlot* WritableSlot(ResFileNum num) {
  if (num < 0 || num >= RES_MAX_FILES) return nullptr;
  ResFileSlot* f = &resFile[num];
  return f->fd >= 0 && f->edit && f->writable ? f : nullptr;
}

}  // namespace

// Enters caller-supplied data under an id, without writing to the file; ResWrite does that later.
// The pointer itself is stored, so the block must outlive the entry. False leaves the block with
// the caller.
bool ResMake(Id id, void* data, uint32_t size, uint8_t type, ResFileNum num, uint8_t flags) {
  if (id < ID_MIN || size > RES_MAX_SIZE || !WritableSlot(num)) return false;
  if (id > resDescMax && !ResGrowDescTable(id)) return false;
  if (gResDesc[id].offset != 0) ResReplaceEntry(id);
  // Taken only now, since growing the table may move it and ResReplaceEntry may clear this entry.
  ResDesc& d = gResDesc[id];
  d.ptr = data;
  d.size = size;
  d.lock = 1;  // so the cache never drops it
  d.filenum = unsigned(num);
  // Offset 1 marks data that exists only in memory: 0 means a free id, and stored bodies start at
  // 128 or later.
  d.offset = 1;
  d.prev = d.next = 0;
  gResDesc2[id] = ResDesc2{flags, type};
  gResCSize[id] = 0;
  return true;
}

// Builds an empty compound resource: a 16-bit count of 0, then one 32-bit offset equal to the
// table's own size, where the data would begin. The body is freed here only if ResMake refuses it.
bool ResMakeCompound(Id id, uint8_t type, ResFileNum num, uint8_t flags) {
  uint8_t* body = static_cast<uint8_t*>(MemAlloc(RefTableSize(0)));
  if (!body) return false;
  PutLE16(body, 0);
  PutLE32(body + 2, RefTableSize(0));
  if (ResMake(id, body, RefTableSize(0), type, num, uint8_t(flags | RDF_COMPOUND))) return true;
  MemFree(body);
  return false;
}

// Forgets the id but does not free its data, so the caller needs its own pointer to the block
// beforehand.
void ResUnmake(Id id) {
  if (!ResIdValid(id)) return;
  ResDesc& d = gResDesc[id];
  // Only loaded, unlocked data is on the LRU list, and its links must be undone before memset
  // wipes them.
  if (d.ptr && d.lock == 0) ResLruRemove(id);
  memset(&d, 0, sizeof d);
  gResDesc2[id] = ResDesc2{0, 0};
  gResCSize[id] = 0;
}

// Changes the header copy in memory only. Text is cut at 94 bytes, so the 0x1A after it always
// fits: "abc" gives three letters, 0x1A and 92 zeros.
void ResSetComment(ResFileNum num, const char* comment) {
  if (num < 0 || num >= RES_MAX_FILES || resFile[num].fd < 0 || !resFile[num].edit) return;
  uint8_t* h = resFile[num].edit->header;
  memset(h + RES_COMMENT_OFF, 0, RES_COMMENT_SIZE);
  size_t n = comment ? strnlen(comment, RES_COMMENT_MAX) : 0;
  if (n) memcpy(h + RES_COMMENT_OFF, comment, n);
  h[RES_COMMENT_OFF + n] = 0x1A;
}

int ResDirFind(const ResEditInfo* e, Id id) {
  for (uint32_t k = 0; k < e->count; ++k)
    if (e->dir[k].id == id) return int(k);
  return -1;
}

// The entry keeps its csize, because ResPack finds each body by adding up the sizes before it.
// After a pack, directory indexes held by the caller no longer apply.
void ResEraseEntry(ResFileNum num, int k) {
  ResEditInfo* e = resFile[num].edit;
  e->dir[k].id = ID_NULL;
  e->flags |= REF_HOLES;
  if (e->flags & REF_NEWFILE) ResPack(num);
}

namespace {
long WriteLocked(Id id, ResFileNum num, ResFileSlot* f);
}

long ResWrite(Id id) {
  if (!ResIdValid(id)) return -1;
  ResDesc& d = gResDesc[id];
  ResFileNum num = ResFileNum(d.filenum);
  ResFileSlot* f = WritableSlot(num);
  if (!f || !d.ptr || d.offset == 0) {
    DbgWarning("ResWrite: id %d has no data or no file open for writing\n", int(id));
    return -1;
  }
  // Held while writing: the allocations below may purge unlocked resources.
  bool pinned = d.lock == 0;
  // An unlocked resource leaves the LRU list while it carries the temporary lock, and goes back on
  // it once the lock is dropped.
  if (pinned) {
    ResLruRemove(id);
    d.lock = 1;
  }
  long result = WriteLocked(id, num, f);
  if (pinned) {
    d.lock = 0;
    if (d.ptr) ResLruAdd(id);
  }
  return result;
}

namespace {

// Appends the body at dataEnd and touches the directory and descriptor only after every write has
// succeeded, so a failed write leaves an older copy in force.
long WriteLocked(Id id, ResFileNum num, ResFileSlot* f) {
  ResDesc& d = gResDesc[id];
  ResEditInfo* e = f->edit;
  if (e->count >= 0xFFFF) return -1;
  if (e->count == e->capacity) {
    ResDirEntry* dir =
        static_cast<ResDirEntry*>(MemRealloc(e->dir, (e->capacity + RES_DIR_STEP) * sizeof(ResDirEntry)));
    if (!dir) return -1;
    e->dir = dir;
    e->capacity += RES_DIR_STEP;
  }

  const uint8_t* data = static_cast<const uint8_t*>(d.ptr);
  uint8_t flags = gResDesc2[id].flags;
  uint32_t size = d.size, table = 0;
  // The reference table is written uncompressed even with RDF_LZW; only the bytes after it go
  // through the compressor.
  if (flags & RDF_COMPOUND) {
    if (!RefTableValid(data, size)) return -1;
    table = RefTableSize(GetLE16(data));
  }
  uint32_t rest = size - table;
  uint32_t at = e->dataEnd;

  // Compress first: only a whole written block changes anything.
  uint8_t* packed = nullptr;
  // Stays null when the shared restemp_buffer is used, so the MemFree below never releases that
  // one.
  void* owned = nullptr;
  long packedSize = -1;
  if (flags & RDF_LZW) {
    if (restemp_buffer && restemp_buffer_size >= long(rest)) {
      packed = static_cast<uint8_t*>(restemp_buffer);
    } else {
      owned = MemAlloc(size_t(rest) + 250);
      packed = static_cast<uint8_t*>(owned);
    }
    if (packed)
      packedSize = LzwCompress(LzwMemSrcInit, LzwMemSrcGet, const_cast<uint8_t*>(data + table), long(rest),
                               LzwMemSinkInit, LzwMemSinkPut, packed, long(rest));
    if (packedSize < 0) flags = uint8_t(flags & ~RDF_LZW);  // stored plain
  }
  uint32_t body = packedSize >= 0 ? uint32_t(packedSize) : rest;
  uint32_t stored = table + body;
  // Bodies start on multiples of 4: 10 stored bytes get 2 zeros, and dataEnd moves on by 12. The
  // directory records the unpadded 10, which ResPack rounds up again.
  uint32_t padded = RoundUp4(stored) - stored;
  static const uint8_t zeros[4] = {0, 0, 0, 0};
  bool ok = uint64_t(at) + stored + padded < RES_MAX_OFFSET && stored <= RES_MAX_SIZE;
  if (ok) ok = ResPwriteAll(f->fd, data, table, at);
  if (ok) ok = ResPwriteAll(f->fd, packedSize >= 0 ? packed : data + table, body, uint64_t(at) + table);
  if (ok) ok = ResPwriteAll(f->fd, zeros, padded, uint64_t(at) + stored);
  MemFree(owned);
  if (!ok) {
    DbgWarning("ResWrite: writing id %d fell short\n", int(id));
    return -1;
  }

  // Looked up before the append, or a first write would find its own new entry and erase it.
  int old = ResDirFind(e, id);
  e->dir[e->count++] = ResDirEntry{id, size, flags, stored, gResDesc2[id].type};
  e->dataEnd = at + stored + padded;
  // Set before the old copy is erased, since that may pack the file, and ResPack then corrects
  // this offset to where the body ends up.
  d.offset = at;
  gResDesc2[id].flags = flags;
  gResCSize[id] = stored;
  if (old >= 0) ResEraseEntry(num, old);  // the older copy
  return long(stored + padded);
}

}  // namespace

bool ResEraseIfInFile(Id id) {
  if (!ResIdValid(id)) return false;
  ResDesc& d = gResDesc[id];
  ResFileNum num = ResFileNum(d.filenum);
  if (d.offset == 0 || resFile[num].fd < 0 || !resFile[num].edit) return false;
  int k = ResDirFind(resFile[num].edit, id);
  if (k < 0) return false;
  ResEraseEntry(num, k);
  // The id no longer names stored bytes (a pack may already have moved
  // others there): loaded data is kept as made, else the id is cleared.
  if (d.ptr)
    d.offset = 1;
  else
    ResDeleteEntry(id);
  return true;
}

// Dropping comes first: once d.ptr is null, ResEraseIfInFile clears the id rather than keeping it
// as a made resource.
void ResKill(Id id) {
  ResDropData(id);
  ResEraseIfInFile(id);
}

// Copies front to back, which suits overlapping ranges only when to lies below from, as in
// ResPack: each block is read whole before a write can cover its source.
bool ResMoveStored(int fd, uint32_t to, uint32_t from, uint32_t length) {
  constexpr uint32_t kBlock = 32768;
  void* owned = nullptr;
  uint8_t* buf;
  if (restemp_buffer && restemp_buffer_size > 32767) {
    buf = static_cast<uint8_t*>(restemp_buffer);
  } else {
    owned = MemAlloc(kBlock);
    buf = static_cast<uint8_t*>(owned);
    if (!buf) return false;
  }
  bool ok = true;
  while (ok && length > 0) {
    uint32_t n = length < kBlock ? length : kBlock;
    ok = ResPreadAll(fd, buf, n, from) && ResPwriteAll(fd, buf, n, to);
    from += n;
    to += n;
    length -= n;
  }
  MemFree(owned);
  return ok;
}

// Closes the holes left by erased entries, sliding later bodies down and cutting the file after
// the last. With firstData 128, an erased body of 10 bytes and a kept one of 6, the second moves
// from 140 to 128, dataEnd becomes 136 and the result is 10, padding not counted.
long ResPack(ResFileNum num) {
  if (num < 0 || num >= RES_MAX_FILES || resFile[num].fd < 0 || !resFile[num].edit) return 0;
  ResFileSlot& f = resFile[num];
  ResEditInfo* e = f.edit;
  // Entries hold no offsets, so rd recovers each body's place from the sizes; directory order must
  // therefore match the order of bodies in the file.
  uint32_t rd = e->firstData, wr = e->firstData;
  long reclaimed = 0;
  bool ok = true;
  uint32_t kept = 0;
  for (uint32_t k = 0; k < e->count; ++k) {
    ResDirEntry& ent = e->dir[k];
    uint32_t next = RoundUp4(uint64_t(rd) + ent.csize);
    if (ent.id == ID_NULL) {
      reclaimed += long(ent.csize);
    } else {
      ResDesc& d = gResDesc[ent.id];
      if (ok && rd != wr) ok = ResMoveStored(f.fd, wr, rd, ent.csize);
      // Only descriptors that refer to a stored body in this file follow the move; an id now held
      // by another file, or made in memory, keeps its offset.
      if (d.filenum == unsigned(num) && d.offset > 1) d.offset = wr;
      e->dir[kept++] = ent;
      wr = RoundUp4(uint64_t(wr) + ent.csize);
    }
    rd = next;
  }
  e->count = kept;
  e->dataEnd = wr;
  e->flags &= uint16_t(~REF_HOLES);
  if (ok) ok = ftruncate(f.fd, off_t(wr)) == 0;
  lseek(f.fd, off_t(wr), SEEK_SET);
  if (!ok) {
    DbgWarning("ResPack: file %d could not be rewritten\n", num);
    return -1;
  }
  return reclaimed;
}
