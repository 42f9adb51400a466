#include "pileres.h"

#include <cstring>

bool pile_write_plain(ResFileNum file, Id id, const void* data, size_t size, uint8_t type, uint8_t flags) {
  if (size > RES_MAX_SIZE) return false;
  // The library owns what it makes and frees it with the entry.
  void* block = ResMalloc(size ? size : 1);
  if (!block) return false;
  if (size) std::memcpy(block, data, size);
  if (!ResMake(id, block, static_cast<uint32_t>(size), type, file, flags)) {
    ResFree(block);
    return false;
  }
  const bool ok = ResWrite(id) > 0;
  ResDeleteEntry(id);
  return ok;
}

bool pile_write_plain(ResFileNum file, Id id, const Bytes& data, uint8_t type, uint8_t flags) {
  return pile_write_plain(file, id, data.data(), data.size(), type, flags);
}

bool pile_write_compound(ResFileNum file, Id id, const std::vector<Bytes>& items, uint8_t type, uint8_t flags) {
  if (!ResMakeCompound(id, type, file, flags)) return false;
  bool ok = true;
  for (size_t i = 0; i < items.size() && ok; i++)
    ok = ResAddRef(MKREF(id, static_cast<unsigned>(i)), items[i].data(), static_cast<uint32_t>(items[i].size()));
  ok = ok && ResWrite(id) > 0;
  ResDeleteEntry(id);
  return ok;
}
