/*
 * Turns the program's arguments into one run and an exit status. The first word picks render,
 * convert or export; any other command line is parsed into a WindowOptions, and the window opens
 * only once the whole line has been accepted. Problems go to stderr through Usage (status 2) and
 * Fail (status 1), while traces go to stdout. Convert has no window, so it steps a small headless
 * engine by hand until its file tasks finish. Product settings are applied before a drawing is
 * read or written, because they set the module tag that goes into the file.
 */
#include "main/command_line.h"

#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/drawing_files.h"
#include "app/shell_builder.h"
#include "board/drawing_scene.h"
#include "export/drawing_export.h"
#include "export/export_command.h"
#include "export/offscreen_drawing.h"
#include "export/output_file.h"
#include "os/camera.h"
#include "os/engine.h"
#include "os/files.h"
#include "os/images.h"
#include "os/input.h"
#include "os/log.h"
#include "os/prefs.h"
#include "services/product_settings.h"
#include "os/sdl_engine.h"
#include "ui/ui.h"
#include "render/world_renderer.h"
#include "recording/serializable_recorded_commands.h"
#include "util/json_reader.h"

namespace plimsy {

namespace {

using namespace plimsy::platform;

const std::string kUsage =
    "usage: plimsy [--data-dir DIR] [--frames N] [--width W] [--height H] [--fullscreen] "
    "[--vsync] [--renderer NAME] [--debug-window] [--screenshot FILE.png] [--trace-latency] "
    "[--trace-frames] [DRAWING.json]\n"
    "       plimsy render DRAWING.json OUT.png [--size WIDTHxHEIGHT]\n"
    "       plimsy convert IN.json OUT.json\n"
    "       " +
    std::string(kExportUsage) + "\n";

// Status 2 marks a command line that cannot be carried out as given, and 1, from Fail, marks work
// that failed. kUsage ends with its own newline, so none is added here.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "plimsy: %s\n%s", problem.c_str(), kUsage.c_str());
  return 2;
}

int Fail(const std::string& line) {
  std::fprintf(stderr, "plimsy: %s\n", line.c_str());
  return 1;
}

// Succeeds only when the whole text is one number: "12" passes, while "12px", " 12", "+12" and ""
// fail. A failed call may still have changed out ("12px" leaves 12 there), so use out only after
// true.
bool ParseNumber(std::string_view text, long& out) {
  auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// "1280x800" -> 1280, 800 (whole numbers; CheckPictureSize says which sizes can be made).
bool ParseSize(std::string_view text, int& w, int& h) {
  // Splits at the first x, so "1280x800x2" leaves "800x2" for the height and is refused by
  // ParseNumber.
  size_t x = text.find('x');
  long a = 0, b = 0;
  if (x == std::string_view::npos || !ParseNumber(text.substr(0, x), a) ||
      !ParseNumber(text.substr(x + 1), b))
    return false;
  // Keeps both casts below within the range of int where long is wider. Zero and negative sizes
  // pass: "-5x800" gives -5 and 800 and returns true, and the caller has to refuse them.
  if (a < -1'000'000'000 || b < -1'000'000'000 || a > 1'000'000'000 || b > 1'000'000'000)
    return false;
  w = static_cast<int>(a);
  h = static_cast<int>(b);
  return true;
}

// Product settings the program applies at start (the drawing file's module tag).
void ApplyProductSettings() {
  std::string tag = ProductSettings::GetString("drawingFileModuleTag");
  // An empty setting leaves the module tag as it already was.
  if (!tag.empty()) SerializableRecordedCommands::SetModuleTag(tag);
}

// Runs frames until the task is done (for the command-line tools, with real time passing so
// that file writes on the platform's writer thread can finish). False when it did not finish.
template <class T>
bool StepUntilDone(HeadlessEngine& engine, Task<T>& task) {
  // The limit ends a task that never finishes. The first 11 frames run without a pause, so short
  // work ends at once; after that each unfinished frame sleeps at least 1 ms, which gives a slow
  // disk some 100 seconds or more. The engine is told 1/60 s per step however long the step really
  // takes.
  for (int frame = 0; frame < 100000 && !task.IsDone(); ++frame) {
    engine.Step(1.0 / 60);
    if (!task.IsDone() && frame > 10) SDL_Delay(1);
  }
  return task.IsDone();
}

// Whether two paths name the same file (the same device and inode, links followed).
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  // Comparing device and inode catches different spellings of one file, such as a.json and
  // ./a.json, and hard links too. If either path does not exist, stat fails and the answer is
  // false, so a new output file passes.
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// ---- plimsy render ----------------------------------------------------------------------------

int RunRender(const std::vector<std::string_view>& args) {
  // The command word is already removed, so the counts are two paths, or two paths followed by
  // --size and its value. The option is accepted only in that last place.
  if (args.size() != 2 && args.size() != 4) return Usage("render needs DRAWING.json and OUT.png");
  int width = 1280, height = 800;
  if (args.size() == 4) {
    if (args[2] != "--size") return Usage("unknown option " + QuotedPath(args[2]));
    if (!ParseSize(args[3], width, height))
      return Usage("--size needs WIDTHxHEIGHT in whole pixels, for example 1280x800");
    if (std::string problem = CheckPictureSize(width, height); !problem.empty()) {
      Fail(problem);  // one line: the option was understood, the size cannot be made
      return 2;
    }
  }
  std::string in(args[0]), out(args[1]);
  SetMinimumLogLevel(LogLevel::Error);
  ApplyProductSettings();
  // Asked before any work starts, so a file that is not a drawing is reported with its reason and
  // nothing is written.
  if (std::string why = WhyNotADrawingFile(in); !why.empty())
    return Fail("cannot read " + QuotedPath(in) + ": " + why);
  if (SameFile(in, out))
    return Fail("the picture " + QuotedPath(out) +
                " would replace the drawing itself: not written");

  std::string error;
  std::unique_ptr<OffscreenDrawing> drawing = OffscreenDrawing::Open(in, width, height, error);
  if (!drawing) return Fail(error);
  std::vector<uint8_t> png = drawing->PicturePng();
  if (png.empty())
    return Fail("cannot re-create " + QuotedPath(in) + ": the picture cannot be read back");
  if (!WriteFileAtomic(out, png)) return Fail("cannot write " + QuotedPath(out));
  return 0;
}

// ---- plimsy convert ---------------------------------------------------------------------------

int RunConvert(const std::vector<std::string_view>& args) {
  if (args.size() != 2) return Usage("convert needs IN.json and OUT.json");
  std::string in(args[0]), out(args[1]);
  SetMinimumLogLevel(LogLevel::Error);
  ApplyProductSettings();
  // The load and write tasks below advance only while this engine is stepped. It is declared
  // before them and so outlives them. Nothing is drawn here, hence the tiny size.
  HeadlessEngine engine(16, 16, false);
  if (std::string why = WhyNotADrawingFile(in); !why.empty())
    return Fail("cannot read " + QuotedPath(in) + ": " + why);
  auto load = SerializableRecordedCommands::LoadAsync(in);
  load.Start();
  if (!StepUntilDone(engine, load)) return Fail("cannot read " + QuotedPath(in));
  SerializableRecordedCommands drawing;
  // An error inside the load comes out of Get() as an exception, and is turned here into a
  // one-line message and status 1.
  try {
    drawing = load.Get();
  } catch (const std::exception& e) {
    return Fail("cannot read " + QuotedPath(in) + ": " + DrawingFileErrorDetail(e.what(), in));
  }
  std::string text;
  try {
    // The whole text is made before the write starts, so a failure up to this point leaves the
    // output path untouched. The tag is the one ApplyProductSettings set above.
    text = WriteDrawingJson(drawing.CapturedCommands(), SerializableRecordedCommands::ModuleTag());
  } catch (const DrawingFileError& e) {
    return Fail("cannot write " + QuotedPath(out) + ": " + e.what());
  }
  auto write = WriteFileAsync(out, std::move(text));
  write.Start();
  // The order of the two tests matters: Get() is asked only once the task is done. Running out of
  // frames and a write that returns false give the same message.
  if (!StepUntilDone(engine, write) || !write.Get()) return Fail("cannot write " + QuotedPath(out));
  return 0;
}

// ---- The window -------------------------------------------------------------------------------

struct WindowOptions {
  EngineOptions engine;
  // 0 means no limit; otherwise the window quits once the engine's frame count reaches this
  // number.
  long frames = 0;
  std::string screenshot;
  std::string dataDir;
  std::string drawing;  // opened once the start-up is through
  bool traceLatency = false;
  bool traceFrames = false;
  bool debugWindow = false;
};

// The format attribute lets the compiler check the arguments against the format string, as it does
// for printf.
[[gnu::format(printf, 1, 2)]] void Trace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  // Stdout is buffered when it goes to a pipe or a file; flushing lets a reader see each line as
  // it happens.
  std::fflush(stdout);
}

// Measures, for every frame that showed input, the time from the oldest event delivered in
// that frame to the end of the frame (after the present).
struct LatencyLog {
  std::vector<double> samples;

