/*
 * Passes process calls on to the installed driver, or answers -1 and does nothing without one.
 */
#include "timer.h"

TmFuncTable tm_ftab = {nullptr, nullptr};

int32_t tm_add_process(TmRoutine rtn, int32_t flags, uint32_t divisor) {
  if (!tm_ftab.add_process) return -1;
  return tm_ftab.add_process(rtn, flags, divisor);
}

void tm_remove_process(int32_t id) {
  if (tm_ftab.remove_process && id >= 0) tm_ftab.remove_process(id);
}
