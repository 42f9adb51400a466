// The driver tables.  Each table is built at compile time: every slot
// starts as the no-op of its signature, then the driver's routines are
// put in their slots.  Drawing modules add their routines here, one line
// per slot in the builder of the driver, e.g.
//   t.bitmap[2 * BMT_FLAT8 + 1] = gen_flat8_bitmap;                 // 147
//   t.fill[FILL_XOR].col[BMT_FLAT8].ubitmap = flat8_flat8_xor_ubitmap;
//   t.fill[FILL_NORM].line = ...;  (line tables: one vector per fill)
#include "2d.h"
#include "blit.h"
#include "font.h"
#include "pixel.h"
#include "rsd8.h"
#include "rsd8tm.h"
#include "scale.h"
#include "line.h"
#include "shape.h"
#include "lin_transp.h"
#include "lin_tluc.h"
#include "scale_map.h"
#include "lin_opaque.h"
#include "poly.h"
#include "tmap.h"
#include "persp.h"

// Builds the canvas, function and line tables that drawing is dispatched through, and publishes
// them as globals and as lists indexed by bitmap type. The builders follow one order:
// value-initialise, fill the slots with no-ops, then let the gri_put helpers overwrite some of
// them, so nulling must come first and a later write to a slot wins. The finished tables are
// constant-initialised, hence ready before dynamic initialisers run, yet stay writable. At the
// end, three lookups turn a numeric index within a fill row back into a column and a typed member.
void gr_null(void) {}

