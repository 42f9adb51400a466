// Opening and closing resource files, the id table and the search path.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "dbg.h"
#include "memall.h"
#include "qzpath.h"
#include "resint.h"

// The array has one place more than RES_SIG_SIZE for the closing zero, which is neither compared
// nor copied into a header.
const char RES_SIGNATURE[RES_SIG_SIZE + 1] = "QZ Res File v2\r\n";

// Three parallel arrays in one block that begins at gResDesc, so only that pointer is freed.
// ResResizeDescTable replaces the block, so a pointer or reference into it must not be kept across
// a call that can grow or compact the table.
ResDesc* gResDesc = nullptr;
ResDesc2* gResDesc2 = nullptr;
uint32_t* gResCSize = nullptr;
Id resDescMax = 0;

Datapath res_datapath;
void* restemp_buffer = nullptr;
long restemp_buffer_size = 0;

// A slot is free when its fd is -1. ResStartup sets this, since the zero of static storage would
// read as an open handle 0.
ResFileSlot resFile[RES_MAX_FILES];

namespace {

bool resStarted = false;
bool resPushedAllocator = false;
// A full table holds 65536 ids, one more than an Id can express, hence the 32 bits.
uint32_t resDescCount = 0;  // ids the table holds (resDescMax + 1)

char resHookFolder[DATAPATH_NAME_MAX];
ResFolderHookFunc resHookFunc = nullptr;

constexpr size_t kDescBytes = sizeof(ResDesc) + sizeof(ResDesc2) + sizeof(uint32_t);

// One block: descriptors, flags-and-type, stored sizes. Built anew and copied
// across, so a purge run from inside the allocation only ever touches the
// old table, which is then copied.
bool ResResizeDescTable(uint32_t count) {
  uint8_t* blk = static_cast<uint8_t*>(MemAlloc(size_t(count) * kDescBytes));
  if (!blk) return false;
  memset(blk, 0, size_t(count) * kDescBytes);
  ResDesc* d = reinterpret_cast<ResDesc*>(blk);
  ResDesc2* d2 = reinterpret_cast<ResDesc2*>(blk + count * sizeof(ResDesc));
  // count comes in steps of RES_DESC_STEP, so the 2-byte flags-and-type entries in front leave the
  // stored sizes aligned.
  uint32_t* cs = reinterpret_cast<uint32_t*>(blk + count * (sizeof(ResDesc) + sizeof(ResDesc2)));
  uint32_t keep = resDescCount < count ? resDescCount : count;
  if (gResDesc) {
    memcpy(d, gResDesc, keep * sizeof(ResDesc));
    memcpy(d2, gResDesc2, keep * sizeof(ResDesc2));
    memcpy(cs, gResCSize, keep * sizeof(uint32_t));
    MemFree(gResDesc);
  }
  gResDesc = d;
  gResDesc2 = d2;
  gResCSize = cs;
  resDescCount = count;
  resDescMax = Id(count - 1);
  return true;
}

struct DirCheck {
  uint32_t dirOff, count, firstData, dataEnd;
  Id maxId;
  bool holes;
};

bool EntryFits(const ResDirEntry& e, uint64_t at, uint32_t dirOff) {
  if (e.id == ID_LRU_END || e.id == ID_MRU_END) return false;  // would overwrite the list's ends
  // The sum is made in 64 bits and cannot wrap. A body must end before the directory begins.
  if (at + e.csize > dirOff || at >= RES_MAX_OFFSET) return false;
  // An erased entry still takes up its stored bytes, so its place is checked, but not its size or
  // flags.
  if (e.id == ID_NULL) return true;
  // A plain body is read whole from its place; a compound one starts with
  // its table, which is always stored plain.
  if (!(e.flags & RDF_LZW) && e.size > e.csize) return false;
  if ((e.flags & RDF_COMPOUND) && (e.size < 6 || e.csize < 6)) return false;
  return true;
}

void DecodeEntry(const uint8_t* p, ResDirEntry* e) {
  e->id = GetLE16(p);
  // An entry is a 2-byte id and two words, each with a 24-bit size below an 8-bit field. A first
  // word of 0x02000123 gives size 0x123 and flags 0x02, a compound resource.
  uint32_t a = GetLE32(p + 2), b = GetLE32(p + 6);
  e->size = a & RES_MAX_SIZE;
  e->flags = uint8_t(a >> 24);
  e->csize = b & RES_MAX_SIZE;
  e->type = uint8_t(b >> 24);
}

void EncodeEntry(const ResDirEntry& e, uint8_t* p) {
  PutLE16(p, e.id);
  // The masks keep the high bits of a size out of the flags and type bytes.
  PutLE32(p + 2, (e.size & RES_MAX_SIZE) | (uint32_t(e.flags) << 24));
  PutLE32(p + 6, (e.csize & RES_MAX_SIZE) | (uint32_t(e.type) << 24));
}

void RegisterEntry(const ResDirEntry& e, ResFileNum num, uint32_t at, bool hooked);

// Walks the entries in blocks of 64 and checks them against the file; with
// `all` they are also kept there, with num >= 0 registered for that slot.
int ReadDirectory(int fd, const uint8_t* header, uint64_t fileSize, DirCheck* dc, ResDirEntry* all,
                  ResFileNum num = -1, bool hooked = false) {
  dc->dirOff = GetLE32(header + RES_DIROFF_OFF);
  if (dc->dirOff < RES_HEADER_SIZE || uint64_t(dc->dirOff) + RES_DIRHDR_SIZE > fileSize) return -3;
  uint8_t dh[RES_DIRHDR_SIZE];
  if (!ResPreadAll(fd, dh, sizeof dh, dc->dirOff)) return -3;
  dc->count = GetLE16(dh);
  dc->firstData = GetLE32(dh + 2);
  if (uint64_t(dc->dirOff) + RES_DIRHDR_SIZE + uint64_t(dc->count) * RES_DIRENTRY_SIZE > fileSize) return -3;
  if (dc->firstData < RES_HEADER_SIZE || dc->firstData > dc->dirOff) return -3;
  uint64_t at = dc->firstData;
  dc->maxId = 0;
  dc->holes = false;
  uint8_t blk[64 * RES_DIRENTRY_SIZE];
  for (uint32_t k = 0; k < dc->count; k += 64) {
    uint32_t n = dc->count - k < 64 ? dc->count - k : 64;
    if (!ResPreadAll(fd, blk, n * RES_DIRENTRY_SIZE, dc->dirOff + RES_DIRHDR_SIZE + uint64_t(k) * RES_DIRENTRY_SIZE))
      return -3;
    for (uint32_t j = 0; j < n; ++j) {
      ResDirEntry e;
      DecodeEntry(blk + j * RES_DIRENTRY_SIZE, &e);
      if (!EntryFits(e, at, dc->dirOff)) return -3;
      if (e.id > dc->maxId) dc->maxId = e.id;
      if (e.id == ID_NULL) dc->holes = true;
      if (all) all[k + j] = e;
      if (num >= 0 && e.id != ID_NULL) RegisterEntry(e, num, uint32_t(at), hooked);
      // Positions are not stored: each body begins where the one before it ends, rounded up to 4.
      // From 200 with csize 13 the next is at 216. Erased entries count too, or the bodies after
      // them would be looked for too early.
      at = RoundUp4(at + e.csize);
    }
  }
  dc->dataEnd = uint32_t(at);
  return 0;
}

// A new descriptor for an entry; the newer file wins.
void RegisterEntry(const ResDirEntry& e, ResFileNum num, uint32_t at, bool hooked) {
  Id id = e.id;
  // A loaded body has to be dealt with first, because the lines below clear its pointer and lock
  // count.
  if (gResDesc[id].ptr) ResReplaceEntry(id);
  ResDesc& d = gResDesc[id];
  d.ptr = nullptr;
  d.lock = 0;
  d.size = e.size;
  d.filenum = unsigned(num);
  d.offset = at;
  d.prev = d.next = 0;
  gResDesc2[id].flags = uint8_t(e.flags | (hooked ? RDF_FOLDERHOOK : 0));
  gResDesc2[id].type = e.type;
  gResCSize[id] = e.csize;
  if (e.flags & RDF_LOADONOPEN) {
    // Loading a compressed body moves the handle's position, so it is put back afterwards.
    off_t pos = lseek(resFile[num].fd, 0, SEEK_CUR);
    if (ResLoadResource(id)) ResLruAdd(id);
    lseek(resFile[num].fd, pos, SEEK_SET);
  }
}

int OpenExisting(const char* name, int mode, int* fdOut, bool* hooked) {
  int fd = DatapathOpen(&res_datapath, name, mode == ROM_READ ? O_RDONLY : O_RDWR);
  *fdOut = fd;
  if (fd < 0) return -2;
  struct stat st;
  // A directory or device can be opened too; it is answered like a file that cannot be opened.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    *fdOut = -1;
    return -2;
  }
  *hooked = resHookFolder[0] && strcasecmp(DatapathLastDir(&res_datapath), resHookFolder) == 0;
  return 0;
}

}  // namespace

