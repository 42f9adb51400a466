// Loading, locking and the cache of resources.
#include <unistd.h>

#include <cstring>

#include "dbg.h"
#include "memall.h"
#include "resint.h"

namespace {

// Expands count bytes (skip first) of the stream stored at `at` (stored
// bytes) into buffer: true when exactly count bytes came out.
bool ExpandFromFile(int fd, uint32_t at, uint32_t stored, long skip, uint32_t count, LzwInitFunc sinkInit,
                    LzwSinkByte sinkPut, void* sinkArg) {
  if (count == 0) return true;  // a length of 0 would mean the whole stream
  if (lseek(fd, off_t(at), SEEK_SET) < 0) return false;
  LzwFdBounded src{fd, stored};
  long n = LzwExpand(LzwFdBoundedSrcInit, LzwFdBoundedSrcGet, &src, sinkInit, sinkPut, sinkArg, skip, long(count));
  return n == long(count);
}

// The block sink: fills the caller's buffer and hands over each block.
uint8_t* blkBuf;
// Kept at file level because a sink's byte routine takes no argument. This allows one run at a
// time: a callback that expands another resource in blocks would overwrite them. blkLeft counts
// the bytes not yet handed over.
long blkSize, blkFill, blkNum, blkLeft;
ResBlockCallback blkCb;

void BlockSinkInit(void* arg, int end) {
  // The end call has nothing to flush: blkSize never exceeds blkLeft, so the last block of a full
  // run has already gone out.
  if (end) return;
  blkBuf = static_cast<uint8_t*>(arg);
  blkFill = 0;
  blkNum = 0;
}

void BlockSinkPut(uint8_t b) {
  // The size is 0 once the last block is out, and later bytes are dropped.
  if (blkSize <= 0) return;
  blkBuf[blkFill++] = b;
  if (blkFill < blkSize) return;
  long next = blkCb(blkBuf, blkFill, blkNum++);
  blkLeft -= blkFill;
  blkFill = 0;
  if (next > 0) blkSize = next;
  // A count of 1000 with blocks of 400 gives 400, 400 and 200. A larger size answered by the
  // callback must still fit the caller's buffer.
  if (blkSize > blkLeft) blkSize = blkLeft;
}

}  // namespace

// Shared with the compound resources.
bool ResExpandInBlocks(int fd, uint32_t at, uint32_t stored, long skip, uint32_t count, void* buffer,
                       long blockSize, ResBlockCallback cb) {
  blkSize = blockSize < long(count) ? blockSize : long(count);
  blkLeft = long(count);
  blkCb = cb;
  return ExpandFromFile(fd, at, stored, skip, count, BlockSinkInit, BlockSinkPut, buffer);
}

// blockSize must be above 0 on entry, or count would never fall. A read that fails midway answers
// false after earlier blocks have been handed over.
bool ResReadInBlocks(int fd, uint64_t at, uint32_t count, void* buffer, long blockSize, ResBlockCallback cb) {
  long num = 0;
  while (count > 0) {
    uint32_t n = uint32_t(blockSize) < count ? uint32_t(blockSize) : count;
    if (!ResPreadAll(fd, buffer, n, at)) return false;
    at += n;
    count -= n;
    long next = cb(buffer, long(n), num++);
    if (next > 0) blockSize = next;
  }
  return true;
}

bool ResRetrieve(Id id, void* buffer) {
  ResFileSlot* f = ResSlotOf(id);
  if (!f) return false;
  const ResDesc& d = gResDesc[id];
  uint8_t flags = gResDesc2[id].flags;
  uint32_t stored = gResCSize[id];
  uint8_t* p = static_cast<uint8_t*>(buffer);
  uint32_t size = d.size, at = d.offset, table = 0;
  if (flags & RDF_COMPOUND) {
    // The table is stored plain, whatever the items are.
    if (size < 2 || !ResPreadAll(f->fd, p, 2, at)) return false;
    table = RefTableSize(GetLE16(p));
    if (table > size || table > stored || !ResPreadAll(f->fd, p + 2, table - 2, at + 2)) return false;
  }
  uint32_t rest = size - table;
  bool ok;
  if (flags & RDF_LZW)
    ok = ExpandFromFile(f->fd, at + table, stored - table, 0, rest, LzwMemSinkInit, LzwMemSinkPut, p + table);
  else
    ok = rest <= stored - table && ResPreadAll(f->fd, p + table, rest, uint64_t(at) + table);
  if (ok && (flags & RDF_COMPOUND)) ok = RefTableValid(p, size);
  if (!ok) return false;
  // The hook hears of a resource only after a good read, and the size it gets leaves out a
  // compound's table: 50 bytes with n = 2 are reported as 36.
  if ((flags & RDF_FOLDERHOOK) && ResGetFolderHook()) ResGetFolderHook()(long(rest), id);
  return true;
}

