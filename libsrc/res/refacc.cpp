// Compound resources: a table of item offsets, then the items.
#include <unistd.h>

#include <cstring>

#include "memall.h"
#include "resint.h"


uint16_t RefTableCount(const RefTable* t) { return GetLE16(reinterpret_cast<const uint8_t*>(t)); }

// Entry i sits at byte 2 + 4 * i, and i may equal the count, as entry n is the end of the last
// item. With n = 2 the entries are at 2, 6 and 10 and the table takes 14 bytes. The caller keeps i
// in range.
uint32_t RefTableOffset(const RefTable* t, unsigned i) {
  return GetLE32(reinterpret_cast<const uint8_t*>(t) + 2 + 4 * i);
}

bool RefTableValid(const void* body, uint32_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(body);
  if (size < 6) return false;
  unsigned n = GetLE16(p);
  uint32_t table = RefTableSize(n);
  if (table > size) return false;
  // Starting from the table's size keeps the first item from overlapping the table. Equal
  // neighbours pass and mean an empty item: n = 2 with offsets 14, 20, 20 and size 20 is valid.
  uint32_t prev = table;
  for (unsigned i = 0; i <= n; ++i) {
    uint32_t off = GetLE32(p + 2 + 4 * i);
    if (off < prev || off > size) return false;
    prev = off;
  }
  return true;
}

bool RefIdValid(Ref ref) { return ResIdValid(REFID(ref)) && (gResDesc2[REFID(ref)].flags & RDF_COMPOUND); }

namespace {

// An item inside a body in memory, or null when the index is out of range.
uint8_t* ItemIn(void* body, uint32_t size, unsigned i) {
  uint8_t* p = static_cast<uint8_t*>(body);
  if (!p || size < 6) return nullptr;
  unsigned n = GetLE16(p);
  // The table must fit before its entries are read; i < n also makes sure that entry i + 1, the
  // item's end, exists.
  if (i >= n || RefTableSize(n) > size) return nullptr;
  uint32_t off = GetLE32(p + 2 + 4 * i), end = GetLE32(p + 6 + 4 * i);
  if (off > end || end > size) return nullptr;
  return p + off;
}

// Where an item lies in the file.
struct ItemPlace {
  ResFileSlot* file;
  uint32_t itemsAt;   // start of the items' part in the file
  uint32_t itemsStored;  // stored bytes of the items' part
  uint32_t distance;  // of the item into the expanded items' part
  uint32_t size;
  bool lzw;
};

// Works from the caller's table, which must belong to this resource, or else reads just the count
// and two offsets from the file. That serves compressed resources too, because their table is
// stored plain.
bool LocateItem(const RefTable* table, Ref ref, ItemPlace* ip) {
  Id id = REFID(ref);
  unsigned i = REFINDEX(ref);
  if (!RefIdValid(ref)) return false;
  ResFileSlot* f = ResSlotOf(id);
  if (!f) return false;
  uint32_t at = gResDesc[id].offset;
  uint32_t n, off, end;
  if (table) {
    n = RefTableCount(table);
    if (i >= n) return false;
    off = RefTableOffset(table, i);
    end = RefTableOffset(table, i + 1);
  } else {
    uint8_t b[8];
    if (!ResPreadAll(f->fd, b, 2, at)) return false;
    n = GetLE16(b);
    if (i >= n || !ResPreadAll(f->fd, b, 8, uint64_t(at) + 2 + 4 * i)) return false;
    off = GetLE32(b);
    end = GetLE32(b + 4);
  }
  uint32_t tsize = RefTableSize(n), stored = gResCSize[id];
  // Offsets count expanded bytes, so end is held against the size in memory and the table against
  // the stored size. With n = 2, at = 1000, off = 20 and end = 50 the items' part starts at 1014,
  // and the item lies 6 bytes into it and has 30 bytes.
  if (off < tsize || off > end || end > gResDesc[id].size || tsize > stored) return false;
  ip->file = f;
  ip->itemsAt = at + tsize;
  ip->itemsStored = stored - tsize;
  ip->distance = off - tsize;
  ip->size = end - off;
  ip->lzw = (gResDesc2[id].flags & RDF_LZW) != 0;
  // A plain item is read in place: it must lie inside the stored body.
  if (!ip->lzw && uint64_t(ip->distance) + ip->size > ip->itemsStored) return false;
  return true;
}

}  // namespace

