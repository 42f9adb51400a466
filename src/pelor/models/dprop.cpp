#include "dprop.h"

#include <algorithm>
#include <cstring>

#include "2d.h"
#include "3d.h"
#include "bmheader.h"
#include "flightinfo.h"
#include "g3interp.h"
#include "g3poly.h"
#include "ltable.h"
#include "models.h"
#include "physics.h"

const fld_prop_record* fld_prop = nullptr;
Fixpoint model_prop_speed = Fixpoint::from_raw(0), model_prop_angle = Fixpoint::from_raw(0);

namespace {

fld_prop_record record;

constexpr fix kQuarter = 0x4000, kEighth = 0x2000;
constexpr fix kSqrt2 = 92681;
constexpr int kMaxBlades = 32;
// The largest blade frame (metres) and tip radius (blade units) taken: a
// disc within 32 m of its hub. Thousands of metres reach past what the 3D
// library can transform and clip, and it draws off the canvas.
constexpr fix kMaxScale = 8 * FIX_UNIT, kMaxRadius = 4 * FIX_UNIT;
// The most points a blade's fan takes: a sweep of at most one turn past the
// blade's own width is four quarters.
constexpr int kFanPoints = 3 * 4 + 8;

g3s_vector dir(fix turns, fix length) {
  fix s, c;
  fix_sincos(static_cast<fixang>(turns), &s, &c);
  return {fix_mul(c, length), fix_mul(s, length), 0};
}

fix tangent(fix turns) {
  fix s, c;
  fix_sincos(static_cast<fixang>(turns), &s, &c);
  return fix_div(s, c);
}

// Whole part of v toward minus infinity, held to lo..hi.
int row_of(int64_t v, int lo, int hi) {
  const int64_t whole = v >> 16;
  return static_cast<int>(std::clamp<int64_t>(whole, lo, hi));
}

uint8_t* lighting_row(int r) { return dither_lighting_table + r * 256; }

// One textured polygon of the fan: corners by point number with their
// texture coordinates (256 across the texture), turned round when the disc
// is seen from behind.
struct Corner {
  int point;
  int16_t u, v;
};
void fan_polygon(g3s_point** points, std::initializer_list<Corner> corners, grs_bitmap* bm, bool back) {
  g3s_point* list[4];
  int n = 0;
  for (const Corner& c : corners) {
    g3s_point* p = points[c.point];
    p->u = c.u;
    p->v = c.v;
    list[n++] = p;
  }
  if (back) std::reverse(list, list + n);
  g3_draw_lin_tmap(n, list, bm);
}

}  // namespace

bool prop_record_set(const void* data, size_t size) {
  fld_prop = nullptr;
  if (!data) return true;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  if (size < PROP_RECORD_HEADER) return false;
  fld_prop_record r{};
  r.blades = GetLE32s(p);
  r.scale = GetLE32s(p + 4);
  r.sweep_base = GetLE32s(p + 8);
  r.radius = GetLE32s(p + 12);
  for (int i = 0; i < PROP_THRESHOLDS; i++) r.thresholds[i] = GetLE32s(p + 16 + 4 * i);
  // The disc divides a turn by the blades and builds its fan for a blade
  // narrower than a quarter turn.
  if (r.blades < 1 || r.blades > kMaxBlades || r.sweep_base < 0 || r.sweep_base >= kEighth) return false;
  if (r.scale < -kMaxScale || r.scale > kMaxScale || r.radius < -kMaxRadius || r.radius > kMaxRadius) return false;
  // The pixels follow the headers, the four-sided texture's right after
  // the triangle's width x height.
  uint8_t* bits = const_cast<uint8_t*>(p) + PROP_RECORD_HEADER;
  r.triangle = read_bitmap_header(p + 144, bits);
  const size_t first = static_cast<size_t>(r.triangle.w > 0 ? r.triangle.w : 0) *
                       static_cast<size_t>(r.triangle.h > 0 ? r.triangle.h : 0);
  r.quad = read_bitmap_header(p + 160, bits + first);
  const size_t room = size - PROP_RECORD_HEADER;
  const size_t a = bitmap_extent(r.triangle), b = bitmap_extent(r.quad);
  if (a == 0 || b == 0 || a > room || first > room || b > room - first) return false;
  record = r;
  fld_prop = &record;
  return true;
}

