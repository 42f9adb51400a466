/*
 * Accepts any code range, ignores it and answers 1.
 */
#include "fault.h"

int ex_push_div_call(const void*, const void*) { return 1; }
