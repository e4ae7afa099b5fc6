// `plimsy export` on the command line: exit statuses, the one line it says, bad arguments, bad
// drawings refused as `render` refuses them, outputs that cannot be written (a missing or
// read-only folder, the drawing itself, a full disk), Ctrl+C, and the progress bar on a
// terminal. None of them leaves a file behind.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "export_fixtures.h"
#include "export/export_formats.h"
#include "movie_checks.h"

namespace plimsy {
namespace {

using testing::RunPlimsy;

class ExportCommand : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing::TempDir();
    drawing_ = new std::string(testing::MakeDrawing(*dir_));
  }
  static void TearDownTestSuite() {
    delete drawing_;
    delete dir_;
  }
  // The files a run left in a folder besides the drawing and the captured standard error.
  static std::vector<std::string> LeftBehind(const testing::TempDir& dir,
                                             std::vector<std::string> known = {}) {
    known.push_back("stderr.txt");
    known.push_back("drawing.json");
    return testing::FilesExcept(dir.path(), known);
  }
  static testing::TempDir* dir_;
  static std::string* drawing_;
};
testing::TempDir* ExportCommand::dir_ = nullptr;
std::string* ExportCommand::drawing_ = nullptr;

TEST_F(ExportCommand, WrongArgumentsExitWithTwoAndTheUsage) {
  testing::TempDir out;
  const std::string d = *drawing_, o = out.File("o.mp4");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"export"}, "export needs DRAWING.json and OUT"},
      {{"export", d}, "export needs DRAWING.json and OUT"},
      {{"export", "--size", "10x10"}, "export needs DRAWING.json and OUT"},
      {{"export", d, out.File("o.avi")}, ExportExtensionsInWords()},
      {{"export", d, out.File("noextension")}, ExportExtensionsInWords()},
      {{"export", d, o, "--sise", "10x10"}, "unknown option \"--sise\""},
      {{"export", d, o, "--size"}, "--size needs a value"},
      {{"export", d, o, "--size", "0x10"}, "size must be from 1 x 1 to 7680 x 4320"},
      {{"export", d, o, "--size", "10x0"}, "size must be"},
      {{"export", d, o, "--size", "-640x400"}, "size must be"},
      {{"export", d, o, "--size", "7682x100"}, "size must be"},
      {{"export", d, o, "--size", "4322x4322"}, "size must be"},
      {{"export", d, o, "--size", "99999999999x1"}, "--size needs WIDTHxHEIGHT"},
      {{"export", d, o, "--size", "wide"}, "--size needs WIDTHxHEIGHT"},
      {{"export", d, o, "--size", "640x"}, "--size needs WIDTHxHEIGHT"},
      {{"export", d, o, "--size", "640x400x2"}, "--size needs WIDTHxHEIGHT"},
      {{"export", d, o, "--size", "6.5x4"}, "--size needs WIDTHxHEIGHT"},
      {{"export", d, o, "--fps", "0"}, "frame rate must be from 1 to 120"},
      {{"export", d, o, "--fps", "121"}, "frame rate must be"},
      {{"export", d, o, "--fps", "-30"}, "frame rate must be"},
      {{"export", d, o, "--fps", "29.97"}, "--fps needs a whole number"},
      {{"export", d, o, "--fps", "fast"}, "--fps needs a whole number"},
      {{"export", d, o, "--duration", "0"}, "duration must be more than 0 and at most 600"},
      {{"export", d, o, "--duration", "-5"}, "duration must be"},
      {{"export", d, o, "--duration", "1e9"}, "duration must be"},
      {{"export", d, o, "--duration", "1e999"}, "--duration needs a number"},
      {{"export", d, o, "--duration", "nan"}, "--duration needs a number"},
      {{"export", d, o, "--duration", "inf"}, "--duration needs a number"},
      {{"export", d, o, "--duration", "soon"}, "--duration needs a number"},
      {{"export", d, o, "--duration", "0.001"}, "at least two frames"},
      {{"export", d, o, "--hold", "-1"}, "hold must be from 0 to 60"},
      {{"export", d, o, "--hold", "3600"}, "hold must be"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    testing::ProgramRun run = RunPlimsy(c.args, out);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err.find("plimsy: "), 0u) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("usage: plimsy export"), std::string::npos) << run.err;
    EXPECT_EQ(LeftBehind(out), std::vector<std::string>{});
  }
}

