// Frames and memory of the drawing scene (the page, the shipped brushes and designer data, the
// board and the recorder) on SDL's software renderer, headless, at 1280 x 800 unless named:
//   BM_IdleFrameEmptyPage               an idle frame of the empty page: the baseline of the next
//   BM_IdleFrame/<brush>/<strokes>      an idle frame after that many short finished strokes
//   BM_IdleFrameLongEraserStrokes       an idle frame after 80 eraser strokes of 240 moves each,
//                                       with the heap they hold (MB)
//   BM_MemoryPerStamp/<brush>           heap bytes per stamp of a stamp brush
//   BM_MemoryPerStroke                  heap bytes per stroke without points, and per point
//   BM_WebTap                           heap bytes a Web stroke holds for a tap (no moves)
//   BM_OpenDrawingFrames                opening a drawing of 5,000 strokes, frame by frame, until
//                                       the picture is whole: the longest frame and the count
//   BM_LiveStrokeFrame/<brush>/<s>      a frame (two moves and the picture) after s seconds (10
//                                       or 20) of one scribbled stroke
//   BM_ScribbleFrames/<brush>           every frame of a 60 s scribble: the longest, the 99th
//                                       percentile and the median
//   BM_CanvasTextures/<width>/<height>  the world renderer's screen-sized textures after 1,000
//                                       strokes, and the frame that undoes the newest stroke
// Strokes go through the board as a finger would draw them (down, moves, up); the scribble
// pushes its moves through Input, two per frame, so speed and pressure are measured as live.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "bench_inputs.h"
#include "board/drawing_scene.h"
#include "brushes/sprites_based.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/input.h"
#include "render/world_renderer.h"
#include "recording/drawing_json.h"
#include "recording/serializable_recorded_commands.h"

namespace plimsy {
namespace {

using platform::HeadlessEngine;
using platform::WorldRenderer;
using Clock = std::chrono::steady_clock;

constexpr double kDt = 1.0 / 60;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// A scene on a headless engine with the software renderer, its first page made and drawn.
struct Session {
  Session(int width, int height) : engine(width, height, true) {
    WorldRenderer::Of(engine);
    scene = DrawingScene::Build(DrawingScene::DefaultOptions());
    auto page = scene->board->NewPageAsync();
    page.Start();
    for (int i = 0; i < 3; ++i) engine.Step(kDt);
  }
  explicit Session() : Session(bench_inputs::kCanvasWidth, bench_inputs::kCanvasHeight) {}

  // Bench inputs (1280 x 800, y down) to this screen (y up), spread `spread` times around the
  // curve's first point and moved by `offset` pixels.
  Vector2 Screen(const bench_inputs::InputPoint& p, const bench_inputs::InputPoint& first,
                 float spread, Vector2 offset = {}) const {
    float sx = static_cast<float>(engine.ScreenWidth()) / bench_inputs::kCanvasWidth;
    float sy = static_cast<float>(engine.ScreenHeight()) / bench_inputs::kCanvasHeight;
    float x = first.x + (p.x - first.x) * spread + offset.x;
    float y = first.y + (p.y - first.y) * spread + offset.y;
    return {x * sx, static_cast<float>(engine.ScreenHeight()) - y * sy};
  }

  // One finished stroke straight through the board (no frame in between).
  void Stroke(const std::vector<Vector2>& points) {
    BoardController& board = *scene->board;
    board.OnPointerDown(points.front(), 0);
    for (size_t i = 1; i < points.size(); ++i) board.OnPointerMove(points[i], 0);
    board.OnPointerUp();
  }

  // The first `moves` + 1 points of bench curve i, spread.
  std::vector<Vector2> ShortCurve(size_t i, size_t moves, float spread) const {
    const bench_inputs::Stroke& s = bench_inputs::Many()[i % bench_inputs::Many().size()];
    std::vector<Vector2> out;
    for (size_t k = 0; k <= moves && k < s.size(); ++k) out.push_back(Screen(s[k], s[0], spread));
    return out;
  }

