/*
 * Gives each test the same starting globals, hooks and empty preference store, and detaches them
 * again afterwards; configure and load_prefs are optional steps that a test calls after SetUp, and
 * TearDown shuts the configuration down only when configure has run.
 */
#include "pelorgame_fixture.h"

#include "config.h"
#include "configfl.h"
#include "graphics.h"
#include "pelor.h"
#include "pelorhooks.h"
#include "wsshell.h"

void PelorGameTest::SetUp() {
  GameTest::SetUp();
  messages.clear();
  reset_pelor_hooks();
  prefs_forget();
  still_playing_game = 1;
  dont_never_quit = 0;
  location = 0;
  use_aircraft = 0;
  normal_exit = 0;
  credits_exit = 0;
  playback_pelor_number = 0;
  sortie_running = 0;
  start_mem = 8388608;
  terrain_graphics_mode = 20;
  gShellQuitSeen = 0;
}

void PelorGameTest::TearDown() {
  if (configured_) shutdown_config();
  // The store is a member of the fixture, so the global pointer to it must be cleared before the
  // fixture goes.
  set_pref_store(nullptr);
  prefs_forget();
  reset_pelor_hooks();
  gShellQuitSeen = 0;
  GameTest::TearDown();
}

void PelorGameTest::configure(std::vector<std::string> words) {
  words_ = std::move(words);
  words_.insert(words_.begin(), "");
  argv_.clear();
  // argv_ points into the strings of words_, so words_ must not change or move while the
  // configuration may use them.
  for (std::string& w : words_) argv_.push_back(w.data());
  argv_.push_back(nullptr);
  init_config(int(words_.size()), argv_.data());
  configured_ = true;
}

void PelorGameTest::load_prefs() {
  pref_set_defaults(&prefs.e);
  set_pref_store(&prefs);
  use_prefs(&prefs.e);
}
