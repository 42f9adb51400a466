/*
 * Keeps the player's aircraft as a world object and swaps the models, propeller record and shadow
 * that belong to its type. SetupAircraftObject comes first, since reload_plane sets the size and
 * makes the shadow only when the object exists. ResetAircraft then shifts the shared
 * aircraft_position and leaves tile steps in the record. UpdateAircraft copies position and
 * attitude into the object and uses up those steps, and RenderAircraft draws from the object, not
 * from the flight state. The loaded type and the locked propeller record are file-wide state,
 * changed through reload_plane.
 */
#include "aircraft.h"

#include <new>

#include "3d.h"
#include "aircraftstate.h"
#include "chasecam.h"
#include "dbg.h"
#include "dprop.h"
#include "flightfx.h"
#include "flightstep.h"
#include "flugbau.h"
#include "frames.h"
#include "land.h"
#include "memall.h"
#include "models.h"
#include "pelorobjs.h"
#include "pelorglob.h"
#include "physics.h"
#include "qzbytes.h"
#include "res.h"
#include "shadow.h"
#include "sun.h"

namespace {

constexpr Fixpoint kZero = Fixpoint::from_raw(0);
constexpr Fixpoint kObjectSize = Fixpoint::from_int(5);
// The chase cameras' and the object's radius when the exterior is missing.
constexpr Fixpoint kDefaultRadius = Fixpoint::from_int(10);
constexpr size_t kRadiusOffset = 56;  // in the exterior model's header

// The type whose models are loaded, and the propeller record locked for
// it (0: none).
int current_aircraft = -1;
Id locked_prop = 0;

AircraftRecord* record_of(const _PelorObj* obj) {
  return obj ? static_cast<AircraftRecord*>(obj->user_data) : nullptr;
}

void set_visible(_PelorObj* obj, bool on) {
  // Null is accepted because an aircraft without an exterior model has no shadow to switch.
  if (!obj) return;
  if (on)
    obj->flags |= AIRCRAFT_VISIBLE;
  else
    obj->flags &= uint16_t(~AIRCRAFT_VISIBLE);
}

g3s_vector g3_of(const QVec3& v) { return {v.x.raw(), v.y.raw(), v.z.raw()}; }

void release_prop() {
  // The propeller code must let go of the record first, as its textures point into the bytes that
  // may be dropped below.
  prop_record_set(nullptr, 0);
  if (!locked_prop) return;
  ResUnlockData(locked_prop);
  // Dropped only when no other lock is left on it, since another holder may still be reading the
  // data.
  if (ResIdValid(locked_prop) && gResDesc[locked_prop].lock == 0) ResDropData(locked_prop);
  locked_prop = 0;
}

// The disc's record stays locked while in use: its textures' pixels are
// the record's own bytes.
void lock_prop(int type) {
  const Id id = Id(AIRCRAFT_PROP_BASE + type);
  const void* data = ResLockData(id);
  if (!data) {
    DbgWarning("Propeller record %d missing\n", int(id));
    return;
  }
  // Noted before the record is checked, so that release_prop can undo the lock if it is refused.
  locked_prop = id;
  if (!prop_record_set(data, ResSize(id))) {
    DbgWarning("Propeller record %d refused\n", int(id));
    release_prop();
  }
}

// Type 2, for example, gives up models 6812, 6802, 6807 and 6827 and propeller record 6853. The
// list has to match what reload_plane loads.
void unload_type(int c) {
  model_unload(AIRCRAFT_CRASH_BASE + c);
  model_unload(AIRCRAFT_MODEL_BASE + c);
  model_unload(AIRCRAFT_INTERIOR_BASE + c);
  model_unload(AIRCRAFT_INTERIOR2_BASE + c);
  if (c != AIRCRAFT_GLIDER) release_prop();
  if (AircraftRecord* rec = aircraft_record(); rec && rec->shadow) {
    DeleteObj(rec->shadow);
    // Cleared because HideAircraft and ShowAircraft follow this pointer whenever it is not null.
    rec->shadow = nullptr;
  }
}

}  // namespace

Fixpoint model_scale = Fixpoint::from_raw(0x19999);
_PelorObj* aircraft_obj = nullptr;
uint8_t do_model_lighting = 1;

