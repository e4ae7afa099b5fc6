// Reads arbitrary bytes as a drawing file and, when the reader accepts them, does with the list
// what the application does with an opened drawing: opens it on the scene of the shipped
// brushes (a new page, the list replayed at once onto the user's brushes), draws a frame, plays
// it back as an animated replay (every other input with random brushes) and draws a stroke on
// top. Besides the sanitizers' checks it asserts that opening always finishes without an
// error, that a replay always ends, and that drawing goes on from the list's last id.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string_view>

#include "board/drawing_scene.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "render/world_renderer.h"
#include "recording/drawing_json.h"

namespace {

using namespace plimsy;

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "drawing replay fuzzer: %s\n", what);
  std::abort();
}

struct Fixture {
  Fixture() : engine(64, 40, /*withRenderer=*/true) {
    platform::SetMinimumLogLevel(platform::LogLevel::Error);
    platform::WorldRenderer::Of(engine);
    scene = DrawingScene::Build(DrawingScene::DefaultOptions());
    // Background pictures only from a folder that holds none: the paths are still checked,
    // but nothing is loaded on a worker thread (which would need real time to pass).
    scene->board->backgroundFolders = {"/nonexistent/plimsy-fuzz-pictures"};
    scene->recorder->speedMultiplier = 1000;
  }
  platform::HeadlessEngine engine;
  std::unique_ptr<DrawingScene> scene;
};

Fixture& TheFixture() {
  static Fixture* fixture = new Fixture();  // kept for the whole run
  return *fixture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::shared_ptr<Command>> commands;
  try {
    commands = ParseDrawingJson(text, "Plimsy");
  } catch (const DrawingFileError&) {
    return 0;  // refused with a message: fine
  }
  Fixture& f = TheFixture();
  bool hasPage = false;
  for (const auto& c : commands) hasPage = hasPage || dynamic_cast<PageCommand*>(c.get());
  const int32_t lastId = commands.empty() ? 0 : commands.back()->Id();

  auto open = f.scene->OpenCommandsAsync(SerializableRecordedCommands(std::move(commands)));
  open.Start();
  for (int frame = 0; frame < 10 && !open.IsDone(); ++frame) f.engine.Step(1.0 / 60);
  if (!open.IsDone()) Broken("opening a drawing did not finish");
  try {
    open.Get();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    Broken("opening a readable drawing failed");
  }
  f.engine.Step(1.0 / 60);

  f.scene->recorder->SetRandomizeBrushesOnReplay(size % 2 == 1);
  f.scene->board->IsReplayMode = true;
  f.scene->board->StartReplay();
  for (int frame = 0; frame < 10000 && f.scene->recorder->IsReplaying(); ++frame)
    f.engine.Step(1.0 / 60);
  if (f.scene->recorder->IsReplaying()) Broken("an animated replay did not end");
  f.scene->board->StopReplay();
  f.scene->board->IsReplayMode = false;

  platform::Input& input = f.engine.input();
  input.PushFingerDown(1, {10, 10}, 0.055f, 0);
  input.PushFingerMove(1, {30, 20}, 0.055f, 0);
  input.PushFingerUp(1, {30, 20}, 0);
  f.engine.Step(1.0 / 60);
  const auto& stroke = f.scene->board->LastStrokeCommand();
  if (!stroke) Broken("a finger on the board after opening drew nothing");
  if (hasPage) {
    int32_t expected = lastId == std::numeric_limits<int32_t>::max() ? lastId : lastId + 1;
    if (stroke->Id() != expected) Broken("drawing after opening did not go on from the last id");
  }
  return 0;
}
