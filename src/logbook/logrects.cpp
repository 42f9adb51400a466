/*
 * Fetches a rectangle from a compound resource, leaving it zeroed on failure.
 */
#include "logrects.h"

#include "qzbytes.h"

bool read_rect_item(Ref ref, Rect* r) {
  *r = Rect{0, 0, 0, 0};
  if (!ResInUse(REFID(ref)) || !ResIsCompound(REFID(ref))) return false;
  const uint8_t* p = static_cast<const uint8_t*>(RefLockItem(ref));
  if (!p) return false;
  const bool ok = RefItemSize(ref) >= 8;
  // Copied before the unlock, after which p must not be used.
  if (ok) *r = Rect{GetLE16s(p), GetLE16s(p + 2), GetLE16s(p + 4), GetLE16s(p + 6)};
  ResUnlockData(REFID(ref));
  return ok;
}
