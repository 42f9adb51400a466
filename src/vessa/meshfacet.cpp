/*
 * Draws single terrain facets, and stitched groups of two or three border facets, together with
 * the world objects standing on them. For a single facet, do_render combines the status of its
 * four corners and either skips it, hands it to the 2D library flat or textured, or lets the
 * renderer clip it. Border groups go through edge or fan_corner into draw_fan, which always uses
 * the renderer. The corners must already be projected and their distances set. Object lists come
 * from one shared sequence, so every path, even a skipped facet, has to take its own number of
 * lists in drawing order.
 */
#include <cassert>

#include "2d.h"
#include "image.h"
#include "mesh.h"
#include "pelorobjs.h"
#include "scale.h"

namespace {

// These values index both MeshFacet::corner and texture.corner, so all three must keep the same
// order.
enum : uint8_t { TL = 0, TR = 1, BL = 2, BR = 3 };

// A triangle corner: which facet of the call (0, 1, 2) and which of its corners.
struct Pick {
  uint8_t facet, corner;
};

grs_poly_vertex* pv(MeshVertex* v) { return v->poly_vertex(); }

// next_objs is not told which facet is asking, so lists match facets only through the number and
// order of these calls.
void draw_list() { Mesh::render_objs(Mesh::next_objs()); }

// Draws a fan of 3-vertex polygons built from `from` through the renderer,
// each followed by its object list; the texture corners of the facets named
// go into their vertices just before each triangle.
void draw_fan(const Renderer& r, const MeshFacet& from, MeshFacet* const* facets, const Pick (*tri)[3],
              const int* order, int count, const int* persp) {
  // One texture, haze row and colour serve the whole fan, even for triangles that belong to
  // another facet; only the texture corners differ by facet.
  RendererPolygon poly{};
  poly.texture = from.texture.texture;
  poly.clut = from.haze;
  poly.colour = from.colour;
  poly.count = 3;
  for (int t = 0; t < count; t++) {
    const Pick* p = tri[order[t]];
    for (int k = 0; k < 3; k++) {
      const MeshFacet& f = *facets[p[k].facet];
      MeshVertex* v = f.corner(p[k].corner);
      // A grid vertex is shared by neighbouring facets that may give it different texture corners,
      // so u and v are rewritten for every triangle, not once for the fan.
      if (poly.texture) {
        v->u = f.texture.corner[p[k].corner].x;
        v->v = f.texture.corner[p[k].corner].y;
      }
      poly.vertices[k] = v;
    }
    poly.perspective = static_cast<uint8_t>(persp[order[t]]);
    r.pipeline_projected(poly);
    draw_list();
  }
}

// do_equalize_texture_level_with dereferences both textures, so an untextured facet on either side
// must be stopped here.
void equalize_to(MeshFacet& f, const MeshFacet& reference) {
  if (f.texture.texture && reference.texture.texture &&
      f.texture.texture->bitmap.wlog != reference.texture.texture->bitmap.wlog)
    f.do_equalize_texture_level_with(reference);
}

// dist is a squared distance, so perMapRadius is compared in squared units and no root is taken.
int near_radius(const MeshFacet& f) { return f.top_left->dist < Mesh::perMapRadius; }

// The eye relative to a vertex, 16.16 land units.
void eye_offset(const MeshVertex& v, int64_t& dx, int64_t& dy) {
  // The arithmetic is 64-bit because a land position shifted by 16 can leave the 32-bit range:
  // 40000 becomes 2621440000.
  const QVec3& eye = GetObjViewer();
  dx = int64_t(eye.x.raw()) - (int64_t(v.x) << 16);
  dy = int64_t(eye.y.raw()) - (int64_t(v.y) << 16);
}

void edge(const Renderer& r, MeshFacet& A, MeshFacet& B, const Pick (*tri)[3]) {
  // The fan is drawn with A's texture, so B's texture corners must be on the same scale; if the
  // sizes differ, A changes over to B's texture.
  equalize_to(A, B);
  // The first triangle spans both facets, so perspective is used only when both are near, and then
  // for the whole fan.
  const int p = Mesh::doPerMap && near_radius(A) && near_radius(B);
  const int persp[3] = {p, p, p}, order[3] = {0, 1, 2};
  MeshFacet* const facets[2] = {&A, &B};
  draw_fan(r, A, facets, tri, order, 3, persp);
}

void fan_corner(const Renderer& r, MeshFacet& a, MeshFacet& c, MeshFacet& b, const Pick (*tri)[3], bool t1_first) {
  // Here the corner facet's texture is the reference, since draw_fan takes texture, haze and
  // colour from c.
  equalize_to(a, c);
  equalize_to(b, c);
  const int pc = Mesh::doPerMap && near_radius(c);
  const int persp[4] = {pc, pc, Mesh::doPerMap && near_radius(a), Mesh::doPerMap && near_radius(b)};
  // Only the two triangles that meet along the corner's diagonal change places with the eye; the
  // other two keep their position at the end.
  const int order[4] = {t1_first ? 0 : 1, t1_first ? 1 : 0, 2, 3};
  MeshFacet* const facets[3] = {&a, &c, &b};
  draw_fan(r, c, facets, tri, order, 4, persp);
}

// Edge pairs: facet 0 is A, 1 is B.
constexpr Pick kTop[3][3] = {{{1, TR}, {0, BR}, {0, TL}}, {{0, BR}, {0, BL}, {0, TL}}, {{1, BR}, {1, BL}, {1, TR}}};
// Each edge table leaves out the middle vertex of the outer side, which the coarser level, with
// facets twice as long, does not have. Here the first triangle runs straight from A's bottom_left
// to B's bottom_right, skipping A's bottom_right, so no crack opens between the levels.
constexpr Pick kBottom[3][3] = {{{0, TR}, {1, BR}, {0, BL}}, {{0, BL}, {0, TL}, {0, TR}}, {{1, BR}, {1, TL}, {1, TR}}};
constexpr Pick kRight[3][3] = {{{1, BR}, {0, BL}, {0, TR}}, {{0, TR}, {0, BL}, {0, TL}}, {{1, BR}, {1, BL}, {1, TL}}};
constexpr Pick kLeft[3][3] = {{{0, TL}, {0, BR}, {1, BL}}, {{0, TR}, {0, BR}, {0, TL}}, {{1, TR}, {1, BR}, {1, BL}}};
// Corners: facet 0 is a, 1 is c (the corner), 2 is b.
constexpr Pick kTopLeft[4][3] = {{{2, TR}, {1, BR}, {1, TL}},
                                 {{1, BR}, {0, BL}, {1, TL}},
                                 {{0, TR}, {0, BR}, {0, BL}},
                                 {{2, BR}, {2, BL}, {2, TR}}};
// The corner tables leave out two middle vertices, one on each outer side. Here these are c's
// top_left and bottom_right, and the first two triangles meet along the line from c's bottom_left
// to its top_right.
constexpr Pick kTopRight[4][3] = {{{0, BR}, {0, TL}, {1, TR}},
                                  {{2, BR}, {1, BL}, {1, TR}},
                                  {{2, BR}, {2, BL}, {2, TL}},
                                  {{0, TL}, {0, BR}, {0, BL}}};
constexpr Pick kBottomLeft[4][3] = {{{2, BR}, {1, BL}, {2, TL}},
                                    {{1, BL}, {0, TL}, {0, BR}},
                                    {{2, TL}, {2, TR}, {2, BR}},
                                    {{0, TL}, {0, TR}, {0, BR}}};
constexpr Pick kBottomRight[4][3] = {{{1, TL}, {0, TR}, {1, BR}},
                                     {{2, BL}, {1, TL}, {1, BR}},
                                     {{0, BL}, {0, TL}, {0, TR}},
                                     {{2, TL}, {2, TR}, {2, BL}}};

}  // namespace

