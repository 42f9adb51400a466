// Ranged reads of plain resources, for readers that load a large resource in
// slices.
#include "resint.h"

bool ResExtractRange(Id id, void* buffer, uint32_t offset, uint32_t count) {
  ResFileSlot* f = ResSlotOf(id);
  if (!f) return false;
  // Only a plain body lies in the file byte for byte.
  if (gResDesc2[id].flags & (RDF_LZW | RDF_COMPOUND)) return false;
  const uint64_t end = uint64_t(offset) + count;
  if (end > gResDesc[id].size || end > gResCSize[id]) return false;
  if (count == 0) return true;
  return ResPreadAll(f->fd, buffer, count, uint64_t(gResDesc[id].offset) + offset);
}
