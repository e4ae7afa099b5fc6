// Autosave for recovery on a large page: a page of 100,000 points (100 strokes of 1,000) made
// unsaved, then frames of 1/60 s until its recovery file is written. Reported per autosave:
//   main_ms_max      the most main-thread time the recovery took in any one frame (the goal:
//                    never more than 1 ms, so no frame is held up);
//   frames           frames from the page's last change to the file on disk;
//   seconds_to_disk  the real time that took (the copy spread over frames, the text and the
//                    write on the worker thread).
// Run a Release build on two cores (the main thread and the worker): taskset -c 2,3
// build/release/bench/recovery_bench. Pinned to one core, the worker's work takes turns with the
// main thread's frames and is counted in them.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "app/recovery.h"
#include "board/drawing_scene.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "util/ids.h"

namespace plimsy {
namespace {

constexpr int kStrokes = 100, kPointsPerStroke = 1000;

void BM_AutosaveOf100000Points(benchmark::State& state) {
  std::string folder = std::filesystem::temp_directory_path() / "plimsy-recovery-bench";
  std::filesystem::create_directories(folder);
  platform::HeadlessEngine engine(64, 64);
  Utilities::ResetIntegerGenerator(0);
  auto scene = DrawingScene::Build(DrawingScene::DefaultOptions());
  auto page = scene->board->NewPageAsync();
  page.Start();
  engine.Step(1.0 / 60);
  for (int s = 0; s < kStrokes; ++s) {
    auto stroke = std::make_shared<StrokeCommand>("Marker", Vector3{0, 0, 0}, 0.5f);
    stroke->SetStrokeColor({1, 0, 0, 1});
    scene->recorder->CaptureNewStroke(stroke);
    for (int i = 0; i < kPointsPerStroke; ++i) {
      float a = 0.01f * static_cast<float>(i);
      auto p = std::make_shared<ProccessPointCommand>(
          stroke, Vector3{3 * std::cos(a), 2 * std::sin(a) + 0.01f * s, 0}, 0.5f, 0.5f);
      scene->recorder->CapturePointProccess(p);
    }
  }
  double worst = 0, frames = 0, seconds = 0;
  int runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto* recovery = platform::GameObject::Create("Recovery")->AddComponent<DrawingRecovery>();
    recovery->board = scene->board;
    recovery->recorder = scene->recorder;
    recovery->dataFolder = folder;
    recovery->watching = true;
    scene->board->IsDirty = true;
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    int n = 0;
    while (recovery->WritesDone() == 0 && n < 100000) {
      engine.Step(1.0 / 60);
      ++n;
      if (recovery->IsWriting()) SDL_Delay(1);
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    frames += n;
    worst = std::max(worst, recovery->LongestFrameSeconds());
    ++runs;
    state.PauseTiming();
    platform::GameObject::Destroy(&recovery->gameObject());
    engine.Step(1.0 / 60);
    state.ResumeTiming();
  }
  state.counters["main_ms_max"] = worst * 1000;
  state.counters["frames"] = frames / runs;
  state.counters["seconds_to_disk"] = seconds / runs;
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

BENCHMARK(BM_AutosaveOf100000Points)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace plimsy

BENCHMARK_MAIN();
