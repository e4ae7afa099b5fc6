// Drawings made through the real board for the export tests, and running the program.
#pragma once

#include <SDL.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board/drawing_scene.h"
#include "platform/engine.h"
#include "platform/images.h"
#include "platform/input.h"
#include "render/world_renderer.h"
#include "support/test_support.h"

namespace plimsy::testing {

// A child drawing on the board of a small headless screen.
struct Painter {
  Painter(int w = 320, int h = 200) : engine(w, h, /*withRenderer=*/true) {
    platform::WorldRenderer::Of(engine);
    scene = DrawingScene::Build(DrawingScene::DefaultOptions());
    auto page = scene->board->NewPageAsync();
    page.Start();
    engine.Step(1.0 / 60);
  }
  // A wave through the board, one move per frame.
  void Wave(const std::string& brush, float x, float y, float w, float h, int moves = 16) {
    scene->factory->SelectDrawerForDrawing(brush);
    platform::Input& input = engine.input();
    input.PushFingerDown(1, {x, y}, 0.055f, 0);
    engine.Step(1.0 / 60);
    for (int i = 1; i <= moves; ++i) {
      float t = static_cast<float>(i) / static_cast<float>(moves);
      input.PushFingerMove(1, {x + w * t, y + h * std::sin(t * 6.283f)}, 0.055f, 0);
      engine.Step(1.0 / 60);
    }
    input.PushFingerUp(1, {x + w, y}, 0);
    engine.Step(1.0 / 60);
  }
  void Save(const std::string& path) {
    auto save = scene->recorder->SerializeReplaysAsync(path);
    save.Start();
    for (int i = 0; i < 5000 && !save.IsDone(); ++i) {
      engine.Step(1.0 / 60);
      if (!save.IsDone()) SDL_Delay(1);
    }
    ASSERT_TRUE(save.IsDone());
    ASSERT_TRUE(save.Get());
  }

  platform::HeadlessEngine engine;
  std::unique_ptr<DrawingScene> scene;
};

// Strokes of several brushes across the page, one of them undone (alone in the bottom-right
// corner, where nothing else is drawn, so a frame that showed it would lose it later), and one
// stroke drawn after the undo. No eraser: nothing drawn is ever taken away.
inline std::string MakeDrawing(const TempDir& dir, const std::string& name = "drawing.json") {
  std::string path = dir.File(name);
  Painter p;
  p.Wave("Marker", 20, 150, 140, 20);
  p.Wave("Chalk", 170, 160, 120, 15);
  p.Wave("Confetti", 20, 100, 120, 20);
  p.Wave("Mandala", 150, 90, 60, 25);
  p.Wave("Web", 30, 60, 120, 15);
  p.Wave("Crayon", 250, 25, 50, 8);  // bottom-right corner
  p.scene->board->Undo();
  p.Wave("Stars", 20, 30, 140, 10);
  p.Save(path);
  return path;
}

struct ProgramRun {
  int status = -1;  // exit status, or 128 + signal
  std::string err;  // standard error
};

struct RunOptions {
  long fileSizeLimit = -1;  // RLIMIT_FSIZE in bytes, or -1
  bool asNobody = false;    // drop root's privileges (uid and gid 65534)
  // Called with the child's pid while it runs (for signals); the run then waits for it.
  std::function<void(pid_t)> whileRunning;
};

// This program's environment with SDL's dummy video driver, made before a fork (after it, a
// child may only make system calls).
inline std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> environment{"SDL_VIDEODRIVER=dummy"};
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).substr(0, 16) != "SDL_VIDEODRIVER=") environment.push_back(*e);
  return environment;
}
inline std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Runs the program with `args`, no shell involved.
inline ProgramRun RunPlimsy(const std::vector<std::string>& args, const TempDir& dir,
                            const RunOptions& options = {}) {
  std::string errFile = dir.File("stderr.txt");
  std::vector<std::string> all{PLIMSY_EXE};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv = Pointers(all);
  std::vector<std::string> environment = ChildEnvironment();
  std::vector<char*> envp = Pointers(environment);
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd >= 0) dup2(fd, STDERR_FILENO);
    int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) dup2(devnull, STDOUT_FILENO);
    if (options.fileSizeLimit >= 0) {
      rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                   static_cast<rlim_t>(options.fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.asNobody &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      _exit(120);
    execve(argv[0], argv.data(), envp.data());
    _exit(121);
  }
  if (options.whileRunning) options.whileRunning(pid);
  int raw = 0;
  waitpid(pid, &raw, 0);
  ProgramRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  run.err = ReadRaw(errFile);
  return run;
}

// The files in a folder other than the ones named (what a run left behind).
inline std::vector<std::string> FilesExcept(const std::string& folder,
                                            const std::vector<std::string>& known) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    std::string name = e.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) out.push_back(name);
  }
  return out;
}

// A path as the error lines quote it (the test folders' paths are short enough to be whole).
inline std::string Quoted(const std::string& path) {
  return "\"" + path + "\"";
}

// How many times `needle` occurs in `text`.
inline int Occurrences(const std::string& text, const std::string& needle) {
  int n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// The number of lines in a text.
inline int Lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace plimsy::testing
