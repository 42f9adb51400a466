// The wreck: after a crash every broken piece of the aircraft is a rigid
// body of its own (a dirac frame) that falls, tumbles, bounces and slides
// on the terrain, and a per-frame summary of the pieces for the crash
// cameras.
//
// A piece uses coordinates 0-6 (position, attitude quaternion); 7-11 hold
// the empty marker. Its parameter row: corners 0-3 of the lower face of
// its box at entries 0-11 (4-7 are the same with z negated), 12 the height
// of the centre below which the corners are tested, 20 the inverse mass,
// 21-23 the inverse inertias about y, x and z, 24 its gravity, 25 the
// contact skin, 30 the kind.
#pragma once

#include "fixpp.h"
#include "movra.h"
#include "qvec3.h"

// The centroid of the pieces relative to body 0 (after make_crash_happen,
// the position of body 0).
extern QVec3 global_crash_offset;
// Piece 0's offset in the aircraft turned by body 0's attitude: body 0's
// position less it is where the aircraft's origin would be.
extern QVec3 global_crash_zero_off;
// The pieces' positions, each in body 0's repeat of the map.
extern QVec3 relobj[MOVRA_BODIES];
// 4 √(the largest distance of a piece from the centroid, m); 50 at the
// crash start.
extern Fixpoint crash_radius;
// The piece nearest the centroid.
extern int minRelObj;

// A piece body from seven rows {value, rate} and the half-extents size[3]
// (body x, y, z) in the first empty slot; its number, or -1 (nothing
// changed) when none is free.
int make_dirac_frame(Fixpoint state[7][2], Fixpoint* size);
// A piece's derivative function.
void dirac_frame_idof(int body);
// Turns the aircraft (body 0) into its pieces, each moving as its part of
// the aircraft did. Nothing happens while a crash already runs.
void make_crash_happen();
// Body to world axes by the rotation last built, and back.
void dframe_globalize(Fixpoint& x, Fixpoint& y, Fixpoint& z);
void dframe_localize(Fixpoint& x, Fixpoint& y, Fixpoint& z);
// Once per frame while crashed: relobj, the centroid, crash_radius,
// minRelObj and global_crash_zero_off. With no live piece the offsets and
// radius stand.
void dframe_crash_rad();
