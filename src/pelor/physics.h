// What the flight model reads of the flight loop's state.
#pragma once

// 1 while a crash sequence runs: the integrator skips its attitude checks.
// The flight loop's flag; defined with the flight model's globals until the
// flight loop exists.
extern unsigned char crd_incrash;

// The flight loop's input globals that the flight model reads and writes;
// defined with its globals until the flight loop exists.
// Six control axes; 3 the throttle (-128 full), 4 and 5 head pitch and yaw.
extern signed char motion[6];
extern unsigned char PELOR_current_throttle;  // the input's throttle notch
extern int key_lbrake, key_rbrake;             // non-zero while held
