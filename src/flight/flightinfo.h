// What the drawing code reads of the physics, made once per frame: the
// flight information block for the aircraft model and the tow rope, and a
// body's position and orientation for the crash pieces.
#pragma once

#include <cstdint>

#include "fixpp.h"
#include "matrix33.h"
#include "qvec3.h"

// The flight information block; the model code and the rope read it. The
// order and widths of the fields are shared with them.
struct flight_info_block {
  Fixpoint aileron;        // offsetx (rad)
  Fixpoint aileron_other;  // -offsetx
  Fixpoint elevator;       // offsety
  Fixpoint rudder;         // control_angle
  Fixpoint prop_speed;     // engine speed; the glider's throttle field
  Fixpoint prop_angle;     // shaft angle
  Fixpoint throttle;       // (127 - throttle_setting) / 127.75
  Fixpoint load;           // G_load / 392.4
  QVec3 streamer;          // 0.1 m along the relative wind (the yaw string)
  uint8_t on_tow;          // 1 while the tow rope holds
  // Physics frame; written only while on tow, the last values kept after.
  QVec3 tow_plane;  // the tow plane, from the tow-plane tape
  QVec3 tow_hook;   // the glider's hook
};

// The block of the player aircraft, filled by the flight loop every frame.
extern flight_info_block fbd_info;

// A body as the crash pieces draw it: position (physics frame, the drawn
// piece 0.05 m below the body's centre) and orientation (body axes to world
// axes).
struct dirac_frame {
  QVec3 position;
  Matrix33 orientation;
};

void flugbau_update_info(flight_info_block* info);
void get_crash_object_state(int body, dirac_frame& out);
