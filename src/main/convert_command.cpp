// plimsy convert IN.json OUT.json (main/commands.h): reads a drawing file and writes it back.
#include <chrono>
#include <exception>
#include <string>
#include <thread>

#include "export/offscreen_drawing.h"
#include "main/commands.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/log.h"
#include "recording/drawing_json.h"
#include "recording/serializable_recorded_commands.h"

namespace plimsy {

namespace {

using platform::HeadlessEngine;
using platform::Task;

// Runs frames until the task is done (with real time passing so that file writes on the
// platform's writer thread can finish). False when it did not finish.
template <class T>
bool StepUntilDone(HeadlessEngine& engine, Task<T>& task) {
  for (int frame = 0; frame < 100000 && !task.IsDone(); ++frame) {
    engine.Step(1.0 / 60);
    if (!task.IsDone() && frame > 10) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return task.IsDone();
}

}  // namespace

int RunConvert(const Arguments& args) {
  ConvertOptions o;
  if (OptionsProblem problem = ParseConvertOptions(args, o); problem.Any()) return Usage(problem);
  const std::string& in = o.in;
  const std::string& out = o.out;
  platform::SetMinimumLogLevel(platform::LogLevel::Error);
  ApplyProductSettings();
  HeadlessEngine engine(16, 16, false);
  if (std::string why = WhyNotADrawingFile(in); !why.empty())
    return Fail("cannot read " + QuotedPath(in) + ": " + why);
  auto load = SerializableRecordedCommands::LoadAsync(in);
  load.Start();
  if (!StepUntilDone(engine, load)) return Fail("cannot read " + QuotedPath(in));
  SerializableRecordedCommands drawing;
  try {
    drawing = load.Get();
  } catch (const std::exception& e) {
    return Fail("cannot read " + QuotedPath(in) + ": " + DrawingFileErrorDetail(e.what(), in));
  }
  std::string text;
  try {
    text = WriteDrawingJson(drawing.CapturedCommands(), SerializableRecordedCommands::ModuleTag());
  } catch (const DrawingFileError& e) {
    return Fail("cannot write " + QuotedPath(out) + ": " + e.what());
  }
  auto write = platform::WriteFileAsync(out, std::move(text));
  write.Start();
  if (!StepUntilDone(engine, write) || !write.Get()) return Fail("cannot write " + QuotedPath(out));
  return 0;
}

}  // namespace plimsy
