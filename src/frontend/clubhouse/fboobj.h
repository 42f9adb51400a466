// The clubhouse's objects as the renderer draws them cell by cell: models
// lit by the front end's light or shaded through a fixed row of the
// lighting table, text pages as textures from afar and as lines up close;
// their boxes, their distances and their highlighting; the front-end
// palette set once after the mode is entered.
#pragma once

#include <cstdint>

#include "3d.h"
#include "fbobuild.h"

// The front-end palette (resource 155) while a visit runs; set since the
// mode was entered.
extern const uint8_t* pal_data;
extern uint8_t pal_once;
// The models' lighting mode.
extern int lighting_onoff;
// The extra object matrix: a quarter turn about x.
extern const g3s_matrix cool_matrix;
// Text pages are drawn whatever way they face.
extern int everything;

// The light's direction, (-s, -s, s) with s = sqrt(1/3).
constexpr fix FBO_LIGHT_COMPONENT = 37837;
// Lit models are drawn this much darker unless highlighted.
constexpr fix FBO_AMBIENT_DROP = 0x3333;
// Rows of the lighting table that shade unlit models.
constexpr int FBO_SHADE_ROW = 20, FBO_SHADE_ROW_HILITE = 31;
// Within this plan distance text pages are drawn as lines.
constexpr fix FBO_NEAR = 0x8000;
// A text page's box is this thick (half of it each side of the page).
constexpr fix FBO_PAGE_HALF_DEPTH = 0x800;

// The objects whose x and y lie within the cell at (x, y) (both ends
// included), farthest first; placement 40 before all.
void draw_some_objects(fix x, fix y);
void draw_fbo_object(FboObject* o);
void draw_fbo_textured_face(FboObject* o);
void draw_the_object(FboObject* o);
// Every object's box: a model's from item 0 of its resource placed as it
// is drawn, a text page's from its four corners.
void fbo_calc_bboxes();
// The plan distance from the viewer.
fix object_dist(const FboObject* o);
// 0 farther than 0.5 from the viewer, -1 nearer or for no object.
int render_method(const FboObject* o);
// An object's highlighted flag; a text page's bitmap takes the highlighted
// colours (or the normal ones again) unless the sub-item is -1.
void yo_hilite(int object, int sub);
void yo_unhilite(int object, int sub);
void yo_hilite_unhilite(int object, int sub, int flag);
// The front-end palette, once after entering; fatal without it.
void set_pal_once();
