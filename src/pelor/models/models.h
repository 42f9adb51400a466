// The game's 3D models: byte-code models of "modelres.res" loaded on demand
// into 100 slots (ids 6800..6899) with their texture lists, their
// textures mapped to the current palette, the model colours, the lighting
// of the scenes they stand in, and the drawing of a model, of the aircraft
// with its moving parts and of a piece of the wreck.
#pragma once

#include <cstddef>
#include <cstdint>

#include "3d.h"
#include "g3interp.h"
#include "grs.h"

class Matrix33;
class QVec3;

constexpr int MODEL_FIRST_ID = 6800;
constexpr int MODEL_SLOTS = 100;
// A model's texture list is its id + 100: zero-ended 32-bit texture ids.
constexpr int MODEL_LIST_OFFSET = 100;
constexpr int MODEL_LIST_MAX = 64;  // vtext_tab's size
// Textures 7000..7143 are used; a texture's palette is its id + 200.
constexpr int MODEL_TEXTURE_FIRST = 7000;
constexpr int MODEL_TEXTURES = 144;
constexpr int MODEL_PALETTE_OFFSET = 200;
constexpr int MODEL_VCOLOR_RES = 6855;
// The ceiling fan: one part of it turns.
constexpr int MODEL_FAN_ID = 6844;
constexpr int MODEL_GLIDER = 4;

// The flight loop's state the model code reads: the aircraft type in use
// (the glider's parts move by other rules) and whether the simulation clock
// stands (the propeller keeps its angle). Defined here until the flight
// loop exists.
extern int use_aircraft;
extern unsigned char sim_paused;

// The locked and checked model of each slot, empty when not loaded.
extern g3s_model models[MODEL_SLOTS];
// Stands in every texture slot a model's list leaves empty: 2 x 2 pixels
// 0, 1 / 1, 0.
extern grs_bitmap model_default_texture;
// The angle handed to the fan's byte code; 0x300 less after each draw.
extern fixang model_fan_angle;

// vcolor_init, the default texture in every texture slot, all slots
// cleared; the model code is ready from then on.
void model_init();
// Unloads every model; the default texture in every slot; not ready.
void model_term();
// The model colours from resource 6855 mapped to the current palette.
void vcolor_init();
// 0 when loaded (or already loaded); -1 when not ready, for an id outside
// 6800..6899 or a model that cannot be locked and checked.
int model_load(int id);
// 0, or -2 when not ready or for an id outside 6800..6899.
int model_unload(int id);
// The model of a loaded id, or null.
const g3s_model* model_get(int id);
// The loaded texture bitmap of id 7000..7143, or null.
grs_bitmap* model_texture(int id);

// Draws a loaded model inside the current object frame, scaled when scale
// is positive and not 1.0 (the frame keeps the scale).
void model_draw(int id, fix scale);
void model_draw_scale_one(int id);
// A loaded aircraft or interior model with its moving parts, its
// propeller disc and the glider's yaw string, from fbd_info.
void model_aircraft_draw(int id);
// One piece of the broken aircraft: reference is the crash model's id << 16
// | item, object the item's data as the crash start took it (the item is
// drawn as checked, never bytes of another origin).
void model_breakobj_draw(int reference, const void* object);
// The physics services' drawing of a wreck piece: in its own object frame
// at pos (relative to the origin repeat) turned by orientation, lit from
// the unit vector light.
void model_draw_break_piece(int reference, const void* object, const QVec3& pos, const Matrix33& orientation,
                            const QVec3& light);

// vtext_tab from the list of a model slot (0..99); every other entry the
// default texture.
void set_textures(int slot);
void set_all_default_textures();

// The lighting of the scenes, each with the screen's light table: the
// aircraft, the front end's models, the 3D cockpit's interior. A null light
// keeps the light source as it is.
void model_lighting_init(const g3s_vector* light);
void fbo_lighting_init(const g3s_vector* light);
void model_cokpit_lighting_init(const g3s_vector* light);
// Lighting flags 6 when set, else 0 (unlit).
void model_lighting_onoff(int flag);