namespace {

// F is deduced from the slot itself, so the no-op has exactly that slot's parameters and return
// type and can be called through it without a cast.
template <typename F>
constexpr void null_fill(F &f) {
  // Slots of equal signature share one no-op. Even a plain void(void) slot gets the template's
  // function and not gr_null, so comparing a slot with gr_null does not tell whether it is empty.
  f = gr_null_for<F>();
}
// Overload resolution prefers this form for array members, as it is more specialised; the call in
// the loop then reaches the single-slot form for each element.
template <typename F, size_t N>
constexpr void null_fill(F (&a)[N]) {
  for (F &f : a) null_fill(f);
}

// The slots have different types, so they are named one by one instead of being filled in a loop.
// A member added to grs_canvas_table needs a line here too: the size assert notices a changed slot
// count, but not a missing fill, and the slot would stay a null pointer that crashes when called.
constexpr void null_canvas_table(grs_canvas_table &t) {
  null_fill(t.set_upixel);
  null_fill(t.set_pixel);
  null_fill(t.get_upixel);
  null_fill(t.get_pixel);
  null_fill(t.set_upixel24);
  null_fill(t.set_pixel24);
  null_fill(t.get_upixel24);
  null_fill(t.get_pixel24);
  null_fill(t.clear);
  null_fill(t.upoint);
  null_fill(t.point);
  null_fill(t.set_upixel_interrupt);
  null_fill(t.set_pixel_interrupt);
  null_fill(t.empty13);
  null_fill(t.urect);
  null_fill(t.rect);
  null_fill(t.ubox);
  null_fill(t.box);
  null_fill(t.empty19);
  null_fill(t.upoly);
  null_fill(t.poly);
  null_fill(t.uspoly);
  null_fill(t.spoly);
  null_fill(t.ucpoly);
  null_fill(t.cpoly);
  null_fill(t.utpoly);
  null_fill(t.tpoly);
  null_fill(t.ustpoly);
  null_fill(t.stpoly);
  null_fill(t.vox_rect);
  null_fill(t.vox_poly);
  null_fill(t.vox_cpoly);
  null_fill(t.interp2_ubitmap);
  null_fill(t.filter2_ubitmap);
  null_fill(t.roll_ubitmap);
  null_fill(t.roll_bitmap);
  null_fill(t.wall_umap);
  null_fill(t.empty43);
  null_fill(t.lit_wall_umap);
  null_fill(t.empty45);
  null_fill(t.clut_wall_umap);
  null_fill(t.empty47);
  null_fill(t.floor_umap);
  null_fill(t.empty49);
  null_fill(t.lit_floor_umap);
  null_fill(t.empty51);
  null_fill(t.clut_floor_umap);
  null_fill(t.empty53);
  null_fill(t.lin_map);
  null_fill(t.lit_lin_map);
  null_fill(t.clut_lin_map);
  null_fill(t.empty90);
  null_fill(t.per_map);
  null_fill(t.lit_per_map);
  null_fill(t.clut_per_map);
  null_fill(t.empty128);
  null_fill(t.int_ucircle);
  null_fill(t.int_circle);
  null_fill(t.fix_ucircle);
  null_fill(t.fix_circle);
  null_fill(t.int_udisk);
  null_fill(t.int_disk);
  null_fill(t.fix_udisk);
  null_fill(t.fix_disk);
  null_fill(t.int_urod);
  null_fill(t.int_rod);
  null_fill(t.fix_urod);
  null_fill(t.fix_rod);
  null_fill(t.bitmap);
  null_fill(t.clut_bitmap);
  null_fill(t.empty166);
  null_fill(t.scale_bitmap);
  null_fill(t.empty180);
  null_fill(t.clut_scale_bitmap);
  null_fill(t.mask_bitmap);
  null_fill(t.get_bitmap);
  null_fill(t.hflip_bitmap);
  null_fill(t.clut_hflip_bitmap);
  null_fill(t.h_double_bitmap);
  null_fill(t.v_double_bitmap);
  null_fill(t.hv_double_bitmap);
  null_fill(t.smooth_h_double_bitmap);
  null_fill(t.smooth_v_double_bitmap);
  null_fill(t.smooth_hv_double_bitmap);
  null_fill(t.ustring);
  null_fill(t.string);
  null_fill(t.scale_ustring);
  null_fill(t.scale_string);
  null_fill(t.font_uchar);
  null_fill(t.font_char);
  null_fill(t.calc_row);
  null_fill(t.sub_bitmap);
  null_fill(t.start_frame);
  null_fill(t.end_frame);
}

// As with the canvas table, a new op member must be listed here or it stays null in all 30 columns
// of every function table.
constexpr void null_function_column(grs_function_column &c) {
  null_fill(c.set_upixel);
  null_fill(c.empty1);
  null_fill(c.ubitmap);
  null_fill(c.mask_bitmap);
  null_fill(c.clut_ubitmap);
  null_fill(c.empty6);
  null_fill(c.scale_init);
  null_fill(c.poly_init);
  null_fill(c.blend_clut_lin_init);
  null_fill(c.true_lin_init);
  null_fill(c.lin_init);
  null_fill(c.floor_init);
  null_fill(c.wall_init);
  null_fill(c.sixth_init);
  null_fill(c.per_hscan_init);
  null_fill(c.per_vscan_init);
}

constexpr void null_function_table(grs_function_table &t) {
  // Covers 5 fill rows of 6 columns of 65 ops, 1950 entries. For example FILL_CLUT, source
  // BMT_FLAT8, GRC_LIN is entry 390 * 1 + 65 * 2 + 29 = 549.
  for (grs_function_row &r : t.fill)
    for (grs_function_column &c : r.col) null_function_column(c);
}

// Line slots come in two signatures, grt_line and grt_hline, so this too goes member by member.
constexpr void null_line_vector(grs_line_vector &v) {
  null_fill(v.line);
  null_fill(v.iline);
  null_fill(v.hline);
  null_fill(v.vline);
  null_fill(v.sline);
  null_fill(v.cline);
  null_fill(v.wire_poly_line);
  null_fill(v.none);
  null_fill(v.wire_poly_cline);
}

constexpr grs_canvas_table make_flat8_canvas_table() {
  // The braces set every pointer to null first, so the value is fully initialised when it is used
  // in a constant expression.
  grs_canvas_table t{};
  null_canvas_table(t);
  t.calc_row = flat8_calc_row;
  t.sub_bitmap = flat8_sub_bitmap;
  gri_put_flat8_pixel_slots(t);
  gri_put_flat8_blit_slots(t);
  gri_put_flat8_scale_slots(t);
  gri_put_flat8_rsd8_slots(t);
  gri_put_font_slots(t);
  gri_put_shape_slots(t);
  gri_put_flat8_poly_slots(t);
  gri_put_flat8_tmap_slots(t);
  // Slot 142 + 4 = 146, the unclipped flat8 source. Assigned after the helpers so that this
  // routine stands whatever they put there.
  t.bitmap[2 * BMT_FLAT8] = temp_flat8_ubitmap;
  // Slot 198. The lambda adapts the three-argument routine to the mask signature by dropping the
  // stencil; having no capture, it converts to the plain function pointer the slot holds.
  t.mask_bitmap[2 * BMT_FLAT8] = [](grs_bitmap *bm, short x, short y, grs_stencil *) {
    return temp_flat8_ubitmap(bm, x, y);
  };
  return t;
}

constexpr grs_canvas_table make_flat8_canvas_table_aligned() {
  // Starts from the finished flat8 table, so a routine added there appears here as well. The
  // aligned copies must be put in afterwards, or the ordinary ones would replace them.
  grs_canvas_table t = make_flat8_canvas_table();
  // Slots 142 and 210 take the copies that assume dword-aligned rows.
  gri_put_flat8_aligned_blit_slots(t);
  return t;
}

// Slots that none of these helpers write keep their no-ops, so drawing through them leaves the
// canvas alone and answers 0 where a result is expected.
constexpr grs_canvas_table make_flat16_canvas_table() {
  grs_canvas_table t{};
  null_canvas_table(t);
  t.calc_row = flat16_calc_row;
  t.sub_bitmap = flat16_sub_bitmap;
  gri_put_flat16_pixel_slots(t);
  gri_put_flat16_blit_slots(t);
  gri_put_flat16_scale_slots(t);
  gri_put_font_slots(t);
  gri_put_shape_slots(t);
  return t;
}

// The helpers write into one shared table, so if two of them set the same entry the later call
// decides; keep that in mind when reordering them.
constexpr grs_function_table make_flat8_function_table() {
  grs_function_table t{};
  null_function_table(t);
  gri_put_flat8_pixel_ops(t);
  gri_put_flat8_blit_ops(t);
  gri_put_flat8_rsd8_ops(t);
  gri_put_rsd8_tm_ops(t);
  gri_put_flat8_poly_ops(t);
  gri_put_flat8_opaque_lin_ops(t);
  gri_put_flat8_per_ops(t);
  gri_put_flat8_trans_lin_ops(t);
  gri_put_tluc8_lin_ops(t);
  gri_put_flat8_scale_ops(t);
  return t;
}

constexpr grs_function_table make_empty_function_table() {
  grs_function_table t{};
  null_function_table(t);
  return t;
}

// Wraps the array because a function cannot return a bare array by value.
struct line_tables {
  grs_line_vector fill[FILL_TYPES];
};

// Starts from no-ops, not from the generic lines as flat16 does, so a line kind that
// gri_put_flat8_lines leaves out draws nothing.
constexpr line_tables make_flat8_uline_fill_table() {
  line_tables t{};
  for (grs_line_vector &v : t.fill) null_line_vector(v);
  gri_put_flat8_lines(t.fill);
  return t;
}

constexpr line_tables make_gen_uline_fill_table() {
  line_tables t{};
  for (grs_line_vector &v : t.fill) null_line_vector(v);
  gri_put_gen_lines(t.fill);
  return t;
}

constexpr line_tables make_flat16_uline_fill_table() {
  // Begins with the generic lines, so a kind without a flat16 routine falls back to the generic
  // one. The flat16 helper must therefore run second.
  line_tables t = make_gen_uline_fill_table();
  gri_put_flat16_lines(t.fill);
  return t;
}

// A single vector rather than one per fill type: clipping lines goes through the same entries
// whatever the fill.
constexpr grs_line_vector make_line_clip_fill_table() {
  grs_line_vector v{};
  null_line_vector(v);
  gri_put_line_clip_fill(v);
  return v;
}

// These constants exist only at build time as sources for the writable arrays below, which are
// copied from them row by row.
constexpr line_tables flat8_lines = make_flat8_uline_fill_table();
constexpr line_tables gen_lines = make_gen_uline_fill_table();
constexpr line_tables flat16_lines = make_flat16_uline_fill_table();

// The flat16 driver has no function table of its own; its canvases get
// this one, whose every entry does nothing.
constinit grs_function_table empty_function_table = make_empty_function_table();

}  // namespace

