// Benchmarks of the line-rendering layer (run in a Release build):
//   Tessellate*   ribbon tessellation throughput, points per second, on the shared inputs
//                 (one stroke of 1000 points; 1000 strokes of 100 points), built at once and
//                 point by point as a live stroke is;
//   Frame*        software-renderer frame time at 1280 x 800 with N finished strokes of 100
//                 points plus one live stroke of kLivePoints points that grows by its last
//                 point in the frame measured (every iteration measures the same work: the
//                 stroke is set back, untimed, before each);
//   Undo*         the frame that removes the newest of 1000 strokes (a redraw from the
//                 checkpoint), against a frame drawn from scratch.
// Inputs: PLIMSY_SHARED_BENCH_DIR/input_1x1000.bin and inputs_1000x100.bin (a uint32 stroke
// count, then strokes of float32 x, y in pixels of a 1280 x 800 canvas and a pressure).
#include <benchmark/benchmark.h>

#include "bench_inputs.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "render/lines.h"
#include "render/lines/polyline_mesh.h"
#include "render/world_renderer.h"

using namespace plimsy;
using namespace plimsy::platform;

namespace {

constexpr int kCanvasW = 1280, kCanvasH = 800;
constexpr float kUpp = 10.0f / kCanvasH;  // world units per pixel on the 800-pixel-high canvas
constexpr float kFeather = 0.5f;          // the polyline brushes' default
constexpr float kWidth = 0.2f;            // their widest stroke: 16 pixels

using bench_inputs::InputPoint;
using bench_inputs::Many;
using bench_inputs::One;
using bench_inputs::Stroke;

Vector2 World(const InputPoint& p) {
  return {(p.x - kCanvasW / 2.0f) * kUpp, (kCanvasH / 2.0f - p.y) * kUpp};
}
float Width(const InputPoint& p) {
  return kWidth * (0.5f + p.pressure);
}

RibbonStyle Style() {
  RibbonStyle s;
  s.feather = kFeather;
  s.unitsPerPixel = kUpp;
  return s;
}

size_t CountPoints(const std::vector<Stroke>& strokes) {
  size_t n = 0;
  for (const Stroke& s : strokes) n += s.size();
  return n;
}

// ---- (a) tessellation ----

void Tessellate(benchmark::State& state, const std::vector<Stroke>& strokes, bool live) {
  if (strokes.empty()) {
    state.SkipWithError("bench inputs not found");
    return;
  }
  Mesh mesh;  // kept between strokes, as a drawable keeps its mesh's storage
  PolylineMeshBuilder builder;
  size_t triangles = 0;
  for (auto _ : state) {
    for (const Stroke& s : strokes) {
      mesh.Clear();
      builder.Begin(Style(), &mesh);
      for (const InputPoint& p : s) {
        builder.Add(World(p), {0.2f, 0.4f, 0.9f, 1}, Width(p));
        if (live) builder.Finish();  // drawn after every point
      }
      builder.Finish();
      triangles += mesh.TriangleCount();
      benchmark::DoNotOptimize(mesh.indices.data());
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * CountPoints(strokes)));
  state.counters["triangles_per_point"] =
      static_cast<double>(triangles) /
      static_cast<double>(state.iterations() * CountPoints(strokes));
}

void BM_Tessellate1x1000(benchmark::State& state) {
  Tessellate(state, One(), false);
}
void BM_Tessellate1000x100(benchmark::State& state) {
  Tessellate(state, Many(), false);
}
void BM_TessellateLive1x1000(benchmark::State& state) {
  Tessellate(state, One(), true);
}
void BM_TessellateLive1000x100(benchmark::State& state) {
  Tessellate(state, Many(), true);
}
BENCHMARK(BM_Tessellate1x1000);
BENCHMARK(BM_Tessellate1000x100);
BENCHMARK(BM_TessellateLive1x1000);
BENCHMARK(BM_TessellateLive1000x100);

// ---- (b), (c) frames on the software renderer ----

std::shared_ptr<Polyline> MakeLine(const Stroke& s, int order) {
  auto p = Polyline::Create();
  p->SetFeather(kFeather);
  p->SetRenderOrder(order);
  for (const InputPoint& q : s) {
    Vector2 w = World(q);
    p->AddVertex({w.x, w.y, 0}, {0.9f, 0.3f, 0.2f, 1}, Width(q));
  }
  return p;
}

// The live stroke's length in the frames BM_Frame measures.
constexpr size_t kLivePoints = 500;

struct Scene {
  explicit Scene(size_t finished) : engine(kCanvasW, kCanvasH, true) {
    const auto& many = Many();
    for (size_t i = 0; i < finished && i < many.size(); ++i)
      strokes.push_back(MakeLine(many[i], static_cast<int>(i) + 1));
    live = Polyline::Create();
    live->SetFeather(kFeather);
    live->SetRenderOrder(static_cast<int>(finished) + 1);
  }
  void AddLivePoint() {
    const Stroke& path = One().front();
    Vector2 w = World(path[next % path.size()]);
    live->AddVertex({w.x, w.y, 0}, {0.2f, 0.4f, 0.9f, 1}, Width(path[next % path.size()]));
    ++next;
  }
  // Sets the live stroke back to its first `points` points.
  void ResetLive(size_t points) {
    live->ClearVertices();
    next = 0;
    while (next < points) AddLivePoint();
  }
  // One frame: every stroke submitted, the live stroke one point longer (in undo frames the
  // live stroke does not change).
  void Frame(size_t submitted, bool grow = true) {
    if (grow) {
      if (next >= One().front().size()) ResetLive(0);
      AddLivePoint();
    }
    for (size_t i = 0; i < submitted; ++i) strokes[i]->Submit();
    live->Submit();
    engine.Step(1.0 / 60);
  }
  HeadlessEngine engine;
  std::vector<std::shared_ptr<Polyline>> strokes;
  std::shared_ptr<Polyline> live;
  size_t next = 0;
};

void BM_Frame(benchmark::State& state) {
  if (Many().empty() || One().empty()) {
    state.SkipWithError("bench inputs not found");
    return;
  }
  Scene scene(static_cast<size_t>(state.range(0)));
  bool cached = state.range(1) != 0;
  WorldRenderer::Of(scene.engine).SetCanvasCacheEnabled(cached);
  for (int i = 0; i < 3; ++i) scene.Frame(scene.strokes.size());  // the canvas fills
  for (auto _ : state) {
    // Untimed: the live stroke back to one point short of kLivePoints, and the frame that
    // shows it; timed: its last point and the frame after it.
    state.PauseTiming();
    scene.ResetLive(kLivePoints - 1);
    scene.Frame(scene.strokes.size(), false);
    state.ResumeTiming();
    scene.Frame(scene.strokes.size());
  }
  state.counters["triangles"] =
      static_cast<double>(WorldRenderer::Of(scene.engine).LastFrameStats().trianglesDrawn);
  state.counters["live_points"] = static_cast<double>(scene.live->VertexCount());
}
// Finished strokes, canvas cache on (1) or off (0).
BENCHMARK(BM_Frame)->Args({10, 1})->Args({100, 1})->Args({1000, 1})->Args({1000, 0})->Unit(
    benchmark::kMillisecond);

void BM_UndoNewestOf1000(benchmark::State& state) {
  if (Many().empty() || One().empty()) {
    state.SkipWithError("bench inputs not found");
    return;
  }
  Scene scene(1000);
  for (int i = 0; i < 3; ++i) scene.Frame(1000);
  size_t restored = 0;
  for (auto _ : state) {
    scene.Frame(999, false);  // the newest finished stroke is gone: undo
    restored += WorldRenderer::Of(scene.engine).LastFrameStats().restored;
    state.PauseTiming();
    scene.Frame(1000, false);  // redo, and the frame after it that bakes it again
    scene.Frame(1000, false);
    state.ResumeTiming();
  }
  state.counters["restored_frames"] =
      static_cast<double>(restored) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_UndoNewestOf1000)->Unit(benchmark::kMillisecond);

// A second undo in a row: the checkpoint just before the newest stroke was used up by the
// first, so this one redraws from the nearest budget checkpoint.
void BM_UndoSecondNewestOf1000(benchmark::State& state) {
  if (Many().empty() || One().empty()) {
    state.SkipWithError("bench inputs not found");
    return;
  }
  Scene scene(1000);
  for (int i = 0; i < 3; ++i) scene.Frame(1000);
  double redrawn = 0;
  for (auto _ : state) {
    state.PauseTiming();
    scene.Frame(999, false);
    state.ResumeTiming();
    scene.Frame(998, false);
    redrawn += static_cast<double>(WorldRenderer::Of(scene.engine).LastFrameStats().bakedItems);
    state.PauseTiming();
    scene.Frame(1000, false);
    scene.Frame(1000, false);
    state.ResumeTiming();
  }
  state.counters["strokes_redrawn"] = redrawn / static_cast<double>(state.iterations());
}
BENCHMARK(BM_UndoSecondNewestOf1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
