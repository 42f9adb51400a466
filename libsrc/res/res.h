// Resource files: many blocks of bytes under 16-bit ids in one file, up to 16
// files open at once, one id table across them, a memory cache with an LRU
// list, and a writer for new or changed files.
#pragma once
#include <cstddef>
#include <cstdint>

#include "datapath.h"
#include "lzw.h"

typedef uint16_t Id;
typedef int ResFileNum;
// A compound resource's item: id in the high 16 bits, item index below.
typedef uint32_t Ref;

constexpr Id ID_NULL = 0;
constexpr Id ID_LRU_END = 1;  // its prev is the least recently used resource
constexpr Id ID_MRU_END = 2;  // its next is the most recently used resource
constexpr Id ID_MIN = 3;

constexpr int RES_MAX_FILES = 16;
constexpr uint32_t RES_MAX_SIZE = 0xFFFFFF;  // sizes are 24 bits
constexpr int RES_DESC_STEP = 1024;          // the id table grows by this

// Resource flags, the same in the directory and in memory.
constexpr uint8_t RDF_LZW = 0x01;         // compressed (compound: the items only)
constexpr uint8_t RDF_COMPOUND = 0x02;    // the body begins with a RefTable
constexpr uint8_t RDF_LOADONOPEN = 0x08;  // load as soon as the file is opened
constexpr uint8_t RDF_FOLDERHOOK = 0x10;  // memory only: found in the hook folder

// Open modes.
enum {
  ROM_READ = 0,
  ROM_MODIFY = 1,
  ROM_EDITCREATE = 2,
  ROM_CREATE = 3,
};

struct ResDesc {
  void* ptr;            // null when not loaded
  uint32_t lock : 8;    // nested locks
  uint32_t size : 24;   // size in memory
  uint32_t filenum : 4;
  uint32_t offset : 28;  // 0: in no file; 1: made, not written yet
  Id prev, next;         // LRU links, 0 when not on the list
};

struct ResDesc2 {
  uint8_t flags;
  uint8_t type;
};

// The id table: descriptors, then flags-and-type, then stored sizes.
extern ResDesc* gResDesc;
extern ResDesc2* gResDesc2;
extern Id resDescMax;  // highest id the table holds

extern Datapath res_datapath;
// Optional scratch buffer for the writer; null by default.
extern void* restemp_buffer;
extern long restemp_buffer_size;

inline bool ResIdValid(Id id) { return id >= ID_MIN && id <= resDescMax; }
inline ResDesc* RESDESC(Id id) { return &gResDesc[id]; }
inline ResDesc2* RESDESC2(Id id) { return &gResDesc2[id]; }
inline void* ResPtr(Id id) { return ResIdValid(id) ? gResDesc[id].ptr : nullptr; }
inline uint32_t ResSize(Id id) { return ResIdValid(id) ? gResDesc[id].size : 0; }
inline uint8_t ResFlags(Id id) { return ResIdValid(id) ? gResDesc2[id].flags : 0; }
inline uint8_t ResType(Id id) { return ResIdValid(id) ? gResDesc2[id].type : 0; }
inline bool ResInUse(Id id) { return ResIdValid(id) && gResDesc[id].offset != 0; }
inline bool ResIsCompound(Id id) { return (ResFlags(id) & RDF_COMPOUND) != 0; }

inline Ref MKREF(Id id, unsigned index) { return (Ref(id) << 16) | (index & 0xFFFF); }
inline Id REFID(Ref r) { return Id(r >> 16); }
inline unsigned REFINDEX(Ref r) { return r & 0xFFFF; }

// --- files, ids and the writer -------------------------------------------------

void ResStartup();
void ResShutdown();
void ResAddSearchPath(const char* folders);  // separated by "+" or ";"

// A ResFileNum, or -1 no free slot, -2 cannot open or create, -3 not a
// resource file (signature, or a header or directory that does not fit the
// file), -4 no memory for the edit information or the id table.
ResFileNum ResOpenResFile(const char* name, int mode, bool keepEditInfo = false);
// 0, or -1 when the directory or header could not be written back.
int ResCloseResFile(ResFileNum num);
ResFileNum ResFreeFileSlot();
// The open descriptor of the file a resource is stored in, for readers that
// stream a stored body themselves (with positioned reads); -1 when the id is
// not stored in an open file.
int ResFileHandle(Id id);

typedef void (*ResFolderHookFunc)(long size, Id id);
void ResSetFolderHook(const char* folder, ResFolderHookFunc func);

