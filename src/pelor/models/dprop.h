// The propeller disc and the glider's yaw string: the drawing routines the
// aircraft models call out to. The disc is the blades drawn swept over the
// angle they turn through in a frame, through translucency tables taken
// from the lighting table, so that the faster they sweep the more the
// world shows through.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fixpp.h"
#include "grs.h"

struct g3s_vector;

constexpr int PROP_THRESHOLDS = 32;
constexpr size_t PROP_RECORD_HEADER = 176;  // the pixels start here

// A propeller record (resource 6851 + aircraft type) as the disc reads it;
// the two textures' pixels lie in the record's bytes, which must stay
// locked while it is in use.
struct fld_prop_record {
  int blades;
  fix scale;       // of the blade frame, metres
  fix sweep_base;  // turns: half a blade's angular width
  fix radius;      // of the tip, in blade units
  fix thresholds[PROP_THRESHOLDS];
  grs_bitmap triangle;  // translucency indices: 1..32 blade, 33..48 tip
  grs_bitmap quad;
};

// The record in use, or null (no disc is drawn).
extern const fld_prop_record* fld_prop;
// Takes the record of size bytes at data for the disc, or none with null.
// A record with no blades (or more than 32), a sweep base below 0 or of an
// eighth of a turn or more, a blade frame beyond 8 m or a tip beyond 4
// blade units either way, or textures reaching past its end is refused:
// false, and no disc is drawn.
bool prop_record_set(const void* data, size_t size);

// The model code's own propeller state, kept beside the flight model's
// record: speed (turns swept per frame) and angle (turns).
extern Fixpoint model_prop_speed, model_prop_angle;

// vcall_tab routines: the twelve data bytes are the point (hub, hook).
void do_prop(const uint8_t* data);
void do_string(const uint8_t* data);
// The disc at angle a sweeping s (both turns) at the hub, in the current
// frame.
void draw_prop(fix a, fix s, const g3s_vector* hub);
// The solid disc: four squares around the hub, in the caller's frame.
void draw_sprop(bool back);
// Translucency tables of colours 1..64 for a sweep speed, seen from the
// front or the back.
void set_proptable(fix speed, bool back);
