/*
 * Divide-fault entry points with empty bodies, so calling them changes nothing.
 */
#include "fault.h"

void ex_divide_error() {}
void ex_divide_handler() {}
void ex_divide_saturate() {}
