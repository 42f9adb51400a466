/*
 * Compresses and expands LZW streams of fixed-width codes, taking bytes from a source callback and
 * giving them to a sink callback. LzwCompress finds the longest known string with LzwFindSlot and
 * packs its code with EmitCode; LzwExpand reads codes with LzwReadCode, rebuilds strings with
 * LzwDecodeString and passes them through Output. Both call the init functions with end 0 before
 * the first byte and 1 after the last, which is when the handle sink flushes. Work area, bit
 * buffers and source and sink state are shared file-wide, so one run must end before another
 * starts.
 */
#include "lzw.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "memall.h"

namespace {

// Work area layout. While compressing: hash, prefix and character tables and
// the handle sink's buffer. While expanding the hash table is free, so the
// string stack (room for the longest string, 16,127 bytes) and the handle
// source's buffer live there.
constexpr size_t kHashOff = 0;
constexpr size_t kStackOff = 0;
constexpr size_t kStackSize = 16384;
// Overlaps the hash table, so the handle sources can feed LzwExpand but not LzwCompress.
constexpr size_t kReadBufOff = kStackOff + kStackSize;
constexpr size_t kPrefixOff = 36096;
constexpr size_t kCharOff = 72192;
constexpr size_t kWriteBufOff = 90240;
constexpr size_t kIoBufSize = 512;
constexpr size_t kAlignSlack = 16;
static_assert(kReadBufOff + kIoBufSize <= kPrefixOff, "read buffer overlaps the prefix table");
static_assert(kHashOff + LZW_TABLE_SIZE * 2 <= kPrefixOff, "hash table too large");
static_assert(kPrefixOff + LZW_TABLE_SIZE * 2 <= kCharOff, "prefix table too large");
static_assert(kCharOff + LZW_TABLE_SIZE <= kWriteBufOff, "character table too large");
static_assert(kWriteBufOff + kIoBufSize + kAlignSlack <= size_t(LZW_BUFF_SIZE), "work area too small");

// Kept apart from the aligned base, because MemFree needs the pointer MemAlloc gave.
void* lzwArea = nullptr;  // as allocated or handed in
bool lzwOwned = false;
int16_t* lzwHash = nullptr;
// LzwCompress indexes the prefix and character tables by hash slot, LzwExpand by code.
uint16_t* lzwPrefix = nullptr;
uint8_t* lzwChar = nullptr;
uint8_t* lzwStack = nullptr;
uint8_t* lzwReadBuf = nullptr;
uint8_t* lzwWriteBuf = nullptr;

// Shared bit buffers, reset at the start of every run.
uint32_t lzwInBits = 0;
int lzwInCount = 0;

void LzwLayout(void* area) {
  // A caller's area may be unaligned; the tables hold 16-bit codes.
  uintptr_t a = (reinterpret_cast<uintptr_t>(area) + (kAlignSlack - 1)) & ~uintptr_t(kAlignSlack - 1);
  uint8_t* base = reinterpret_cast<uint8_t*>(a);
  lzwArea = area;
  lzwHash = reinterpret_cast<int16_t*>(base + kHashOff);
  lzwStack = base + kStackOff;
  lzwReadBuf = base + kReadBufOff;
  lzwPrefix = reinterpret_cast<uint16_t*>(base + kPrefixOff);
  lzwChar = base + kCharOff;
  lzwWriteBuf = base + kWriteBufOff;
}

void LzwClearLayout() {
  lzwArea = nullptr;
  lzwOwned = false;
  lzwHash = nullptr;
  lzwPrefix = nullptr;
  lzwChar = nullptr;
  lzwStack = nullptr;
  lzwReadBuf = nullptr;
  lzwWriteBuf = nullptr;
}

// --- sources and sinks ---------------------------------------------------

const uint8_t* memSrcPtr = nullptr;
const uint8_t* memSrcEnd = nullptr;

int fdSrc = -1;
uint32_t fdSrcLeft = 0;  // bytes still allowed from the handle
size_t fdSrcPos = 0, fdSrcLen = 0;
bool fdSrcDone = false;

FILE* fpSrc = nullptr;
uint8_t* memSinkPtr = nullptr;
int fdSink = -1;
size_t fdSinkCount = 0;
bool fdSinkFailed = false;
FILE* fpSink = nullptr;

void FdSrcStart(int fd, uint32_t limit) {
  fdSrc = fd;
  fdSrcLeft = limit;
  fdSrcPos = fdSrcLen = 0;
  fdSrcDone = false;
}

// Serves bytes from the handle through the read buffer. At the limit, at end of file or on an
// error it answers 0xFF on each further call instead of failing.
uint8_t FdSrcNext() {
  if (fdSrcPos >= fdSrcLen) {
    if (fdSrcDone || fdSrcLeft == 0) return 0xFF;
    size_t want = fdSrcLeft < kIoBufSize ? fdSrcLeft : kIoBufSize;
    ssize_t got;
    do {
      got = read(fdSrc, lzwReadBuf, want);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
      fdSrcDone = true;
      return 0xFF;
    }
    fdSrcLeft -= uint32_t(got);
    fdSrcLen = size_t(got);
    fdSrcPos = 0;
  }
  return lzwReadBuf[fdSrcPos++];
}

// write may take fewer bytes than asked, so the loop goes on with the rest; a call broken by a
// signal is repeated.
bool WriteAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

// The count is cleared on failure too, so the buffer keeps room and the run goes on; the loss
// shows only in LzwFdSinkFailed, until the next sink init clears it.
void FdSinkFlush() {
  if (fdSinkCount && !WriteAll(fdSink, lzwWriteBuf, fdSinkCount)) fdSinkFailed = true;
  fdSinkCount = 0;
}

}  // namespace

