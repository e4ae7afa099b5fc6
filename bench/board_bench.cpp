// Benchmarks of the board with the shipped brushes and designer data:
//   BM_PointThroughBoard/<brush>  one input point from OnPointerMove to the appended mesh
//                                 (board, filter, brush, recorder, mesh update), per event and
//                                 per accepted point, with the heap allocations per event
//   BM_OpenDrawing                opening a drawing of 100,000 points: read, new page, replayed
//                                 onto the brushes (no frame drawn)
//   BM_OpenDrawingAndDrawIt       the same plus the first frame that shows it, software renderer
//                                 at 1280 x 800
// Inputs: the shared wobbly finger curves (bench/inputs), in screen pixels.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <memory>
#include <string>

#include "allocation_counter.h"
#include "bench_inputs.h"
#include "board/drawing_scene.h"
#include "brushes/dots_based.h"
#include "brushes/mandala.h"
#include "brushes/meshed_corners.h"
#include "brushes/polyline_brushes.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "render/lines/line_mesh_cache.h"
#include "render/world_renderer.h"
#include "recording/drawing_json.h"

namespace plimsy {
namespace {

using platform::HeadlessEngine;

// Screen pixels of the inputs (y down) to the board's screen positions (y up).
Vector2 Screen(const bench_inputs::InputPoint& p) {
  return {p.x, static_cast<float>(bench_inputs::kCanvasHeight) - p.y};
}

std::unique_ptr<DrawingScene> MakeScene() {
  auto scene = DrawingScene::Build(DrawingScene::DefaultOptions());
  auto page = scene->board->NewPageAsync();
  page.Start();
  return scene;
}

// Brings the meshes of the selected drawer's current stroke up to date, as drawing the next
// frame does.
void UpdateCurrentMeshes(BrushDrawerBase* drawer, const platform::LineMeshParams& params) {
  if (auto* p = dynamic_cast<PolylineBased*>(drawer)) {
    platform::UpdateLineMesh(*p->CurrentDrawable(), params);
  } else if (auto* d = dynamic_cast<DotsBased*>(drawer)) {
    platform::UpdateLineMesh(*d->CurrentDrawable(), params);
  } else if (auto* m = dynamic_cast<Mandala*>(drawer)) {
    for (const auto& line : m->CurrentDrawables()) platform::UpdateLineMesh(*line, params);
  } else if (auto* w = dynamic_cast<MeshedCorners*>(drawer)) {
    platform::UpdateLineMesh(*w->CurrentPolyline(), params);
    platform::UpdateLineMesh(*w->InnerLines(), params);
  }
}

void BM_PointThroughBoard(benchmark::State& state, const char* brush) {
  HeadlessEngine engine(bench_inputs::kCanvasWidth, bench_inputs::kCanvasHeight, false);
  auto scene = MakeScene();
  scene->factory->SelectDrawerForDrawing(brush);
  BoardController& board = *scene->board;
  const bench_inputs::Stroke& curve = bench_inputs::One().front();
  platform::LineMeshParams params{engine.mainCamera().WorldUnitsPerPixel()};
  // Realistic speed and pressure, as the board measures them while a finger moves.
  engine.Step(1.0 / 60);

  size_t points = 0, accepted = 0, allocated = 0;
  size_t index = curve.size();
  for (auto _ : state) {
    if (index >= curve.size()) {
      state.PauseTiming();
      board.OnPointerDown(Screen(curve.front()), 0);
      index = 1;
      state.ResumeTiming();
    }
    size_t recordedBefore = scene->recorder->recordedCommands().CapturedCommands().size();
    size_t allocationsBefore = bench_allocations::allocations;
    board.OnPointerMove(Screen(curve[index++]), 0);
    // An accepted point changed the stroke: its mesh is extended (a rejected one changed none).
    size_t added = scene->recorder->recordedCommands().CapturedCommands().size() - recordedBefore;
    if (added) UpdateCurrentMeshes(scene->factory->SelectedBrushDrawer(), params);
    allocated += bench_allocations::allocations - allocationsBefore;
    accepted += added;
    ++points;
  }
  state.SetItemsProcessed(static_cast<int64_t>(points));
  state.counters["accepted_share"] = static_cast<double>(accepted) / static_cast<double>(points);
  // Every event's cost (the rejected ones' included) shared out over the accepted points.
  state.counters["per_accepted_point"] = benchmark::Counter(
      static_cast<double>(accepted), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  if (bench_allocations::kCountingAllocations)
    state.counters["allocations_per_point"] =
        static_cast<double>(allocated) / static_cast<double>(points);
}
BENCHMARK_CAPTURE(BM_PointThroughBoard, Marker, "Marker");
BENCHMARK_CAPTURE(BM_PointThroughBoard, Chalk, "Chalk");
BENCHMARK_CAPTURE(BM_PointThroughBoard, Rainbow, "Rainbow");
BENCHMARK_CAPTURE(BM_PointThroughBoard, Crayon, "Crayon");
BENCHMARK_CAPTURE(BM_PointThroughBoard, Mandala, "Mandala");
BENCHMARK_CAPTURE(BM_PointThroughBoard, Confetti, "Confetti");
BENCHMARK_CAPTURE(BM_PointThroughBoard, Web, "Web");

// A drawing file of 100,000 recorded points: the curves of 100 points, drawn through the board
// with the Marker (again from the first curve when they run out), each spread three times
// wider around its first point so that the brush's distance filter keeps most points.
const std::string& DrawingOf100kPoints() {
  static std::string path = [] {
    std::string file = "/tmp/plimsy-bench-100k.json";
    HeadlessEngine engine(bench_inputs::kCanvasWidth, bench_inputs::kCanvasHeight, false);
    auto scene = MakeScene();
    const auto& curves = bench_inputs::Many();
    size_t recorded = 0;
    for (size_t c = 0; recorded < 100000; ++c) {
      const bench_inputs::Stroke& s = curves[c % curves.size()];
      Vector2 start = Screen(s.front());
      scene->board->OnPointerDown(start, 0);
      for (size_t i = 1; i < s.size() && recorded < 100000; ++i) {
        size_t before = scene->recorder->recordedCommands().CapturedCommands().size();
        scene->board->OnPointerMove(start + (Screen(s[i]) - start) * 3.0f, 0);
        recorded += scene->recorder->recordedCommands().CapturedCommands().size() - before;
      }
    }
    const auto& list = scene->recorder->recordedCommands().CapturedCommands();
    std::string text = WriteDrawingJson(list, "Plimsy");
    platform::WriteFileAtomic(file, text);
    size_t points = 0;
    for (auto& c : list) points += dynamic_cast<ProccessPointCommand*>(c.get()) != nullptr;
    std::fprintf(stderr, "drawing: %zu commands, %zu points, %zu bytes\n", list.size(), points,
                 text.size());
    return file;
  }();
  return path;
}

void OpenDrawing(benchmark::State& state, bool draw) {
  const std::string& file = DrawingOf100kPoints();
  HeadlessEngine engine(bench_inputs::kCanvasWidth, bench_inputs::kCanvasHeight, draw);
  platform::WorldRenderer::Of(engine);
  auto scene = MakeScene();
  engine.Step(1.0 / 60);
  for (auto _ : state) {
    auto open = scene->OpenDrawingAsync(file);
    open.Start();
    while (!open.IsDone()) engine.Step(1.0 / 60);
    open.Get();
    if (draw) engine.Step(1.0 / 60);
  }
  state.counters["commands"] =
      static_cast<double>(scene->recorder->recordedCommands().CapturedCommands().size());
}
void BM_OpenDrawing(benchmark::State& state) {
  OpenDrawing(state, false);
}
void BM_OpenDrawingAndDrawIt(benchmark::State& state) {
  OpenDrawing(state, true);
}
BENCHMARK(BM_OpenDrawing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDrawingAndDrawIt)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace plimsy

BENCHMARK_MAIN();
