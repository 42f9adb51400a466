// The control state alone, with its load values in one list, so that a
// program that only flies (the flight model's tests) links it without the
// rest of the input module.
#include "inputvars.h"

#include <cstring>

signed char motion[6];
signed char motion_bank[2][AXIS_COUNT];
signed char motion_raw[4];
unsigned char button_bank[2];
unsigned int all_buttons;
unsigned char joy_buttons;
int joy_aileron, joy_elevator, joy_rudder;
Fixpoint key_elevator, key_aileron, key_rudder;
int key_lbrake, key_rbrake;
unsigned char set_autocoord;
unsigned char PELOR_current_throttle;
unsigned char enable_throttle = 1;
unsigned char throt_focus = THROT_KEYS;
signed char last_pot_throt, slam_throt;
unsigned char inpdev;
int inp_pots;
unsigned char autohatcal;
uint16_t key_directions;
uint8_t key_look;
unsigned char key_full_deflection;
InputRamp last_elev, last_ail, last_rud;
int64_t sim_C_time;

void input_reset_globals() {
  std::memset(motion, 0, sizeof motion);
  std::memset(motion_bank, 0, sizeof motion_bank);
  std::memset(motion_raw, 0, sizeof motion_raw);
  std::memset(button_bank, 0, sizeof button_bank);
  all_buttons = 0;
  joy_buttons = 0;
  joy_aileron = joy_elevator = joy_rudder = 0;
  key_elevator = key_aileron = key_rudder = Fixpoint::from_raw(0);
  key_lbrake = key_rbrake = 0;
  set_autocoord = 0;
  PELOR_current_throttle = 0;
  enable_throttle = 1;
  throt_focus = THROT_KEYS;
  last_pot_throt = slam_throt = 0;
  inpdev = 0;
  inp_pots = 0;
  autohatcal = 0;
  key_directions = 0;
  key_look = 0;
  key_full_deflection = 0;
  last_elev = last_ail = last_rud = InputRamp{};
}
