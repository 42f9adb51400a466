// The flight model's services while a sortie runs (see physserv.h): the
// game services with the flight's world, eye, view, aircraft object,
// preferences, hotkeys and 3D lines.
#pragma once

#include "gameserv.h"

class FlightPhysics : public PelorPhysics {
 public:
  bool land_tiles(int& data_w, int& data_h, int& map_w, int& map_h) override;
  bool world_place(int i, CataloguePlace& out) override;
  void eye(QVec3& pos, Matrix33& orientation) override;
  void main_view(ImageCoOrd& size, Fixpoint& aspect) override;
  _PelorObj* aircraft_object() override;
  void set_aircraft_repeat(int16_t x, int16_t y) override;
  void get_aircraft_repeat(int16_t& x, int16_t& y) override;
  uint16_t get_pref(int which) override;
  void hotkey_add(uint16_t key, uint32_t context, HotkeyFunc func, void* data) override;
  void block_relativize(const QVec3& ref, QVec3& pos) override;
  void draw_line(const QVec3& a, const QVec3& b, int colour) override;
  void audio_do_creak(int which, Fixpoint level) override;
  void audio_play_sfx(int id) override;
  int do_crash() override;
  bool finish_crash(bool rebuild) override;
  int crash_model_count(int type) override;
  bool crash_model_item(int type, int i, const uint8_t*& data, size_t& size) override;
  void play_crash_piece_hit() override;
  void draw_break_piece(int reference, const void* model, const QVec3& pos, const Matrix33& orientation,
                        const QVec3& light) override;
  // The head keys turn the pilot's head only in the 3D cockpit.
  bool accept_head_inputs() override;
};

// Moves pos by one repeat of a map of tiles_x x tiles_y tiles (768 metres a
// tile) toward ref where the two lie more than half a repeat apart; z
// unchanged.
void blockRelativize(const QVec3& ref, QVec3& pos, int tiles_x, int tiles_y);

FlightPhysics& flight_physics();

// The sound layer's view of the flight (the crash, the camera model, the
// frame count, the preferences), installed at start-up.
void install_flight_audio_host();
