// The time-lapse export of a 1,000-stroke drawing (the shared curves of inputs_1000x100.bin,
// each one stroke of the Marker through the board, spread three times wider around its first
// point so that the brush's distance filter keeps most points) at 1280 x 800, 30 fps, 20 s of
// drawing and 2 s held:
//   BM_ExportMp4, BM_ExportWebm, BM_ExportGif   the whole export, split into replay (the replay
//        onto the brushes and the scene's frames), rendering (drawing and reading back the
//        frames) and encoding (conversion, encoder, file); realtime_x is the movie's 22 s over
//        the time it took. The goal: the MP4 in under 10 s on one core (taskset -c 2), at least
//        twice as fast as real time.
//   BM_ExportMemory/<strokes>/<seconds>  the heap the drawing holds once opened and drawn (its
//        commands, strokes and meshes), and how much more the process's resident memory grew
//        while an MP4 of that many seconds was made (the drawing, encoder, frames, canvas and
//        its checkpoints), for the first 250, all 1000 and 3000 strokes (the curves again from
//        the first). The growth must not follow the drawing beyond the drawing itself, nor the
//        movie's length.
// Run in Release. Encoder threads follow the processors the process may use (1 when pinned).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "allocation_counter.h"
#include "bench_inputs.h"
#include "board/drawing_scene.h"
#include "export/drawing_export.h"
#include "export/offscreen_drawing.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "recording/drawing_json.h"

namespace plimsy {
namespace {

using platform::HeadlessEngine;

Vector2 Screen(const bench_inputs::InputPoint& p) {
  return {p.x, static_cast<float>(bench_inputs::kCanvasHeight) - p.y};
}

// The first `strokes` curves drawn through the board and saved; the path of the file.
std::string DrawingOf(size_t strokes) {
  std::string file = "/tmp/plimsy-export-bench-" + std::to_string(strokes) + ".json";
  HeadlessEngine engine(bench_inputs::kCanvasWidth, bench_inputs::kCanvasHeight, false);
  auto scene = DrawingScene::Build(DrawingScene::DefaultOptions());
  auto page = scene->board->NewPageAsync();
  page.Start();
  const auto& curves = bench_inputs::Many();
  for (size_t c = 0; c < strokes && !curves.empty(); ++c) {
    const bench_inputs::Stroke& s = curves[c % curves.size()];  // again from the first curve
    Vector2 start = Screen(s.front());
    scene->board->OnPointerDown(start, 0);
    for (size_t i = 1; i < s.size(); ++i)
      scene->board->OnPointerMove(start + (Screen(s[i]) - start) * 3.0f, 0);
    scene->board->OnPointerUp();
  }
  const auto& list = scene->recorder->recordedCommands().CapturedCommands();
  platform::WriteFileAtomic(file, WriteDrawingJson(list, "Plimsy"));
  return file;
}

const std::string& ThousandStrokes() {
  static std::string path = DrawingOf(1000);
  return path;
}

ExportSettings Movie(const std::string& drawing, const std::string& out) {
  ExportSettings s;
  s.drawingPath = drawing;
  s.outputPath = out;  // 1280 x 800, 30 fps, 20 s + 2 s by default
  return s;
}

void Export(benchmark::State& state, const std::string& out) {
  const std::string& drawing = ThousandStrokes();
  ExportResult result;
  for (auto _ : state) {
    result = ExportDrawing(Movie(drawing, out));
    if (result.outcome != ExportResult::Outcome::Written) {
      state.SkipWithError(result.error.c_str());
      return;
    }
  }
  double total =
      result.times.replaySeconds + result.times.renderingSeconds + result.times.encodingSeconds;
  state.counters["replay_s"] = result.times.replaySeconds;
  state.counters["rendering_s"] = result.times.renderingSeconds;
  state.counters["encoding_s"] = result.times.encodingSeconds;
  state.counters["realtime_x"] = 22.0 / total;
  state.counters["frames"] = static_cast<double>(result.frames);
  std::ifstream file(out, std::ios::binary | std::ios::ate);
  state.counters["MB"] = static_cast<double>(file.tellg()) / 1e6;
  std::remove(out.c_str());
}

void BM_ExportMp4(benchmark::State& state) {
  Export(state, "/tmp/plimsy-export-bench.mp4");
}
void BM_ExportWebm(benchmark::State& state) {
  Export(state, "/tmp/plimsy-export-bench.webm");
}
void BM_ExportGif(benchmark::State& state) {
  Export(state, "/tmp/plimsy-export-bench.gif");
}
BENCHMARK(BM_ExportMp4)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ExportWebm)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ExportGif)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

size_t ResidentBytes() {
  long pages = 0, resident = 0;
  std::ifstream statm("/proc/self/statm");
  statm >> pages >> resident;
  return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

void BM_ExportMemory(benchmark::State& state) {
  std::string drawing = DrawingOf(static_cast<size_t>(state.range(0)));
  // The drawing's own heap: opened and drawn once (its commands, strokes and their meshes,
  // less the canvas and picture, which are not on this heap), then closed again.
  size_t before = bench_allocations::liveBytes;
  size_t drawingBytes = 0;
  {
    std::string error;
    auto opened = OffscreenDrawing::Open(drawing, 1280, 800, error);
    if (opened) {
      platform::Image picture;
      opened->DrawAndCapture(picture);
    }
    drawingBytes = bench_allocations::liveBytes - before;
  }
  size_t growth = 0;
  for (auto _ : state) {
    malloc_trim(0);  // what earlier runs freed goes back first
    size_t start = ResidentBytes(), peak = start;
    ExportSettings s = Movie(drawing, "/tmp/plimsy-export-bench-memory.mp4");
    s.durationSeconds = static_cast<double>(state.range(1));
    ExportResult r =
        ExportDrawing(s, [&](const ExportProgress&) { peak = std::max(peak, ResidentBytes()); });
    if (r.outcome != ExportResult::Outcome::Written) state.SkipWithError(r.error.c_str());
    growth = peak - start;
  }
  if (bench_allocations::kCountingAllocations) state.counters["drawing_MB"] = drawingBytes / 1e6;
  state.counters["rss_growth_MB"] = static_cast<double>(growth) / 1e6;
  std::remove("/tmp/plimsy-export-bench-memory.mp4");
}
BENCHMARK(BM_ExportMemory)
    ->Args({250, 5})
    ->Args({1000, 5})
    ->Args({1000, 20})
    ->Args({3000, 5})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace plimsy

BENCHMARK_MAIN();