  void Settle(int frames = 3) {
    for (int i = 0; i < frames; ++i) engine.Step(kDt);
  }

  size_t CapturedCommands() const {
    return scene->recorder->recordedCommands().CapturedCommands().size();
  }

  HeadlessEngine engine;
  std::unique_ptr<DrawingScene> scene;
};

bool HaveInputs(benchmark::State& state) {
  if (bench_inputs::Many().empty() || bench_inputs::One().empty()) {
    state.SkipWithError("bench inputs not found");
    return false;
  }
  return true;
}

// The stamps of every stroke of a stamp brush's drawer.
size_t CountStamps(DrawingScene& scene, const char* brush) {
  scene.factory->SelectDrawerForDrawing(brush);
  auto* drawer = dynamic_cast<SpritesBased*>(scene.factory->SelectedBrushDrawer());
  if (!drawer) return 0;
  size_t n = 0;
  for (const auto& stroke : drawer->Strokes())
    for (const auto& trail : stroke->Element()) n += trail ? trail->StampCount() : 0;
  return n;
}

// Idle frames drawn in full: a frame the same as the one on screen is otherwise skipped, and
// what is measured here is what drawing the picture costs.
void IdleFrames(benchmark::State& state, Session& s) {
  s.engine.SetRedrawEveryFrame(true);
  s.Settle();
  for (auto _ : state) s.engine.Step(kDt);
  const auto& stats = WorldRenderer::Of(s.engine).LastFrameStats();
  state.counters["items"] = static_cast<double>(stats.items);
  state.counters["drawn_directly"] = static_cast<double>(stats.directItems);
}

// ---- Idle frames ------------------------------------------------------------------------------

void BM_IdleFrameEmptyPage(benchmark::State& state) {
  Session s;
  IdleFrames(state, s);
}
BENCHMARK(BM_IdleFrameEmptyPage)->Unit(benchmark::kMillisecond);

// Short strokes: the first 30 moves of each bench curve, spread three times (about 90 pixels).
void BM_IdleFrame(benchmark::State& state, const char* brush) {
  if (!HaveInputs(state)) return;
  Session s;
  s.scene->factory->SelectDrawerForDrawing(brush);
  for (int64_t i = 0; i < state.range(0); ++i)
    s.Stroke(s.ShortCurve(static_cast<size_t>(i), 30, 3));
  IdleFrames(state, s);
  state.counters["stamps"] = static_cast<double>(CountStamps(*s.scene, brush));
}
BENCHMARK_CAPTURE(BM_IdleFrame, Eraser, "Eraser")
    ->Arg(300)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IdleFrame, Paws, "Paws")->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IdleFrame, Marker, "Marker")->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IdleFrame, Blob, "Blob")->Arg(1000)->Unit(benchmark::kMillisecond);

// 80 strokes of 240 moves: every fourth point of the long bench curve, spread twice (moves of
// about 8 pixels), laid out on a grid over the screen.
void BM_IdleFrameLongEraserStrokes(benchmark::State& state) {
  if (!HaveInputs(state)) return;
  size_t before = bench_allocations::liveBytes;
  auto s = std::make_unique<Session>();
  s->scene->factory->SelectDrawerForDrawing("Eraser");
  const bench_inputs::Stroke& curve = bench_inputs::One().front();
  for (int k = 0; k < 80; ++k) {
    Vector2 offset{-500.0f + 110.0f * static_cast<float>(k % 10),
                   -250.0f + 70.0f * static_cast<float>(k / 10)};
    std::vector<Vector2> points;
    for (size_t i = 0; i <= 240; ++i)
      points.push_back(s->Screen(curve[i * 4 % curve.size()], curve[0], 2, offset));
    s->Stroke(points);
  }
  IdleFrames(state, *s);
  state.counters["held_MB"] =
      static_cast<double>(bench_allocations::liveBytes - before) / (1024.0 * 1024.0);
  state.counters["stamps"] = static_cast<double>(CountStamps(*s->scene, "Eraser"));
}
BENCHMARK(BM_IdleFrameLongEraserStrokes)->Unit(benchmark::kMillisecond);

