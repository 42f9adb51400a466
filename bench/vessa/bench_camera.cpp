// The per-vertex work of a terrain frame: transform by the camera's view,
// test in front, project the vertex.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "axiscamera.h"

namespace {

// Times two per-vertex steps over the same kind of pseudo-random point set: the view transform
// alone, then the transform followed by the in-front test and projection. The points are made
// before each timing loop, so only the per-vertex work is measured, and both runs use the one
// constant view.
std::vector<QVec3> random_points(int n) {
  std::mt19937 rng(1);
  // The bounds are raw 16.16 values, so x and y span -2000 to 2000 units and z, divided by 8, -250
  // to 250.
  std::uniform_int_distribution<fix> c(-2000 * 65536, 2000 * 65536);
  std::vector<QVec3> v(n);
  for (QVec3& p : v) p = QVec3(Fixpoint::from_raw(c(rng)), Fixpoint::from_raw(c(rng)), Fixpoint::from_raw(c(rng) / 8));
  return v;
}

const Transform kView(EulerMatrix33(Fixpoint::from_raw(20000), Fixpoint::from_raw(-70000), Fixpoint::from_raw(5000)),
                      QVec3(Fixpoint::from_int(100), Fixpoint::from_int(-50), Fixpoint::from_int(-300)));

void BM_TransformPoint(benchmark::State& state) {
  const std::vector<QVec3> pts = random_points(4096);
  for (auto _ : state)
    for (const QVec3& p : pts) benchmark::DoNotOptimize(kView.transform_point(p));
  state.SetItemsProcessed(state.iterations() * pts.size());
}
BENCHMARK(BM_TransformPoint);

void BM_ProjectVertexIfInFront(benchmark::State& state) {
  const MinusXAxisCamera cam(ImageCoOrd(640, 480), Fixpoint::from_raw(0x18000), Fixpoint::from_int(1), kView);
  const Camera& base = cam;  // through the virtual slots, as the renderer calls them
  const std::vector<QVec3> pts = random_points(4096);
  std::vector<CameraVertex> cv(pts.size());
  for (auto _ : state) {
    for (size_t i = 0; i < pts.size(); ++i) {
      cv[i].point = base.top->transform_point(pts[i]);
      base.project_if_in_front(cv[i]);
    }
    // Makes the compiler treat cv as read, so the stores into it are not dropped.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * pts.size());
}
BENCHMARK(BM_ProjectVertexIfInFront);

}  // namespace