TEST_F(ExportCommand, EveryDrawingRenderRefusesIsRefusedWithTheSameLine) {
  testing::TempDir out;
  std::string good = testing::ReadRaw(*drawing_);
  auto variant = [&](const std::string& name, std::string text) {
    std::string path = out.File(name);
    testing::WriteRaw(path, text);
    return path;
  };
  auto replaced = [&](const std::string& what, const std::string& with) {
    std::string text = good;
    size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
  };
  std::filesystem::create_directory(out.File("a-folder.json"));
  ASSERT_EQ(mkfifo(out.File("a-pipe.json").c_str(), 0600), 0);
  const std::vector<std::string> bad = {
      out.File("missing.json"),
      out.File("a-folder.json"),
      out.File("a-pipe.json"),
      variant("empty.json", ""),
      variant("not-json.json", "not a drawing"),
      variant("cut-short.json", good.substr(0, good.size() / 2)),
      variant("other-tag.json", replaced("Command, Plimsy", "Command, Elsewhere")),
      variant("unknown-class.json", replaced("StrokeCommand, Plimsy", "BrushCommand, Plimsy")),
      variant("dangling-ref.json", replaced("{\"$ref\":\"1\"}", "{\"$ref\":\"99\"}")),
      variant("not-a-list.json", "{\"CapturedCommands\":{}}"),
  };
  for (const std::string& path : bad) {
    SCOPED_TRACE(path);
    testing::ProgramRun render =
        RunPlimsy({"render", path, out.File("r.png"), "--size", "160x100"}, out);
    testing::ProgramRun run =
        RunPlimsy({"export", path, out.File("m.mp4"), "--size", "160x100"}, out);
    EXPECT_EQ(render.status, 1) << render.err;
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(testing::Lines(run.err), 1) << run.err;
    EXPECT_EQ(run.err.find("plimsy: cannot read " + testing::Quoted(path) + ": "), 0u) << run.err;
    EXPECT_EQ(run.err, render.err);
  }
  EXPECT_FALSE(std::filesystem::exists(out.File("m.mp4")));
  for (const std::string& name : testing::FilesExcept(out.path(), {}))
    EXPECT_EQ(name.find(".m.mp4"), std::string::npos) << "a temporary file was left: " << name;
}

