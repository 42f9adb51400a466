#include "pileaircraft.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "modelbuild.h"
#include "skins.h"

namespace pilemodels {
namespace {

using modelbuild::Model;
using modelbuild::Paint;
using modelbuild::UV;
using modelbuild::Vec;

constexpr double kPi = 3.14159265358979323846;
const double kOctagon = std::cos(kPi / 8);  // an octagon's face distance per radius

Vec add(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec mul(Vec a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec unit(Vec a) { return mul(a, 1 / std::sqrt(dot(a, a))); }

// What is being built: the flying exterior, a wreck piece (its moving
// parts stand still) or the ghost (one colour, nothing moves).
struct Ctx {
  int a;
  bool fixed = false;
  bool ghost = false;
  Paint paint(Paint p) const { return ghost ? Paint::vcolor(VC_GHOST) : p; }
  void part(Model& into, int parm, bool slide, Vec hinge, Vec axis, const Model& body) const {
    if (fixed || ghost)
      into.add(body);
    else
      into.moving(parm, slide, hinge, axis, std::fabs(axis.z) > 0.9 ? Vec{0, 1, 0} : Vec{0, 0, 1}, body);
  }
};

typedef std::function<UV(Vec)> UVMap;

// A prism: a convex polygon and the same moved by `depth`; the first cap
// faces away from depth, the second along it. Caps take `uv` when given.
void prism(Model& m, const std::vector<Vec>& base, Vec depth, Paint near_cap, Paint far_cap, Paint sides,
           const UVMap& near_uv = nullptr, const UVMap& far_uv = nullptr) {
  const size_t n = base.size();
  Vec centre = {0, 0, 0};
  for (const Vec& v : base) centre = add(centre, mul(v, 1.0 / n));
  std::vector<Vec> top;
  for (const Vec& v : base) top.push_back(add(v, depth));
  auto uvs = [](const std::vector<Vec>& c, const UVMap& f) {
    std::vector<UV> out;
    if (f)
      for (const Vec& v : c) out.push_back(f(v));
    return out;
  };
  m.face(base, near_cap.kind == Paint::TEXTURE ? uvs(base, near_uv) : std::vector<UV>{}, mul(depth, -1), near_cap);
  m.face(top, far_cap.kind == Paint::TEXTURE ? uvs(top, far_uv) : std::vector<UV>{}, depth, far_cap);
  for (size_t k = 0; k < n; k++) {
    const Vec a = base[k], b = base[(k + 1) % n];
    Vec out = unit(cross(sub(b, a), depth));
    if (dot(out, sub(a, centre)) < 0) out = mul(out, -1);
    m.face({a, b, add(b, depth), add(a, depth)}, out, sides);
  }
}

// A horizontal slab over a planform at height z (its centre), t thick.
void slab(Model& m, const std::vector<std::pair<double, double>>& plan, double z, double t, Paint top, Paint bottom,
          Paint sides, const UVMap& uv = nullptr) {
  std::vector<Vec> base;
  for (const auto& [x, y] : plan) base.push_back({x, y, z - t / 2});
  prism(m, base, {0, 0, t}, bottom, top, sides, uv, uv);
}

// A box given by its corners.
void block(Model& m, Vec lo, Vec hi, Paint p) { m.box(mul(add(lo, hi), 0.5), mul(sub(hi, lo), 0.5), p); }

Model split(Vec normal, Vec on, const Model& front, const Model& back) {
  Model m;
  m.split(normal, on, front, back);
  return m;
}

// --- the designs -------------------------------------------------------------------

// Fuselage stations from the nose back: y, then the top and bottom of the
// octagonal ring there.
struct Station {
  double y, top, bottom;
};

struct Design {
  // Nose: the spinner from the hub to the cowling's front, the cowling.
  double hub_y;
  std::vector<Station> nose, body;  // body: from the cowling's back to the tail's leading edge
  // Main wing (the Pitts' lower): leading edge y, centre z, thickness,
  // half span, chords.
  double wing_le, wing_z, wing_t, half_span, root_chord, tip_chord;
  bool biplane;
  double upper_le, upper_z, upper_half_span, upper_chord;
  // Canopy on the fuselage's top: y from front to back, its base and height.
  bool canopy;
  double canopy_front, canopy_back, canopy_base, canopy_h, canopy_w;
  // Tail: stabilizer half span, chord and centre z; fin height and chord;
  // the T-tail puts the stabilizer on the fin's top.
  double stab_half, stab_chord, stab_z, fin_base, fin_h, fin_chord;
  bool t_tail;
  // Gear: main wheels at y, x = +-gear_x (0: one wheel on the centre
  // line), their bottom; the tail wheel.
  double gear_y, gear_x, gear_bottom, gear_top, tail_wheel_y, tail_wheel_bottom;
  bool glider;
};

Design design(int a) {
  switch (a) {
    case 0:  // Extra300S: a low wing
      return Design{2.5,
                    {{2.5, 0.16, 0.04}, {2.35, 0.3, -0.1}, {2.2, 0.5, -0.2}},
                    {{2.2, 0.5, -0.2}, {1.4, 0.62, -0.25}, {0.2, 0.66, -0.25}, {-1.2, 0.6, -0.22}, {-3.6, 0.12, -0.1}},
                    0.9, -0.33, 0.16, 3.7, 1.9, 1.1,
                    false, 0, 0, 0, 0,
                    true, 0.5, -1.0, 0.62, 0.38, 0.26,
                    1.5, 0.85, 0.0, 0.05, 1.05, 0.95, false,
                    0.34, 1.0, -1.23, -0.41, -4.05, -0.15, false};
    case 1:  // Decathlon: a high wing
      return Design{2.1,
                    {{2.1, 0.12, 0.0}, {1.95, 0.3, -0.2}, {1.8, 0.42, -0.42}},
                    {{1.8, 0.42, -0.42}, {1.0, 0.57, -0.55}, {-0.6, 0.57, -0.5}, {-1.6, 0.5, -0.2}, {-4.3, 0.4, 0.2}},
                    0.8, 0.65, 0.16, 4.9, 1.55, 1.55,
                    false, 0, 0, 0, 0,
                    false, 0, 0, 0, 0, 0,
                    1.6, 0.9, 0.3, 0.34, 1.05, 1.0, false,
                    0.47, 0.9, -1.69, -0.5, -5.0, -0.65, false};
    case 2:  // Pitts: a biplane
      return Design{2.3,
                    {{2.3, 0.16, 0.04}, {2.15, 0.3, -0.1}, {2.0, 0.5, -0.2}},
                    {{2.0, 0.5, -0.2}, {1.2, 0.58, -0.25}, {0.0, 0.58, -0.25}, {-1.0, 0.5, -0.2}, {-3.2, 0.12, -0.08}},
                    0.9, -0.33, 0.14, 3.5, 1.1, 1.0,
                    true, 1.3, 0.97, 3.7, 1.1,
                    true, 0.1, -0.8, 0.58, 0.28, 0.24,
                    1.3, 0.75, 0.02, 0.06, 0.9, 0.85, false,
                    0.34, 0.8, -1.33, -0.40, -3.75, -0.15, false};
    case 3:  // SU31: a low wing, a longer body
      return Design{2.5,
                    {{2.5, 0.16, 0.04}, {2.35, 0.3, -0.1}, {2.2, 0.52, -0.2}},
                    {{2.2, 0.52, -0.2}, {1.4, 0.64, -0.25}, {0.2, 0.68, -0.25}, {-1.4, 0.6, -0.22}, {-4.2, 0.12, -0.1}},
                    1.0, -0.33, 0.17, 3.78, 2.0, 1.0,
                    false, 0, 0, 0, 0,
                    true, 0.6, -1.0, 0.64, 0.38, 0.27,
                    1.6, 0.9, 0.0, 0.05, 1.1, 1.0, false,
                    0.66, 1.1, -1.3, -0.42, -4.7, -0.4, false};
    default:  // glider: a shoulder wing on a pylon, a T-tail
      return Design{3.1,
                    {},
                    {{3.1, 0.0, -0.3}, {2.8, 0.25, -0.5}, {1.8, 0.35, -0.55}, {0.0, 0.35, -0.5},
                     {-1.5, 0.35, 0.0}, {-4.6, 0.33, 0.17}},
                    0.7, 0.8, 0.16, 8.5, 1.25, 0.45,
                    false, 0, 0, 0, 0,
                    true, 2.6, 0.9, 0.35, 0.37, 0.3,
                    1.7, 0.7, 0, 0.25, 1.25, 1.1, true,
                    -0.1, 0, -0.9, -0.5, -4.7, -0.2, true};
  }
}

std::vector<Model::Station> rings(const std::vector<Station>& st) {
  std::vector<Model::Station> out;
  for (const Station& s : st) {
    const double r = (s.top - s.bottom) / (2 * kOctagon);
    out.push_back({{0, s.y, (s.top + s.bottom) / 2}, r});
  }
  return out;
}

// --- wings ---------------------------------------------------------------------------

struct Wing {
  double le, z, t, half_span, root_chord, tip_chord;
  double chord(double x) const { return root_chord + (tip_chord - root_chord) * x / half_span; }
};

constexpr double kHinge = 0.72;  // the trailing strip's start, as a part of the chord

UVMap wing_uv() {
  return [](Vec v) { return UV{v.x / 2.0, -v.y / 2.0}; };
}

// One spanwise piece of a half wing (side +1 right, -1 left) between |x|
// x0 and x1: the panel from the leading edge to the hinge, and behind it
// the trailing strip, fixed or an aileron on parameter word parm (-1: fixed).
Model wing_piece(const Ctx& c, const Wing& w, int side, double x0, double x1, int parm) {
  const double c0 = w.chord(x0), c1 = w.chord(x1);
  const double s = side;
  const Paint top = c.paint(Paint::texture(TEX_WING)), bottom = c.paint(Paint::vcolor(vc_wing(c.a)));
  Model panel, strip;
  slab(panel, {{s * x0, w.le}, {s * x1, w.le}, {s * x1, w.le - kHinge * c1}, {s * x0, w.le - kHinge * c0}}, w.z, w.t,
       top, bottom, bottom, wing_uv());
  Model flap;
  slab(flap,
       {{s * x0, w.le - kHinge * c0}, {s * x1, w.le - kHinge * c1}, {s * x1, w.le - c1}, {s * x0, w.le - c0}}, w.z,
       w.t * 0.8, top, bottom, bottom, wing_uv());
  const Vec h0 = {s * x0, w.le - kHinge * c0, w.z}, h1 = {s * x1, w.le - kHinge * c1, w.z};
  if (parm >= 0) {
    // Both ailerons turn about an axis pointing right: a positive word puts
    // the trailing edge down.
    Vec axis = unit(sub(h1, h0));
    if (axis.x < 0) axis = mul(axis, -1);
    c.part(strip, parm, false, h0, axis, flap);
  } else {
    strip.add(flap);
  }
  Vec aft = unit(cross(sub(h1, h0), {0, 0, 1}));
  if (aft.y > 0) aft = mul(aft, -1);
  return split(aft, h0, strip, panel);
}

// The cap at a wing's tip, full chord, red on the right and green on the left.
Model wing_cap(const Ctx& c, const Wing& w, int side, double x0) {
  const double x1 = w.half_span, s = side;
  Model m;
  const Paint p = c.paint(Paint::vcolor(side > 0 ? VC_RIGHT_TIP : VC_LEFT_TIP));
  slab(m, {{s * x0, w.le}, {s * x1, w.le}, {s * x1, w.le - w.chord(x1)}, {s * x0, w.le - w.chord(x0)}}, w.z, w.t,
       p, p, p);
  return m;
}

// Pieces outward: each split from the next by the plane at their border.
Model outward(int side, const std::vector<std::pair<double, Model>>& pieces) {
  Model group = pieces.back().second;
  for (size_t k = pieces.size() - 1; k-- > 0;) group = split({double(side), 0, 0}, {side * pieces[k + 1].first, 0, 0}, group, pieces[k].second);
  return group;
}

constexpr double kCap = 0.25;

// A powered aircraft's half wing: a fixed inner strip, the aileron, the cap.
Model half_wing(const Ctx& c, const Wing& w, int side, int parm) {
  const double a0 = 0.45 * w.half_span, cap = w.half_span - kCap;
  return outward(side, {{0, wing_piece(c, w, side, 0, a0, -1)},
                        {a0, wing_piece(c, w, side, a0, cap, parm)},
                        {cap, wing_cap(c, w, side, cap)}});
}

// The glider's half wing: the inner panel with its airbrake, the outer
// panel bending with the load and carrying the aileron, and the tip
// bending further.
Model glider_half_wing(const Ctx& c, const Wing& w, int side) {
  const bool right = side > 0;
  const double flex = 3.2, tip = 6.8, cap = w.half_span - kCap, s = side;
  const Model tip_part = outward(side, {{tip, wing_piece(c, w, side, tip, cap, -1)}, {cap, wing_cap(c, w, side, cap)}});
  Model tip_moving;
  // The tips rise under load: the axis points aft on the right, ahead on the left.
  c.part(tip_moving, right ? PARM_RIGHT_TIP_FLEX : PARM_LEFT_TIP_FLEX, false,
         {s * tip, w.le - 0.35 * w.chord(tip), w.z}, {0, -s, 0}, tip_part);
  const Model outer = split({s, 0, 0}, {s * tip, 0, 0}, tip_moving,
                            wing_piece(c, w, side, flex, tip, right ? PARM_RIGHT_AILERON : PARM_LEFT_AILERON));
  Model outer_moving;
  c.part(outer_moving, right ? PARM_RIGHT_FLEX : PARM_LEFT_FLEX, false, {s * flex, w.le - 0.35 * w.chord(flex), w.z},
         {0, -s, 0}, outer);
  // The airbrake: a plate flush with the inner panel's top, sliding up.
  const double top = w.z + w.t / 2, by = w.le - 0.5 * w.chord(2.0);
  Model plate, brake;
  block(plate, {std::min(s * 1.4, s * 2.6), by - 0.04, top - 0.03}, {std::max(s * 1.4, s * 2.6), by + 0.04, top},
        c.paint(Paint::vcolor(VC_METAL)));
  c.part(brake, right ? PARM_RIGHT_AIRBRAKE : PARM_LEFT_AIRBRAKE, true, {s * 2.0, by, top}, {0, 0, 1}, plate);
  const Model inner = split({0, 0, 1}, {0, 0, top}, brake, wing_piece(c, w, side, 0, flex, -1));
  return split({s, 0, 0}, {s * flex, 0, 0}, outer_moving, inner);
}

Model wings(const Ctx& c, const Wing& w, int left_parm, int right_parm) {
  if (design(c.a).glider) return split({1, 0, 0}, {0, 0, 0}, glider_half_wing(c, w, 1), glider_half_wing(c, w, -1));
  return split({1, 0, 0}, {0, 0, 0}, half_wing(c, w, 1, right_parm), half_wing(c, w, -1, left_parm));
}

Wing main_wing(const Design& d) { return {d.wing_le, d.wing_z, d.wing_t, d.half_span, d.root_chord, d.tip_chord}; }
Wing upper_wing(const Design& d) {
  return {d.upper_le, d.upper_z, d.wing_t, d.upper_half_span, d.upper_chord, d.upper_chord};
}

// --- fuselage, canopy, tail and gear -----------------------------------------------

Model fuselage(const Ctx& c, const Design& d) {
  Model body;
  body.fuselage(rings(d.body), 8, c.paint(Paint::texture(TEX_FUSELAGE)));
  if (d.nose.empty()) return body;
  Model spinner, cowl;
  spinner.fuselage(rings({d.nose[0], d.nose[1]}), 8, c.paint(Paint::vcolor(VC_METAL)));
  cowl.fuselage(rings({d.nose[1], d.nose[2]}), 8, c.paint(Paint::vcolor(vc_fuselage(c.a))));
  const Model nose = split({0, 1, 0}, {0, d.nose[1].y, 0}, spinner, cowl);
  return split({0, 1, 0}, {0, d.nose[2].y, 0}, nose, body);
}

// A frustum on the fuselage's top: a wider base, a narrower roof.
Model canopy(const Ctx& c, const Design& d) {
  Model m;
  const double w = d.canopy_w, z0 = d.canopy_base, z1 = z0 + d.canopy_h;
  const double f = d.canopy_front, b = d.canopy_back;
  const std::vector<Vec> base = {{-w, f, z0}, {w, f, z0}, {w, b, z0}, {-w, b, z0}};
  const std::vector<Vec> roof = {{-w * 0.6, f - 0.45, z1}, {w * 0.6, f - 0.45, z1}, {w * 0.6, b + 0.2, z1},
                                 {-w * 0.6, b + 0.2, z1}};
  const Paint p = c.paint(Paint::vcolor(VC_CANOPY));
  m.face(base, {0, 0, -1}, p);
  m.face(roof, {0, 0, 1}, p);
  for (int k = 0; k < 4; k++) {
    const int j = (k + 1) % 4;
    const Vec mid = mul(add(add(base[k], base[j]), add(roof[k], roof[j])), 0.25);
    const Vec centre = {0, (f + b) / 2, (z0 + z1) / 2};
    m.face({base[k], base[j], roof[j], roof[k]}, sub(mid, centre), p);
  }
  return m;
}

Model tail(const Ctx& c, const Design& d) {
  const double le = d.body.back().y;
  // Stabilizer and the two elevator halves behind its hinge.
  const double sh = d.stab_half, hinge = le - 0.62 * d.stab_chord, te = le - d.stab_chord;
  const double st = 0.08;
  const Paint skin = c.paint(Paint::texture(TEX_TAIL)), plain = c.paint(Paint::vcolor(vc_tail(c.a)));
  const UVMap uv = [](Vec v) { return UV{v.x, -v.y}; };
  Model stab;
  slab(stab, {{-sh, le}, {sh, le}, {sh, hinge}, {-sh, hinge}}, d.stab_z, st, skin, plain, plain, uv);
  Model halves[2];
  for (int k = 0; k < 2; k++) {
    const double s = k == 0 ? 1 : -1;
    Model e;
    slab(e, {{s * 0.07, hinge}, {s * sh, hinge}, {s * sh * 0.85, te}, {s * 0.07, te}}, d.stab_z, st * 0.8, skin,
         plain, plain, uv);
    c.part(halves[k], PARM_ELEVATOR, false, {0, hinge, d.stab_z}, {1, 0, 0}, e);
  }
  const Model elevators = split({1, 0, 0}, {0, 0, 0}, halves[0], halves[1]);
  const Model stabilizer = split({0, -1, 0}, {0, hinge, 0}, elevators, stab);

  // Fin and rudder, the registration on both sides.
  const double fb = d.fin_base, ft = fb + d.fin_h, fh = le - 0.55 * d.fin_chord, fe = le - d.fin_chord;
  const double sweep = 0.35 * d.fin_h, ht = 0.04;
  auto reg_uv = [=](double flip) {
    return UVMap([=](Vec v) { return UV{flip > 0 ? (le - v.y) / d.fin_chord : 1 - (le - v.y) / d.fin_chord, (ft - v.z) / d.fin_h}; });
  };
  const std::vector<Vec> fin_plan = {{-ht, le, fb}, {-ht, le - sweep, ft}, {-ht, fh, ft}, {-ht, fh, fb}};
  Model fin;
  // Read from either side, the letters run from the tail toward the nose
  // on the right and from the nose toward the tail on the left.
  prism(fin, fin_plan, {2 * ht, 0, 0}, c.paint(Paint::texture(TEX_REGISTRATION)),
        c.paint(Paint::texture(TEX_REGISTRATION)), plain, reg_uv(1), reg_uv(-1));
  Model r, rudder;
  prism(r, {{-ht * 0.8, fh, fb}, {-ht * 0.8, fh, ft}, {-ht * 0.8, fe, ft - 0.1}, {-ht * 0.8, fe, fb}},
        {1.6 * ht, 0, 0}, plain, plain, plain);
  c.part(rudder, PARM_RUDDER, false, {0, fh, fb}, {0, 0, 1}, r);
  const Model fin_group = split({0, -1, 0}, {0, fh, 0}, rudder, fin);

  Model tail_group;
  if (d.t_tail)
    tail_group = split({0, 0, 1}, {0, 0, d.stab_z - st / 2}, stabilizer, fin_group);
  else
    tail_group = split({0, 0, 1}, {0, 0, d.stab_z + st / 2}, fin_group, stabilizer);
  // The tail wheel (or the glider's skid) on its leg under it all.
  Model wheel, leg;
  const double wz = d.tail_wheel_bottom, ty = d.tail_wheel_y, wheel_top = wz + 0.14;
  block(wheel, {-0.04, ty - 0.07, wz}, {0.04, ty + 0.07, wheel_top}, c.paint(Paint::vcolor(VC_BLACK)));
  const double leg_top = d.t_tail ? d.body.back().bottom : d.stab_z - st / 2;
  if (leg_top <= wheel_top) return split({0, 0, 1}, {0, 0, wheel_top}, tail_group, wheel);
  block(leg, {-0.02, ty - 0.02, wheel_top}, {0.02, ty + 0.02, leg_top}, c.paint(Paint::vcolor(VC_GREY)));
  return split({0, 0, 1}, {0, 0, leg_top}, tail_group, split({0, 0, 1}, {0, 0, wheel_top}, leg, wheel));
}

// Main wheels on legs from the gear's top down; the glider's one wheel.
Model gear(const Ctx& c, const Design& d) {
  const Paint tyre = c.paint(Paint::vcolor(VC_BLACK)), leg = c.paint(Paint::vcolor(VC_GREY));
  const double wz = d.gear_bottom, r = 0.22, y = d.gear_y;
  auto one = [&](double x) {
    Model wheel, strut;
    block(wheel, {x - 0.06, y - r, wz}, {x + 0.06, y + r, wz + 2 * r}, tyre);
    const double inner = x > 0 ? 0.25 : -0.25;
    const double lx = x == 0 ? 0 : x, tx = x == 0 ? 0 : inner;
    block(strut, {std::min(lx, tx) - 0.03, y - 0.04, wz + 2 * r}, {std::max(lx, tx) + 0.03, y + 0.04, d.gear_top},
          leg);
    return split({0, 0, 1}, {0, 0, wz + 2 * r}, strut, wheel);
  };
  if (d.gear_x == 0) return one(0);
  return split({1, 0, 0}, {0, 0, 0}, one(d.gear_x), one(-d.gear_x));
}

// The struts of the Pitts: cabanes from the fuselage's top to the upper
// wing, and the interplane struts near the tips.
Model struts(const Ctx& c, const Design& d, Model middle) {
  const Paint p = c.paint(Paint::vcolor(VC_GREY));
  const double low_top = d.wing_z + d.wing_t / 2, up_bottom = d.upper_z - d.wing_t / 2;
  Model right, left;
  block(right, {2.6, d.wing_le - 0.45, low_top}, {2.66, d.wing_le - 0.35, up_bottom}, p);
  block(left, {-2.66, d.wing_le - 0.45, low_top}, {-2.6, d.wing_le - 0.35, up_bottom}, p);
  middle = split({1, 0, 0}, {1.0, 0, 0}, right, middle);
  return split({-1, 0, 0}, {-1.0, 0, 0}, left, middle);
}

Model cabanes(const Ctx& c, const Design& d) {
  const Paint p = c.paint(Paint::vcolor(VC_GREY));
  const double top = d.body[2].top, up_bottom = d.upper_z - d.wing_t / 2, y = d.upper_le - 0.3;
  Model r, l;
  block(r, {0.3, y - 0.03, top}, {0.35, y + 0.03, up_bottom}, p);
  block(l, {-0.35, y - 0.03, top}, {-0.3, y + 0.03, up_bottom}, p);
  return split({1, 0, 0}, {0, 0, 0}, r, l);
}

// The propeller hub's call-out ahead of everything; a hot spot there too.
Model with_prop(const Design& d, const Model& rest) {
  Model hub;
  const Vec at = {0, d.hub_y, (d.nose[0].top + d.nose[0].bottom) / 2};
  hub.callout(CALL_PROP, at);
  Model m = split({0, 1, 0}, {0, d.hub_y, 0}, hub, rest);
  m.hot_spot(0, at);
  return m;
}

// The whole exterior, in the builder's axes.
Model exterior(const Ctx& c) {
  const Design d = design(c.a);
  Model upper = fuselage(c, d);
  if (d.canopy) {
    Model over = canopy(c, d);
    if (d.glider) {
      // The wing's pylon behind the canopy, between the fuselage and the wing.
      Model pylon;
      const double wb = d.wing_z - d.wing_t / 2;
      block(pylon, {-0.22, d.wing_le - d.root_chord * 0.9, d.canopy_base}, {0.22, d.wing_le, wb},
            c.paint(Paint::vcolor(vc_fuselage(c.a))));
      over = split({0, 1, 0}, {0, d.wing_le, 0}, over, pylon);
    }
    if (d.biplane) over = split({0, 1, 0}, {0, (d.upper_le - 0.3 + d.canopy_front) / 2, 0}, cabanes(c, d), over);
    upper = split({0, 0, 1}, {0, 0, d.canopy_base}, over, upper);
  }
  if (d.glider) {
    Model hook;
    hook.callout(CALL_HOOK, {0, d.body[0].y - 0.25, d.body[1].bottom});
    upper = split({0, 0, -1}, {0, 0, d.body[1].bottom}, hook, upper);
  }
  upper = split({0, -1, 0}, {0, d.body.back().y, 0}, tail(c, d), upper);
  if (d.biplane) upper = struts(c, d, upper);

  const Model w = wings(c, main_wing(d), PARM_LEFT_AILERON, PARM_RIGHT_AILERON);
  const double wing_top = d.wing_z + d.wing_t / 2, wing_bottom = d.wing_z - d.wing_t / 2;
  Model all;
  if (d.wing_z < 0) {
    // Low wing: the fuselage above it, the gear below.
    const Model lower = split({0, 0, 1}, {0, 0, wing_bottom}, w, gear(c, d));
    all = split({0, 0, 1}, {0, 0, wing_top}, upper, lower);
  } else {
    // High wing: everything else below it; the gear below the fuselage.
    const Model below = split({0, 0, -1}, {0, 0, d.gear_top}, gear(c, d), upper);
    all = split({0, 0, 1}, {0, 0, wing_bottom}, w, below);
  }
  if (d.biplane) {
    const Model up = wings(c, upper_wing(d), PARM_UPPER_LEFT_AILERON, PARM_UPPER_RIGHT_AILERON);
    all = split({0, 0, 1}, {0, 0, d.upper_z - d.wing_t / 2}, up, all);
  }
  return d.glider ? all : with_prop(d, all);
}

double radius_of(const Model& m, double extra) {
  Vec lo, hi;
  m.bounds(&lo, &hi);
  double r = 0;
  for (int k = 0; k < 8; k++) {
    const Vec v = {k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z};
    r = std::max(r, std::sqrt(dot(v, v)));
  }
  return r + extra;
}

// --- interiors ---------------------------------------------------------------------

// The pilot's eye sits at (0, -0.2, 0.2); the panel ahead of it.
Model interior(const Ctx& c, bool frames) {
  const Paint coaming = c.paint(Paint::vcolor(VC_COAMING)), inside = c.paint(Paint::vcolor(VC_INTERIOR));
  const double px = 0.32, py = 0.55, ptop = 0.2, pbot = -0.12;
  // The face toward the pilot carries the whole panel texture, over the
  // panel's front.
  Model face, board;
  face.face({{-px, py, ptop}, {px, py, ptop}, {px, py, pbot}, {-px, py, pbot}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
            {0, -1, 0}, c.paint(Paint::texture(TEX_PANEL)));
  block(board, {-px, py, pbot}, {px, py + 0.05, ptop}, coaming);
  const Model panel = split({0, -1, 0}, {0, py, 0}, face, board);
  Model hood;
  block(hood, {-px - 0.02, py - 0.12, ptop}, {px + 0.02, py + 0.05, ptop + 0.06}, coaming);
  Model m = split({0, 0, 1}, {0, 0, ptop}, hood, panel);
  if (!frames) return m;
  // Side frames: sills along the cockpit's sides and the windscreen's posts.
  Model right, left, posts, pr, pl;
  const Paint side = c.paint(Paint::texture(TEX_SIDE));
  block(right, {0.36, -0.9, -0.1}, {0.42, py, 0.12}, side);
  block(left, {-0.42, -0.9, -0.1}, {-0.36, py, 0.12}, side);
  block(pr, {px - 0.03, py - 0.1, ptop + 0.06}, {px, py - 0.06, 0.62}, inside);
  block(pl, {-px, py - 0.1, ptop + 0.06}, {-px + 0.03, py - 0.06, 0.62}, inside);
  posts = split({1, 0, 0}, {0, 0, 0}, pr, pl);
  m = split({0, 0, 1}, {0, 0, ptop + 0.06}, posts, m);
  m = split({1, 0, 0}, {0.36, 0, 0}, right, m);
  return split({-1, 0, 0}, {-0.36, 0, 0}, left, m);
}

// --- wreck pieces --------------------------------------------------------------------

// A piece built about its own centre: the header carries its offset from
// the aircraft's origin, its half-extents (the box's largest corner) and
// its size.
Bytes piece(Model m) {
  Vec lo, hi;
  m.bounds(&lo, &hi);
  const Vec centre = mul(add(lo, hi), 0.5), half = mul(sub(hi, lo), 0.5);
  m.translate(mul(centre, -1));
  Model::Header h;
  h.piece = true;
  h.piece_size = std::sqrt(dot(half, half));
  h.piece_offset = centre;
  return m.build(Model::Axes::BODY, h);
}

std::vector<Bytes> pieces(int a) {
  Ctx c{a};
  c.fixed = true;
  const Design d = design(a);
  std::vector<Bytes> out;
  Model body;
  body.fuselage(rings(d.body), 8, c.paint(Paint::texture(TEX_FUSELAGE)));
  out.push_back(piece(body));
  const Wing w = main_wing(d);
  if (d.glider) {
    out.push_back(piece(glider_half_wing(c, w, -1)));
    out.push_back(piece(glider_half_wing(c, w, 1)));
  } else {
    out.push_back(piece(half_wing(c, w, -1, PARM_LEFT_AILERON)));
    out.push_back(piece(half_wing(c, w, 1, PARM_RIGHT_AILERON)));
  }
  out.push_back(piece(tail(c, d)));
  if (d.biplane) out.push_back(piece(wings(c, upper_wing(d), 0, 0)));
  if (!d.nose.empty()) {
    // The engine with its cowling, the spinner and the propeller's hub.
    Model spinner, cowl;
    spinner.fuselage(rings({d.nose[0], d.nose[1]}), 8, c.paint(Paint::vcolor(VC_METAL)));
    cowl.fuselage(rings({d.nose[1], d.nose[2]}), 8, c.paint(Paint::vcolor(vc_fuselage(a))));
    out.push_back(piece(with_prop(d, split({0, 1, 0}, {0, d.nose[1].y, 0}, spinner, cowl))));
  }
  if (d.canopy) out.push_back(piece(canopy(c, d)));
  return out;
}

}  // namespace

AircraftModels build_aircraft(int a) {
  AircraftModels m;
  Ctx c{a};
  const Model ext = exterior(c);
  Model::Header h;
  h.parameters = PARM_COUNT;
  h.centre = false;
  h.radius = radius_of(ext, design(a).glider ? 0 : prop_radius(a < 4 ? a : 0));
  m.exterior = ext.build(Model::Axes::BODY, h);
  Model::Header plain;
  plain.parameters = PARM_COUNT;
  m.interior = interior(c, true).build(Model::Axes::BODY, plain);
  m.interior_plain = interior(c, false).build(Model::Axes::BODY, plain);
  m.pieces = pieces(a);
  Ctx g{a};
  g.ghost = true;
  Model::Header gh;
  gh.centre = false;
  gh.radius = h.radius;
  m.ghost = exterior(g).build(Model::Axes::BODY, gh);
  return m;
}

}  // namespace pilemodels