  // Loops for as long as the engine runs it and keeps using this object, so the log must outlive
  // the engine's tasks.
  Task<void> Run(Engine& engine) {
    for (;;) {
      // Read before waiting for the end of the frame, so it belongs to the same frame as the time
      // taken after it. A negative value means the frame had no input and adds no sample.
      double oldest = engine.input().OldestDeliveredTimestamp();
      co_await EndOfFrame();
      if (oldest >= 0) samples.push_back(engine.backend().NowSeconds() - oldest);
      co_await NextFrame();
    }
  }
  void Print() const {
    if (samples.empty()) {
      Trace("latency: no input was shown\n");
      return;
    }
    // Sorts a copy, since Print is const and samples stay in frame order.
    std::vector<double> s = samples;
    std::sort(s.begin(), s.end());
    double median = s[s.size() / 2];
    // With 250 samples the index is 247, the third largest; with 10 it is 9, the largest. The
    // empty case has returned above, so size() - 1 cannot wrap round.
    double p99 = s[std::min(s.size() - 1, static_cast<size_t>(s.size() * 0.99))];
    Trace("latency: %zu frames, median %.2f ms, 99th percentile %.2f ms\n", s.size(), median * 1000,
          p99 * 1000);
  }
};

// The work of every frame (events to present, the wait for the next frame not counted) from two
// seconds after the start on, when the start-up work is over.
struct FrameLog {
  std::vector<double> samples;
  size_t drawn = 0;
  // Negative until the first frame is reported; the two seconds count from that frame, not from
  // the program's start.
  double start = -1;