// Leaves the body neither locked nor on the LRU list; the caller must do one of the two.
void* ResLoadResource(Id id) {
  if (!ResSlotOf(id) || gResDesc[id].size == 0) return nullptr;
  void* p = MemAlloc(gResDesc[id].size);
  if (!p) return nullptr;
  if (!ResRetrieve(id, p)) {
    DbgWarning("ResLoadResource: id %d cannot be read\n", int(id));
    MemFree(p);
    return nullptr;
  }
  gResDesc[id].ptr = p;
  return p;
}

void* ResLockData(Id id) {
  if (!ResIdValid(id)) return nullptr;
  ResDesc& d = gResDesc[id];
  if (!d.ptr) {
    if (!ResLoadResource(id)) return nullptr;
  } else if (d.lock == 0) {
    // The list is for loaded, unlocked resources, so the first lock takes the id off. A body
    // loaded just now was not on it.
    ResLruRemove(id);
  }
  // The count has 8 bits: one more at 255 would wrap to 0 and make a locked body look unlocked.
  if (d.lock < 255)
    d.lock = d.lock + 1;
  else
    DbgWarning("ResLockData: id %d locked 255 times\n", int(id));
  return d.ptr;
}

void ResUnlockData(Id id) {
  // Orphans first: the table may have shrunk below a replaced id since.
  if (ResOrphanUnlock(id)) return;
  if (!ResIdValid(id)) return;
  ResDesc& d = gResDesc[id];
  if (d.lock == 0) {
    DbgWarning("ResUnlockData: id %d is not locked\n", int(id));
    return;
  }
  d.lock = d.lock - 1;
  // ptr is null when ResDropData freed the body under its lock; such an id must not enter the
  // list.
  if (d.lock == 0 && d.ptr) ResLruAdd(id);
}

void* ResGetData(Id id) {
  if (!ResIdValid(id)) return nullptr;
  ResDesc& d = gResDesc[id];
  if (!d.ptr) {
    if (!ResLoadResource(id)) return nullptr;
    if (d.lock == 0) ResLruAdd(id);
  } else if (d.lock == 0 && gResDesc[ID_MRU_END].next != id) {
    // A use moves the id to the recently used end; nothing is done when it is there already.
    ResLruRemove(id);
    ResLruAdd(id);
  }
  return d.ptr;
}

void* ResExtractData(Id id, void* buffer) { return ResRetrieve(id, buffer) ? buffer : nullptr; }

// Frees a locked body too and leaves its lock count. The offset stays, so the next access reads a
// stored resource from its file again.
void ResDropData(Id id) {
  if (!ResIdValid(id)) return;
  ResDesc& d = gResDesc[id];
  if (!d.ptr) return;
  if (d.lock == 0) ResLruRemove(id);
  void* p = d.ptr;
  d.ptr = nullptr;
  MemFree(p);
}

void ResDeleteEntry(Id id) {
  if (!ResIdValid(id) || gResDesc[id].offset == 0) return;
  ResDesc& d = gResDesc[id];
  if (d.ptr) {
    ResLruRemove(id);
    MemFree(d.ptr);
  }
  memset(&d, 0, sizeof d);
  gResDesc2[id] = ResDesc2{0, 0};
  gResCSize[id] = 0;
}

void ResExtractInBlocks(Id id, void* buffer, long blockSize, ResBlockCallback cb) {
  ResFileSlot* f = ResSlotOf(id);
  if (!f || gResDesc[id].size == 0 || blockSize <= 0) return;
  const ResDesc& d = gResDesc[id];
  uint8_t flags = gResDesc2[id].flags;
  if (!(flags & RDF_LZW)) {
    // A plain compound resource goes out whole, with its table in the first bytes.
    ResReadInBlocks(f->fd, d.offset, d.size, buffer, blockSize, cb);
  } else if (!(flags & RDF_COMPOUND)) {
    ResExpandInBlocks(f->fd, d.offset, gResCSize[id], 0, d.size, buffer, blockSize, cb);
  }
  // Compressed and compound: item by item (RefExtractInBlocks).
}