_PelorObj* SetupAircraftObject(pSystemCfg* first, pSystemCfg* second) {
  void* mem = MemAllocZeroed(sizeof(AircraftRecord));
  // Built in place in memory from MemAllocZeroed, so that it can be given back with MemFree.
  AircraftRecord* rec = mem ? new (mem) AircraftRecord{} : nullptr;
  if (rec) {
    rec->first = first;
    rec->second = second;
    aircraft_obj =
        CreateObj(nullptr, nullptr, kObjectSize, rec, AIRCRAFT_OBJ_FLAGS, UpdateAircraft, RenderAircraft);
  }
  if (!rec || !aircraft_obj) {
    // No object took the record over, so it is freed here.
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

bool reload_plane(int type) {
  if (type == current_aircraft) return true;
  if (current_aircraft >= 0) {
    // Must come before the object is deleted: the shadow is found through the aircraft object's
    // record.
    unload_type(current_aircraft);
    if (type == -1 && aircraft_obj) {
      DeleteObj(aircraft_obj);
      aircraft_obj = nullptr;
    }
  }
  bool loaded = true;
  if (type != -1) {
    const int id = AIRCRAFT_MODEL_BASE + type;
    loaded = model_load(id) == 0;
    set_aircraft_model(id);
    const g3s_model* model = model_get(id);
    // A checked model's header is longer than the radius's offset.
    const Fixpoint radius = model ? Fixpoint::from_raw(GetLE32s(model->bits() + kRadiusOffset)) : kDefaultRadius;
    chase_plane_set_radius(radius);
    if (aircraft_obj) {
      aircraft_obj->size = metres_to_units(radius);
      // Follows the size change, so the references are refreshed with the new radius.
      RefreshObjRefs(aircraft_obj);
      aircraft_record()->shadow = model ? SetupShadowObject(aircraft_obj, model) : nullptr;
    }
    // The results of these loads are not looked at; the answer depends on the exterior alone.
    model_load(AIRCRAFT_CRASH_BASE + type);
    model_load(AIRCRAFT_INTERIOR_BASE + type);
    model_load(AIRCRAFT_INTERIOR2_BASE + type);
    if (type != AIRCRAFT_GLIDER) lock_prop(type);
    use_aircraft = type;
  }
  current_aircraft = type;
  return loaded;
}

int reloaded_plane() { return current_aircraft; }

bool UpdateAircraft(_PelorObj* obj) {
  MoveObj(obj, aircraft_position);
  obj->orientation = aircraft_orientation;
  if (AircraftRecord* rec = record_of(obj)) {
    obj->repeat_x = int16_t(obj->repeat_x + rec->tile_step_x);
    obj->repeat_y = int16_t(obj->repeat_y + rec->tile_step_y);
    // Cleared once added, or the same wrap would be counted again at every update.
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
    // Drawn before the model, so that the aircraft covers the particles on its far side.
    render_far_particles(rec->first, rec->second, rec->view_size, rec->view_aspect, render_orientation,
                         render_position, aircraft_position);
    if (rec->model_id) {
      model_lighting_onoff(do_model_lighting);
      model_aircraft_draw(rec->model_id);
      // Lighting is on for the aircraft model alone; left on, it would carry over to whatever is
      // drawn next.
      model_lighting_onoff(0);
    }
  }
  // Pairs with the start above. A return added between the two would leave the object's frame
  // open.
  g3_end_object();
  return 0;
}

void ResetAircraft(Land* land, QVec3& out) {
  out = QVec3(kZero, kZero, kZero);
  const QVec3 at = physics_to_land(aircraft_position);
  QVec3 w = at;
  // Moves w into the map and answers the tile steps packed in one int, x in the high half and y in
  // the low, both signed. 0x0001FFFF means x +1 and y -1; zero means no wrap.
  const int wrap = land->wrap_position(w);
  if (!wrap || crd_incrash) return;
  // Moved by whole map periods only: a round trip through land units
  // would cut up to 2/65536 m off every coordinate, the height too.
  out = land_to_physics(w - at);
  aircraft_position += out;
  if (AircraftRecord* rec = aircraft_record()) {
    // Assigned, not added, so an update has to take the steps before the next wrap.
    rec->tile_step_x = int16_t(wrap >> 16);
    rec->tile_step_y = int16_t(wrap & 0xFFFF);
  }
  // Passes on the shifted position; otherwise the flight model would stay whole map periods away
  // from aircraft_position.
  MOVRA_reset_state(aircraft_position.x, aircraft_position.y, aircraft_position.z);
}

void HideAircraft(_PelorObj* obj) {
  set_visible(obj, false);
  // The shadow is an object of its own with its own visible bit, so it would stay on the ground if
  // only the aircraft were hidden.
  if (const AircraftRecord* rec = record_of(obj)) set_visible(rec->shadow, false);
}

void ShowAircraft(_PelorObj* obj) {
  set_visible(obj, true);
  if (const AircraftRecord* rec = record_of(obj)) set_visible(rec->shadow, true);
}

void get_C_land_to_phys(QVec3& out, const QVec3& in) { out = land_to_physics(in); }

Fixpoint get_head_height() { return lambda_h; }
