// What the flight model reads of the flight loop's state.
#pragma once

// 1 while a crash sequence runs: the integrator skips its attitude checks.
// The flight loop's flag; defined with the flight model's globals until the
// flight loop exists.
extern unsigned char crd_incrash;
