// Which help pages the pilot has seen: the log's type-131 entries, each
// holding 61 page references (a bitmap's id << 16 | item; 0 a free place),
// searched in chain order.
#pragma once

#include <cstdint>

constexpr int HELP_REFS_PER_ENTRY = 61;

// True when the page was seen before; with mark, a page not seen before is
// recorded as seen. Without a pilot log to record in, a page counts as not
// seen and nothing is recorded.
bool check_help_ref(uint32_t ref, bool mark);
