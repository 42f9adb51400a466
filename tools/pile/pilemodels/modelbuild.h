// Writes 3D models in the interpreter's byte code from simple parts:
// boxes, tapered wings, fuselages and single faces, each painted with a
// palette colour, a model colour (vcolor_tab) or a texture (vtext_tab);
// moving parts turned or slid by a parameter word; call-outs to the
// drawing routines of vcall_tab.
//
// Parts are placed in the builder's axes: x right, y forward (into the
// screen), z up, in metres as doubles. A model can be written in those axes
// or turned into the airframe's body axes (nose toward -x, y along the
// right wing, z up), which is how the aircraft models fly. Faces are
// convex; their corners are ordered so that they run clockwise on the
// screen seen from outside.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace modelbuild {

struct Vec {
  double x, y, z;
};

struct Paint {
  enum Kind { COLOR, VCOLOR, TEXTURE } kind = COLOR;
  int index = 0;                  // palette index, vcolor_tab or vtext_tab entry
  double repeat_u = 1, repeat_v = 1;  // textures: how often across the face

  static Paint color(int c) { return Paint{COLOR, c}; }
  static Paint vcolor(int k) { return Paint{VCOLOR, k}; }
  static Paint texture(int k, double ru = 1, double rv = 1) { return Paint{TEXTURE, k, ru, rv}; }
};

// A face's texture coordinates, one (u, v) per corner in whole textures,
// given in the order the corners were passed.
struct UV {
  double u, v;
};

class Model {
 public:
  // own_lighting: the faces carry their own lighting (facing-tested
  // polygons under lighting mode 1, lighting flag 1); otherwise faces are
  // plain polygons behind facing tests, lit by the library's flat mode.
  explicit Model(bool own_lighting = false) : own_lighting_(own_lighting) {}

  // An axis-aligned box.
  void box(Vec centre, Vec half, Paint paint);
  // A wing of the given span along x centred on root (the leading edge's
  // middle), chords along -y, tapering from root to tip, of thickness t.
  void wing(Vec root, double span, double root_chord, double tip_chord, double t, Paint paint);
  // A prism of `sides` sides running back (along -y) from its nose, which
  // points forward; the tail end shrinks to tail_scale of the radius.
  void fuselage(Vec nose, double length, double radius, int sides, double tail_scale,
                Paint paint);
  // A fuselage through rings of `sides` sides across y, from the nose back
  // (each station behind the one before), closed at both ends. Ring k's
  // lowest face lies radius * cos(180 / sides degrees) below its centre.
  struct Station {
    Vec centre;
    double radius;
  };
  void fuselage(const std::vector<Station>& stations, int sides, Paint paint);
  // One convex face; its corners are reordered to face `outward`.
  void face(const std::vector<Vec>& corners, Vec outward, Paint paint);
  // The same with texture coordinates per corner (the paint a texture).
  void face(const std::vector<Vec>& corners, const std::vector<UV>& uv, Vec outward, Paint paint);
  // Two groups of parts on either side of a plane (normal pointing to the
  // front group's side): whichever side the eye is on is drawn last, so
  // parts that a plane separates hide each other correctly.
  void split(Vec normal, Vec on, const Model& front, const Model& back);
  // The other model's parts drawn with this one's, in no particular order
  // against them (for parts no face of which can hide another's).
  void add(const Model& other);
  // A moving part: body's parts, placed as they stand at rest, turned about
  // the axis through `hinge` (opcode 40) or slid along it (opcode 41) by
  // parameter word `parm`. `up` fixes the part's frame about the axis. A
  // positive angle turns the part right-handed about the axis.
  void moving(int parm, bool slide, Vec hinge, Vec axis, Vec up, const Model& body);
  // A call-out (opcode 42) to vcall_tab[index], its data the point.
  void callout(int index, Vec at);
  // A hot spot for g3_interpret_vhot (index 0..15).
  void hot_spot(int index, Vec at);
  // Every part moved by d.
  void translate(Vec d);

  size_t points() const { return points_.size(); }
  // The box around the model's points (moving parts at rest included).
  void bounds(Vec* lo, Vec* hi) const;

  // Header words beyond what the drawing reads.
  struct Header {
    int parameters = 0;   // the parameter count at 68
    bool centre = true;   // the box centre at 32; without it bytes 32..55 stay 0
    double radius = 0;    // at 56 when above 0: the bounding radius
    // A crash piece: its size at 4 and its offset from the aircraft's
    // origin at 82, both when piece is set.
    bool piece = false;
    double piece_size = 0;
    Vec piece_offset{};
  };
  // The model block, in the builder's axes or turned into body axes (the
  // header's offset is turned with it).
  enum class Axes { BUILDER, BODY };
  std::vector<uint8_t> build(Axes axes = Axes::BUILDER) const;
  std::vector<uint8_t> build(Axes axes, const Header& header) const;

  // The parts as the writer sees them.
  struct Face {
    std::vector<int> corners;
    std::vector<UV> uv;  // empty: the paint's own mapping
    Vec normal;  // unit, outward
    Paint paint;
  };
  struct Item {
    enum Kind { FACE, SPLIT, PART, CALL } kind = FACE;
    Face face;                      // FACE
    Vec normal{}, on{};             // SPLIT; PART: `on` the hinge; CALL: `on` the point
    std::vector<Item> front, back;  // SPLIT
    // PART: the body in its own frame (x along the axis), whose axes are
    // axes[0..2] in the model's; parm also a CALL's index.
    std::shared_ptr<const Model> body;
    int parm = 0;
    bool slide = false;
    Vec axes[3]{};
  };

 private:
  int point(Vec p);
  void take(std::vector<Item>& into, const Model& from);
  void turn(Vec (*to)(Vec));

  bool own_lighting_;
  std::vector<Vec> points_;
  std::vector<Item> items_;
  std::vector<std::pair<int, Vec>> hots_;

  friend class Writer;
};

// A box model in one palette colour, the smallest useful model.
std::vector<uint8_t> box_model(Vec half, int color, bool own_lighting = false);

// A small aircraft in body axes: fuselage, low wing, tailplane and fin,
// kept apart by planes so that they draw in the right order. The parts meet
// on those planes (the fuselage's flat belly on the wing, the fin on the
// tailplane, the tail on the fuselage's end), so no gap shows between them.
// Model colours (vcolor_tab) 0 fuselage, 1 wing, 2 tail; nose toward -x,
// right wing toward +y, 5 m long, 8 m span; hot spot 0 the propeller hub.
std::vector<uint8_t> aircraft_model();

}  // namespace modelbuild
