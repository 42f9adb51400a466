// The sun and its lens flare. The sun is a bitmap the world renderer's sky
// hook draws into the sky; looked at, a flare of discs and rings is strung
// from the sun through the view's centre, and the palette is washed toward
// white as directly and as unhidden as the sun is seen.
#pragma once

#include <cstdint>

#include "fixpp.h"
#include "grs.h"
#include "qvec3.h"

class Camera;

constexpr int SUN_RES = 10050;
// The palette's sun whites and yellows, which the sun's tables blend.
constexpr int SUN_COLOUR_FIRST = 248;
constexpr int SUN_COLOURS = 8;

// Toward the sun, flight axes, and its unit vector (set by init_sun).
extern QVec3 sun_vec, sun_vec_unit;
// The sun's height as a part of the canvas height, at zoom 1.
extern Fixpoint sun_fov;
// Item 0 of the sun's picture, colour 0 see-through; no pixels without one.
extern grs_bitmap sun_bm;
// The flare and the white-out are drawn (the sun-effects preference).
extern uint8_t sun_fx_enabled;
extern Camera* sun_fx_camera;
extern grs_canvas* sun_fx_canvas;
extern Fixpoint white_out_degree;
// The sun's translucency tables over palette colours 248..255.
extern uint8_t cloud_t8tab[SUN_COLOURS][256];

struct flare_element {
  Fixpoint size, inner_size;  // parts of the flare unit
  Fixpoint position;          // part of the way from the sun to the view's centre
  Fixpoint intensity;         // the most opacity it reaches
};
constexpr int FLARE_DISCS = 4, FLARE_RINGS = 2;
extern flare_element flare_discs[FLARE_DISCS], flare_rings[FLARE_RINGS];

// At flight set-up once the palette is known: keeps a copy of the palette
// (256 RGB triples, 8 bits), fills the flare's elements and builds the
// sun's tables.
void init_flare(const unsigned char* palette);
void init_cloud_translucency();
// Loads the sun's picture and installs the sky hook. Without the picture
// there is no sun and no flare, and the flight goes on.
void init_sun();
void shutdown_sun();
// The sky hook (World::window_hook): the sun into the sky.
void render_bitmap_sun(Camera& camera);
// Each frame, the view that draws the flare, and the simulated time the
// frame advanced (0 while the simulation clock stands): the white-out
// moves in steps of 1/30 s of it, whatever the frame rate.
void setup_sun_fx(Camera& camera, grs_canvas* canvas, Fixpoint dt);
// After the scene: the flare, and the white-out handed to the palette
// effects.
void render_sun_fx();

// What render_sun_fx measured last: the glare, and how much of the sun
// the scene left seen (1.0 with none measured).
extern Fixpoint sun_fx_glare, sun_fx_visible;

// Preference 23's setter.
void sunfx_pref(uint16_t value);
