/*
 * The startup hook ignores its argument and reports 1 unconditionally.
 */
#include "fault.h"

int ex_startup(uint32_t) { return 1; }
