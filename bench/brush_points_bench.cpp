// The cost of one accepted input point, from ProccessPoint to the data appended to the stroke's
// drawables, for the shipped brushes built from assets/brushes.json: "Marker" (one polyline,
// the baseline), "Mandala" (twelve polylines), "Confetti" (random dots) and "Web" (polyline and
// chords). Heap allocations inside the timed region are counted by replacing operator new.
//
// What is measured: the brush's own work and the drawables' data side (vertex, dot and slot
// storage). Meshes are not built here (nothing is rendered); once they are extended on append,
// these figures grow by the tessellation cost.
//
// BM_AcceptedPointMeshed adds what the renderer does for the live stroke after each point (its
// meshes brought up to date, as once a frame with a point a frame), with the brush's smooth
// curves off and on, on a dense path (points at the minimum distance) and on a sparse one
// (points 40 pixels apart round a circle of about 130 pixels: a fast finger).
//
// Run a Release build: build/release/bench/brush_points_bench
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "brushes/brush_catalog.h"
#include "brushes/brush_drawer_factory.h"
#include "brushes/dots_based.h"
#include "brushes/meshed_corners.h"
#include "brushes/polyline_brushes.h"
#include "commands/commands.h"
#include "platform/engine.h"
#include "render/lines/line_mesh_cache.h"

#include "allocation_counter.h"

using bench_allocations::allocations;

namespace plimsy {
namespace {

constexpr int kPointsPerStroke = 500;

// The shipped brushes with plain pictures, in a headless scene.
struct Scene {
  Scene() {
    templates = platform::GameObject::Create("Templates");
    templates->SetActive(false);
    auto picture = [](const std::string& name) {
      return platform::Texture::Create(platform::Image(64, 64, {1, 1, 1, 1}), name);
    };
    catalog = BrushCatalog::Load(PLIMSY_ASSETS_DIR, picture, templates);
    factory = platform::GameObject::Create("Factory")->AddComponent<BrushDrawerFactory>();
    factory->availableDrawers = catalog->drawers;
  }
  BrushDrawerBase& Drawer(const std::string& name) {
    factory->SelectDrawerForDrawing(name);
    BrushDrawerBase* d = factory->SelectedBrushDrawer();
    if (d->brushColorsAsset && !d->brushColorsAsset->GetAllColors().empty())
      d->brushColorsAsset->PrefferedStrokeColor = d->brushColorsAsset->GetAllColors().front();
    return *d;
  }

