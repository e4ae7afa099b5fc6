// The drawing file on a drawing of 100,000 points (1000 strokes of 100 point commands):
//   BM_ReadDrawingIntoCommands        text to commands, strokes resolved, reader reused
//   BM_OnDemandWalk                   its baseline: simdjson On-Demand merely walking the same
//                                     bytes (every key and value consumed, nothing kept), with
//                                     the parser and the padded text reused
//   BM_ReadDrawingIntoCommandsOneShot ParseDrawingJson, paying a new parser and copy each time
//   ...OneShotInPlace                 as loading a file does: new parser, no copy
//   BM_OnDemandWalkOneShot            their baseline: the walk with a new parser and copy
//   BM_DomWalk                        simdjson DOM parsing and walking, for the choice of API
//   BM_WriteDrawing                   commands to text
//   BM_MemoryPerRecordedPoint         heap bytes and allocations per point, live and read
// The goal: reading takes at most twice the time of the On-Demand walk. Run in Release.
#include <benchmark/benchmark.h>
#include <malloc.h>
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"  // a false positive in simdjson's header
#include <simdjson.h>
#pragma GCC diagnostic pop

#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "recording/drawing_json.h"
#include "util/ids.h"

#include "allocation_counter.h"

using bench_allocations::allocations;
using bench_allocations::liveBytes;

