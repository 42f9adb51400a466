#include "aircraft.h"

#include <new>

#include "3d.h"
#include "aircraftstate.h"
#include "dbg.h"
#include "flightfx.h"
#include "flightstep.h"
#include "flugbau.h"
#include "frames.h"
#include "land.h"
#include "memall.h"
#include "models.h"
#include "pelorobjs.h"
#include "physics.h"
#include "sun.h"

namespace {

constexpr Fixpoint kZero = Fixpoint::from_raw(0);
constexpr Fixpoint kObjectSize = Fixpoint::from_int(5);

AircraftRecord* record_of(const _PelorObj* obj) {
  return obj ? static_cast<AircraftRecord*>(obj->user_data) : nullptr;
}

void set_visible(_PelorObj* obj, bool on) {
  if (!obj) return;
  if (on)
    obj->flags |= AIRCRAFT_VISIBLE;
  else
    obj->flags &= uint16_t(~AIRCRAFT_VISIBLE);
}

g3s_vector g3_of(const QVec3& v) { return {v.x.raw(), v.y.raw(), v.z.raw()}; }

}  // namespace

Fixpoint model_scale = Fixpoint::from_raw(0x19999);
_PelorObj* aircraft_obj = nullptr;
uint8_t do_model_lighting = 1;

_PelorObj* SetupAircraftObject(pSystemCfg* first, pSystemCfg* second) {
  void* mem = MemAllocZeroed(sizeof(AircraftRecord));
  AircraftRecord* rec = mem ? new (mem) AircraftRecord{} : nullptr;
  if (rec) {
    rec->first = first;
    rec->second = second;
    aircraft_obj =
        CreateObj(nullptr, nullptr, kObjectSize, rec, AIRCRAFT_OBJ_FLAGS, UpdateAircraft, RenderAircraft);
  }
  if (!rec || !aircraft_obj) {
    MemFree(rec);
    aircraft_obj = nullptr;
    DbgStreamSeverity(dbg_stream, DSEV_ERROR, 1) << "Could not generate the aircraft object!\n";
    DbgStreamFlush(dbg_stream, DSEV_ERROR);
  }
  return aircraft_obj;
}

void SetAircraftData(const ImageCoOrd& view_size, Fixpoint aspect) {
  if (AircraftRecord* rec = aircraft_record()) {
    rec->view_size = view_size;
    rec->view_aspect = aspect;
  }
}

AircraftRecord* aircraft_record() { return record_of(aircraft_obj); }

void set_aircraft_model(int id) {
  if (AircraftRecord* rec = aircraft_record()) rec->model_id = id;
}

bool UpdateAircraft(_PelorObj* obj) {
  MoveObj(obj, aircraft_position);
  obj->orientation = aircraft_orientation;
  if (AircraftRecord* rec = record_of(obj)) {
    obj->repeat_x = int16_t(obj->repeat_x + rec->tile_step_x);
    obj->repeat_y = int16_t(obj->repeat_y + rec->tile_step_y);
    rec->tile_step_x = rec->tile_step_y = 0;
  }
  return true;
}

int RenderAircraft(_PelorObj* obj, _PelorObj*) {
  const AircraftRecord* rec = record_of(obj);
  QVec3 at;
  GetObjPos(obj, at);
  const g3s_vector light = g3_of(sun_vec_unit);
  model_lighting_init(&light);
  const g3s_vector pos = g3_of(at);
  const Matrix33& o = obj->orientation;
  const g3s_matrix m = {o.m[0][0].raw(), o.m[0][1].raw(), o.m[0][2].raw(), o.m[1][0].raw(), o.m[1][1].raw(),
                        o.m[1][2].raw(), o.m[2][0].raw(), o.m[2][1].raw(), o.m[2][2].raw()};
  // At the deepest nesting nothing opens, and nothing must be closed.
  if (!g3_start_object_matrix(&pos, &m)) return 0;
  if (rec) {
    render_far_particles(rec->first, rec->second, rec->view_size, rec->view_aspect, render_orientation,
                         render_position, aircraft_position);
    if (rec->model_id) {
      model_lighting_onoff(do_model_lighting);
      model_aircraft_draw(rec->model_id);
      model_lighting_onoff(0);
    }
  }
  g3_end_object();
  return 0;
}

void ResetAircraft(Land* land, QVec3& out) {
  out = QVec3(kZero, kZero, kZero);
  const QVec3 at = physics_to_land(aircraft_position);
  QVec3 w = at;
  const int wrap = land->wrap_position(w);
  if (!wrap || crd_incrash) return;
  // Moved by whole map periods only: a round trip through land units
  // would cut up to 2/65536 m off every coordinate, the height too.
  out = land_to_physics(w - at);
  aircraft_position += out;
  if (AircraftRecord* rec = aircraft_record()) {
    rec->tile_step_x = int16_t(wrap >> 16);
    rec->tile_step_y = int16_t(wrap & 0xFFFF);
  }
  MOVRA_reset_state(aircraft_position.x, aircraft_position.y, aircraft_position.z);
}

void HideAircraft(_PelorObj* obj) {
  set_visible(obj, false);
  if (const AircraftRecord* rec = record_of(obj)) set_visible(rec->shadow, false);
}

void ShowAircraft(_PelorObj* obj) {
  set_visible(obj, true);
  if (const AircraftRecord* rec = record_of(obj)) set_visible(rec->shadow, true);
}

void get_C_land_to_phys(QVec3& out, const QVec3& in) { out = land_to_physics(in); }

Fixpoint get_head_height() { return lambda_h; }