// constinit without const: the compiler must build the table, but entries can still be exchanged
// at run time.
constinit grs_canvas_table flat8_canvas_table = make_flat8_canvas_table();
constinit grs_canvas_table flat8_canvas_table_aligned = make_flat8_canvas_table_aligned();
constinit grs_canvas_table flat16_canvas_table = make_flat16_canvas_table();

constinit grs_function_table pelor_aligned_flat8_function_table = make_flat8_function_table();
// Installed from the start, so that flat8 canvases draw through their
// fill types even before a display device is set up.
grs_function_table *flat8_function_table = &pelor_aligned_flat8_function_table;
grs_function_table *flat16_function_table = nullptr;

// An array cannot be initialised from another array, so the rows are spelled out. If FILL_TYPES
// grows, add a row to each of these three lists; a missing one would hold null pointers instead of
// no-ops.
constinit grs_line_vector flat8_uline_fill_table[FILL_TYPES] = {
    flat8_lines.fill[0], flat8_lines.fill[1], flat8_lines.fill[2], flat8_lines.fill[3],
    flat8_lines.fill[4]};
constinit grs_line_vector gen_uline_fill_table[FILL_TYPES] = {
    gen_lines.fill[0], gen_lines.fill[1], gen_lines.fill[2], gen_lines.fill[3],
    gen_lines.fill[4]};