void LzwMemSrcInit(void* arg, int end) {
  if (!end) {
    memSrcPtr = static_cast<const uint8_t*>(arg);
    memSrcEnd = nullptr;
  }
}
// No end check: the caller's size or the stream's end code must stop the run in time.
uint8_t LzwMemSrcGet() { return *memSrcPtr++; }

void LzwMemBoundedSrcInit(void* arg, int end) {
  if (!end) {
    const LzwMemBounded* m = static_cast<const LzwMemBounded*>(arg);
    memSrcPtr = m->p;
    memSrcEnd = m->p + m->len;
  }
}
uint8_t LzwMemBoundedSrcGet() { return memSrcPtr < memSrcEnd ? *memSrcPtr++ : 0xFF; }

void LzwFdSrcInit(void* arg, int end) {
  if (!end) FdSrcStart(int(reinterpret_cast<intptr_t>(arg)), UINT32_MAX);
}
uint8_t LzwFdSrcGet() { return FdSrcNext(); }

void LzwFdBoundedSrcInit(void* arg, int end) {
  if (!end) {
    const LzwFdBounded* b = static_cast<const LzwFdBounded*>(arg);
    FdSrcStart(b->fd, b->len);
  }
}
uint8_t LzwFdBoundedSrcGet() { return FdSrcNext(); }

void LzwFpSrcInit(void* arg, int end) {
  if (!end) fpSrc = static_cast<FILE*>(arg);
}
uint8_t LzwFpSrcGet() { return uint8_t(fgetc(fpSrc)); }  // EOF reads as 0xFF

void LzwMemSinkInit(void* arg, int end) {
  if (!end) memSinkPtr = static_cast<uint8_t*>(arg);
}
void LzwMemSinkPut(uint8_t b) { *memSinkPtr++ = b; }

void LzwFdSinkInit(void* arg, int end) {
  if (!end) {
    fdSink = int(reinterpret_cast<intptr_t>(arg));
    fdSinkCount = 0;
    fdSinkFailed = false;
  } else {
    FdSinkFlush();
  }
}
void LzwFdSinkPut(uint8_t b) {
  lzwWriteBuf[fdSinkCount++] = b;
  if (fdSinkCount == kIoBufSize) FdSinkFlush();
}
bool LzwFdSinkFailed() { return fdSinkFailed; }

void LzwFpSinkInit(void* arg, int end) {
  if (!end) fpSink = static_cast<FILE*>(arg);
}
void LzwFpSinkPut(uint8_t b) { fputc(b, fpSink); }

// --- work area -------------------------------------------------------------

void LzwStartup() {
  static bool registered = false;
  if (!registered) {
    registered = true;
    atexit(LzwFreeBuffer);
  }
}

int LzwAllocBuffer() {
  if (lzwArea) return 0;
  void* p = MemAlloc(size_t(LZW_BUFF_SIZE));
  if (!p) return -1;
  LzwLayout(p);
  lzwOwned = true;
  return 0;
}