// pread may deliver less than asked, so the loop runs until n is 0; reaching the end of the file
// first is a failure. The handle's position is not touched, so this does not disturb a source that
// streams from the same handle.
bool ResPreadAll(int fd, void* buf, size_t n, uint64_t at) {
  uint8_t* p = static_cast<uint8_t*>(buf);
  while (n > 0) {
    ssize_t r = pread(fd, p, n, off_t(at));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= size_t(r);
    at += uint64_t(r);
  }
  return true;
}

bool ResPwriteAll(int fd, const void* buf, size_t n, uint64_t at) {
  const uint8_t* p = static_cast<const uint8_t*>(buf);
  while (n > 0) {
    ssize_t r = pwrite(fd, p, n, off_t(at));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= size_t(r);
    at += uint64_t(r);
  }
  return true;
}

ResFileSlot* ResSlotOf(Id id) {
  if (!ResIdValid(id)) return nullptr;
  const ResDesc& d = gResDesc[id];
  // Offset 0 means in no file and 1 means made but not written, so stored bodies start at 2.
  // filenum has 4 bits and cannot pass the 16 slots.
  if (d.offset < 2 || resFile[d.filenum].fd < 0) return nullptr;
  return &resFile[d.filenum];
}

int ResFileHandle(Id id) {
  const ResFileSlot* slot = ResSlotOf(id);
  return slot ? slot->fd : -1;
}

