// Settings transfer: the buttons' values from the preferences and the
// game's switches when the panel opens, and back, applied, for those that
// changed when it closes.
#include "opanel.h"
#include "pelorglob.h"
#include "pelorinput.h"
#include "prefs.h"
#include "recording.h"
#include "vcr.h"

namespace {

constexpr int kRecordSwitch = 19, kJoystickOff = 25, kJoystickType = 26, kCalibrate = 27, kQuit = 29;
constexpr int kNoJoystick = 3;
// The flight deck's recording status: recording, stopped.
constexpr int kRecording = 0, kStopped = 2;

int deck_status() { return recording ? recording->get_recording_status() : -1; }

}  // namespace

void get_button_settings() {
  for (int i = 0; i < OPANEL_BUTTONS; i++)
    if (option_prefs[i] >= 0) buttonvals[i] = get_pref(option_prefs[i]);
  buttonvals[kRecordSwitch] = !hoops_running && vcr_mode == 0 && deck_status() == kRecording ? 1 : 0;
  const int type = input_get_basic_joy_type();
  buttonvals[kJoystickOff] = type == kNoJoystick ? 1 : 0;
  buttonvals[kJoystickType] = type == kNoJoystick ? 0 : type;
  buttonvals[kCalibrate] = 0;
  buttonvals[kQuit] = 0;
}

void save_button_settings() {
  for (int i = 0; i < OPANEL_BUTTONS; i++) last_buttonvals[i] = buttonvals[i];
}

void act_on_button_setting_changes() {
  for (int i = 0; i < OPANEL_BUTTONS; i++) {
    if (buttonvals[i] == last_buttonvals[i]) continue;
    if (option_prefs[i] >= 0) {
      set_pref_func(option_prefs[i], uint16_t(buttonvals[i]), true);
    } else if (i == kRecordSwitch) {
      if (vcr_mode == 1) continue;
      const int status = deck_status();
      if ((buttonvals[i] == 1 && status == kStopped) || (buttonvals[i] == 0 && status == kRecording))
        record_onoff(0, 0, nullptr);
    } else if (i == kJoystickType) {
      input_set_basic_joy_type(buttonvals[kJoystickOff] == 1 ? kNoJoystick : buttonvals[kJoystickType]);
    }
  }
}
