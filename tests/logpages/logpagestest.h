// Fixtures of the logbook screens' tests: a scratch game folder with its
// configuration, the time zone pinned, pilot logs written by the log's own
// writer, and for the screens the sample pile's panels and strings, a
// 640 x 480 test display, the UI toolkit and the hotkeys. The screens run
// as loop modes; a driver mode run over the logbook page checks what it
// shows and queues the player's keys and clicks for it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gametest.h"
#include "logdisplay.h"
#include "pilotlog.h"
#include "ui.h"

// Durations of the fixture logs' flights: flight k (1..) lasts 60 k + k s.
inline int32_t fixture_duration(int k) { return 61 * k; }

class LogPagesTest : public GameTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A saved log "logs/pilotNNN.log" of the pilot with that many free
  // flights (durations above), starting a day apart from 1 March 1997; the
  // working copy is made from the current pilot's when copy is set.
  static void make_log(int n, const char* pilot, int flights, int chase_camera = 0);
  static void use_pilot(int n);  // logfile := n, its saved log the working copy
  // Entry indices of the working copy's flights in time order.
  static std::vector<int> flight_indices();
  // An empty tape of the current pilot's flight.
  static void make_tape(int flight);
  static bool tape_exists(int flight);
};

// With the screens: the display, the pile and the toolkit.
class LogScreenTest : public LogPagesTest {
 public:
  // What a driver step does: look at the display, queue input.
  struct Step {
    std::function<void(PilotLogDisplay*)> look;
    std::vector<uiEvent> clicks;  // mouse: x, y and MOUSE_L* in type
    std::vector<uint16_t> keys;   // scan codes, pressed and let go
    int32_t result = 0;           // the driver's own exit value
  };

 protected:
  void SetUp() override;
  void TearDown() override;

  // The steps for the next logbook page to open, one after the other.
  void drive(std::vector<Step> steps);
  // Runs the post-flight screen, the steps one after the other.
  fbocode post_mortem(fbocode code, bool logged, std::vector<Step> steps);
  // A press and release at the centre of r.
  static std::vector<uiEvent> click(const Rect& r);
  static Rect button_rect(int button);
  int steps_run() const;

  std::unique_ptr<TestScreen> screen;
  uiSlab main_slab;
  Region main_root;

 private:
  std::vector<int> files_;
  uint32_t saved_context_ = 0;
  uint32_t saved_click_buttons_ = 0;
};
