// Models from resource files reach the interpreter only through the check.
#include "g3modres.h"

int g3_lock_model(Ref ref, g3s_model* out, const char** why) {
  *out = g3s_model();
  const uint8_t* item = static_cast<const uint8_t*>(RefLockItem(ref));
  if (!item) {
    if (why) *why = "model resource item missing";
    return G3_MODEL_MISSING;
  }
  // The lock has already held the item's table entries against the body.
  const RefTable* table = static_cast<const RefTable*>(ResPtr(REFID(ref)));
  const unsigned i = REFINDEX(ref);
  const size_t size = RefTableOffset(table, i + 1) - RefTableOffset(table, i);
  const int r = g3_check_model(item, size, out, why);
  if (r != 0) ResUnlockData(REFID(ref));
  return r;
}

void g3_unlock_model(Ref ref) { ResUnlockData(REFID(ref)); }