  void Add(Engine& engine, double work) {
    double now = engine.backend().NowSeconds();
    if (start < 0) start = now;
    if (now - start >= 2) {
      samples.push_back(work);
      if (engine.LastFrameDrawn()) ++drawn;  // the others were the same as the one on screen
    }
  }
  void Print() const {
    if (samples.empty()) {
      Trace("frames: 0\n");
      return;
    }
    std::vector<double> s = samples;
    std::sort(s.begin(), s.end());
    double median = s[s.size() / 2];
    double p99 = s[std::min(s.size() - 1, static_cast<size_t>(s.size() * 0.99))];
    Trace("frames: %zu, median %.2f ms, p99 %.2f ms, longest %.2f ms, %zu drawn\n", s.size(),
          median * 1000, p99 * 1000, s.back() * 1000, drawn);
  }
};

// Sets up in order of dependence: settings, data folder, fonts, engine, scene, then the shell
// built on the scene. A failure on the way returns 1, and the locals made so far are destroyed in
// reverse order.
int RunWindow(const WindowOptions& options) {
  const char* traceEnv = std::getenv("PLIMSY_TRACE_INPUT");
  const bool trace = traceEnv && std::strcmp(traceEnv, "1") == 0;
  ApplyProductSettings();
  platform::SetProductDataFolder(ProductSettings::GetString("dataFolder"));
  // Comes after the product's folder is set and before DataFolder() is used, so the tidying works
  // on the folder given with --data-dir.
  if (!options.dataDir.empty()) SetDataFolderOverride(options.dataDir);
  DrawingFiles::TidyDataFolder(DataFolder());
  TidyExportFolders();

  std::string error;
  ui::UiFonts fonts = ui::FindUiFonts(&error);
  if (fonts.regular.empty()) return Fail(error);
  // The grown-ups' page remembers full screen; --fullscreen asks for it as well.
  EngineOptions engineOptions = options.engine;
  // Either source is enough, so leaving out --fullscreen does not switch off a remembered full
  // screen.
  engineOptions.fullscreen = engineOptions.fullscreen || GrownUpsSettings::FullscreenOn();
  std::unique_ptr<Engine> engine = CreateSdlEngine(engineOptions, &error);
  if (!engine) return Fail(error);
  // Large drawings go into the canvas over several frames rather than freezing one.
  engine->SetWorkBudget(kWindowWorkBudget);
  ui::UiSystem::Of(*engine).SetFontFiles(fonts.regular, fonts.bold);

  std::unique_ptr<DrawingScene> scene;
  try {
    scene = DrawingScene::Build(DrawingScene::DefaultOptions());
  } catch (const AssetError& e) {
    return Fail(std::string("the application's designer data is damaged: ") + e.what());
  }
  // The application's screens and its controller, which takes the window from here (the terms,
  // the main menu, a drawing named at start or one a crash left unsaved).
  ShellOptions shellOptions;
  shellOptions.showDebugWindow = options.debugWindow || ProductSettings::GetBool("showDebugWindow");
  shellOptions.environment = ProductSettings::GetString("environment");
  shellOptions.openAtStart = options.drawing;
  std::unique_ptr<Shell> shell;
  try {
    shell = BuildShell(*scene, shellOptions);
  } catch (const AssetError& e) {
    return Fail(std::string("the application's designer data is damaged: ") + e.what());
  }
  AppController* app = shell->app;
  Engine* quitting = engine.get();
  // The application answers the close request itself and receives a function that quits, so it can
  // end the loop through that function.
  SetCloseRequestHandler(
      *engine, [app, quitting] { return app->OnCloseRequested([quitting] { quitting->Quit(); }); });

  if (trace) {
    Input& input = engine->input();
    // Makes one listener per event name. It captures only the pointer, which is enough because the
    // names are string literals.
    auto print = [](const char* what) {
      return [what](const Finger& f) {
        Trace("finger %s %d %.1f %.1f\n", what, f.index, static_cast<double>(f.screenPosition.x),
              static_cast<double>(f.screenPosition.y));
      };
    };
    input.OnFingerDown(print("down"));
    input.OnFingerMove(print("move"));
    input.OnFingerUp(print("up"));
    input.OnKeyDown([](const KeyPress& k) {
      Trace("key %d%s%s\n", k.key, k.ctrl ? " ctrl" : "", k.shift ? " shift" : "");
    });
  }
  LatencyLog latency;
  // The task holds a reference to latency, and the observer below holds one to frameLog. Both logs
  // must therefore still exist when the engine is destroyed.
  if (options.traceLatency) FireAndForget(latency.Run(*engine), "latency log");
  FrameLog frameLog;
  Engine* e = engine.get();
  if (options.traceFrames)
    engine->SetFrameWorkObserver([e, &frameLog](double work) { frameLog.Add(*e, work); });

  engine->AddLateUpdateHook([e, trace, frames = options.frames] {
    if (trace && e->FrameCount() == 2) Trace("ready %d %d\n", e->ScreenWidth(), e->ScreenHeight());
    if (frames > 0 && e->FrameCount() >= frames) e->Quit();
  });
  engine->Run();

  int status = 0;
  if (options.traceLatency) latency.Print();
  if (options.traceFrames) frameLog.Print();
  // Taken after the loop has ended but while the engine and its camera still exist. A failed
  // capture leaves png empty and is reported like a failed write; the status becomes 1, yet the
  // saving and teardown below still run.
  if (!options.screenshot.empty()) {
    Image shot;
    std::vector<uint8_t> png;
    if (engine->mainCamera().CaptureScreen(shot)) png = EncodePng(shot);
    if (png.empty() || !WriteFileAtomic(options.screenshot, png))
      status = Fail("cannot write the screenshot " + options.screenshot);
  }
  platform::Prefs().Save();
  // The shell was built on the scene, so it goes first, and the engine goes last. Doing this by
  // hand also destroys the engine before latency and frameLog, which are declared later and would
  // otherwise be gone before it.
  shell.reset();
  scene.reset();
  engine.reset();
  return status;
}

int ParseWindowArguments(const std::vector<std::string_view>& args) {
  WindowOptions o;
  // Read before the arguments, so --renderer overrides the environment.
  if (const char* r = std::getenv("PLIMSY_RENDERER")) o.engine.renderer = r;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    // Takes the next argument as the option's value and moves i past it, so the loop does not read
    // it again as an option. "--width --height" therefore takes "--height" as the width and fails
    // as a number.
    auto value = [&](std::string_view& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string_view v;
    long n = 0;
    if (a == "--frames" || a == "--width" || a == "--height") {
      if (!value(v) || !ParseNumber(v, n) || n <= 0 || n > 1'000'000'000)
        return Usage(std::string(a) + " needs a positive whole number");
      if (a == "--frames") o.frames = n;
      // Larger sizes are cut rather than refused: 20000 becomes 16384. When an option is repeated,
      // the last one counts.
      if (a == "--width") o.engine.width = static_cast<int>(std::min(n, 16384L));
      if (a == "--height") o.engine.height = static_cast<int>(std::min(n, 16384L));
    } else if (a == "--fullscreen") {
      o.engine.fullscreen = true;
    } else if (a == "--vsync") {
      o.engine.vsync = true;
    } else if (a == "--trace-latency") {
      o.traceLatency = true;
    } else if (a == "--trace-frames") {
      o.traceFrames = true;
    } else if (a == "--debug-window") {
      o.debugWindow = true;
    } else if (a == "--renderer") {
      if (!value(v) || v.empty())
        return Usage("--renderer needs a name (auto, software, opengl, ...)");
      o.engine.renderer = std::string(v);
    } else if (a == "--screenshot" || a == "--data-dir") {
      if (!value(v) || v.empty()) return Usage(std::string(a) + " needs a path");
      (a == "--screenshot" ? o.screenshot : o.dataDir) = std::string(v);
    } else if (!a.starts_with("--") && o.drawing.empty()) {
      o.drawing = std::string(a);  // a drawing to open, as "open with" on the desktop passes it
    } else if (!a.starts_with("--")) {
      return Usage("only one drawing can be opened at start");
    } else {
      return Usage("unknown option " + QuotedPath(a));
    }
  }
  return RunWindow(o);
}

}  // namespace

int RunPlimsy(int argc, char** argv) {
  // Skips the program's name. The views point into argv, so no text is copied.
  std::vector<std::string_view> args(argv + 1, argv + argc);
  int status;
  if (!args.empty() && args[0] == "render") {
    status = RunRender({args.begin() + 1, args.end()});
  } else if (!args.empty() && args[0] == "convert") {
    status = RunConvert({args.begin() + 1, args.end()});
  } else if (!args.empty() && args[0] == "export") {
    // The other commands apply the settings themselves; for export it is done here, before the
    // command runs.
    ApplyProductSettings();
    status = RunExportCommand({args.begin() + 1, args.end()});
  } else {
    status = ParseWindowArguments(args);
  }
  // By now RunWindow has destroyed its engine, so SDL is shut down after its user.
  SDL_Quit();
  return status;
}

}  // namespace plimsy
