// Inside the resource library.
#pragma once
#include <cstdint>
#include <cstring>

#include "qzbytes.h"
#include "res.h"

constexpr size_t RES_HEADER_SIZE = 128;
constexpr size_t RES_SIG_SIZE = 16;
extern const char RES_SIGNATURE[RES_SIG_SIZE + 1];
constexpr size_t RES_COMMENT_OFF = 16;
constexpr size_t RES_COMMENT_SIZE = 96;
constexpr size_t RES_COMMENT_MAX = 94;
constexpr size_t RES_DIROFF_OFF = 124;
constexpr uint32_t RES_FIRST_DATA = 128;
constexpr size_t RES_DIRHDR_SIZE = 6;
constexpr size_t RES_DIRENTRY_SIZE = 10;
constexpr uint32_t RES_DIR_STEP = 128;
constexpr uint32_t RES_MAX_OFFSET = 1u << 28;  // offsets are 28 bits

// Edit-information flags.
constexpr uint16_t REF_HOLES = 0x01;
constexpr uint16_t REF_NEWFILE = 0x02;

struct ResDirEntry {
  Id id;
  uint32_t size;  // in memory
  uint8_t flags;
  uint32_t csize;  // stored
  uint8_t type;
};

struct ResEditInfo {
  uint16_t flags;
  uint8_t header[RES_HEADER_SIZE];
  ResDirEntry* dir;
  uint32_t count;
  uint32_t capacity;  // a multiple of 128
  uint32_t firstData;
  uint32_t dataEnd;  // a multiple of 4
};

struct ResFileSlot {
  int fd;  // -1 when free
  bool writable;
  ResEditInfo* edit;
};

extern ResFileSlot resFile[RES_MAX_FILES];
// Stored size per id, beside the descriptors.
extern uint32_t* gResCSize;

inline uint32_t RoundUp4(uint64_t v) { return uint32_t((v + 3) & ~uint64_t(3)); }

// Whole reads and writes at an offset; false when short.
bool ResPreadAll(int fd, void* buf, size_t n, uint64_t at);
bool ResPwriteAll(int fd, const void* buf, size_t n, uint64_t at);

// The file slot holding a stored resource, or null.
ResFileSlot* ResSlotOf(Id id);

// LRU list.
void ResLruAdd(Id id);  // at the most-recently-used end
void ResLruRemove(Id id);

// Directory entry index of a live id in a file's edit information, -1 when none.
int ResDirFind(const ResEditInfo* e, Id id);
// Erases entry k (id 0, holes flag); packs at once in a file created this run.
void ResEraseEntry(ResFileNum num, int k);

// Clears an id that a newer file or ResMake replaces. Locked data stays
// valid for its holder (an orphan) until the holder's last unlock.
void ResReplaceEntry(Id id);
// True when an unlock of id went to an orphan.
bool ResOrphanUnlock(Id id);
void ResOrphanFreeAll();

ResFolderHookFunc ResGetFolderHook();

// Piecewise reading for ResExtractInBlocks and RefExtractInBlocks.
bool ResExpandInBlocks(int fd, uint32_t at, uint32_t stored, long skip, uint32_t count, void* buffer,
                       long blockSize, ResBlockCallback cb);
bool ResReadInBlocks(int fd, uint64_t at, uint32_t count, void* buffer, long blockSize, ResBlockCallback cb);
// Reset cap, counter and handler for a fresh start.
void ResMemReset();