// ---- Memory ------------------------------------------------------------------------------------

// Heap bytes per stamp: 200 short strokes drawn and shown, against the scene before them.
void BM_MemoryPerStamp(benchmark::State& state, const char* brush) {
  if (!HaveInputs(state)) return;
  for (auto _ : state) {
    state.PauseTiming();
    Session s;
    s.scene->factory->SelectDrawerForDrawing(brush);
    s.Stroke(s.ShortCurve(999, 30, 3));  // the drawer and its first stroke exist
    s.Settle();
    size_t stampsBefore = CountStamps(*s.scene, brush);
    size_t before = bench_allocations::liveBytes;
    for (size_t i = 0; i < 200; ++i) s.Stroke(s.ShortCurve(i, 30, 3));
    s.Settle();
    size_t held = bench_allocations::liveBytes - before;
    size_t stamps = CountStamps(*s.scene, brush) - stampsBefore;
    state.counters["bytes_per_stamp"] =
        static_cast<double>(held) / static_cast<double>(std::max<size_t>(stamps, 1));
    state.counters["stamps"] = static_cast<double>(stamps);
    state.ResumeTiming();
  }
}
BENCHMARK_CAPTURE(BM_MemoryPerStamp, Eraser, "Eraser")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemoryPerStamp, Paws, "Paws")->Iterations(1)->Unit(benchmark::kMillisecond);

