/*
 * Brings the UI toolkit up in dependency order, root region, slab, then toolkit, and takes it down
 * in reverse. A failed step returns at once and leaves the earlier ones in place.
 */
#include "test_ui_env.h"

#include "kb.h"

int ui_test_start(uiSlab* slab, Region* root, const Rect& all, uint32_t status, RegionExposeFunc expose,
                  MouseTimeSource clock) {
  MouseSetTimeSource(clock);
  KbQueueFlush();
  RegionInit();
  if (int err = RegionCreate(nullptr, root, &all, 0, 0, status, expose, nullptr, nullptr, nullptr)) return err;
  if (int err = uiMakeSlab(slab, root, nullptr)) return err;
  if (int err = uiInit(slab)) return err;
  MouseFlushEvents();
  uiDispatchMask = 0xFFFFFFFFu;
  uiClickButtons = 0;
  uiClickHoldTime = 0;
  uiDoubleClickTime = 0;
  uiDoubleClickDistance = 5;
  uiAltClickDouble = 0;
  uiJoystickMouseOn = 1;
  cursor_move_threshold = 0;
  uiSetJoystickReader(nullptr, nullptr);
  uiSetMotionPolling(false);
  return 0;
}

void ui_test_stop(uiSlab* slab, Region* root) {
  uiFlushEvents();
  uiShutdown();
  uiDestroySlab(slab);
  // Unlinked first, so that RegionDestroy has no stale child pointers to follow.
  root->sub_region = nullptr;
  RegionDestroy(root, false);
}