constinit grs_line_vector flat16_uline_fill_table[FILL_TYPES] = {
    flat16_lines.fill[0], flat16_lines.fill[1], flat16_lines.fill[2], flat16_lines.fill[3],
    flat16_lines.fill[4]};
constinit grs_line_vector grd_line_clip_fill_table = make_line_clip_fill_table();
grs_line_vector *grd_line_clip_fill_vector = &grd_line_clip_fill_table;

// Indexed by BMT_*, so position matters: flat8 is entry 2 and flat16 entry 8. The other types have
// a null entry, not a table of no-ops.
grs_canvas_table *grd_canvas_table_list[BMT_TYPES] = {
    nullptr, nullptr, &flat8_canvas_table, nullptr, nullptr,
    nullptr, nullptr, nullptr,             &flat16_canvas_table};
// Starts out all null, even for flat8, whose table is at first reachable only through
// flat8_function_table.
grs_function_table *grd_function_table_list[BMT_TYPES] = {};
// Besides flat8 and flat16, entry 7 (BMT_GEN) holds the generic lines, which belong to no bitmap
// type.
grs_line_vector *grd_uline_fill_table_list[BMT_TYPES] = {
    nullptr, nullptr, flat8_uline_fill_table, nullptr,
    nullptr, nullptr, nullptr,                gen_uline_fill_table,
    flat16_uline_fill_table};

// The dithering variants; the switch exchanges them with the entries they
// stand for (the drawing modules put their routines here).
constinit grs_dither_table dtab = {gri_spoly_dither_init, gri_opaque_dither_true_lin_umap_init,
                                    gri_opaque_dither_per_umap_hscan_init,
                                    gri_opaque_dither_per_umap_vscan_init};