// The library owns data from now on (frees it like loaded data); lock count
// 1, so the cache never drops it. False (data not taken) for a bad id, size
// or slot, or when the id table cannot grow.
bool ResMake(Id id, void* data, uint32_t size, uint8_t type, ResFileNum num, uint8_t flags);
// An empty compound resource: count 0, one offset 6.
bool ResMakeCompound(Id id, uint8_t type, ResFileNum num, uint8_t flags);
// Clears the descriptor without freeing the data (the caller keeps it).
void ResUnmake(Id id);
// Writes a made or changed resource to its file: the bytes written (table,
// data and padding), or -1 (nothing changed) when it cannot be written.
long ResWrite(Id id);
void ResSetComment(ResFileNum num, const char* comment);
// True when the id had an entry in its file's directory, now erased.
bool ResEraseIfInFile(Id id);
void ResKill(Id id);
// Stored bytes reclaimed (0 without edit information), -1 when the file
// could not be rewritten.
long ResPack(ResFileNum num);
bool ResMoveStored(int fd, uint32_t to, uint32_t from, uint32_t length);
bool ResGrowDescTable(Id id);
void ResCompactDescTable();

// A directory entry of a file open with edit information.
struct ResDirInfo {
  Id id;  // 0: erased
  uint32_t size;
  uint8_t flags;
  uint32_t csize;  // stored size
  uint8_t type;
  uint32_t offset;  // where its stored bytes begin
};
// Entries in the directory, -1 without edit information.
int ResDirCount(ResFileNum num);
bool ResDirGet(ResFileNum num, int index, ResDirInfo* out);

// --- access and cache ----------------------------------------------------------

void* ResLockData(Id id);
void ResUnlockData(Id id);
void* ResGetData(Id id);
// The whole resource, expanded, into the caller's buffer of at least its
// size: the buffer, null when it cannot be read.
void* ResExtractData(Id id, void* buffer);
// Bytes offset .. offset + count - 1 of a plain resource (neither compressed
// nor compound) from its file into buffer[0 .. count - 1]. False, reading
// nothing, when the resource is not plain or not in an open file, or when the
// range passes its size; false also when the read comes up short.
bool ResExtractRange(Id id, void* buffer, uint32_t offset, uint32_t count);
void ResDropData(Id id);
void ResDeleteEntry(Id id);
void* ResLoadResource(Id id);
// False when the resource cannot be read whole from its file.
bool ResRetrieve(Id id, void* buffer);

// Gets (buffer, bytes in it, block number from 0); answers the next block
// size, or 0 or less to keep the present one.
typedef long (*ResBlockCallback)(void* buffer, long bytes, long blockNum);
void ResExtractInBlocks(Id id, void* buffer, long blockSize, ResBlockCallback cb);

typedef void* (*ResOutOfMemoryHandler)(size_t size);
size_t ResSetMemoryCap(size_t bytes);  // 0: none; answers the old cap
void ResSetOutOfMemoryHandler(ResOutOfMemoryHandler handler);  // null: the default
void* ResRunOutOfMemoryHandler(size_t size);
void* ResFreeLruMemory(size_t size);
size_t ResMemoryInUse();

void* ResMalloc(size_t size);
void* ResRealloc(void* p, size_t size);
void ResFree(void* p);

// --- compound resources --------------------------------------------------------

// The start of a compound body: u16 count n, then n + 1 u32 offsets from the
// body's start (little-endian, unaligned). Read it with the accessors.
struct RefTable;
uint16_t RefTableCount(const RefTable* t);
uint32_t RefTableOffset(const RefTable* t, unsigned i);
inline uint32_t RefTableSize(unsigned n) { return 6 + 4 * n; }
// True when the table fits the body and its offsets ascend within it.
bool RefTableValid(const void* body, uint32_t size);

void* RefLockItem(Ref ref);  // unlock with ResUnlockData(REFID(ref))
void* RefGetItem(Ref ref);
// The bytes of an item of a compound resource that is in memory (after
// RefLockItem or RefGetItem); 0 when it is not in memory or has no such item.
uint32_t RefItemSize(Ref ref);
// A new block (MemAlloc; the caller frees it) with the table read from the
// file; null when not compound or damaged.
RefTable* RefReadTable(Id id);
int RefReadTableInto(Id id, void* buffer, size_t size);
int RefItemCount(Id id);
void* RefExtractItem(const RefTable* table, Ref ref, void* buffer);
void RefExtractInBlocks(const RefTable* table, Ref ref, void* buffer, long blockSize, ResBlockCallback cb);
long RefWriteItem(const RefTable* table, Ref ref, const void* data);
bool RefIdValid(Ref ref);
bool ResAddRef(Ref ref, const void* data, uint32_t size);