// ------------------------------------------------------------------ facets

bool MeshFacet::t2_first() const {
  // The diagonal joins top_right and bottom_left, where dx + dy equals the facet size. With size 4
  // and the eye at (1, 2) from top_left, 3 < 4, so the eye is on T1's side and the farther T2 goes
  // first. An eye exactly on the diagonal gives T1 first.
  int64_t dx, dy;
  eye_offset(*top_left, dx, dy);
  return dx + dy < (int64_t(Mesh::facetSize) << 16);
}

int MeshFacet::perspective() const { return Mesh::doPerMap && near_radius(*this); }

// The corners are shared with neighbouring facets, so this must run just before the facet is
// drawn; drawing a neighbour in between would overwrite u and v.
void MeshFacet::copy_texture_corners() const {
  if (!texture.texture) return;
  for (int k = 0; k < 4; k++) {
    corner(k)->u = texture.corner[k].x;
    corner(k)->v = texture.corner[k].y;
  }
}

void MeshFacet::do_render(const Renderer& r, Mesh::RenderDirection) {
  const CameraVertex::Status* s[4] = {&top_left->status, &top_right->status, &bottom_left->status,
                                      &bottom_right->status};
  // The off bits are combined with AND, so a facet is dropped only when all four corners lie
  // beyond the same side. Two corners off left and two off right leave no common bit, and the
  // facet is still drawn across the screen.
  CameraVertex::Status all = *s[0], any = *s[0];
  for (int k = 1; k < 4; k++) {
    all.in_front &= s[k]->in_front, any.in_front |= s[k]->in_front;
    all.on_screen &= s[k]->on_screen;
    all.off_bottom &= s[k]->off_bottom;
    all.off &= s[k]->off;
  }
  const bool off = all.off_bottom || (all.off & (CameraVertex::OFF_RIGHT | CameraVertex::OFF_LEFT | CameraVertex::OFF_TOP));
  const int persp = perspective();
  bool drawn = true;
  if (all.in_front) {
    if (persp && all.on_screen) {
      noclip = 1;
      texture.texture ? render_textured(1) : render_flat();
    } else if (off) {
      drawn = false;
    } else if (persp || !(in_2d_clip_range(*top_left) && in_2d_clip_range(*top_right) &&
                          in_2d_clip_range(*bottom_left) && in_2d_clip_range(*bottom_right))) {
      // A corner the 2D library's clipping cannot take (far beside the eye)
      // would lose the facet: the renderer clips it in camera space.
      render_the_hard_way(r, persp);
    } else {
      // noclip must be set before render_flat and render_textured, which choose the unclipped or
      // clipped routine by it.
      noclip = all.on_screen;
      texture.texture ? render_textured(0) : render_flat();
    }
  } else if (any.in_front) {
    // With some corners behind the eye, their screen positions cannot be used, so the off test is
    // ignored and the renderer clips the facet.
    render_the_hard_way(r, persp);
  } else {
    drawn = false;
  }
  if (!drawn) {
    // A skipped facet still takes its one or two lists; otherwise every later facet would draw its
    // predecessor's objects.
    draw_list();
    if (!planar) draw_list();
  }
}

