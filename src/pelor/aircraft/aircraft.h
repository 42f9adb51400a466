// The player's aircraft as one object of the world's object system, so the
// renderer draws it in order among the terrain and the other objects. Its
// record holds the model drawn, the particle systems whose far side is
// drawn behind it and the camera size for them, the ground shadow, and the
// tile steps of the last wrap of the map.
#pragma once

#include <cstdint>

#include "fixpp.h"
#include "imagecoord.h"
#include "qvec3.h"

struct _PelorObj;
struct pSystemCfg;
class Land;

// The aircraft object's data, zeroed at creation and freed with the object.
struct AircraftRecord {
  int16_t tile_step_x, tile_step_y;  // added to the object's repeat at its next update
  int model_id;                      // 6800 + aircraft type, or 0: nothing drawn
  pSystemCfg* first;
  pSystemCfg* second;
  ImageCoOrd view_size;  // of the particles' camera
  Fixpoint view_aspect;
  _PelorObj* shadow;  // the ground shadow, or null
};

constexpr int AIRCRAFT_MODEL_BASE = 6800;
// The other models of a type kept loaded with the exterior: the wreck and
// the 3D cockpit's two interiors.
constexpr int AIRCRAFT_CRASH_BASE = 6810;
constexpr int AIRCRAFT_INTERIOR_BASE = 6805;
constexpr int AIRCRAFT_INTERIOR2_BASE = 6825;
// The propeller record of a powered type (the glider has none).
constexpr int AIRCRAFT_PROP_BASE = 6851;
constexpr int AIRCRAFT_GLIDER = 4;
constexpr uint16_t AIRCRAFT_OBJ_FLAGS = 0x5000;  // updated, owns its record; shown by ShowAircraft
constexpr uint16_t AIRCRAFT_VISIBLE = 0x8000;

// 1.6 at start.
extern Fixpoint model_scale;
// The aircraft object, or null.
extern _PelorObj* aircraft_obj;
// 1: the model is drawn lit (toggled by the lighting hotkey).
extern uint8_t do_model_lighting;

// Creates the record and the object (hidden, size 5.0 m) and keeps it in
// aircraft_obj; answers it. An object that cannot be made is fatal.
_PelorObj* SetupAircraftObject(pSystemCfg* first, pSystemCfg* second);
// The particles' camera size and aspect.
void SetAircraftData(const ImageCoOrd& view_size, Fixpoint aspect);
// The record of the aircraft object, or null without one.
AircraftRecord* aircraft_record();
// The model drawn from now on (0: none); nothing without the object.
void set_aircraft_model(int id);

// Switches the loaded models to those of an aircraft type, or to none
// with -1, which also deletes the aircraft object. The same type again
// does nothing. Answers whether the exterior model loaded; without it the
// object draws nothing, has no shadow and a radius of 10 m.
bool reload_plane(int type);
// The type whose models are loaded, -1 for none.
int reloaded_plane();

// The object's callbacks: to aircraft_position and aircraft_orientation,
// taking the pending tile steps; answers true.
bool UpdateAircraft(_PelorObj* obj);
// The far side of the record's particle systems, then the model, in the
// object's frame; answers 0.
int RenderAircraft(_PelorObj* obj, _PelorObj* other);

// Wraps aircraft_position into the map of land, moving the flight model
// with it; out is the shift applied (zero without a wrap, and during a
// crash, which is never wrapped).
void ResetAircraft(Land* land, QVec3& out);
// The object's visible bit, and its shadow's.
void HideAircraft(_PelorObj* obj);
void ShowAircraft(_PelorObj* obj);

// A vector in land units (as world objects store positions) in flight-model
// axes: (3 x, -3 y, 3 z).
void get_C_land_to_phys(QVec3& out, const QVec3& in);
// The pilot's eye over the flight model's origin (lambda_h).
Fixpoint get_head_height();