namespace plimsy {
namespace {

constexpr int kStrokes = 1000;
constexpr int kPointsPerStroke = 100;
constexpr int kPoints = kStrokes * kPointsPerStroke;

using CommandList = std::vector<std::shared_ptr<Command>>;

// A page with wobbly finger-like strokes in world units (the board is about 16 x 10 units), the
// values full-precision floats as the board's conversions produce them.
CommandList MakeDrawing() {
  Utilities::ResetIntegerGenerator(0);
  const char* brushes[] = {"PolylineBrush", "DotsBrush",   "MeshedCornersBrush", "MandalaBrush",
                           "SpritesBrush",  "EraserBrush", "RainbowBrush"};
  CommandList list;
  list.reserve(1 + kStrokes * (1 + kPointsPerStroke));
  list.push_back(std::make_shared<PageCommand>(Color{0.827451f, 0.9137255f, 0.6509804f, 1}));
  for (int s = 0; s < kStrokes; ++s) {
    float x = -7.5f + 15.0f * std::fmod(s * 0.618034f, 1.0f);
    float y = -4.5f + 9.0f * std::fmod(s * 0.381966f, 1.0f);
    auto stroke = std::make_shared<StrokeCommand>(brushes[s % 7], Vector3{x, y, 0},
                                                  0.5f + 0.5f * std::sin(s * 0.37f));
    stroke->SetStrokeColor(
        {std::fmod(s * 0.13f, 1.0f), std::fmod(s * 0.29f, 1.0f), std::fmod(s * 0.71f, 1.0f), 1});
    stroke->SetDrawnPoint(stroke->InputPoint());
    list.push_back(stroke);
    float angle = s * 0.7f;
    Vector3 previous = stroke->DrawnPoint();
    for (int p = 0; p < kPointsPerStroke; ++p) {
      angle += 0.08f * std::sin(p * 0.21f + s);
      x += 0.031f * std::cos(angle);
      y += 0.031f * std::sin(angle);
      float speed = 0.5f + 0.5f * std::sin(p * 0.05f + s * 0.3f);
      float pressure = 0.5f + 0.25f * std::cos(p * 0.11f);
      auto point =
          std::make_shared<ProccessPointCommand>(stroke, Vector3{x, y, 0}, speed, pressure);
      point->SetPreviousDrawnPoint(previous);
      point->SetDrawnPoint(point->InputPoint());
      previous = point->DrawnPoint();
      list.push_back(point);
    }
  }
  return list;
}

const std::string& DrawingText() {
  static const std::string text = WriteDrawingJson(MakeDrawing(), "Plimsy");
  return text;
}

// Consumes every value below `value`; returns a sum so nothing is optimised away.
double Walk(simdjson::ondemand::value value) {
  using simdjson::ondemand::json_type;
  double sum = 0;
  switch (value.type().value_unsafe()) {
    case json_type::object:
      for (auto field : value.get_object().value_unsafe()) {
        sum += static_cast<double>(field.unescaped_key().value_unsafe().size());
        sum += Walk(field.value().value_unsafe());
      }
      break;
    case json_type::array:
      for (auto element : value.get_array().value_unsafe()) sum += Walk(element.value_unsafe());
      break;
    case json_type::number:
      sum += value.get_double().value_unsafe();
      break;
    case json_type::string:
      sum += static_cast<double>(value.get_string().value_unsafe().size());
      break;
    case json_type::boolean:
      sum += value.get_bool().value_unsafe() ? 1 : 0;
      break;
    case json_type::null:
      sum += value.is_null().value_unsafe() ? 1 : 0;
      break;
  }
  return sum;
}

double Walk(simdjson::dom::element element) {
  using simdjson::dom::element_type;
  double sum = 0;
  switch (element.type()) {
    case element_type::OBJECT:
      for (auto field : simdjson::dom::object(element)) {
        sum += static_cast<double>(field.key.size());
        sum += Walk(field.value);
      }
      break;
    case element_type::ARRAY:
      for (auto child : simdjson::dom::array(element)) sum += Walk(child);
      break;
    case element_type::DOUBLE:
    case element_type::INT64:
    case element_type::UINT64:
      sum += double(element);
      break;
    case element_type::STRING:
      sum += static_cast<double>(std::string_view(element).size());
      break;
    case element_type::BOOL:
      sum += bool(element) ? 1 : 0;
      break;
    case element_type::NULL_VALUE:
      sum += 1;
      break;
  }
  return sum;
}

// Steady state: one reader reused and the text read where it lies, as the walk below reuses
// its parser and its padded text.
void BM_ReadDrawingIntoCommands(benchmark::State& state) {
  std::string text = DrawingText();
  text.reserve(text.size() + 64 * 1024);
  DrawingJsonReader reader;
  for (auto _ : state) {
    CommandList read = reader.ReadInPlace(text, "Plimsy");
    benchmark::DoNotOptimize(read.data());
    state.PauseTiming();  // letting go of the commands is not part of reading them
    read = {};
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ReadDrawingIntoCommands)->Unit(benchmark::kMillisecond);

// One shot: ParseDrawingJson allocates a parser and a padded copy each time.
void BM_ReadDrawingIntoCommandsOneShot(benchmark::State& state) {
  const std::string& text = DrawingText();
  for (auto _ : state) {
    CommandList read = ParseDrawingJson(text, "Plimsy");
    benchmark::DoNotOptimize(read.data());
    state.PauseTiming();
    read = {};
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ReadDrawingIntoCommandsOneShot)->Unit(benchmark::kMillisecond);

// One shot as loading a file does it: a new reader, the text parsed where it lies (the file is
// read into a string with spare capacity).
void BM_ReadDrawingIntoCommandsOneShotInPlace(benchmark::State& state) {
  std::string text = DrawingText();
  text.reserve(text.size() + 64 * 1024);
  for (auto _ : state) {
    DrawingJsonReader reader;
    CommandList read = reader.ReadInPlace(text, "Plimsy");
    benchmark::DoNotOptimize(read.data());
    state.PauseTiming();
    read = {};
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ReadDrawingIntoCommandsOneShotInPlace)->Unit(benchmark::kMillisecond);

// Visits every key and value of a document (the baseline's whole work).
double WalkDocument(simdjson::ondemand::document& doc) {
  double sum = 0;
  for (auto field : doc.get_object().value_unsafe()) {
    sum += static_cast<double>(field.unescaped_key().value_unsafe().size());
    sum += Walk(field.value().value_unsafe());
  }
  return sum;
}

void BM_OnDemandWalk(benchmark::State& state) {
  const std::string& text = DrawingText();
  simdjson::padded_string padded(text);
  simdjson::ondemand::parser parser;
  for (auto _ : state) {
    simdjson::ondemand::document doc = parser.iterate(padded).value_unsafe();
    benchmark::DoNotOptimize(WalkDocument(doc));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_OnDemandWalk)->Unit(benchmark::kMillisecond);

// The same walk paying what a one-shot read pays: a new parser and a padded copy of the text.
void BM_OnDemandWalkOneShot(benchmark::State& state) {
  const std::string& text = DrawingText();
  for (auto _ : state) {
    simdjson::padded_string padded(text);
    simdjson::ondemand::parser parser;
    simdjson::ondemand::document doc = parser.iterate(padded).value_unsafe();
    benchmark::DoNotOptimize(WalkDocument(doc));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_OnDemandWalkOneShot)->Unit(benchmark::kMillisecond);

void BM_DomWalk(benchmark::State& state) {
  const std::string& text = DrawingText();
  simdjson::padded_string padded(text);
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::element root = parser.parse(padded).value_unsafe();
    double sum = Walk(root);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_DomWalk)->Unit(benchmark::kMillisecond);

void BM_WriteDrawing(benchmark::State& state) {
  CommandList list = MakeDrawing();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = WriteDrawingJson(list, "Plimsy");
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.SetItemsProcessed(state.iterations() * kPoints);
  state.counters["file_bytes_per_point"] = static_cast<double>(bytes) / kPoints;
}
BENCHMARK(BM_WriteDrawing)->Unit(benchmark::kMillisecond);

void BM_MemoryPerRecordedPoint(benchmark::State& state) {
  const std::string& text = DrawingText();
  for (auto _ : state) {
    // Recorded live: the commands as the board makes them, held by the list.
    size_t liveBefore = liveBytes, countBefore = allocations;
    CommandList recorded = MakeDrawing();
    size_t recordedBytes = liveBytes - liveBefore;
    size_t recordedAllocations = allocations - countBefore;
    // Read from the file: what the loaded list keeps once the parser is gone.
    liveBefore = liveBytes;
    countBefore = allocations;
    CommandList read = ParseDrawingJson(text, "Plimsy");
    size_t readBytes = liveBytes - liveBefore;
    size_t readAllocations = allocations - countBefore;
    state.counters["recorded_heap_bytes_per_point"] = static_cast<double>(recordedBytes) / kPoints;
    state.counters["recorded_allocations_per_point"] =
        static_cast<double>(recordedAllocations) / kPoints;
    state.counters["read_heap_bytes_per_point"] = static_cast<double>(readBytes) / kPoints;
    state.counters["read_allocations_per_point"] = static_cast<double>(readAllocations) / kPoints;
    state.counters["file_bytes_per_point"] = static_cast<double>(text.size()) / kPoints;
    benchmark::DoNotOptimize(read.data());
  }
}
BENCHMARK(BM_MemoryPerRecordedPoint)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace plimsy

BENCHMARK_MAIN();