void set_proptable(fix speed, bool back) {
  const fld_prop_record* r = fld_prop;
  if (!r) return;
  for (int i = 0; i < PROP_THRESHOLDS; i++) {
    const fix c = speed <= r->thresholds[0] ? FIX_UNIT : fix_div(r->thresholds[i], speed);
    if (!back) {
      grd_tluc8_list[1 + i] = lighting_row(32 + row_of(int64_t{32} * c, 0, 31));
      grd_tluc8_list[33 + i] = lighting_row(LIGHTING_RED_ROW + row_of(int64_t{16} * c, 0, 15));
    } else {
      // 1/2048 short of the row, so a whole row's edge falls below it.
      const uint8_t* row = lighting_row(row_of(int64_t{32} * (FIX_UNIT - int64_t{c}) - 32, 0, 31));
      grd_tluc8_list[1 + i] = grd_tluc8_list[33 + i] = const_cast<uint8_t*>(row);
    }
  }
}

void draw_sprop(bool back) {
  const fld_prop_record* r = fld_prop;
  if (!r) return;
  const fix F = FIX_UNIT;
  const g3s_vector v[9] = {{0, 0, 0},  {F, 0, 0},  {F, F, 0},   {0, F, 0},  {-F, F, 0},
                           {-F, 0, 0}, {-F, -F, 0}, {0, -F, 0}, {F, -F, 0}};
  g3s_point* p[9];
  g3_transform_list(v, p, 9);
  if (!p[0]) return;
  grs_bitmap* bm = const_cast<grs_bitmap*>(&r->quad);
  const int squares[4][4] = {{0, 1, 2, 3}, {0, 3, 4, 5}, {0, 5, 6, 7}, {0, 7, 8, 1}};
  for (const auto& s : squares)
    fan_polygon(p, {{s[0], 0, 0}, {s[1], 256, 0}, {s[2], 256, 256}, {s[3], 0, 256}}, bm, back);
  g3_free_list(9, p);
}

void draw_prop(fix a, fix s, const g3s_vector* hub) {
  const fld_prop_record* r = fld_prop;
  if (!r) return;
  const fix sb = r->sweep_base, twice_sb = 2 * sb;
  const g3s_vector normal = {-FIX_UNIT, 0, 0};
  const bool back = !g3_check_normal_facing(hub, &normal);

  // Whole blade pitches swept beyond the blade's own width draw as a solid
  // disc under the fan.
  const fix pitch = FIX_UNIT / r->blades;
  fix e = s - twice_sb;
  int k = 0;
  while (e > pitch) {
    k++;
    e -= pitch;
  }
  const int m = back ? 1 : 2;
  if (k > 0) {
    set_proptable(s / (k * m), back);
    if (g3_start_object_hpb(hub, 0, kQuarter, static_cast<fixang>(a), G3_ORDER_YZX)) {
      g3_scale_object(r->scale);
      draw_sprop(back);
      g3_end_object();
    }
    set_proptable(s / m, back);
    s = e + twice_sb;
  } else {
    set_proptable(s / m, back);
  }

  // The fan in the blade frame's x-y plane.
  const fix sweep = s - twice_sb;
  const int q = sweep >= 0 ? sweep / kQuarter : -((kQuarter - 1 - sweep) / kQuarter);
  const fix h = (sweep - q * kQuarter) / 2;
  const int n = 3 * q + 8;
  g3s_vector pts[kFanPoints];
  pts[0] = {0, 0, 0};
  pts[1] = {FIX_UNIT, -kQuarter, 0};
  fix t_blade = 0, f = 0, t_part = 0;
  if (n > 5) {
    pts[2] = {FIX_UNIT, kQuarter, 0};
    fix theta = sb;
    int at = 3;
    for (int j = 0; j < q; j++) {
      pts[at++] = dir(theta, FIX_UNIT);
      pts[at++] = dir(theta + kEighth, kSqrt2);
      pts[at++] = dir(theta + kQuarter, FIX_UNIT);
      theta += kQuarter;
    }
    fix cs, cc;
    fix_sincos(static_cast<fixang>(kEighth - h), &cs, &cc);
    f = fix_div(FIX_UNIT, cc);
    t_part = tangent(kEighth - h);
    pts[at++] = dir(theta, f);
    pts[at++] = dir(theta + h, kSqrt2);
    pts[at++] = dir(theta + 2 * h, f);
    theta += 2 * h;
    pts[at++] = dir(theta, r->radius);
    pts[at++] = dir(theta + twice_sb, r->radius);
  } else {
    t_blade = tangent(s / 2);
    pts[2] = {FIX_UNIT, t_blade, 0};
    pts[3] = pts[2];
    pts[4] = dir(s + sb, r->radius);
  }
  const int16_t v_blade = static_cast<int16_t>(128 + ((int64_t{512} * t_blade) >> 16));
  const int16_t t = static_cast<int16_t>((int64_t{256} * t_part) >> 16);
  grs_bitmap* tri = const_cast<grs_bitmap*>(&r->triangle);
  grs_bitmap* quad = const_cast<grs_bitmap*>(&r->quad);

  for (int b = 0; b < r->blades; b++) {
    const fix turn = a + static_cast<fix>(static_cast<int64_t>(b) * FIX_UNIT / r->blades);
    if (!g3_start_object_hpb(hub, 0, kQuarter, static_cast<fixang>(turn), G3_ORDER_YZX)) continue;
    g3_scale_object(r->scale);
    g3s_point* p[kFanPoints];
    g3_transform_list(pts, p, n);
    if (p[0]) {
      if (n > 5) {
        fan_polygon(p, {{0, 0, 128}, {1, 256, 0}, {2, 256, 256}}, tri, back);
        for (int j = 0; j < q; j++) {
          const int c = 3 + 3 * j;
          fan_polygon(p, {{0, 0, 0}, {c, 256, 0}, {c + 1, 256, 256}, {c + 2, 0, 256}}, quad, back);
        }
        const int c = 3 + 3 * q;
        fan_polygon(p, {{0, 0, 0}, {c, 256, t}, {c + 1, 256, 256}, {c + 2, t, 256}}, quad, back);
        fan_polygon(p, {{0, 0, 128}, {c + 3, 256, 256}, {c + 4, 256, 0}}, tri, back);
      } else {
        fan_polygon(p, {{0, 0, 128}, {1, 256, 0}, {2, 256, v_blade}}, tri, back);
        fan_polygon(p, {{0, 0, 128}, {3, 256, v_blade}, {4, 256, 0}}, tri, back);
      }
      g3_free_list(n, p);
    }
    g3_end_object();
  }
}