void* RefLockItem(Ref ref) {
  if (!RefIdValid(ref)) return nullptr;
  Id id = REFID(ref);
  void* body = ResLockData(id);
  if (!body) return nullptr;
  uint8_t* item = ItemIn(body, gResDesc[id].size, REFINDEX(ref));
  if (!item) ResUnlockData(id);
  return item;
}

// Takes no lock, so the pointer holds only while the body stays in the cache. RefLockItem is for
// longer use.
void* RefGetItem(Ref ref) {
  if (!RefIdValid(ref)) return nullptr;
  Id id = REFID(ref);
  void* body = ResGetData(id);
  return body ? ItemIn(body, gResDesc[id].size, REFINDEX(ref)) : nullptr;
}

uint32_t RefItemSize(Ref ref) {
  if (!RefIdValid(ref)) return 0;
  Id id = REFID(ref);
  const uint8_t* item = ItemIn(gResDesc[id].ptr, gResDesc[id].size, REFINDEX(ref));
  if (!item) return 0;
  const uint8_t* body = static_cast<const uint8_t*>(gResDesc[id].ptr);
  return GetLE32(body + 6 + 4 * REFINDEX(ref)) - uint32_t(item - body);
}

int RefReadTableInto(Id id, void* buffer, size_t size) {
  if (!RefIdValid(MKREF(id, 0)) || size < 2) return -1;
  ResFileSlot* f = ResSlotOf(id);
  uint8_t* p = static_cast<uint8_t*>(buffer);
  if (!f || !ResPreadAll(f->fd, p, 2, gResDesc[id].offset)) return -1;
  uint32_t table = RefTableSize(GetLE16(p));
  if (size < table || table > gResCSize[id]) return -1;
  if (!ResPreadAll(f->fd, p + 2, table - 2, uint64_t(gResDesc[id].offset) + 2)) return -1;
  // Offsets must ascend within the body; the items themselves are not here.
  uint32_t prev = table;
  for (unsigned i = 0; i <= GetLE16(p); ++i) {
    uint32_t off = GetLE32(p + 2 + 4 * i);
    if (off < prev || off > gResDesc[id].size) return -1;
    prev = off;
  }
  return 0;
}

RefTable* RefReadTable(Id id) {
  if (!RefIdValid(MKREF(id, 0))) return nullptr;
  ResFileSlot* f = ResSlotOf(id);
  uint8_t b[2];
  if (!f || !ResPreadAll(f->fd, b, 2, gResDesc[id].offset)) return nullptr;
  size_t size = RefTableSize(GetLE16(b));
  void* t = MemAlloc(size);
  if (!t) return nullptr;
  if (RefReadTableInto(id, t, size) != 0) {
    MemFree(t);
    return nullptr;
  }
  return static_cast<RefTable*>(t);
}

int RefItemCount(Id id) {
  if (!RefIdValid(MKREF(id, 0))) return -1;
  // A loaded body answers first, which also covers one that was made and has no place in a file
  // yet.
  if (const void* body = gResDesc[id].ptr) return gResDesc[id].size >= 2 ? GetLE16(static_cast<const uint8_t*>(body)) : -1;
  ResFileSlot* f = ResSlotOf(id);
  uint8_t b[2];
  if (!f || !ResPreadAll(f->fd, b, 2, gResDesc[id].offset)) return -1;
  return GetLE16(b);
}

void* RefExtractItem(const RefTable* table, Ref ref, void* buffer) {
  ItemPlace ip;
  if (!LocateItem(table, ref, &ip)) return nullptr;
  // LzwExpand takes a length of 0 as the rest of the stream, which could run past the buffer, so
  // an empty item ends here.
  if (ip.size == 0) return buffer;
  bool ok;
  if (ip.lzw) {
    // The source reads from the handle's present position. The items share one stream, so it is
    // expanded from its start and the bytes before the item are skipped.
    ok = lseek(ip.file->fd, off_t(ip.itemsAt), SEEK_SET) >= 0;
    if (ok) {
      LzwFdBounded src{ip.file->fd, ip.itemsStored};
      ok = LzwExpand(LzwFdBoundedSrcInit, LzwFdBoundedSrcGet, &src, LzwMemSinkInit, LzwMemSinkPut, buffer,
                     long(ip.distance), long(ip.size)) == long(ip.size);
    }
  } else {
    ok = ResPreadAll(ip.file->fd, buffer, ip.size, uint64_t(ip.itemsAt) + ip.distance);
  }
  return ok ? buffer : nullptr;
}