TEST_F(ExportCommand, AnOutputThatCannotBeWrittenFailsWithOneLineAndLeavesNothing) {
  testing::TempDir out;
  std::string copy = out.File("drawing.json");
  std::filesystem::copy_file(*drawing_, copy);
  ASSERT_EQ(link(copy.c_str(), out.File("linked.mp4").c_str()), 0);
  std::string named = out.File("drawing-named.gif");  // a drawing file with a movie's name
  std::filesystem::copy_file(*drawing_, named);
  std::filesystem::create_directory(out.File("folder.gif"));
  struct Case {
    std::string output, message;
  };
  const Case cases[] = {
      {out.File("missing/m.mp4"), "does not exist"},
      {out.File("folder.gif"), "a folder is in the way"},
      {out.File("linked.mp4"), "it is the drawing itself"},
      {named, "it is the drawing itself"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    std::string in = c.output == named ? named : copy;
    testing::ProgramRun run = RunPlimsy({"export", in, c.output, "--size", "160x100"}, out);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(testing::Lines(run.err), 1) << run.err;
    EXPECT_EQ(run.err.find("plimsy: cannot write " + testing::Quoted(c.output) + ": "), 0u)
        << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  // The drawing is never written over.
  EXPECT_EQ(testing::ReadRaw(out.File("linked.mp4")), testing::ReadRaw(*drawing_));
  EXPECT_EQ(testing::ReadRaw(named), testing::ReadRaw(*drawing_));
  EXPECT_EQ(LeftBehind(out, {"linked.mp4", "folder.gif", "drawing-named.gif"}),
            std::vector<std::string>{});
}

TEST_F(ExportCommand, AReadOnlyFolderIsRefusedWithNothingLeftInIt) {
  testing::TempDir out;
  // As root every folder is writable: the program then runs as nobody.
  bool root = geteuid() == 0;
  ASSERT_EQ(chmod(out.path().c_str(), 0755), 0);
  std::string readOnly = out.File("read-only");
  std::filesystem::create_directory(readOnly);
  std::string drawing = out.File("drawing.json");
  std::filesystem::copy_file(*drawing_, drawing);
  ASSERT_EQ(chmod(drawing.c_str(), 0644), 0);
  ASSERT_EQ(chmod(readOnly.c_str(), 0555), 0);
  testing::RunOptions options;
  options.asNobody = root;
  for (std::string name : {"m.mp4", "m.gif", "m.png"}) {
    SCOPED_TRACE(name);
    std::string output = readOnly + "/" + name;
    testing::ProgramRun run =
        RunPlimsy({"export", drawing, output, "--size", "160x100"}, out, options);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "plimsy: cannot write " + testing::Quoted(output) + ": Permission denied\n");
  }
  EXPECT_TRUE(std::filesystem::is_empty(readOnly));
  chmod(readOnly.c_str(), 0755);
}

TEST_F(ExportCommand, AFullDiskFailsTheExportAndLeavesNoFile) {
  testing::TempDir out;
  testing::RunOptions options;
  options.fileSizeLimit = 4000;  // far less than any of these takes
  for (std::string name : {"full.mp4", "full.webm", "full.gif", "full.png"}) {
    SCOPED_TRACE(name);
    std::string output = out.File(name);
    testing::ProgramRun run = RunPlimsy(
        {"export", *drawing_, output, "--size", "640x400", "--duration", "1"}, out, options);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(testing::Lines(run.err), 1) << run.err;
    EXPECT_EQ(run.err.find("plimsy: cannot write " + testing::Quoted(output) + ": "), 0u)
        << run.err;
    EXPECT_EQ(LeftBehind(out), std::vector<std::string>{});
  }
  // Within the limit the same run writes its file.
  options.fileSizeLimit = 50'000'000;
  testing::ProgramRun run =
      RunPlimsy({"export", *drawing_, out.File("fits.mp4"), "--size", "640x400", "--duration", "1"},
                out, options);
  EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(ExportCommand, CtrlCStopsItCleanly) {
  testing::TempDir out;
  std::string output = out.File("long.mp4");
  testing::RunOptions options;
  bool sawWork = false;
  options.whileRunning = [&](pid_t pid) {
    // Once the temporary file exists the movie is being encoded.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until && !sawWork) {
      for (const std::string& name : testing::FilesExcept(out.path(), {"stderr.txt"}))
        sawWork = sawWork || name.find(".long.mp4.plimsy-export-") == 0;
      if (!sawWork) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGINT);
  };
  testing::ProgramRun run = RunPlimsy(
      {"export", *drawing_, output, "--size", "320x200", "--duration", "600"}, out, options);
  EXPECT_TRUE(sawWork);
  EXPECT_EQ(run.status, 130) << run.err;
  EXPECT_EQ(run.err, "plimsy: stopped; " + testing::Quoted(output) + " was not written\n");
  EXPECT_EQ(testing::FilesExcept(out.path(), {"stderr.txt"}), std::vector<std::string>{});
}

TEST_F(ExportCommand, OnATerminalItDrawsABarWithThePercentageAndTheTimeLeft) {
  testing::TempDir out;
  std::string output = out.File("bar.gif");
  std::vector<std::string> all{PLIMSY_EXE, "export", *drawing_, output,       "--size",
                               "160x100",  "--fps",  "30",      "--duration", "3"};
  std::vector<char*> argv = testing::Pointers(all);
  std::vector<std::string> environment = testing::ChildEnvironment();
  std::vector<char*> envp = testing::Pointers(environment);
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execve(argv[0], argv.data(), envp.data());
    _exit(121);
  }
  std::string screen;
  char buffer[4096];
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) screen.append(buffer, size_t(n));
  close(master);
  int raw = 0;
  waitpid(pid, &raw, 0);
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0) << screen;
  EXPECT_NE(screen.find("%"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" left"), std::string::npos) << screen;
  EXPECT_NE(screen.find("100%"), std::string::npos) << screen;
  EXPECT_NE(screen.find("plimsy: wrote " + testing::Quoted(output)), std::string::npos) << screen;
  EXPECT_EQ(testing::DecodeMovie(output).frames.size(), 150u);
}

}  // namespace
}  // namespace plimsy