void do_prop(const uint8_t* data) {
  const g3s_vector hub = g3_rdvec(data);
  if (crd_incrash) {
    model_prop_speed = model_prop_angle = Fixpoint::from_raw(0);
  } else {
    // Idling or stopped, the blades still turn at the speed of 15.0.
    const fix engine = std::max(fbd_info.prop_speed.raw(), fix_from_int(15));
    model_prop_speed = Fixpoint::from_raw(engine / 300);
    if (!sim_paused) model_prop_angle += Fixpoint::from_raw(engine / 78);
  }
  if (model_prop_speed.raw() < 0) {
    model_prop_angle += model_prop_speed;
    model_prop_speed = -model_prop_speed;
  }
  if (!fld_prop || !grd_canvas) return;
  const int32_t fill = grd_canvas->gc.fill_type;
  gr_set_fill_type(FILL_NORM);
  draw_prop(model_prop_angle.raw(), model_prop_speed.raw(), &hub);
  gr_set_fill_type(fill);
}

void do_string(const uint8_t* data) {
  if (!grd_canvas) return;
  g3s_vector start = g3_rdvec(data);
  start.z = fix_sub_wrap(start.z, 2228);
  const QVec3& wind = fbd_info.streamer;
  const g3s_vector end = {start.x + wind.x.raw(), start.y + wind.y.raw(), start.z + wind.z.raw()};
  // Half a width of 1/512 in each of the last two axes: across a string
  // that streams back along x.
  const fix w = FIX_UNIT / 512;
  const g3s_vector v[4] = {{start.x, start.y + w, start.z + w},
                           {end.x, end.y + w, end.z + w},
                           {end.x, end.y - w, end.z - w},
                           {start.x, start.y - w, start.z - w}};
  g3s_point* p[4];
  g3_transform_list(v, p, 4);
  if (!p[0]) return;
  const int32_t fill = grd_canvas->gc.fill_type;
  gr_set_fill_type(FILL_NORM);
  g3s_point* reversed[4] = {p[3], p[2], p[1], p[0]};
  g3_draw_poly(8, 4, p);
  g3_draw_poly(8, 4, reversed);
  gr_set_fill_type(fill);
  g3_free_list(4, p);
}
