// Writes 3D models in the interpreter's byte code from simple parts:
// boxes, tapered wings, fuselages and single faces, each painted with a
// palette colour, a model colour (vcolor_tab) or a texture (vtext_tab).
//
// Parts are placed in the builder's axes: x right, y forward (into the
// screen), z up, in metres as doubles. A model can be written in those axes
// or turned into the airframe's body axes (nose toward -x, y along the
// right wing, z up), which is how the aircraft models fly. Faces are
// convex; their corners are ordered so that they run clockwise on the
// screen seen from outside.
#pragma once

#include <cstdint>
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
  // Two groups of parts on either side of a plane (normal pointing to the
  // front group's side): whichever side the eye is on is drawn last, so
  // parts that a plane separates hide each other correctly.
  void split(Vec normal, Vec on, const Model& front, const Model& back);
  // A hot spot for g3_interpret_vhot (index 0..15).
  void hot_spot(int index, Vec at);

  size_t points() const { return points_.size(); }

  // The model block, in the builder's axes or turned into body axes.
  enum class Axes { BUILDER, BODY };
  std::vector<uint8_t> build(Axes axes = Axes::BUILDER) const;

  // The parts as the writer sees them.
  struct Face {
    std::vector<int> corners;
    Vec normal;  // unit, outward
    Paint paint;
  };
  struct Item {
    bool split = false;
    Face face;                      // !split
    Vec normal{}, on{};             // split
    std::vector<Item> front, back;  // split
  };

 private:
  int point(Vec p);
  void take(std::vector<Item>& into, const Model& from);
  void turn(Vec (*to)(Vec));

  bool own_lighting_;
  std::vector<Vec> points_;
  std::vector<Item> items_;
  std::vector<std::pair<int, Vec>> hots_;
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
