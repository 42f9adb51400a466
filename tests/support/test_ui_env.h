// The UI toolkit started for a test: a root region over the current screen
// canvas and a slab on it, the mouse clock read from the test's source, and
// the click, pointer and dispatch settings at known values.
#pragma once

#include <cstdint>

#include "mouse.h"
#include "ui.h"

// 0, or the status of the step that failed.
int ui_test_start(uiSlab* slab, Region* root, const Rect& all, uint32_t status, RegionExposeFunc expose,
                  MouseTimeSource clock);
// Children a test made have gone out of scope by now: they are dropped, not
// destroyed.
void ui_test_stop(uiSlab* slab, Region* root);