void ResStartup() {
  if (resStarted) return;
  static bool registered = false;
  // Outlives ResShutdown, so a second startup does not register the exit handler again.
  if (!registered) {
    registered = true;
    atexit(ResShutdown);
  }
  // Pushed before the id table is allocated. The result is kept so that ResShutdown pops only what
  // was pushed here.
  resPushedAllocator = MemPushAllocator(ResMalloc, ResRealloc, ResFree) == 0;
  LzwStartup();
  ResMemReset();
  for (auto& f : resFile) f = ResFileSlot{-1, false, nullptr};
  gResDesc = nullptr;
  resDescCount = 0;
  resDescMax = 0;
  if (!ResResizeDescTable(RES_DESC_STEP)) DbgError(1, "ResStartup: no memory for the id table\n");
  // An empty LRU list: the two ends point at each other. They occupy ids 1 and 2, which is why
  // resources start at 3.
  gResDesc[ID_MRU_END].next = ID_LRU_END;
  gResDesc[ID_LRU_END].prev = ID_MRU_END;
  resStarted = true;
  if (const char* env = getenv("RES")) ResAddSearchPath(env);
}

void ResShutdown() {
  if (!resStarted) return;
  // Files close while the id table still stands, because closing writes their directories and
  // deletes their entries from the table.
  for (ResFileNum i = 0; i < RES_MAX_FILES; ++i) ResCloseResFile(i);
  // Made resources of no file, and blocks still held by their lockers.
  for (uint32_t id = ID_MIN; id < resDescCount; ++id)
    if (gResDesc[id].ptr) MemFree(gResDesc[id].ptr);
  ResOrphanFreeAll();
  MemFree(gResDesc);
  gResDesc = nullptr;
  gResDesc2 = nullptr;
  gResCSize = nullptr;
  resDescCount = 0;
  resDescMax = 0;
  DatapathFree(&res_datapath);
  resHookFolder[0] = 0;
  resHookFunc = nullptr;
  resStarted = false;
  // Pop only our own set: a set pushed above it stays with its owner.
  if (resPushedAllocator && mem_current.alloc == ResMalloc) MemPopAllocator();
  resPushedAllocator = false;
}

void ResAddSearchPath(const char* folders) { DatapathAdd(&res_datapath, folders); }

ResFileNum ResFreeFileSlot() {
  for (ResFileNum i = 0; i < RES_MAX_FILES; ++i)
    if (resFile[i].fd < 0) return i;
  return -1;
}

void ResSetFolderHook(const char* folder, ResFolderHookFunc func) {
  resHookFolder[0] = 0;
  // A name that does not fit leaves the folder empty, and then no file is marked as hooked.
  if (folder && strlen(folder) < sizeof resHookFolder) strcpy(resHookFolder, folder);
  resHookFunc = func;
}