// Pins the flat indices of the four dithered entries, in dtab's order. The first is op 21 in
// column 1, where the column is the polygon kind; the others are lit ops of the flat8 column, such
// as 65 * 2 + 25 = 155.
static_assert(GRD_FUNCTION_OPS * 1 + GRC_POLY == 86);
static_assert(GRD_FUNCTION_OPS * BMT_FLAT8 + GRC_LIT_TRUE_LIN == 155);
static_assert(GRD_FUNCTION_OPS * BMT_FLAT8 + GRC_LIT_PER_HSCAN == 185);
static_assert(GRD_FUNCTION_OPS * BMT_FLAT8 + GRC_LIT_PER_VSCAN == 191);

// The table itself is local to this file, so this is the way to reach it from outside. Callers
// share the one writable instance, and a write through the pointer would show up for all of them.
grs_function_table *gri_empty_function_table(void) { return &empty_function_table; }

// ---------------------------------------------------------------------------
// Entries by row index.

grt_map_init gr_function_map_init(const grs_function_row *row, int k) {
  // Valid indices are 0 to 389; 390 would address a seventh column. A null row or bad index yields
  // a callable no-op, so the result needs no null check.
  if (!row || k < 0 || k >= GRD_FUNCTION_ROW) return gr_null_for<grt_map_init>();
  const grs_function_column &c = row->col[k / GRD_FUNCTION_OPS];
  int op = k % GRD_FUNCTION_OPS;
  // Each range starts at its GRC_ constant and ends before the next, and subtracting the start
  // gives the array element. With k = 161, the column is 2 and op is 31, so the answer is
  // lin_init[2], the opaque lit form.
  if (op >= GRC_SCALE && op < GRC_POLY) return c.scale_init[op - GRC_SCALE];
  if (op == GRC_POLY) return c.poly_init;
  if (op == GRC_BLEND_CLUT_LIN) return c.blend_clut_lin_init;
  if (op >= GRC_LIN && op < GRC_FLOOR) return c.lin_init[op - GRC_LIN];
  if (op >= GRC_FLOOR && op < GRC_WALL) return c.floor_init[op - GRC_FLOOR];
  if (op >= GRC_WALL && op < GRC_SIXTH) return c.wall_init[op - GRC_WALL];
  if (op >= GRC_SIXTH && op < GRC_PER_HSCAN) return c.sixth_init[op - GRC_SIXTH];
  // Reached for ops 0-14, 23-28 and 53-64, whose slots are empty or have another signature.
  return gr_null_for<grt_map_init>();
}

grt_lin_init gr_function_lin_init(const grs_function_row *row, int k) {
  if (!row || k < 0 || k >= GRD_FUNCTION_ROW) return gr_null_for<grt_lin_init>();
  const grs_function_column &c = row->col[k / GRD_FUNCTION_OPS];
  int op = k % GRD_FUNCTION_OPS;
  // Only ops 23-28 have this signature. For k = 155 the column is 2 and op is 25, giving
  // true_lin_init[2].
  if (op >= GRC_TRUE_LIN && op < GRC_LIN) return c.true_lin_init[op - GRC_TRUE_LIN];
  return gr_null_for<grt_lin_init>();
}

grt_per_init gr_function_per_init(const grs_function_row *row, int k) {
  if (!row || k < 0 || k >= GRD_FUNCTION_ROW) return gr_null_for<grt_per_init>();
  const grs_function_column &c = row->col[k / GRD_FUNCTION_OPS];
  int op = k % GRD_FUNCTION_OPS;
  if (op >= GRC_PER_HSCAN && op < GRC_PER_VSCAN) return c.per_hscan_init[op - GRC_PER_HSCAN];
  // Needs no upper bound: the remainder is at most 64, which is element 5, the last of
  // per_vscan_init.
  if (op >= GRC_PER_VSCAN) return c.per_vscan_init[op - GRC_PER_VSCAN];
  return gr_null_for<grt_per_init>();
}