  platform::HeadlessEngine engine;
  platform::GameObject* templates = nullptr;
  std::unique_ptr<BrushCatalog> catalog;
  BrushDrawerFactory* factory = nullptr;
};

// A gentle spiral whose points lie a little more than the brush's minimum distance apart, so
// every one is accepted (and a fill-mode brush draws about one point for each).
std::vector<Vector3> Path(float spacing, float turnPerPoint = 0.04f) {
  std::vector<Vector3> points;
  Vector3 p{-3, -2, 0};
  float angle = 0;
  for (int i = 0; i < kPointsPerStroke; ++i) {
    angle += turnPerPoint;
    p = p + Vector3{std::cos(angle), std::sin(angle), 0} * spacing;
    points.push_back(p);
  }
  return points;
}

// Dots, vertices and chord slots of the drawer's current stroke: what the points produced.
size_t DrawnItems(BrushDrawerBase& d) {
  if (auto* dots = dynamic_cast<DotsBased*>(&d))
    return static_cast<size_t>(dots->CurrentStroke()->Element()->DotCount());
  return 0;
}

void BM_AcceptedPoint(benchmark::State& state, const char* brush) {
  Scene scene;
  BrushDrawerBase& drawer = scene.Drawer(brush);
  std::vector<Vector3> path = Path(drawer.fillRateAsset->minDrawDistance * 1.05f);
  size_t allocated = 0, accepted = 0, drawn = 0;
  std::vector<std::unique_ptr<ProccessPointCommand>> points;  // commands do not move
  points.reserve(path.size());
  while (state.KeepRunningBatch(kPointsPerStroke)) {
    state.PauseTiming();
    drawer.Dispose();
    auto stroke = std::make_shared<StrokeCommand>(brush, Vector3{-3, -2, 0}, 0.5f);
    drawer.ProccessStroke(stroke);
    points.clear();
    for (Vector3 p : path)
      points.push_back(std::make_unique<ProccessPointCommand>(stroke, p, 0.6f, 1.0f));
    state.ResumeTiming();

    size_t before = allocations;
    for (auto& p : points) {
      bool ok = drawer.ProccessPoint(*p);
      benchmark::DoNotOptimize(ok);
      accepted += ok ? 1 : 0;
    }
    allocated += allocations - before;
    drawn += DrawnItems(drawer);
  }
  auto perPoint = [&](size_t n) {
    return benchmark::Counter(static_cast<double>(n) / static_cast<double>(state.iterations()));
  };
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  if (PLIMSY_COUNT_ALLOCATIONS) state.counters["allocs/point"] = perPoint(allocated);
  state.counters["accepted"] = perPoint(accepted);
  if (drawn) state.counters["dots/point"] = perPoint(drawn);
}

// The brush's smooth-curve setting, and the line drawables of its current stroke.
bool& SmoothSetting(BrushDrawerBase& d) {
  if (auto* web = dynamic_cast<MeshedCorners*>(&d)) return web->meshedCornersAsset->smooth;
  return dynamic_cast<PolylineBased&>(d).polylineAsset->smooth;
}
std::vector<platform::LineDrawable*> StrokeDrawables(BrushDrawerBase& d) {
  if (auto* web = dynamic_cast<MeshedCorners*>(&d))
    return {web->CurrentPolyline().get(), web->InnerLines().get()};
  return {dynamic_cast<PolylineBased&>(d).CurrentDrawable().get()};
}

void BM_AcceptedPointMeshed(benchmark::State& state, const char* brush, bool smooth, bool sparse) {
  Scene scene;
  BrushDrawerBase& drawer = scene.Drawer(brush);
  bool& setting = SmoothSetting(drawer);
  bool shipped = setting;
  setting = smooth;
  constexpr float kUnitsPerPixel = 10.0f / 800.0f;
  const platform::LineMeshParams params{kUnitsPerPixel};
  // Sparse: round and round a circle of about 130 pixels, 0.3 radians (17°) a point.
  std::vector<Vector3> path = sparse ? Path(40 * kUnitsPerPixel, 0.3f)
                                     : Path(drawer.fillRateAsset->minDrawDistance * 1.05f);
  size_t accepted = 0, triangles = 0;
  std::vector<std::unique_ptr<ProccessPointCommand>> points;
  points.reserve(path.size());
  while (state.KeepRunningBatch(kPointsPerStroke)) {
    state.PauseTiming();
    drawer.Dispose();
    auto stroke = std::make_shared<StrokeCommand>(brush, Vector3{-3, -2, 0}, 0.5f);
    drawer.ProccessStroke(stroke);
    std::vector<platform::LineDrawable*> drawables = StrokeDrawables(drawer);
    points.clear();
    for (Vector3 p : path)
      points.push_back(std::make_unique<ProccessPointCommand>(stroke, p, 0.6f, 1.0f));
    state.ResumeTiming();

    for (auto& p : points) {
      accepted += drawer.ProccessPoint(*p) ? 1 : 0;
      for (platform::LineDrawable* d : drawables) {
        platform::LineMeshCache* c = platform::UpdateLineMesh(*d, params);
        benchmark::DoNotOptimize(c);
      }
    }
    for (platform::LineDrawable* d : drawables)
      if (d->meshCache()) triangles += d->meshCache()->triangleCount;
  }
  setting = shipped;
  auto perPoint = [&](size_t n) {
    return benchmark::Counter(static_cast<double>(n) / static_cast<double>(state.iterations()));
  };
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["accepted"] = perPoint(accepted);
  state.counters["triangles/point"] = perPoint(triangles);
}

BENCHMARK_CAPTURE(BM_AcceptedPoint, Marker, "Marker");
BENCHMARK_CAPTURE(BM_AcceptedPoint, Mandala, "Mandala");
BENCHMARK_CAPTURE(BM_AcceptedPoint, Confetti, "Confetti");
BENCHMARK_CAPTURE(BM_AcceptedPoint, Web, "Web");
BENCHMARK_CAPTURE(BM_AcceptedPointMeshed, MarkerDenseStraight, "Marker", false, false);
BENCHMARK_CAPTURE(BM_AcceptedPointMeshed, MarkerDenseSmooth, "Marker", true, false);
BENCHMARK_CAPTURE(BM_AcceptedPointMeshed, MarkerSparseStraight, "Marker", false, true);
BENCHMARK_CAPTURE(BM_AcceptedPointMeshed, MarkerSparseSmooth, "Marker", true, true);
BENCHMARK_CAPTURE(BM_AcceptedPointMeshed, CrayonDenseStraight, "Crayon", false, false);
BENCHMARK_CAPTURE(BM_AcceptedPointMeshed, CrayonDenseSmooth, "Crayon", true, false);
BENCHMARK_CAPTURE(BM_AcceptedPointMeshed, CrayonSparseStraight, "Crayon", false, true);
BENCHMARK_CAPTURE(BM_AcceptedPointMeshed, CrayonSparseSmooth, "Crayon", true, true);
BENCHMARK_CAPTURE(BM_AcceptedPointMeshed, WebDenseStraight, "Web", false, false);
BENCHMARK_CAPTURE(BM_AcceptedPointMeshed, WebDenseSmooth, "Web", true, false);
BENCHMARK_CAPTURE(BM_AcceptedPointMeshed, WebSparseStraight, "Web", false, true);
BENCHMARK_CAPTURE(BM_AcceptedPointMeshed, WebSparseSmooth, "Web", true, true);

}  // namespace
}  // namespace plimsy

BENCHMARK_MAIN();
