// The first-time help pages: a picture that explains a panel, shown the
// first time a pilot opens it and again on the panel's help key.
#pragma once

#include <cstdint>

#include "res.h"

// 6 when the page is not shown (seen before, not forced), 0 after showing
// it until a key or a mouse button. The page is recorded as seen.
int16_t do_help_screen(Ref page, bool force);
