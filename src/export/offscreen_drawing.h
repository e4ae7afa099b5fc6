// export/offscreen_drawing.h: a drawing re-created off screen exactly as opening it in the
// application does (a new page, the file's commands replayed onto the user's brushes, the page
// colour and picture), in a headless engine of its own with the software renderer. It is what
// `plimsy render` writes and where the time-lapse export replays from, so a refused drawing is
// refused by both with the same line.
//
// Runs on the calling thread, which becomes the engine's thread: a worker thread is fine (each
// thread has its own current engine), but a thread that already runs an engine must not.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board/drawing_scene.h"
#include "platform/engine.h"
#include "platform/images.h"
#include "platform/tasks.h"

namespace plimsy {

class OffscreenDrawing {
 public:
  // The drawing at `path` re-created at width x height pixels (nothing is drawn into the picture
  // until the engine steps). Null when it cannot be, with `error` set to the one line that says
  // why: 'cannot read "PATH": what is wrong' (no such file, a folder, a file the reader
  // refuses), 'cannot re-create "PATH": ...', or that the designer data is damaged; `failure`,
  // when given, receives the error itself. A set cancel flag ends the wait for a slow page
  // picture with "stopped".
  static std::unique_ptr<OffscreenDrawing> Open(const std::string& path, int width, int height,
                                                std::string& error,
                                                const std::atomic<bool>* cancel = nullptr,
                                                std::exception_ptr* failure = nullptr);
  ~OffscreenDrawing();
  OffscreenDrawing(const OffscreenDrawing&) = delete;
  OffscreenDrawing& operator=(const OffscreenDrawing&) = delete;

  platform::HeadlessEngine& engine() { return *engine_; }
  DrawingScene& scene() { return *scene_; }
  // The commands the drawing was re-created from (the recorder's list right after opening).
  const SerializableRecordedCommands& commands() const { return commands_; }

  // Draws one frame and reads back the picture; false when the renderer cannot be read (the
  // surface could not be made).
  bool DrawAndCapture(platform::Image& out);
  // The board as `plimsy render` writes it: one frame drawn, encoded as PNG. Empty on failure.
  std::vector<uint8_t> PicturePng();

 private:
  OffscreenDrawing() = default;
  std::unique_ptr<platform::HeadlessEngine> engine_;  // made first, destroyed last
  std::unique_ptr<DrawingScene> scene_;
  SerializableRecordedCommands commands_;
};

// Steps the engine (dt seconds a frame) until done() holds, with real time passing after the
// first frames so that work on other threads (file writes) can finish. False when it did not
// hold within 100,000 frames or the cancel flag was set.
bool StepUntil(platform::HeadlessEngine& engine, const std::function<bool()>& done, double dt,
               const std::atomic<bool>* cancel = nullptr);

// The pieces of the command line's error lines, shared by `render`, `convert` and `export`:
// a path or value quoted as a short prefix on one line;
std::string QuotedPath(std::string_view text);
// a drawing file's error without the file's name at its start (the line names it already);
std::string DrawingFileErrorDetail(const std::string& what, const std::string& path);
// why the file at `path` cannot be read as a drawing at all, or "" for a regular file.
std::string WhyNotADrawingFile(const std::string& path);

}  // namespace plimsy
