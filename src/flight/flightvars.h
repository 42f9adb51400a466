// The flight model's module globals at their load values. The flight model
// is plain functions over globals by design; tests (and anything that must
// start from a clean slate) put every global back with this.
#pragma once

void MOVRA_reset_globals();
