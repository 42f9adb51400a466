// Models kept as items of compound resources: the loading route that
// checks each one before anything can draw it.
#pragma once

#include "g3interp.h"
#include "res.h"

constexpr int G3_MODEL_MISSING = -1;

// Locks item REFINDEX(ref) of compound resource REFID(ref) and checks it
// as a model. 0: *out is the checked model and the item stays locked until
// g3_unlock_model(ref). Otherwise G3_MODEL_MISSING (no such item) or the
// check's code, *why (when given) says what is wrong, *out is empty and
// nothing stays locked.
int g3_lock_model(Ref ref, g3s_model* out, const char** why = nullptr);
void g3_unlock_model(Ref ref);
