// Opens a resource file made of the input, loads every resource and item in
// every way there is, and in modify mode packs it and checks that it opens
// again.
// links: res qz
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzzfile.h"
#include "memall.h"
#include "res.h"

namespace {

ScratchResFile file("fuzzres");

long TakeBlock(void* buf, long n, long num) {
  // Touch what was delivered, so the sanitizer sees any overrun.
  volatile uint8_t sink = 0;
  for (long i = 0; i < n; ++i) sink = sink ^ static_cast<uint8_t*>(buf)[i];
  return num % 3 == 0 ? 0 : 97;
}

void Exercise(ResFileNum f) {
  std::vector<uint8_t> buf;
  for (unsigned id = ID_MIN; id <= resDescMax; ++id) {
    if (!ResInUse(Id(id)) || RESDESC(Id(id))->filenum != unsigned(f)) continue;
    uint32_t size = ResSize(Id(id));
    buf.assign(size + 128, 0);
    ResExtractData(Id(id), buf.data());
    ResExtractInBlocks(Id(id), buf.data(), 61, TakeBlock);
    if (ResIsCompound(Id(id))) {
      RefTable* t = RefReadTable(Id(id));
      int n = RefItemCount(Id(id));
      for (int i = 0; i < n && i < 16; ++i) {
        Ref r = MKREF(Id(id), unsigned(i));
        RefExtractItem(t, r, buf.data());
        RefExtractItem(nullptr, r, buf.data());
        RefExtractInBlocks(t, r, buf.data(), 50, TakeBlock);
        if (RefLockItem(r)) ResUnlockData(Id(id));
      }
      RefLockItem(MKREF(Id(id), unsigned(n)));  // one past the end: null
      MemFree(t);
    }
    if (void* p = ResLockData(Id(id))) {
      volatile uint8_t s = 0;
      for (uint32_t i = 0; i < size; ++i) s = s ^ static_cast<uint8_t*>(p)[i];
      ResUnlockData(Id(id));
    }
    ResGetData(Id(id));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  file.start();
  file.write(data, size);
  bool modify = size > 0 && (data[size - 1] & 1);
  ResFileNum f = ResOpenResFile(file.path(), modify ? ROM_MODIFY : ROM_READ, size > 1 && (data[size - 2] & 1));
  if (f < 0) return 0;
  Exercise(f);
  if (modify) {
    if (ResPack(f) < 0) abort();
    if (ResCloseResFile(f) != 0) abort();
    // What the library wrote itself must read back.
    f = ResOpenResFile(file.path(), ROM_READ);
    if (f < 0) abort();
    Exercise(f);
  }
  ResCloseResFile(f);
  ResCompactDescTable();
  return 0;
}