int LzwSetBuffer(void* area, long size) {
  if (!area || size < LZW_BUFF_SIZE) return -1;
  LzwFreeBuffer();
  LzwLayout(area);
  lzwOwned = false;
  return 0;
}

void LzwFreeBuffer() {
  // A caller's area is only forgotten: its owner frees it.
  if (lzwOwned) MemFree(lzwArea);
  LzwClearLayout();
}

// --- codes -------------------------------------------------------------------

unsigned LzwReadCode(LzwSourceByte srcGet) {
  // Tops up to at least 25 bits. With 14-bit codes the first call reads 4 bytes and keeps 18 bits,
  // the next reads 1 and keeps 12. The source may thus be read past the byte that completes the
  // end code.
  while (lzwInCount <= 24) {
    lzwInBits |= uint32_t(srcGet()) << (24 - lzwInCount);
    lzwInCount += 8;
  }
  unsigned code = lzwInBits >> (32 - LZW_BITS);
  lzwInBits <<= LZW_BITS;
  lzwInCount -= int(LZW_BITS);
  return code;
}

// Returns the slot holding the pair (prefix, c), or the empty slot where it belongs. Prefix 66
// with c 65 starts at (65 << 6) ^ 66 = 4098. On a clash it steps back by a fixed d that depends on
// h; for h 0 that would be the whole table and would land on 0 again, hence 1.
unsigned LzwFindSlot(unsigned prefix, uint8_t c) {
  int h = int((unsigned(c) << 6) ^ prefix);
  int d = h == 0 ? 1 : int(LZW_TABLE_SIZE) - h;
  while (lzwHash[h] != -1 && (lzwPrefix[h] != prefix || lzwChar[h] != c)) {
    h -= d;
    if (h < 0) h += int(LZW_TABLE_SIZE);
  }
  return unsigned(h);
}

// Follows the prefix links from last character to first and writes backwards from out, so the
// string reads forwards from the returned start.
uint8_t* LzwDecodeString(uint8_t* out, unsigned code) {
  // Every prefix is below its code, so the chain ends; the stack's floor is
  // only a backstop.
  while (code >= LZW_FIRST_CODE && out > lzwStack + 1) {
    *--out = lzwChar[code];
    code = lzwPrefix[code];
  }
  *--out = uint8_t(code);
  return out;
}

namespace {

// Compressor output state.
uint32_t outBits;
int outCount;
long outWritten, outLimit;
LzwSinkByte outPut;

bool EmitCode(unsigned code) {
  // At most 7 bits wait here between calls, so a 14-bit code fits in the word.
  outBits |= uint32_t(code) << (32 - LZW_BITS - outCount);
  outCount += int(LZW_BITS);
  while (outCount >= 8) {
    if (outWritten + 1 > outLimit) return false;
    outPut(uint8_t(outBits >> 24));
    outBits <<= 8;
    outCount -= 8;
    ++outWritten;
  }
  return true;
}

// 0xFF in both bytes reads as -1, the mark of an empty slot.
void ClearHash() { memset(lzwHash, 0xFF, LZW_TABLE_SIZE * sizeof(int16_t)); }

// Codes keep counting once the table is full; this many codes after it
// filled, the table is reset.
constexpr unsigned kResetAfter = 0x43E5;

}  // namespace

