/*
 * Emits the code of the six axis cameras once, for the header's matching extern declarations.
 */
#include "axiscamera.h"

template class AxisCamera<1, +1, 0, +1, 2, +1>;
template class AxisCamera<1, -1, 0, -1, 2, +1>;
template class AxisCamera<0, +1, 1, -1, 2, +1>;
template class AxisCamera<0, -1, 1, +1, 2, +1>;
template class AxisCamera<2, +1, 0, +1, 1, -1>;
template class AxisCamera<2, -1, 0, +1, 1, +1>;

