// Model writer: header, one point list, then one guarded face after another.
#include "modelbuild.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "qzbytes.h"

namespace modelbuild {
namespace {

// Collects a model as one list of distinct points and a tree of items (faces, splits, moving
// parts, call-outs), then serialises the tree as little-endian opcodes. Faces hold indices into
// their model's point list, so joining two models means renumbering corners as well as copying
// items. Writing goes in one pass with back-patching: a sequence is closed by a 0 word before the
// sequences it refers to are written, and their offsets are filled in once known. The main model
// and the bodies of its moving parts draw point slots from one running count, which a single
// writer keeps. Bad input is reported by throwing.
constexpr int kHeader = 94;
constexpr double kPi = 3.14159265358979323846;

Vec sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A zero-length vector becomes the x axis instead of being divided by zero, so callers get a unit
// vector even from degenerate edges.
Vec unit(Vec a) {
  const double m = std::sqrt(dot(a, a));
  return m > 0 ? Vec{a.x / m, a.y / m, a.z / m} : Vec{1, 0, 0};
}

// Rounds to the nearest 1/65536, so 1.5 becomes 98304 and -0.5 becomes -32768. The range test
// comes before the cast, because converting an out-of-range double to an integer is undefined in
// C++. 32768.0 is already too large.
int32_t to_fix(double v) {
  const double r = std::round(v * 65536.0);
  if (r > 2147483647.0 || r < -2147483648.0) throw std::range_error("coordinate beyond 16.16");
  return static_cast<int32_t>(r);
}

class Out {
 public:
  std::vector<uint8_t> b;
  size_t at() const { return b.size(); }
  void u8(unsigned v) { b.push_back(static_cast<uint8_t>(v)); }
  // Low byte first. Bits above the sixteenth are dropped silently, so callers check their ranges
  // beforehand.
  void u16(unsigned v) {
    u8(v & 0xFF);
    u8((v >> 8) & 0xFF);
  }
  void u32(uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
  // Negative values go out in two's complement: -1.0 is written as 0xFFFF0000.
  void fix(double v) { u32(static_cast<uint32_t>(to_fix(v))); }
  void vec(Vec v) {
    fix(v.x);
    fix(v.y);
    fix(v.z);
  }
  // The put functions overwrite bytes already in the buffer and do not extend it, so the space
  // must have been reserved first, by a placeholder or by the zeroed header.
  void put16(size_t pos, unsigned v) { PutLE16(&b[pos], static_cast<uint16_t>(v)); }
  void put32(size_t pos, uint32_t v) { PutLE32(&b[pos], v); }
  void putvec(size_t pos, Vec v) {
    put32(pos, static_cast<uint32_t>(to_fix(v.x)));
    put32(pos + 4, static_cast<uint32_t>(to_fix(v.y)));
    put32(pos + 8, static_cast<uint32_t>(to_fix(v.z)));
  }
};

// Texture coordinates of corner k of an n-cornered face: quads get the
// whole texture, other faces the corners of a unit circle's square.
void paint_uv(int k, int n, const Paint& p, double* u, double* v) {
  // k counts the corners as stored, after Model::face may have reversed them. Corner 0 stays first
  // in either case, so the texture's origin stays at the caller's first corner.
  if (n == 4) {
    static const double qu[4] = {0, 1, 1, 0}, qv[4] = {0, 0, 1, 1};
    *u = qu[k];
    *v = qv[k];
  } else {
    // Corner k lies k/n of the way round the circle. For a triangle, corner 0 gets (1, 0.5) and
    // corner 1, at 120 degrees, about (0.25, 0.93).
    const double a = 2 * kPi * k / n;
    *u = 0.5 + 0.5 * std::cos(a);
    *v = 0.5 + 0.5 * std::sin(a);
  }
  *u *= p.repeat_u;
  *v *= p.repeat_v;
}

// A face's own coordinates when it has them, else its paint's.
void corner_uv(int k, int n, const Model::Face& f, double* u, double* v) {
  // Model::face lets through either no coordinates or one pair per corner, so indexing by k stays
  // in range here.
  if (!f.uv.empty()) {
    *u = f.uv[static_cast<size_t>(k)].u;
    *v = f.uv[static_cast<size_t>(k)].v;
    return;
  }
  paint_uv(k, n, f.paint, u, v);
}

Vec plus(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec scale(Vec a, double k) { return {a.x * k, a.y * k, a.z * k}; }

// Builder axes into body axes: forward becomes -x and right becomes +y, a
// turn about z, so faces keep their outsides and corner order.
Vec to_body(Vec v) { return {-v.y, v.x, v.z}; }

// Carries a model's parts through a change of frame: points by `point`,
// normals and axes by `dir`.
struct ItemMap {
  // Two functions because a shift moves points but must leave normals and axes as they are.
  std::function<Vec(Vec)> point, dir;
  void operator()(std::vector<Model::Item>& items) const {
    for (Model::Item& it : items) {
      switch (it.kind) {
        // Corners are indices, so the points themselves are not moved here. The caller must run
        // the same mapping over the model's point list.
        case Model::Item::FACE:
          it.face.normal = dir(it.face.normal);
          break;
        case Model::Item::SPLIT:
          it.normal = dir(it.normal);
          it.on = point(it.on);
          (*this)(it.front);
          (*this)(it.back);
          break;
        // The body stays untouched, since its coordinates are relative to the hinge and axes.
        // Moving those two carries the whole part along.
        case Model::Item::PART:
          it.on = point(it.on);
          for (Vec& a : it.axes) a = dir(a);
          break;
        case Model::Item::CALL:
          it.on = point(it.on);
          break;
      }
    }
  }
};

}  // namespace

// Returns the index of an equal point or appends a new one, so faces that share corners share
// slots: a box's 24 corners become 8 points. Equality is exact, and coordinates that differ by a
// rounding error take separate slots. The limit applies to new points, so a full model still
// accepts faces built from points it has.
int Model::point(Vec p) {
  for (size_t k = 0; k < points_.size(); k++) {
    const Vec& q = points_[k];
    if (q.x == p.x && q.y == p.y && q.z == p.z) return static_cast<int>(k);
  }
  if (points_.size() >= 1000) throw std::length_error("a model holds at most 1000 points");
  points_.push_back(p);
  return static_cast<int>(points_.size() - 1);
}

void Model::face(const std::vector<Vec>& corners, Vec outward, Paint paint) {
  face(corners, {}, outward, paint);
}

void Model::face(const std::vector<Vec>& corners, const std::vector<UV>& uv, Vec outward, Paint paint) {
  if (corners.size() < 3 || corners.size() > 100) throw std::length_error("a face has 3 to 100 corners");
  if (!uv.empty() && uv.size() != corners.size()) throw std::length_error("a face has one (u, v) per corner");
  std::vector<Vec> c = corners;
  std::vector<UV> t = uv;
  // The game's axes are a mirror image of the view's, so corners running
  // clockwise on the screen turn the right-handed normal inward.
  const Vec n = cross(sub(c[1], c[0]), sub(c[2], c[1]));
  // The turning sense is read from the first three corners, which therefore must not lie on one
  // line. For (0,0,0), (1,0,0), (1,1,0) and outward (0,0,1) the cross product is (0,0,1), the dot
  // product is 1, and the order is reversed.
  if (dot(n, outward) > 0) {
    // Corner 0 is left in place, so a, b, c, d becomes a, d, c, b. Texture coordinates must go
    // through the same reversal to stay with their corners.
    std::reverse(c.begin() + 1, c.end());
    if (!t.empty()) std::reverse(t.begin() + 1, t.end());
  }
  Item it;
  for (const Vec& v : c) it.face.corners.push_back(point(v));
  it.face.uv = std::move(t);
  // The stored normal comes from the caller's direction, not from the corners, so outward has to
  // be perpendicular to the face for the facing test to match it.
  it.face.normal = unit(outward);
  it.face.paint = paint;
  items_.push_back(std::move(it));
}

// Copies items into a list that will belong to this model, renumbering face corners through
// point(). Hot spots are not copied; split and add do that themselves. The two lists must be
// distinct, because one is walked while the other grows.
void Model::take(std::vector<Item>& into, const Model& from) {
  for (const Item& src : from.items_) {
    Item it = src;
    if (src.kind == Item::SPLIT) {
      // The groups inside a split still index the source's points. Each is wrapped in a copy of
      // the source that holds just that group, so the recursion can look its corners up.
      it.front.clear();
      it.back.clear();
      Model f(from), b(from);
      f.items_ = src.front;
      b.items_ = src.back;
      take(it.front, f);
      take(it.back, b);
    } else if (src.kind == Item::FACE) {
      // Looks up the coordinates in the source and enters them here, which gives a new index or
      // that of an equal point. Moving parts need no such step, as their bodies carry their own
      // points.
      for (int& c : it.face.corners) c = point(from.points_[static_cast<size_t>(c)]);
    }
    into.push_back(std::move(it));
  }
}

// Takes copies, so later changes to front or back do not reach this model. Their lighting choice
// is not carried over either: the model that is finally built decides it for everything inside.
void Model::split(Vec normal, Vec on, const Model& front, const Model& back) {
  Item it;
  it.kind = Item::SPLIT;
  it.normal = unit(normal);
  it.on = on;
  take(it.front, front);
  take(it.back, back);
  items_.push_back(std::move(it));
  // Hot spots are kept in one flat list outside the item tree, whichever side of the plane they
  // came from.
  for (const auto& h : front.hots_) hots_.push_back(h);
  for (const auto& h : back.hots_) hots_.push_back(h);
}

void Model::add(const Model& other) {
  take(items_, other);
  for (const auto& h : other.hots_) hots_.push_back(h);
}

void Model::moving(int parm, bool slide, Vec hinge, Vec axis, Vec up, const Model& body) {
  if (parm < 0 || parm > 100) throw std::out_of_range("parameter words are numbered 0 to 100");
  // The hot spot list is written from the built model alone, so one inside a body would be lost.
  if (!body.hots_.empty()) throw std::logic_error("a moving part holds no hot spot");
  const Vec e1 = unit(axis);
  // Removes from up its share along the axis, leaving a right angle. With axis (1,0,0) and up
  // (0.5,0,2), u is (0,0,2), e3 is (0,0,1) and e2 is (0,1,0), a right-handed set.
  const Vec u = sub(up, scale(e1, dot(up, e1)));
  // This is a squared length: up must stand at least a millionth of a unit off the axis for its
  // direction to be usable.
  if (dot(u, u) < 1e-12) throw std::domain_error("a moving part's up lies along its axis");
  const Vec e3 = unit(u), e2 = cross(e3, e1);
  // The body in the part's own frame: x along the axis.
  auto local_dir = [&](Vec v) { return Vec{dot(v, e1), dot(v, e2), dot(v, e3)}; };
  Model local(body);
  const ItemMap map{[&](Vec p) { return local_dir(sub(p, hinge)); }, local_dir};
  // Points and items are mapped separately, since faces hold only indices. Parts nested in the
  // body have their hinge and axes re-expressed in the new frame too.
  for (Vec& p : local.points_) p = map.point(p);
  map(local.items_);
  Item it;
  it.kind = Item::PART;
  it.parm = parm;
  it.slide = slide;
  it.on = hinge;
  it.axes[0] = e1;
  it.axes[1] = e2;
  it.axes[2] = e3;
  // The body is shared and constant, so copying the item into other models by split or add does
  // not duplicate it.
  it.body = std::make_shared<const Model>(std::move(local));
  items_.push_back(std::move(it));
}

void Model::callout(int index, Vec at) {
  if (index < 0 || index > 15) throw std::out_of_range("call-outs are numbered 0 to 15");
  Item it;
  it.kind = Item::CALL;
  it.parm = index;
  it.on = at;
  items_.push_back(std::move(it));
}

void Model::translate(Vec d) {
  for (Vec& p : points_) p = plus(p, d);
  for (auto& h : hots_) h.second = plus(h.second, d);
  // The second function returns directions unchanged, because a shift does not alter normals or
  // axes.
  ItemMap{[d](Vec p) { return plus(p, d); }, [](Vec v) { return v; }}(items_);
}

// Faces inside splits use this model's own point list, so the tree is walked just to find moving
// parts, whose points are kept apart. Hot spots and call-outs do not widen the box. With no points
// at all it throws and leaves lo and hi unset.
void Model::bounds(Vec* lo, Vec* hi) const {
  bool any = false;
  auto take_point = [&](Vec p) {
    if (!any) {
      *lo = *hi = p;
      any = true;
      return;
    }
    *lo = {std::min(lo->x, p.x), std::min(lo->y, p.y), std::min(lo->z, p.z)};
    *hi = {std::max(hi->x, p.x), std::max(hi->y, p.y), std::max(hi->z, p.z)};
  };
  for (const Vec& p : points_) take_point(p);
  struct Walk {
    // Holds a copy of take_point, but that lambda captures by reference, so the walk still updates
    // the same box and the same flag.
    std::function<void(Vec)> take;
    void operator()(const std::vector<Item>& items) const {
      for (const Item& it : items) {
        if (it.kind == Item::SPLIT) {
          (*this)(it.front);
          (*this)(it.back);
        } else if (it.kind == Item::PART) {
          Vec l, h;
          it.body->bounds(&l, &h);
          // The eight corners of the body's box, carried into this frame.
          for (int k = 0; k < 8; k++) {
            // The three bits of k choose high or low for x, y and z: k = 5 gives h.x, l.y, h.z.
            const Vec c = {k & 1 ? h.x : l.x, k & 2 ? h.y : l.y, k & 4 ? h.z : l.z};
            // Boxing a turned box can give more room than the part needs, but not less.
            take(plus(it.on, plus(scale(it.axes[0], c.x), plus(scale(it.axes[1], c.y), scale(it.axes[2], c.z)))));
          }
        }
      }
    }
  };
  Walk{take_point}(items_);
  if (!any) throw std::logic_error("a model needs a face");
}

void Model::box(Vec c, Vec h, Paint paint) {
  const double x0 = c.x - h.x, x1 = c.x + h.x, y0 = c.y - h.y, y1 = c.y + h.y;
  const double z0 = c.z - h.z, z1 = c.z + h.z;
  face({{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}, {1, 0, 0}, paint);
  face({{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}}, {-1, 0, 0}, paint);
  face({{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}}, {0, 1, 0}, paint);
  face({{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}, {0, -1, 0}, paint);
  face({{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}, {0, 0, 1}, paint);
  face({{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}}, {0, 0, -1}, paint);
}

void Model::wing(Vec r, double span, double root_chord, double tip_chord, double t, Paint paint) {
  // Both tips sweep nothing: leading edges stay at r.y, trailing edges taper.
  const double s = span / 2, ht = t / 2;
  // With the leading edge at y = 1, a root chord of 1.5 and a tip chord of 0.8, the trailing edge
  // runs from y = -0.5 at the root to 0.2 at the tips. Top and bottom are thus pentagons.
  const Vec lt = {r.x - s, r.y, r.z}, rt = {r.x + s, r.y, r.z};
  const Vec root_te = {r.x, r.y - root_chord, r.z};
  const Vec ltt = {lt.x, r.y - tip_chord, r.z}, rtt = {rt.x, r.y - tip_chord, r.z};
  auto up = [&](Vec v) { return Vec{v.x, v.y, v.z + ht}; };
  auto dn = [&](Vec v) { return Vec{v.x, v.y, v.z - ht}; };
  // Planform: leading edge lt..rt, trailing edge rtt, root_te, ltt.
  face({up(lt), up(rt), up(rtt), up(root_te), up(ltt)}, {0, 0, 1}, paint);
  face({dn(lt), dn(ltt), dn(root_te), dn(rtt), dn(rt)}, {0, 0, -1}, paint);
  face({up(lt), dn(lt), dn(rt), up(rt)}, {0, 1, 0}, paint);
  face({up(lt), up(ltt), dn(ltt), dn(lt)}, {-1, 0, 0}, paint);
  face({up(rt), dn(rt), dn(rtt), up(rtt)}, {1, 0, 0}, paint);
  // Trailing edges, each half its own plane.
  auto edge = [&](Vec a, Vec b) {
    const Vec along = sub(b, a);
    Vec out = unit(cross(along, {0, 0, 1}));
    // The cross product's sign depends on which way the edge runs; a trailing edge must face back,
    // toward -y.
    if (out.y > 0) out = {-out.x, -out.y, -out.z};
    face({up(a), up(b), dn(b), dn(a)}, out, paint);
  };
  edge(ltt, root_te);
  edge(root_te, rtt);
}

void Model::fuselage(Vec nose, double length, double radius, int sides, double tail_scale,
                     Paint paint) {
  // The two-station form makes the checks, so length and tail_scale must both be above 0: a tail
  // cannot shrink to a point.
  fuselage({{nose, radius}, {{nose.x, nose.y - length, nose.z}, radius * tail_scale}}, sides, paint);
}

void Model::fuselage(const std::vector<Station>& st, int sides, Paint paint) {
  if (sides < 3 || sides > 100) throw std::length_error("a fuselage has 3 to 100 sides");
  if (st.size() < 2) throw std::length_error("a fuselage has at least two stations");
  std::vector<std::vector<Vec>> rings;
  for (size_t s = 0; s < st.size(); s++) {
    // Written as a negated comparison so that a NaN is refused as well. The station order below is
    // tested the same way.
    if (!(st[s].radius > 0)) throw std::domain_error("a fuselage ring needs a radius");
    if (s > 0 && !(st[s].centre.y < st[s - 1].centre.y))
      throw std::domain_error("fuselage stations run from the nose back");
    std::vector<Vec> ring;
    for (int k = 0; k < sides; k++) {
      // The half step turns the ring so that eight sides have corners at 22.5, 67.5 degrees and so
      // on, which puts a flat face at the bottom instead of a corner.
      const double a = 2 * kPi * (k + 0.5) / sides;
      const Vec c = st[s].centre;
      ring.push_back({c.x + st[s].radius * std::cos(a), c.y, c.z + st[s].radius * std::sin(a)});
    }
    rings.push_back(std::move(ring));
  }
  face(rings.front(), {0, 1, 0}, paint);
  face(rings.back(), {0, -1, 0}, paint);
  // Corresponding edges of two rings are parallel, so every side is a flat
  // trapezoid whatever the rings' sizes and centres.
  for (size_t s = 0; s + 1 < rings.size(); s++) {
    const std::vector<Vec>& front = rings[s];
    const std::vector<Vec>& back = rings[s + 1];
    // The point midway between the two centres serves as the inside of this section. Stations may
    // be offset in x and z, so the origin would not do.
    const Vec axis = {(st[s].centre.x + st[s + 1].centre.x) / 2, 0, (st[s].centre.z + st[s + 1].centre.z) / 2};
    for (int k = 0; k < sides; k++) {
      // Wraps round, so the last side closes the ring with corner 0.
      const int j = (k + 1) % sides;
      const Vec n = unit(cross(sub(back[k], front[k]), sub(front[j], front[k])));
      const Vec mid = {(front[k].x + front[j].x + back[k].x + back[j].x) / 4 - axis.x, 0,
                       (front[k].z + front[j].z + back[k].z + back[j].z) / 4 - axis.z};
      // Flips the normal if it points toward the section's middle, since face() relies on being
      // told the outward direction.
      const Vec out = dot(n, mid) >= 0 ? n : Vec{-n.x, -n.y, -n.z};
      face({front[k], front[j], back[j], back[k]}, out, paint);
    }
  }
}

void Model::hot_spot(int index, Vec at) {
  if (index < 0 || index > 15) throw std::out_of_range("hot spots are numbered 0 to 15");
  hots_.emplace_back(index, at);
}

// Writes one model block: the header, the main sequence, and after each
// sequence those it starts (the far side of a split, a moving part).
class Writer {
 public:
  Writer(bool own_lighting) : own_lighting_(own_lighting) {}

  Out o;
  int slots = 0;  // point slots given out so far

  // The items of a sequence whose points sit in slots base.. of `points`.
  void sequence(const std::vector<Model::Item>& items, const std::vector<Vec>& points, int base) {
    // Keeps a position, not a pointer into the buffer, because the buffer may move as it grows.
    // The item pointers hold, as the tree is not changed during writing.
    struct Pending {
      size_t at;
      const Model::Item* item;
    };
    std::vector<Pending> later;
    for (const Model::Item& it : items) {
      switch (it.kind) {
        case Model::Item::SPLIT: {
          // The far side first: A runs first when the plane faces the eye.
          const size_t at = o.at();
          // From the opcode the normal sits at 2, the point at 14, and the two offsets at 26 and
          // 30. The offsets stay 0 until both sides are written.
          o.u16(6);
          o.vec(it.normal);
          o.vec(it.on);
          o.u32(0);
          o.u32(0);
          later.push_back({at, &it});
          break;
        }
        case Model::Item::PART: {
          const size_t at = o.at();
          o.u16(20);
          o.u16(0);  // offset, below
          later.push_back({at, &it});
          break;
        }
        case Model::Item::CALL:
          o.u16(42);
          o.u16(static_cast<unsigned>(it.parm));
          o.vec(it.on);
          break;
        case Model::Item::FACE:
          face(it.face, points, base);
          break;
      }
    }
    // Ends this sequence before the pending ones follow, so that they are reached through their
    // offsets and not by running on.
    o.u16(0);
    for (const Pending& p : later) {
      if (p.item->kind == Model::Item::SPLIT) {
        const size_t a = o.at();
        sequence(p.item->back, points, base);
        const size_t b = o.at();
        sequence(p.item->front, points, base);
        // Offsets count from the split's own opcode: a split at 100 whose back group starts at 140
        // stores 40 here.
        o.put32(p.at + 26, static_cast<uint32_t>(a - p.at));
        o.put32(p.at + 30, static_cast<uint32_t>(b - p.at));
      } else {
        const size_t a = o.at();
        // The call has one word for its offset, where splits have 32 bits. Whatever was queued
        // earlier in this sequence is written in between, so large groups placed before a moving
        // part can push it past the limit.
        if (a - p.at > 0x7FFF) throw std::length_error("a moving part lies too far from its call");
        o.put16(p.at + 2, static_cast<unsigned>(a - p.at));
        part(*p.item);
      }
    }
  }

  // The points of a sequence into slots from base.
  void define(const std::vector<Vec>& points, int base) {
    o.u16(3);
    o.u16(static_cast<unsigned>(points.size()));
    o.u16(static_cast<unsigned>(base));
    for (const Vec& p : points) o.vec(p);
  }

  // Slot ranges are handed out in order and not reused: after 500 main points, a body of 20 gets
  // slots 500 to 519. The limit here covers the model and its moving bodies together, while
  // point() limits each model alone.
  int take_slots(size_t n) {
    const int base = slots;
    slots += static_cast<int>(n);
    if (slots > 1000) throw std::length_error("a model holds at most 1000 points");
    return base;
  }

 private:
  bool own_lighting_;

  // Opcode 40 or 41, then its body: its own points and parts.
  void part(const Model::Item& it) {
    o.u16(it.slide ? 41 : 40);
    o.u16(static_cast<unsigned>(it.parm));
    o.vec(it.on);
    // The matrix takes the outer frame's coordinates into the part's: its
    // rows are the part's axes.
    const Vec* e = it.axes;
    // The matrix goes out by columns: first the x components of the three axes, then the y and the
    // z components.
    o.vec({e[0].x, e[1].x, e[2].x});
    o.vec({e[0].y, e[1].y, e[2].y});
    o.vec({e[0].z, e[1].z, e[2].z});
    const Model& body = *it.body;
    const int base = take_slots(body.points_.size());
    define(body.points_, base);
    sequence(body.items_, body.points_, base);
  }

  void face(const Model::Face& f, const std::vector<Vec>& points, int base) {
    // A corner of the face serves as the point on its plane for the facing test.
    const Vec on = points[static_cast<size_t>(f.corners[0])];
    const unsigned n = static_cast<unsigned>(f.corners.size());
    const bool tex = f.paint.kind == Paint::TEXTURE;
    auto slot = [base](int c) { return static_cast<unsigned>(c + base); };
    if (own_lighting_) {
      const size_t start = o.at();
      o.u16(51);
      o.u16(0);  // length, below
      o.vec(f.normal);
      o.vec(on);
      o.u16(tex ? 2 : 0);
      o.u16(n);
      for (int c : f.corners) o.u16(slot(c));
      if (tex) {
        o.u16(static_cast<unsigned>(f.paint.index));
        for (unsigned k = 0; k < n; k++) {
          double u, v;
          corner_uv(static_cast<int>(k), static_cast<int>(n), f, &u, &v);
          o.fix(u);
          o.fix(v);
        }
      } else {
        // One word holds either kind of colour, told apart by the top bit: model colour 2 is
        // 0x0002, palette colour 37 is 0x8025. The mask keeps a palette index from reaching that
        // bit.
        o.u16(f.paint.kind == Paint::VCOLOR ? static_cast<unsigned>(f.paint.index)
                                            : 0x8000u | (static_cast<unsigned>(f.paint.index) & 0xFFF));
      }
      o.put16(start + 2, static_cast<unsigned>(o.at() - start));
      return;
    }
    const size_t start = o.at();
    o.u16(1);
    o.u16(0);  // skip, below
    o.vec(f.normal);
    o.vec(on);
    if (tex) {
      o.u16(37);
      o.u16(n);
      for (unsigned k = 0; k < n; k++) {
        double u, v;
        corner_uv(static_cast<int>(k), static_cast<int>(n), f, &u, &v);
        // Coordinates are attached to point slots, which neighbouring faces may share, so each
        // textured face writes its own just before its polygon.
        o.u16(slot(f.corners[k]));
        o.fix(u);
        o.fix(v);
      }
      o.u16(38);
      o.u16(static_cast<unsigned>(f.paint.index));
      o.u16(n);
    } else {
      if (f.paint.kind == Paint::VCOLOR) {
        o.u16(27);
        o.u16(static_cast<unsigned>(f.paint.index));
      } else {
        o.u16(5);
        o.u16(static_cast<unsigned>(f.paint.index));
      }
      o.u16(4);
      o.u16(n);
    }
    for (int c : f.corners) o.u16(slot(c));
    if (o.at() - start > 0x7FFF) throw std::length_error("face too long for its facing test");
    // The skip runs from the facing test's opcode to just past the corners. A triangle in one
    // colour takes 28 bytes of test, 4 of colour, 4 of polygon head and 6 of corners, so 42.
    o.put16(start + 2, static_cast<unsigned>(o.at() - start));
  }
};

// The same function is applied to points and to directions, so it must be a pure turn about the
// origin, without a shift.
void Model::turn(Vec (*to)(Vec)) {
  // A moving part's body keeps its own frame; only where that frame
  // stands turns.
  for (Vec& p : points_) p = to(p);
  for (auto& h : hots_) h.second = to(h.second);
  ItemMap{to, to}(items_);
}

std::vector<uint8_t> Model::build(Axes axes) const { return build(axes, Header{}); }

std::vector<uint8_t> Model::build(Axes axes, const Header& header) const {
  if (points_.empty()) throw std::logic_error("a model needs a face");
  // Turns a copy and builds that in builder axes, so the model itself is unchanged and the bounds
  // in the header are measured after the turn.
  if (axes == Axes::BODY) {
    Model body(*this);
    body.turn(to_body);
    Header h = header;
    h.piece_offset = to_body(h.piece_offset);
    return body.build(Axes::BUILDER, h);
  }
  if (header.parameters < 0 || header.parameters > 101) throw std::out_of_range("at most 101 parameters");
  Writer w(own_lighting_);
  Out& o = w.o;
  // Fields are patched into this zeroed space, so those that are not set below read as 0.
  o.b.assign(kHeader, 0);
  Vec lo, hi;
  bounds(&lo, &hi);
  o.putvec(8, hi);
  o.putvec(20, lo);
  if (header.centre) o.putvec(32, {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2});
  if (header.radius > 0) o.put32(56, static_cast<uint32_t>(to_fix(header.radius)));
  if (header.piece) {
    o.put32(4, static_cast<uint32_t>(to_fix(header.piece_size)));
    o.putvec(82, header.piece_offset);
  }
  o.put16(68, static_cast<unsigned>(header.parameters));
  o.b[72] = own_lighting_ ? 1 : 0;
  o.put32(78, static_cast<uint32_t>(o.at()));

  // The main points must take their slots first: the sequence below is written with base 0.
  w.define(points_, w.take_slots(points_.size()));
  if (own_lighting_) {
    o.u16(48);
    // A single byte follows this opcode, so the words after it start at odd positions.
    o.u8(1);
  }
  w.sequence(items_, points_, 0);
  // Known only now, because moving parts take their slots while the sequence is written.
  o.put16(66, static_cast<unsigned>(w.slots));

  o.put32(74, static_cast<uint32_t>(o.at()));
  for (const auto& [index, at] : hots_) {
    o.u16(44);
    o.u16(static_cast<unsigned>(index));
    o.vec(at);
  }
  // Written even without hot spots, so the offset at 74 leads to a valid, empty list.
  o.u16(0);
  return o.b;
}

std::vector<uint8_t> box_model(Vec half, int color, bool own_lighting) {
  Model m(own_lighting);
  m.box({0, 0, 0}, half, Paint::color(color));
  return m.build();
}

std::vector<uint8_t> aircraft_model() {
  // Built with the nose along +y, then turned into body axes. The belly
  // ring's lowest face sits on z = 0, the wing's top; the split planes lie
  // where the parts meet, so each part's face on a plane runs on under the
  // other part.
  const double belly = std::cos(kPi / 8);  // an octagon's centre above its lowest face, per radius
  // The cosine of 22.5 degrees is about 0.924, so the axis stands about 0.554 above the flat belly
  // at z = 0.
  const double r = 0.6, tail_r = 0.21, axis_z = r * belly, tail_y = -3;
  const double tailplane_top = 0.55, fin_chord = 0.9;
  Model fuselage, wing, tailplane, fin, tail, upper, plane;
  fuselage.fuselage({{{0, 2, axis_z}, r}, {{0, -0.5, axis_z}, r}, {{0, tail_y, axis_z}, tail_r}}, 8,
                    Paint::vcolor(0));
  // Centred at z = -0.1 and 0.2 thick, the wing reaches up to exactly z = 0, the plane of the last
  // split.
  wing.wing({0, 1, -0.1}, 8, 1.5, 0.8, 0.2, Paint::vcolor(1));
  tailplane.wing({0, tail_y, tailplane_top - 0.05}, 3, 1, 0.6, 0.1, Paint::vcolor(2));
  fin.box({0, tail_y - fin_chord / 2, tailplane_top + 0.5}, {0.05, fin_chord / 2, 0.5}, Paint::vcolor(2));
  // The groups are joined from the inside out, because split copies what it is given: tail, then
  // upper, then the whole plane.
  tail.split({0, 0, 1}, {0, 0, tailplane_top}, fin, tailplane);
  upper.split({0, -1, 0}, {0, tail_y, 0}, tail, fuselage);
  plane.split({0, 0, 1}, {0, 0, 0}, upper, wing);
  // 0.1 ahead of the front ring at y = 2; the turn into body axes takes it to x = -2.1.
  plane.hot_spot(0, {0, 2.1, axis_z});  // the propeller hub
  return plane.build(Model::Axes::BODY);
}

}  // namespace modelbuild
