// The flight's smoke trail and wheel dust, the frame loop's rules for
// raising them and drawing them around the aircraft, and the effects'
// side of the flight model's services (the thermals' particle systems, the
// wreck pieces' shadows, the sun's direction).
#pragma once

#include <cstdint>

#include "fixpp.h"
#include "imagecoord.h"
#include "matrix33.h"
#include "particles.h"
#include "qvec3.h"

class Camera;
class g3s_model;

// The sortie's systems: the smoke trail (256 particles, the age-based
// tables, a moving source) and the dust (30 particles, its own table).
extern pSystemCfg* smoke;
extern pSystemCfg* dust;
// Smoke on: follows the smoke button.
extern int smoke_onoff;
// Per ground-contact point: the touch-down sound, and whether it touched
// in the last frame.
constexpr int CONTACT_POINTS = 8;
extern const int audio_collision_noise[CONTACT_POINTS];
extern int audio_collision_flag[CONTACT_POINTS];

// Sortie set-up: both systems and the dust's translucency entry (built by
// particlesys_tluctab_setup once the palette is set).
void flight_particles_init();
// Each flight: both systems empty, no smoke source, no contact touching.
void flight_particles_clear();
// Sortie end: both systems freed (the translucency entries are the
// loop's to free, after the thermals').
void flight_particles_free();
void flight_particles_update(Fixpoint dt);

// Dust at every contact point that touches (powder_puff), with the
// aircraft's velocity, in the aircraft object's repeat. Answers the sound
// to play for a touch-down of point 0 (0: none; none during a crash).
int emit_dust(Fixpoint dt, const QVec3& velocity, int repeat_x, int repeat_y, bool crashing);
// Smoke from behind the model's tail (3 m behind the origin without a
// model) while smoke is on and no crash runs; the source is kept in place
// either way, also across the map's wrap.
void emit_smoke(Fixpoint dt, const QVec3& position, const QVec3& velocity, const Matrix33& orientation, int repeat_x,
                int repeat_y, const g3s_model* model, bool crashing);
// The smoke's start in body axes: the model's box's rearmost x (the nose
// points along -x), 3.0 without a model.
QVec3 smoke_source_offset(const g3s_model* model);

// Over the rendered view, reference the aircraft's position: all of both
// systems while the aircraft is hidden, else only their near side.
void render_flight_particles(Camera& camera, const QVec3& reference, bool aircraft_shown);
// The aircraft's drawing: the far side of its two systems, when either has
// live particles, through a camera looking along -x with zoom 1.5, the view
// size and aspect, from the eye (orientation, position). Answers the
// number drawn.
int render_far_particles(pSystemCfg* first, pSystemCfg* second, const ImageCoOrd& size, Fixpoint aspect,
                         const Matrix33& eye_orientation, const QVec3& eye_position, const QVec3& reference);

// Fills the game's physics services with the effects' routes.
void effects_install_routes();