ResFolderHookFunc ResGetFolderHook() { return resHookFunc; }

bool ResGrowDescTable(Id id) {
  // Rounds up so that index id itself fits: 1023 gives 1024 entries, 1024 gives 2048.
  uint32_t count = (uint32_t(id) + RES_DESC_STEP) / RES_DESC_STEP * RES_DESC_STEP;
  if (count > 65536) count = 65536;
  if (count <= resDescCount) return true;
  return ResResizeDescTable(count);
}

void ResCompactDescTable() {
  uint32_t id = resDescMax;
  while (id > 4 && gResDesc[id].offset == 0) --id;
  uint32_t count = (id + RES_DESC_STEP) / RES_DESC_STEP * RES_DESC_STEP;
  // Only unused ids are cut off. When the smaller block cannot be allocated, the old table stays
  // in use.
  if (count < resDescCount) ResResizeDescTable(count);
}

ResFileNum ResOpenResFile(const char* name, int mode, bool keepEditInfo) {
  if (!resStarted || !name || mode < ROM_READ || mode > ROM_CREATE) return -2;
  ResFileNum num = ResFreeFileSlot();
  if (num < 0) return -1;

  int fd = -1;
  bool hooked = false;
  uint8_t header[RES_HEADER_SIZE];
  uint64_t fileSize = 0;
  if (mode != ROM_CREATE) {
    if (OpenExisting(name, mode, &fd, &hooked) == 0) {
      struct stat st;
      fstat(fd, &st);
      fileSize = uint64_t(st.st_size);
      // A wrong signature ends the call even with ROM_EDITCREATE, so a file of another kind is not
      // emptied; only a failure to open one leads on to creation.
      if (!ResPreadAll(fd, header, sizeof header, 0) || memcmp(header, RES_SIGNATURE, RES_SIG_SIZE) != 0) {
        close(fd);
        return -3;
      }
    } else if (mode == ROM_EDITCREATE) {
      mode = ROM_CREATE;
    } else {
      return -2;
    }
  }
  if (mode == ROM_CREATE) {
    // The name is not looked up in res_datapath here, and an existing file is cut to nothing.
    fd = qz_open(name, O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return -2;
  }

  ResEditInfo* edit = nullptr;
  if (mode != ROM_READ || keepEditInfo) {
    edit = static_cast<ResEditInfo*>(MemAlloc(sizeof(ResEditInfo)));
    if (!edit) {
      close(fd);
      return -4;
    }
    memset(edit, 0, sizeof *edit);
  }

  int err = 0;
  if (mode == ROM_CREATE) {
    edit->flags = REF_NEWFILE;
    memcpy(edit->header, RES_SIGNATURE, RES_SIG_SIZE);
    edit->header[RES_COMMENT_OFF] = 0x1A;
    edit->capacity = RES_DIR_STEP;
    edit->dir = static_cast<ResDirEntry*>(MemAlloc(edit->capacity * sizeof(ResDirEntry)));
    edit->firstData = RES_FIRST_DATA;
    edit->dataEnd = RES_FIRST_DATA;
    if (!edit->dir) err = -4;
  } else {
    // The whole directory is checked before anything is registered.
    DirCheck dc;
    err = ReadDirectory(fd, header, fileSize, &dc, nullptr);
    // RegisterEntry indexes the table without a check, so the table must reach the highest id
    // first.
    if (err == 0 && !ResGrowDescTable(dc.maxId)) err = -4;
    if (err == 0 && edit) {
      memcpy(edit->header, header, sizeof header);
      edit->capacity = (dc.count + RES_DIR_STEP) / RES_DIR_STEP * RES_DIR_STEP;
      edit->dir = static_cast<ResDirEntry*>(MemAlloc(edit->capacity * sizeof(ResDirEntry)));
      if (!edit->dir) err = -4;
      if (err == 0) err = ReadDirectory(fd, header, fileSize, &dc, edit->dir);
      if (err == 0) {
        edit->count = dc.count;
        edit->firstData = dc.firstData;
        edit->dataEnd = dc.dataEnd;
        if (dc.holes) edit->flags |= REF_HOLES;
      }
    }
    if (err == 0) {
      // The slot is filled before entries are registered, because a load-on-open resource finds
      // its file through ResSlotOf.
      resFile[num] = ResFileSlot{fd, mode != ROM_READ, edit};
      if (edit) {
        // Repeats the walk of ReadDirectory over the kept entries, which hold no positions of
        // their own.
        uint64_t at = edit->firstData;
        for (uint32_t k = 0; k < edit->count; ++k) {
          if (edit->dir[k].id != ID_NULL) RegisterEntry(edit->dir[k], num, uint32_t(at), hooked);
          at = RoundUp4(at + edit->dir[k].csize);
        }
      } else {
        err = ReadDirectory(fd, header, fileSize, &dc, nullptr, num, hooked);
      }
    }
  }
  if (err != 0) {
    // An open fd in the slot means that registering had begun, so this file's entries are taken
    // out of the table again.
    if (resFile[num].fd >= 0)
      for (uint32_t id = ID_MIN; id < resDescCount; ++id)
        if (gResDesc[id].filenum == unsigned(num) && gResDesc[id].offset != 0) ResDeleteEntry(Id(id));
    if (edit) MemFree(edit->dir);
    MemFree(edit);
    close(fd);
    resFile[num] = ResFileSlot{-1, false, nullptr};
    return err;
  }
  resFile[num] = ResFileSlot{fd, mode != ROM_READ, edit};
  if (edit) lseek(fd, edit->dataEnd, SEEK_SET);
  return num;
}

int ResCloseResFile(ResFileNum num) {
  // A free slot answers 0, so ResShutdown can call this for all the slots.
  if (num < 0 || num >= RES_MAX_FILES || resFile[num].fd < 0) return 0;
  ResFileSlot& f = resFile[num];
  int result = 0;
  if (f.edit && f.writable) {
    ResEditInfo* e = f.edit;
    uint8_t blk[RES_DIRHDR_SIZE + 64 * RES_DIRENTRY_SIZE];
    PutLE16(blk, uint16_t(e->count));
    PutLE32(blk + 2, e->firstData);
    bool ok = ResPwriteAll(f.fd, blk, RES_DIRHDR_SIZE, e->dataEnd);
    for (uint32_t k = 0; ok && k < e->count; k += 64) {
      uint32_t n = e->count - k < 64 ? e->count - k : 64;
      for (uint32_t j = 0; j < n; ++j) EncodeEntry(e->dir[k + j], blk + j * RES_DIRENTRY_SIZE);
      ok = ResPwriteAll(f.fd, blk, n * RES_DIRENTRY_SIZE,
                        uint64_t(e->dataEnd) + RES_DIRHDR_SIZE + uint64_t(k) * RES_DIRENTRY_SIZE);
    }
    PutLE32(e->header + RES_DIROFF_OFF, e->dataEnd);
    // The header goes last, and only after the whole directory is written, since its offset is
    // what leads a later open to that directory.
    if (ok) ok = ResPwriteAll(f.fd, e->header, RES_HEADER_SIZE, 0);
    if (!ok) {
      DbgWarning("ResCloseResFile: could not write the directory of file %d\n", num);
      result = -1;
    }
  }
  // This takes made but unwritten resources of the file along, as their offset of 1 is not 0.
  for (uint32_t id = ID_MIN; id < resDescCount; ++id)
    if (gResDesc[id].filenum == unsigned(num) && gResDesc[id].offset != 0) ResDeleteEntry(Id(id));
  if (f.edit) {
    MemFree(f.edit->dir);
    MemFree(f.edit);
  }
  if (close(f.fd) != 0) result = -1;
  f = ResFileSlot{-1, false, nullptr};
  return result;
}

int ResDirCount(ResFileNum num) {
  if (num < 0 || num >= RES_MAX_FILES || resFile[num].fd < 0 || !resFile[num].edit) return -1;
  return int(resFile[num].edit->count);
}

bool ResDirGet(ResFileNum num, int index, ResDirInfo* out) {
  // ResDirCount answers -1 for a bad slot or one without edit information, so no index passes
  // there and e is not null below.
  if (index < 0 || index >= ResDirCount(num)) return false;
  const ResEditInfo* e = resFile[num].edit;
  uint64_t at = e->firstData;
  // Summed afresh on each call: firstData 200 and stored sizes 13 and 8 put index 2 at 224.
  for (int k = 0; k < index; ++k) at = RoundUp4(at + e->dir[k].csize);
  const ResDirEntry& d = e->dir[index];
  *out = ResDirInfo{d.id, d.size, d.flags, d.csize, d.type, uint32_t(at)};
  return true;
}