long LzwCompress(LzwInitFunc srcInit, LzwSourceByte srcGet, void* srcArg, long srcSize,
                 LzwInitFunc sinkInit, LzwSinkByte sinkPut, void* sinkArg, long destSizeMax) {
  if (LzwAllocBuffer() < 0) return -1;
  srcInit(srcArg, 0);
  sinkInit(sinkArg, 0);
  ClearHash();
  unsigned next = LZW_FIRST_CODE;
  outBits = 0;
  outCount = 0;
  outWritten = 0;
  outLimit = destSizeMax;
  outPut = sinkPut;
  bool ok = true;

  if (srcSize > 0) {
    // s is the code of the string matched so far. With F the first free code, ABABA gives A, B, F,
    // A: F is defined as AB when the first A is emitted, and matched at the second AB.
    unsigned s = srcGet();
    for (long i = 1; i < srcSize && ok; ++i) {
      uint8_t c = srcGet();
      unsigned h = LzwFindSlot(s, c);
      if (lzwHash[h] != -1) {
        s = unsigned(lzwHash[h]);
        continue;
      }
      ok = EmitCode(s);
      if (next <= LZW_MAX_CODE) {
        lzwHash[h] = int16_t(next);
        lzwPrefix[h] = uint16_t(s);
        lzwChar[h] = c;
        ++next;
      } else if (next <= kResetAfter) {
        ++next;
      } else if (ok) {
        // s becomes c below, and with an empty table the next data code is that single byte, as
        // LzwExpand expects after a reset.
        ok = EmitCode(LZW_RESET_CODE);
        ClearHash();
        next = LZW_FIRST_CODE;
      }
      s = c;
    }
    if (ok) ok = EmitCode(s);
  }
  // End code, then 14 zero bits to push out its last byte; the rest drops.
  if (ok) ok = EmitCode(LZW_END_CODE);
  if (ok) ok = EmitCode(0);

  srcInit(srcArg, 1);
  sinkInit(sinkArg, 1);
  return ok ? outWritten : -1;
}

namespace {

long expSkip, expLimit, expEmitted;
LzwSinkByte expPut;

// False once the limit is reached: the run ends.
inline bool Output(uint8_t b) {
  // Skipped bytes do not count towards the limit: skip 10 and length 4 deliver bytes 10 to 13,
  // counted from 0, and the next one ends the run.
  if (expSkip > 0) {
    --expSkip;
    return true;
  }
  if (expLimit && expEmitted >= expLimit) return false;
  expPut(b);
  ++expEmitted;
  return true;
}

}  // namespace

// Returns the bytes delivered, without the skipped ones. A damaged stream gives a short count and
// no other sign; 0 also stands for a failed work area.
long LzwExpand(LzwInitFunc srcInit, LzwSourceByte srcGet, void* srcArg,
               LzwInitFunc sinkInit, LzwSinkByte sinkPut, void* sinkArg, long skip, long length) {
  if (LzwAllocBuffer() < 0) return 0;
  srcInit(srcArg, 0);
  sinkInit(sinkArg, 0);
  lzwInBits = 0;
  lzwInCount = 0;
  expSkip = skip > 0 ? skip : 0;
  expLimit = length > 0 ? length : 0;
  expEmitted = 0;
  expPut = sinkPut;
  uint8_t* const top = lzwStack + kStackSize;

  unsigned next = LZW_FIRST_CODE;
  unsigned old = 0;
  uint8_t first = 0;
  bool restart = true;  // at the start and after a reset: a single byte
  unsigned code = LzwReadCode(srcGet);
  for (;;) {
    if (restart) {
      while (code == LZW_RESET_CODE) code = LzwReadCode(srcGet);
      // Only a single byte can open a stream; anything else is damage.
      if (code >= LZW_FIRST_CODE) break;
      next = LZW_FIRST_CODE;
      old = code;
      first = uint8_t(code);
      restart = false;
      if (!Output(first)) break;
      code = LzwReadCode(srcGet);
      continue;
    }
    if (code == LZW_END_CODE) break;
    if (code == LZW_RESET_CODE) {
      restart = true;
      code = LzwReadCode(srcGet);
      continue;
    }
    uint8_t* p;
    // Arises when a string is used right after its definition: AAA is sent as A, F, with F the
    // first free code. At F, old and first are both A, so the string is A plus A.
    if (code == next) {
      // The string being defined by this very step.
      top[-1] = first;
      p = LzwDecodeString(top - 1, old);
    } else if (code > next) {
      break;  // refers to nothing defined yet
    } else {
      p = LzwDecodeString(top, code);
    }
    first = *p;
    bool more = true;
    for (; p < top && more; ++p) more = Output(*p);
    if (!more) break;
    // Defines the previous string plus this one's first byte, one step behind the compressor. A
    // full table is left as it is until a reset.
    if (next <= LZW_MAX_CODE) {
      lzwPrefix[next] = uint16_t(old);
      lzwChar[next] = first;
      ++next;
    }
    old = code;
    code = LzwReadCode(srcGet);
  }

  // Runs for a damaged stream as well, so bytes already produced are flushed.
  srcInit(srcArg, 1);
  sinkInit(sinkArg, 1);
  return expEmitted;
}