void MeshFacet::render_flat() const {
  const int c = haze ? haze[colour] : colour;
  const grs_canvas_table& table = *grd_driver_canvas_table;
  const grt_poly fill = noclip ? table.upoly : table.poly;
  if (planar) {
    grs_poly_vertex* quad[4] = {pv(top_left), pv(top_right), pv(bottom_right), pv(bottom_left)};
    fill(c, 4, quad);
    draw_list();
    return;
  }
  grs_poly_vertex* t1[3] = {pv(top_left), pv(top_right), pv(bottom_left)};
  grs_poly_vertex* t2[3] = {pv(bottom_right), pv(bottom_left), pv(top_right)};
  // The farther triangle and its objects come first, so the nearer triangle can paint over them.
  const bool swap = t2_first();
  fill(c, 3, swap ? t2 : t1);
  draw_list();
  fill(c, 3, swap ? t1 : t2);
  draw_list();
}

void MeshFacet::render_textured(int p) const {
  assert(texture.texture);
  copy_texture_corners();
  _PelorObj* first = Mesh::next_objs();
  _PelorObj* second = planar ? nullptr : Mesh::next_objs();
  grs_bitmap* bm = &texture.texture->bitmap;
  const int t = 2 * bm->type;
  const grs_canvas_table& table = *grd_driver_canvas_table;
  // Only the perspective mapper gets a planar facet as one quad; the linear path below splits it
  // into two triangles.
  if (p && planar) {
    grs_poly_vertex* quad[4] = {pv(top_left), pv(top_right), pv(bottom_right), pv(bottom_left)};
    if (haze)
      table.clut_per_map[t](bm, 4, quad, haze);
    else
      table.per_map[t](bm, 4, quad);
    Mesh::render_objs(first);
    return;
  }
  auto triangle = [&](grs_poly_vertex** v) {
    if (p) {
      if (haze)
        table.clut_per_map[t](bm, 3, v, haze);
      else
        table.per_map[t](bm, 3, v);
    } else if (noclip) {
      if (haze)
        table.clut_lin_map[2 * BMT_FLAT8](bm, 3, v, haze);
      else
        gri_blend_map(bm, 3, v, table.lin_map[t]);
    } else {
      if (haze)
        table.clut_lin_map[t + 1](bm, 3, v, haze);
      else
        gri_blend_map(bm, 3, v, table.lin_map[t + 1]);
    }
  };
  grs_poly_vertex* t1[3] = {pv(top_left), pv(top_right), pv(bottom_left)};
  grs_poly_vertex* t2[3] = {pv(bottom_right), pv(bottom_left), pv(top_right)};
  const bool swap = t2_first();
  triangle(swap ? t2 : t1);
  // A planar facet has one list for both triangles, so it waits until the second is drawn, which
  // would otherwise paint over the objects.
  if (!planar) Mesh::render_objs(first);
  triangle(swap ? t1 : t2);
  Mesh::render_objs(planar ? first : second);
}

