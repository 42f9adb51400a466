// The lighting table: for each of 64 light levels a row of 256 palette
// indices (black through the colour to white), the dither partners of the
// darker levels and sixteen rows shifting colours toward red. It is
// installed in the 2D and 3D libraries, which shade, shadow and blend
// through it; the stored tables come per location from the scenery
// resources.
#pragma once

#include <cstdint>

constexpr int LIGHTING_TABLE_ROWS = 128;
constexpr int LIGHTING_TABLE_BYTES = LIGHTING_TABLE_ROWS * 256;
// Rows by use: the nearest colour at level k, its dither partner, and the
// shift toward red by i/15.
constexpr int LIGHTING_LEVEL_ROW = 0;
constexpr int LIGHTING_PARTNER_ROW = 64;
constexpr int LIGHTING_RED_ROW = 112;

// Row r, entry c at byte r * 256 + c.
extern unsigned char dither_lighting_table[LIGHTING_TABLE_BYTES];
// The table in force: always dither_lighting_table.
extern unsigned char* current_dither_table;
// Zero rows the 3D library holds until the first table is installed.
extern unsigned char global_lighting_table[LIGHTING_TABLE_BYTES];

// Copies resource id (the raw table) and installs it, dithering on. A
// resource not of exactly the table's size is not copied: a warning, and
// the table is built from the world's palette (the current palette while
// no world is loaded).
void load_lighting_table(int id);
// Installs the table again and toggles dithering.
void select_dither_mode();
// Reads "dither%02d.bin" (a dump counter from 00) into the table; a file
// that does not open changes nothing and keeps the number.
void draw_table(const void* unused);
// From the current palette.
void make_lighting_table();
// From 256 RGB triples of 8-bit components; installs it, dithering on.
void make_lighting_table_from_pal(const unsigned char* palette);

// The nearest palette index by dist_rgb; the lowest index on a tie.
int closest_fit(int r, int g, int b, const unsigned char* palette);
// The dither partner of (r, g, b), whose nearest index is `nearest`: the
// colour at least as bright whose mean with the nearest comes closest.
int closest_hacked_fit(int nearest, unsigned r, unsigned g, unsigned b, const unsigned char* palette);
// 16 dr^2 + 9 dg^2 + 25 db^2.
unsigned dist_rgb(int r1, int g1, int b1, int r2, int g2, int b2);
