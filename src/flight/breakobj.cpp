/*
 * Reads the crash model's items into break_piece records, one per broken part, for the wreck's
 * bodies and scene objects to be built from.
 */
#include "breakobj.h"

#include "physserv.h"
#include "qzbytes.h"

namespace {

Fixpoint fix_at(const uint8_t* data, size_t at) {
  return Fixpoint::from_raw(GetLE32s(data + at));
}

}  // namespace

int break3dObj(break_piece* pieces, int* count, int type) {
  if (type < 0 || type > 4)
    return -1;
  PhysicsServices& services = physics_services();
  int n = services.crash_model_count(type);
  if (n > *count)
    n = *count;
  for (int i = 0; i < n; ++i) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    // A short item would have its fields read past its end: it ends the
    // list as a missing one does.
    if (!services.crash_model_item(type, i, data, size) || !data || size < CRASH_ITEM_HEADER) {
      *count = i;
      return -2;
    }
    // model points into the item's own data without copying it, so that data must outlive the
    // record.
    break_piece& p = pieces[i];
    // For type 2, item 3 this is 6812 << 16 | 3; UpdateDirac takes the body number back out of the
    // low 16 bits.
    p.reference = (CRASH_MODEL_RES + type) << 16 | i;
    p.model = data;
    for (int j = 0; j < 3; ++j) {
      p.offset[j] = fix_at(data, CRASH_ITEM_OFFSET + 4 * j);
      p.half[j] = fix_at(data, CRASH_ITEM_HALF + 4 * j);
    }
    p.size = fix_at(data, CRASH_ITEM_SIZE);
    p.obj = nullptr;
    if (i == 0)
      crd_crash_off = QVec3(p.offset[0], p.offset[1], p.offset[2]);
  }
  *count = n;
  return n;
}