void MeshFacet::render_the_hard_way(const Renderer& r, int p) const {
  copy_texture_corners();
  RendererPolygon poly{};
  poly.texture = texture.texture;
  poly.clut = haze;
  poly.colour = colour;
  poly.perspective = static_cast<uint8_t>(p);
  if (planar) {
    poly.count = 4;
    poly.vertices[0] = top_left, poly.vertices[1] = top_right;
    poly.vertices[2] = bottom_right, poly.vertices[3] = bottom_left;
    r.pipeline_projected(poly);
    draw_list();
    return;
  }
  _PelorObj* first = Mesh::next_objs();
  _PelorObj* second = Mesh::next_objs();
  poly.count = 3;
  const bool swap = t2_first();
  for (int k = 0; k < 2; k++) {
    // Without swap, k = 0 draws T1 and k = 1 draws T2; with swap the order is reversed. The lists
    // follow k, not the triangle, because they are already in drawing order.
    if ((k == 0) != swap) {
      poly.vertices[0] = top_left, poly.vertices[1] = top_right, poly.vertices[2] = bottom_left;
    } else {
      poly.vertices[0] = bottom_right, poly.vertices[1] = bottom_left, poly.vertices[2] = top_right;
    }
    r.pipeline_projected(poly);
    Mesh::render_objs(k == 0 ? first : second);
  }
}

void MeshFacet::do_equalize_texture_level_with(const MeshFacet& other) {
  const int e = texture.texture->bitmap.wlog, f = other.texture.texture->bitmap.wlog;
  if (e == f) return;
  for (SubPixelImageCoOrd& c : texture.corner) {
    Fixpoint* uv[2] = {&c.x, &c.y};
    for (Fixpoint* a : uv) {
      // Going from wlog 6 to 8 shifts left by 2, so a coordinate of 10 becomes 40; the other way
      // shifts right and drops the low bits. The unsigned cast keeps the left shift defined for
      // negative values.
      const fix raw = a->raw();
      *a = Fixpoint::from_raw(e < f ? static_cast<fix>(static_cast<uint32_t>(raw) << (f - e)) : raw >> (e - f));
    }
  }
  // Taking the other texture also makes the sizes equal, so a repeated call returns early and does
  // not scale the corners twice.
  texture.texture = other.texture.texture;
}

// ------------------------------------------------------------- transitions

void MeshFacet::render_transition_top(const Renderer& r, MeshFacet& A, MeshFacet& B) { edge(r, A, B, kTop); }
void MeshFacet::render_transition_bottom(const Renderer& r, MeshFacet& A, MeshFacet& B) { edge(r, A, B, kBottom); }
void MeshFacet::render_transition_left(const Renderer& r, MeshFacet& A, MeshFacet& B) { edge(r, A, B, kLeft); }
void MeshFacet::render_transition_right(const Renderer& r, MeshFacet& A, MeshFacet& B) { edge(r, A, B, kRight); }

void MeshFacet::render_transition_top_left(const Renderer& r, MeshFacet& a, MeshFacet& c, MeshFacet& b) {
  int64_t dx, dy;
  // The eye is measured from the vertex shared by all three facets, and the triangle across the
  // diagonal from it is drawn first. An eye at (1, 3) has dx < dy, so the triangle reaching into b
  // precedes the one reaching into a.
  eye_offset(*c.bottom_right, dx, dy);
  fan_corner(r, a, c, b, kTopLeft, dx < dy);
}

void MeshFacet::render_transition_top_right(const Renderer& r, MeshFacet& a, MeshFacet& c, MeshFacet& b) {
  int64_t dx, dy;
  eye_offset(*a.bottom_right, dx, dy);
  fan_corner(r, a, c, b, kTopRight, dx + dy >= 0);
}

void MeshFacet::render_transition_bottom_left(const Renderer& r, MeshFacet& a, MeshFacet& c, MeshFacet& b) {
  int64_t dx, dy;
  // This diagonal runs the other way, so the sum decides: an eye at (2, -1) gives 1, and the
  // triangle along the left side goes first.
  eye_offset(*b.bottom_right, dx, dy);
  fan_corner(r, a, c, b, kBottomLeft, dx + dy >= 0);
}

void MeshFacet::render_transition_bottom_right(const Renderer& r, MeshFacet& a, MeshFacet& c, MeshFacet& b) {
  int64_t dx, dy;
  eye_offset(*c.top_left, dx, dy);
  fan_corner(r, a, c, b, kBottomRight, dx < dy);
}
