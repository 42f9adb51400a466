// What the flight model asks of a running flight: the loaded world's
// places and tiles, the eye, the main view, the aircraft's object and its
// repeat of the map, preferences, 3D lines and hotkeys. Outside a sortie
// each answers as the game services below do.
#include "flightphys.h"

#include "2d.h"
#include "3d.h"
#include "g3poly.h"
#include "aircraft.h"
#include "audio.h"
#include "audiohost.h"
#include "flightloop.h"
#include "hotkey.h"
#include "hotkeys.h"
#include "land.h"
#include "models.h"
#include "pelorobjs.h"
#include "physics.h"
#include "pelorglob.h"
#include "prefs.h"
#include "tow.h"
#include "world.h"

namespace {

// Answers the flight model's questions from the globals of the running flight, either by reading
// them directly or by passing the call to a free function. The class keeps no state of its own, so
// an answer is as fresh as the global behind it. Where the world or the aircraft is absent, the
// methods that check for it return false, give zeros, do nothing or fall back on the base class.
// The sound layer gets a similar view of the flight through a host object, which reads the same
// globals at the time of the call.
constexpr int kTileUnits = 256;

}  // namespace

bool FlightPhysics::land_tiles(int& data_w, int& data_h, int& map_w, int& map_h) {
  if (!world || !world->land) return false;
  const Land& l = *world->land;
  data_w = l.across;
  data_h = l.down;
  map_w = l.map_across;
  map_h = l.map_down;
  return true;
}

bool FlightPhysics::world_place(int i, CataloguePlace& out) {
  // On a false return out keeps its old contents. The range check also comes before the index is
  // narrowed to a signed char below.
  if (!world || i < 0 || i >= WorldPlaces::count) return false;
  const WorldPlace::PlaceData& d = world->places[i].data;
  out.column = d.column;
  out.row = d.row;
  out.position = world->place_position(static_cast<signed char>(i));
  out.heading_x = d.heading_x;
  out.heading_y = d.heading_y;
  return true;
}

void FlightPhysics::eye(QVec3& pos, Matrix33& orientation) {
  pos = render_position;
  orientation = render_orientation;
}

void FlightPhysics::main_view(ImageCoOrd& size, Fixpoint& aspect) {
  const AircraftRecord* r = aircraft_record();
  if (!r) {
    PelorPhysics::main_view(size, aspect);
    return;
  }
  size = r->view_size;
  aspect = r->view_aspect;
}

_PelorObj* FlightPhysics::aircraft_object() { return aircraft_obj; }

void FlightPhysics::set_aircraft_repeat(int16_t x, int16_t y) {
  if (!aircraft_obj) return;
  aircraft_obj->repeat_x = x;
  aircraft_obj->repeat_y = y;
}

void FlightPhysics::get_aircraft_repeat(int16_t& x, int16_t& y) {
  // Without an aircraft both read 0, the same as for an aircraft whose repeat is 0, 0.
  x = aircraft_obj ? aircraft_obj->repeat_x : 0;
  y = aircraft_obj ? aircraft_obj->repeat_y : 0;
}

// The leading :: reaches the free function; without it the method would call itself without end.
uint16_t FlightPhysics::get_pref(int which) { return ::get_pref(which); }

void FlightPhysics::hotkey_add(uint16_t key, uint32_t context, HotkeyFunc func, void* data) {
  HotkeyAdd(key, context, func, data);
}

void FlightPhysics::block_relativize(const QVec3& ref, QVec3& pos) {
  if (!world || !world->land) return;
  blockRelativize(ref, pos, world->land->map_across, world->land->map_down);
}

void FlightPhysics::draw_line(const QVec3& a, const QVec3& b, int colour) {
  const g3s_vector va = {a.x.raw(), a.y.raw(), a.z.raw()}, vb = {b.x.raw(), b.y.raw(), b.z.raw()};
  // Both points are held until the line is drawn and then given back, so an early return added
  // between here and the frees would leak them.
  g3s_point* pa = g3_transform_point(&va);
  g3s_point* pb = g3_transform_point(&vb);
  // The colour is set on the current canvas and stays set after the call.
  grd_canvas->gc.fcolor = colour;
  g3_draw_line(pa, pb);
  g3_free_point(pa);
  g3_free_point(pb);
}

void FlightPhysics::audio_do_creak(int which, Fixpoint level) { ::audio_do_creak(which, &level); }

void FlightPhysics::audio_play_sfx(int id) { ::audio_play_sfx(uint16_t(id)); }

int FlightPhysics::do_crash() { return doCrash(); }

bool FlightPhysics::finish_crash(bool rebuild) { return finishCrash(rebuild); }

int FlightPhysics::crash_model_count(int type) { return crash_piece_count(type); }

bool FlightPhysics::crash_model_item(int type, int i, const uint8_t*& data, size_t& size) {
  return crash_piece_item(type, i, data, size);
}

void FlightPhysics::play_crash_piece_hit() { ::play_crash_piece_hit(); }

void FlightPhysics::draw_break_piece(int reference, const void* model, const QVec3& pos, const Matrix33& orientation,
                                     const QVec3& light) {
  model_draw_break_piece(reference, model, pos, orientation, light);
}

bool FlightPhysics::accept_head_inputs() { return ::accept_head_inputs(); }

void blockRelativize(const QVec3& ref, QVec3& pos, int tiles_x, int tiles_y) {
  // In 64 bits: a repeat of a large map lies beyond the 16.16 range.
  auto toward = [](Fixpoint r, Fixpoint& v, int tiles) {
    // For 4 tiles the repeat is 3072 and half of it 1536: with ref at 3000 and pos at 100, 3000
    // exceeds 1636, so pos becomes 3172. A distance of exactly half a repeat moves nothing.
    const int64_t repeat = int64_t(kTileUnits) * 3 * tiles * 65536, half = repeat / 2;
    int64_t p = v.raw();
    if (int64_t(r.raw()) > p + half)
      p += repeat;
    else if (int64_t(r.raw()) < p - half)
      p -= repeat;
    v = Fixpoint::from_raw(fix(p));
  };
  toward(ref.x, pos.x, tiles_x);
  toward(ref.y, pos.y, tiles_y);
}

namespace {

class FlightAudioHost : public AudioHost {
 public:
  bool in_crash() override { return crd_incrash != 0; }
  // A chase camera counts only while a sortie runs, whatever the mode data still holds.
  bool chase_camera() override { return sortie_running && gModeData.chase != nullptr; }
  int frame_count() override { return cur_frame_cnt; }
  int get_pref(int n) override { return ::get_pref(n); }
};

}  // namespace

void install_flight_audio_host() {
  // Static, because the sound layer is handed its address and this function returns at once.
  static FlightAudioHost host;
  set_audio_host(&host);
}

FlightPhysics& flight_physics() {
  static FlightPhysics services;
  return services;
}
