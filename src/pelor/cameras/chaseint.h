// What the camera models share inside the library: their storage, the
// constants and the small vector helpers.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "chasecam.h"

namespace cam {

constexpr Fixpoint kZero = Fixpoint::from_raw(0);
constexpr Fixpoint kOne = Fixpoint::from_int(1);
constexpr Fixpoint kTwo = Fixpoint::from_int(2);
constexpr Fixpoint kTen = Fixpoint::from_int(10);
constexpr Fixpoint kThirty = Fixpoint::from_int(30);
constexpr Fixpoint kMaxZoom = Fixpoint::from_int(128);
constexpr Fixpoint kThird = Fixpoint::from_raw(21845);
constexpr Fixpoint kSixth = Fixpoint::from_raw(10922);
constexpr QVec3 kNoVector{kZero, kZero, kZero};
// One view input unit: 51/65536 of a radian, or of a distance's scale.
constexpr int kInputUnit = 51;

// The storage of one model; the random cut has its own. Taking storage that
// already holds a live model is a fault of the caller and ends the program.
void* take_model_storage(size_t size, bool random_cut);
// Runs the model's destructor and frees its storage.
void destroy_model(ChasePlaneModel* model);

template <class T, class... Args>
T* place_model(Args&&... args) {
  void* at = take_model_storage(sizeof(T), std::is_same_v<T, MTVChasePlaneModel>);
  return new (at) T(std::forward<Args>(args)...);
}

// The terrain height in metres under a physics point.
Fixpoint terrain_at(const QVec3& p);
// Moves position by one map repeat toward reference where they lie more
// than half a repeat apart (x and y).
void relativize(const QVec3& reference, QVec3& position);

Fixpoint clamp(Fixpoint v, Fixpoint lo, Fixpoint hi);
// units x 51/65536, and 1 + that.
Fixpoint input_angle(int units);
Fixpoint input_scale(int units);
QVec3 column(const Matrix33& m, int j);
Fixpoint dot(const QVec3& a, const QVec3& b);
void sin_cos(Fixpoint radians, Fixpoint& s, Fixpoint& c);
// Turns m about its own column by angle: m := X(a.x angle) Y(a.y angle)
// Z(a.z angle) m.
void turn(Matrix33& m, int axis_column, Fixpoint angle);
// A camera's orientation at camera aimed at the aircraft (its -x there).
Matrix33 look_from(const QVec3& camera, const QVec3& aircraft);
// Another crash piece for the crash cameras; none without pieces.
void pick_crash_piece();

}  // namespace cam