// Heap bytes per stroke of 20,000 taps (down and up, no moves) with the Marker, shown; then per
// recorded point of 200 strokes of 100 moves.
void BM_MemoryPerStroke(benchmark::State& state) {
  if (!HaveInputs(state)) return;
  for (auto _ : state) {
    state.PauseTiming();
    Session s;
    s.scene->factory->SelectDrawerForDrawing("Marker");
    s.Stroke(s.ShortCurve(999, 5, 3));
    s.Settle();
    size_t before = bench_allocations::liveBytes;
    size_t commandsBefore = s.CapturedCommands();
    // PLIMSY_BENCH_TAPS sets another count (a million shows what a huge drawing holds).
    const char* taps = std::getenv("PLIMSY_BENCH_TAPS");
    const size_t kTaps = taps ? std::max<size_t>(1, std::strtoull(taps, nullptr, 10)) : 20000;
    for (size_t i = 0; i < kTaps; ++i) s.Stroke(s.ShortCurve(i, 0, 1));
    s.Settle();
    size_t perStroke = (bench_allocations::liveBytes - before) / kTaps;
    state.counters["bytes_per_stroke"] = static_cast<double>(perStroke);
    state.counters["strokes"] = static_cast<double>(s.CapturedCommands() - commandsBefore);

    size_t beforePoints = bench_allocations::liveBytes;
    size_t commands = s.CapturedCommands();
    for (size_t i = 0; i < 200; ++i) s.Stroke(s.ShortCurve(i, 99, 3));
    s.Settle();
    size_t points = s.CapturedCommands() - commands - 200;
    double held = static_cast<double>(bench_allocations::liveBytes - beforePoints);
    state.counters["bytes_per_point"] =
        (held - 200.0 * static_cast<double>(perStroke)) / static_cast<double>(points);
    state.counters["points"] = static_cast<double>(points);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MemoryPerStroke)->Iterations(1)->Unit(benchmark::kMillisecond);

// What a tap with the Web brush holds.
void BM_WebTap(benchmark::State& state) {
  if (!HaveInputs(state)) return;
  for (auto _ : state) {
    state.PauseTiming();
    Session s;
    s.scene->factory->SelectDrawerForDrawing("Web");
    s.Stroke(s.ShortCurve(999, 5, 3));
    s.Settle();
    size_t before = bench_allocations::liveBytes;
    size_t allocations = bench_allocations::allocations;
    constexpr size_t kTaps = 200;
    for (size_t i = 0; i < kTaps; ++i) s.Stroke(s.ShortCurve(i, 0, 1));
    s.Settle();
    state.counters["bytes_per_tap"] =
        static_cast<double>(bench_allocations::liveBytes - before) / kTaps;
    state.counters["allocations_per_tap"] =
        static_cast<double>(bench_allocations::allocations - allocations) / kTaps;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WebTap)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- Opening a large drawing -------------------------------------------------------------------

// 5,000 strokes of 30 moves, every visible brush in turn, over the whole screen.
const std::string& DrawingOf5000Strokes() {
  static std::string path = [] {
    std::string file = "/tmp/plimsy-bench-5000-strokes.json";
    if (const char* given = std::getenv("PLIMSY_BENCH_DRAWING")) return std::string(given);
    Session s;
    const char* brushes[] = {"Marker",  "Chalk", "Rainbow", "Crayon", "Confetti",
                             "Bubbles", "Stars", "Flowers", "Web",    "Mandala",
                             "Paws",    "Blob",  "Eraser"};
    for (size_t i = 0; i < 5000; ++i) {
      s.scene->factory->SelectDrawerForDrawing(brushes[i % std::size(brushes)]);
      s.Stroke(s.ShortCurve(i, 30, 3));
    }
    const auto& list = s.scene->recorder->recordedCommands().CapturedCommands();
    platform::WriteFileAtomic(file, WriteDrawingJson(list, "Plimsy"));
    return file;
  }();
  return path;
}

void BM_OpenDrawingFrames(benchmark::State& state) {
  if (!HaveInputs(state)) return;
  const std::string& file = DrawingOf5000Strokes();
  Session s;
  s.engine.SetWorkBudget(platform::kWindowWorkBudget);  // as the window does
  double longest = 0, frames = 0, total = 0;
  for (auto _ : state) {
    auto open = s.scene->OpenDrawingAsync(file);
    open.Start();
    int quiet = 0, count = 0;
    double maxMs = 0, sum = 0;
    // Until the opening finished and two frames in a row drew nothing new into the canvas. The
    // file is read on a worker meanwhile, which may take more frames than the drawing does on a
    // busy machine; the bound only keeps a broken opening from running for ever.
    while (quiet < 2 && count < 200000) {
      auto t0 = Clock::now();
      s.engine.Step(kDt);
      double ms = Ms(Clock::now() - t0);
      maxMs = std::max(maxMs, ms);
      sum += ms;
      if (std::getenv("PLIMSY_BENCH_FRAMES"))
        std::fprintf(stderr, "frame %d: %.2f ms\n", count, ms);
      ++count;
      const auto& st = WorldRenderer::Of(s.engine).LastFrameStats();
      bool busy = !open.IsDone() || st.bakedItems > 0 || st.restored || st.pendingItems > 0;
      quiet = busy ? 0 : quiet + 1;
    }
    if (!open.IsDone()) {
      state.SkipWithError("the drawing did not open within 200000 frames");
      return;
    }
    open.Get();
    longest = std::max(longest, maxMs);
    frames += count;
    total += sum;
  }
  double n = static_cast<double>(state.iterations());
  state.counters["longest_frame_ms"] = longest;
  state.counters["frames"] = frames / n;
  state.counters["frames_ms"] = total / n;
  state.counters["items"] = static_cast<double>(WorldRenderer::Of(s.engine).LastFrameStats().items);
}
BENCHMARK(BM_OpenDrawingFrames)->Iterations(2)->Unit(benchmark::kMillisecond);

// Where the first frame of an opening goes: reading the file, the new page (disposing of the
// drawing before), re-creating the drawing on the brushes.
void BM_OpenDrawingSteps(benchmark::State& state) {
  if (!HaveInputs(state)) return;
  const std::string& file = DrawingOf5000Strokes();
  Session s;
  double read = 0, page = 0, replay = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    auto load = SerializableRecordedCommands::LoadAsync(file);
    load.Start();
    while (!load.IsDone()) s.engine.Step(kDt);  // parsed on the worker thread
    SerializableRecordedCommands commands = load.Get();
    auto t1 = Clock::now();
    auto newPage = s.scene->board->NewPageAsync();
    newPage.Start();
    while (!newPage.IsDone()) s.engine.Step(kDt);
    auto t2 = Clock::now();
    s.scene->recorder->SetRecordedCommands(std::move(commands));
    auto again = s.scene->recorder->StartReplayAsync(true);
    again.Start();
    auto t3 = Clock::now();
    while (!again.IsDone()) s.engine.Step(kDt);
    read += Ms(t1 - t0);
    page += Ms(t2 - t1);
    replay += Ms(t3 - t2);
    // The frames that bake the drawing into the canvas, untimed: left to the next iteration,
    // they would run inside its wait for the file and be counted as reading it.
    state.PauseTiming();
    for (int quiet = 0, count = 0; quiet < 2 && count < 2000; ++count) {
      s.engine.Step(kDt);
      const auto& st = WorldRenderer::Of(s.engine).LastFrameStats();
      quiet = st.bakedItems > 0 || st.restored || st.pendingItems > 0 ? 0 : quiet + 1;
    }
    state.ResumeTiming();
  }
  double n = static_cast<double>(state.iterations());
  state.counters["read_ms"] = read / n;
  state.counters["new_page_ms"] = page / n;
  state.counters["replay_ms"] = replay / n;
}
BENCHMARK(BM_OpenDrawingSteps)->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- The live stroke ---------------------------------------------------------------------------

// A scribble over most of the screen at about 800 pixels per second at its fastest: position at
// time t seconds.
Vector2 Scribble(const Session& s, double t) {
  float w = static_cast<float>(s.engine.ScreenWidth()),
        h = static_cast<float>(s.engine.ScreenHeight());
  double x = 0.5 + 0.32 * std::sin(2 * M_PI * 0.31 * t) + 0.04 * std::sin(2 * M_PI * 1.7 * t);
  double y = 0.5 + 0.30 * std::sin(2 * M_PI * 0.47 * t + 0.6) + 0.04 * std::cos(2 * M_PI * 1.3 * t);
  return {static_cast<float>(x) * w, static_cast<float>(y) * h};
}

constexpr int kMovesPerFrame = 2;

// Starts a scribble with `brush` and draws `seconds` of it. With fast set, 30 frames of moves are
// delivered per step of half a second (the same speeds; fewer pictures).
struct ScribbleDriver {
  ScribbleDriver(Session& session, const char* brush) : s(session) {
    s.scene->factory->SelectDrawerForDrawing(brush);
    s.engine.input().PushFingerDown(platform::Input::kMouseId, Scribble(s, 0), 0.055f, 0);
    s.engine.Step(kDt);
  }
  void Frame(int frames = 1) {
    for (int f = 0; f < frames; ++f)
      for (int k = 0; k < kMovesPerFrame; ++k) {
        ++move;
        double t = static_cast<double>(move) * kDt / kMovesPerFrame;
        s.engine.input().PushFingerMove(platform::Input::kMouseId, Scribble(s, t), 0.055f, t);
      }
    s.engine.Step(kDt * frames);
  }
  void Draw(double seconds, bool fast) {
    int frames = static_cast<int>(seconds * 60);
    for (int f = 0; f < frames; f += fast ? 30 : 1) Frame(fast ? 30 : 1);
  }
  Session& s;
  long move = 0;
};

void BM_LiveStrokeFrame(benchmark::State& state, const char* brush) {
  Session s;
  ScribbleDriver d(s, brush);
  d.Draw(static_cast<double>(state.range(0)), true);
  d.Frame();
  for (auto _ : state) d.Frame();
  state.counters["recorded"] = static_cast<double>(s.CapturedCommands());
}
#define PLIMSY_LIVE(name)                            \
  BENCHMARK_CAPTURE(BM_LiveStrokeFrame, name, #name) \
      ->Arg(10)                                      \
      ->Arg(20)                                      \
      ->Iterations(30)                               \
      ->Unit(benchmark::kMillisecond)
PLIMSY_LIVE(Marker);
PLIMSY_LIVE(Chalk);
PLIMSY_LIVE(Rainbow);
PLIMSY_LIVE(Crayon);
PLIMSY_LIVE(Confetti);
PLIMSY_LIVE(Stars);
PLIMSY_LIVE(Web);
PLIMSY_LIVE(Mandala);
PLIMSY_LIVE(Paws);
PLIMSY_LIVE(Blob);
PLIMSY_LIVE(Eraser);

void BM_ScribbleFrames(benchmark::State& state, const char* brush) {
  std::vector<double> all;
  for (auto _ : state) {
    state.PauseTiming();
    Session s;
    ScribbleDriver d(s, brush);
    state.ResumeTiming();
    for (int f = 0; f < 60 * 60; ++f) {
      auto t0 = Clock::now();
      d.Frame();
      all.push_back(Ms(Clock::now() - t0));
      if (std::getenv("PLIMSY_BENCH_FRAMES"))
        std::fprintf(stderr, "frame %d: %.2f ms\n", f, all.back());
    }
  }
  std::sort(all.begin(), all.end());
  state.counters["longest_ms"] = all.back();
  state.counters["p99_ms"] = all[all.size() * 99 / 100];
  state.counters["median_ms"] = all[all.size() / 2];
}
#define PLIMSY_SCRIBBLE(name) \
  BENCHMARK_CAPTURE(BM_ScribbleFrames, name, #name)->Iterations(1)->Unit(benchmark::kMillisecond)
PLIMSY_SCRIBBLE(Marker);
PLIMSY_SCRIBBLE(Chalk);
PLIMSY_SCRIBBLE(Rainbow);
PLIMSY_SCRIBBLE(Crayon);
PLIMSY_SCRIBBLE(Confetti);
PLIMSY_SCRIBBLE(Stars);
PLIMSY_SCRIBBLE(Web);
PLIMSY_SCRIBBLE(Mandala);
PLIMSY_SCRIBBLE(Paws);
PLIMSY_SCRIBBLE(Blob);
PLIMSY_SCRIBBLE(Eraser);

// ---- The canvas and its checkpoints ------------------------------------------------------------

// Screen-sized textures the world renderer keeps: the canvas, the page layer, the layer of
// translucent strokes and the checkpoints.
double CanvasTextureBytes(Session& s) {
  return static_cast<double>(WorldRenderer::Of(s.engine).LastFrameStats().targetBytes);
}
double CheckpointBytes(Session& s) {
  return static_cast<double>(WorldRenderer::Of(s.engine).LastFrameStats().checkpointBytes);
}

// Undoes the newest `undos` strokes one frame each (timed), then redoes them (not timed).
void BM_CanvasTextures(benchmark::State& state) {
  if (!HaveInputs(state)) return;
  Session s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  int undos = static_cast<int>(state.range(2));
  s.scene->factory->SelectDrawerForDrawing("Marker");
  for (size_t i = 0; i < 1000; ++i) s.Stroke(s.ShortCurve(i, 99, 3));
  s.Settle();
  double redrawn = 0;
  for (auto _ : state) {
    for (int k = 0; k < undos; ++k) {
      s.scene->board->Undo();
      s.engine.Step(kDt);
      redrawn += static_cast<double>(WorldRenderer::Of(s.engine).LastFrameStats().bakedItems);
    }
    state.PauseTiming();
    for (int k = 0; k < undos; ++k) s.scene->board->Redo();
    s.Settle(2);
    state.ResumeTiming();
  }
  state.counters["texture_MB"] = CanvasTextureBytes(s) / (1024.0 * 1024.0);
  state.counters["checkpoint_screens"] =
      CheckpointBytes(s) / (4.0 * s.engine.ScreenWidth() * s.engine.ScreenHeight());
  state.counters["strokes_redrawn_per_undo"] =
      redrawn / static_cast<double>(state.iterations() * undos);
}
BENCHMARK(BM_CanvasTextures)
    ->Args({1280, 800, 1})
    ->Args({2560, 1600, 1})
    ->Args({2560, 1600, 3})
    ->Args({2560, 1600, 6})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace plimsy

BENCHMARK_MAIN();