void RefExtractInBlocks(const RefTable* table, Ref ref, void* buffer, long blockSize, ResBlockCallback cb) {
  ItemPlace ip;
  if (blockSize <= 0 || !LocateItem(table, ref, &ip) || ip.size == 0) return;
  if (ip.lzw)
    ResExpandInBlocks(ip.file->fd, ip.itemsAt, ip.itemsStored, long(ip.distance), ip.size, buffer, blockSize, cb);
  else
    ResReadInBlocks(ip.file->fd, uint64_t(ip.itemsAt) + ip.distance, ip.size, buffer, blockSize, cb);
}

// Changes the file only, not a loaded body, and takes exactly the old item's size from data. An
// empty item answers 0, like a compressed one.
long RefWriteItem(const RefTable* table, Ref ref, const void* data) {
  ItemPlace ip;
  if (!LocateItem(table, ref, &ip)) return -1;
  if (ip.lzw) return 0;  // cannot be rewritten in place
  if (!ResPwriteAll(ip.file->fd, data, ip.size, uint64_t(ip.itemsAt) + ip.distance)) return -1;
  return long(ip.size);
}

bool ResAddRef(Ref ref, const void* data, uint32_t size) {
  Id id = REFID(ref);
  unsigned i = REFINDEX(ref);
  if (!RefIdValid(ref)) return false;
  ResDesc& d = gResDesc[id];
  // Only a body that its maker holds locked may change under it.
  if (!d.ptr || d.lock == 0 || !RefTableValid(d.ptr, d.size) || i >= 0xFFFF) return false;
  uint8_t* p = static_cast<uint8_t*>(d.ptr);
  uint32_t body = d.size;
  unsigned n = GetLE16(p);
  // Both helpers capture p by reference, so after a MemRealloc p must be set to the new block
  // before they are used.
  auto off = [&](unsigned k) { return GetLE32(p + 2 + 4 * k); };
  auto setOff = [&](unsigned k, uint32_t v) { PutLE32(p + 2 + 4 * k, v); };

  if (i < n) {
    uint32_t start = off(i), oldSize = off(i + 1) - start;
    if (size == oldSize) {
      if (size) memcpy(p + start, data, size);
    } else if (size < oldSize) {
      uint32_t dlt = oldSize - size;
      uint32_t tail = off(i + 1);
      // Closes the gap before the block shrinks. Take offsets 14, 24, 34 and item 0 cut from 10 to
      // 4 bytes: dlt is 6, the 10 bytes at 24 move to 18, and the offsets become 14, 18, 28.
      memmove(p + tail - dlt, p + tail, body - tail);
      for (unsigned k = i + 1; k <= n; ++k) setOff(k, off(k) - dlt);
      if (size) memcpy(p + start, data, size);
      d.size = body - dlt;
      if (void* q = MemRealloc(p, d.size ? d.size : 1)) d.ptr = q;  // a failed shrink keeps the block
    } else {
      uint32_t dlt = size - oldSize;
      if (uint64_t(body) + dlt > RES_MAX_SIZE) return false;
      // Grown before anything moves, so a failure leaves the body and its table as they were.
      uint8_t* q = static_cast<uint8_t*>(MemRealloc(p, body + dlt));
      if (!q) return false;
      p = q;
      d.ptr = q;
      uint32_t tail = off(i + 1);
      memmove(p + tail + dlt, p + tail, body - tail);
      for (unsigned k = i + 1; k <= n; ++k) setOff(k, off(k) + dlt);
      if (size) memcpy(p + start, data, size);
      d.size = body + dlt;
    }
    return true;
  }

  // New entries, the ones between left empty.
  uint32_t k = i + 1 - n;
  uint64_t grown = uint64_t(body) + 4 * uint64_t(k) + size;
  if (grown > RES_MAX_SIZE) return false;
  uint8_t* q = static_cast<uint8_t*>(MemRealloc(p, size_t(grown)));
  if (!q) return false;
  p = q;
  d.ptr = q;
  uint32_t table = RefTableSize(n);
  // The items move first, since the new entries are written over the place where they began.
  memmove(p + table + 4 * k, p + table, body - table);
  for (unsigned j = 0; j <= n; ++j) setOff(j, off(j) + 4 * k);
  uint32_t end = off(n);
  for (unsigned j = n + 1; j <= i; ++j) setOff(j, end);
  setOff(i + 1, end + size);
  PutLE16(p, uint16_t(i + 1));
  if (size) memcpy(p + end, data, size);
  d.size = uint32_t(grown);
  return true;
}
