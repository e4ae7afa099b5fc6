#include "recording/serializable_recorded_commands.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <thread>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/engine.h"
#include "support/test_support.h"
#include "util/ids.h"

namespace plimsy {
namespace {

using plimsy::testing::LogCapture;
using plimsy::testing::TempDir;

// Runs a task to its end on a headless engine, stepping frames while it waits.
template <class T>
T RunTask(platform::Task<T> task) {
  // Writes run on the platform's writer thread: let real time pass between frames.
  platform::HeadlessEngine engine;
  task.Start();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!task.IsDone() && std::chrono::steady_clock::now() < deadline) {
    engine.Step(1.0 / 60.0);
    if (!task.IsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!task.IsDone()) throw std::runtime_error("the task did not finish within 20 s");
  return task.Get();
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Files in the folder other than the given ones (a leftover temporary file shows up here).
std::vector<std::string> OtherFiles(const TempDir& dir, const std::vector<std::string>& known) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    std::string name = entry.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) found.push_back(name);
  }
  return found;
}

std::string LoadError(const std::string& path) {
  try {
    (void)RunTask(SerializableRecordedCommands::LoadAsync(path));
  } catch (const DrawingFileError& e) {
    return e.what();
  }
  return "";
}

class SerializableRecordedCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { Utilities::ResetIntegerGenerator(0); }

  // A page with two strokes of two points each; the second stroke undone.
  SerializableRecordedCommands MakeDrawing() {
    SerializableRecordedCommands drawing;
    drawing.ClearAndCapturePageCommand(std::make_shared<PageCommand>(Color{0.5f, 0.5f, 1, 1}));
    for (int s = 0; s < 2; ++s) {
      auto stroke = std::make_shared<StrokeCommand>("PolylineBrush", Vector3{1.0f * s, 2, 0}, 1.0f);
      stroke->SetStrokeColor({1, 0.5f, 0.25f, 1});
      stroke->SetIsUndone(s == 1);
      drawing.CaptureStokeCommand(stroke);
      for (int p = 0; p < 2; ++p)
        drawing.CaptureProccessPointCommand(std::make_shared<ProccessPointCommand>(
            stroke, Vector3{1.0f * s, 2.0f + p, 0}, 0.25f * p, 0.5f));
    }
    return drawing;
  }

  TempDir dir_;
};

TEST_F(SerializableRecordedCommandsTest, CapturingANewPageEmptiesTheListAndOtherCapturesAppend) {
  SerializableRecordedCommands drawing = MakeDrawing();
  EXPECT_EQ(drawing.CapturedCommands().size(), 7u);
  auto page = std::make_shared<PageCommand>(Color{1, 1, 1, 1});
  drawing.ClearAndCapturePageCommand(page);
  ASSERT_EQ(drawing.CapturedCommands().size(), 1u);
  EXPECT_EQ(drawing.CapturedCommands()[0], page);
  auto stroke = std::make_shared<StrokeCommand>("A", Vector3{}, 1.0f);
  auto point = std::make_shared<ProccessPointCommand>(stroke, Vector3{}, 0.0f, 0.0f);
  drawing.CaptureStokeCommand(stroke);
  drawing.CaptureProccessPointCommand(point);
  EXPECT_EQ(drawing.CapturedCommands(),
            (std::vector<std::shared_ptr<Command>>{page, stroke, point}));

  EXPECT_THROW(drawing.ClearAndCapturePageCommand(nullptr), std::invalid_argument);
  EXPECT_THROW(drawing.CaptureStokeCommand(nullptr), std::invalid_argument);
  EXPECT_THROW(drawing.CaptureProccessPointCommand(nullptr), std::invalid_argument);
  EXPECT_EQ(drawing.CapturedCommands().size(), 3u);
}

TEST_F(SerializableRecordedCommandsTest, RemovingUndoneCommandsGoesByStrokeIdentityAndKeepsOrder) {
  // Two strokes with equal values; only the second object is undone.
  auto kept = std::make_shared<StrokeCommand>(2, "A", 2, Color{1, 1, 1, 1}, Vector3{}, 1.0f);
  auto undone = std::make_shared<StrokeCommand>(2, "A", 2, Color{1, 1, 1, 1}, Vector3{}, 1.0f);
  undone->SetIsUndone(true);
  auto page = std::make_shared<PageCommand>(1, Color{}, std::nullopt);
  auto k1 = std::make_shared<ProccessPointCommand>(2, kept, Vector3{1, 0, 0}, 0.0f, 0.0f);
  auto u1 = std::make_shared<ProccessPointCommand>(2, undone, Vector3{2, 0, 0}, 0.0f, 0.0f);
  auto k2 = std::make_shared<ProccessPointCommand>(2, kept, Vector3{3, 0, 0}, 0.0f, 0.0f);
  auto plain = std::make_shared<Command>(9);

  // A plain command (read from an untyped element) stays too.
  SerializableRecordedCommands drawing({page, kept, k1, undone, u1, plain, k2});
  drawing.RemoveUndoneCommands();
  EXPECT_EQ(drawing.CapturedCommands(),
            (std::vector<std::shared_ptr<Command>>{page, kept, k1, plain, k2}));

  // Nothing undone: nothing removed.
  drawing.RemoveUndoneCommands();
  EXPECT_EQ(drawing.CapturedCommands().size(), 5u);
}

TEST_F(SerializableRecordedCommandsTest,
       ASavedDrawingLoadsBackWithTheSameCommandsAndStrokeObjects) {
  SerializableRecordedCommands drawing = MakeDrawing();
  const std::string path = dir_.File("Drawing-01-02-2025 10-11-12.json");
  ASSERT_TRUE(RunTask(drawing.SerializeRecordedCommandsAsync(path)));
  EXPECT_EQ(ReadBytes(path), WriteDrawingJson(drawing.CapturedCommands(), "Plimsy"));
  EXPECT_TRUE(OtherFiles(dir_, {"Drawing-01-02-2025 10-11-12.json"}).empty());

  SerializableRecordedCommands loaded = RunTask(SerializableRecordedCommands::LoadAsync(path));
  const auto& before = drawing.CapturedCommands();
  const auto& after = loaded.CapturedCommands();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    const Command& a = *after[i];
    const Command& b = *before[i];
    EXPECT_EQ(typeid(a), typeid(b)) << i;
    EXPECT_EQ(after[i]->Id(), before[i]->Id()) << i;
  }
  auto stroke = std::dynamic_pointer_cast<StrokeCommand>(after[4]);
  ASSERT_TRUE(stroke);
  EXPECT_TRUE(stroke->IsUndone());
  EXPECT_EQ(stroke->StrokeColor(), (Color{1, 0.5f, 0.25f, 1}));
  for (size_t i : {5u, 6u})
    EXPECT_EQ(std::dynamic_pointer_cast<ProccessPointCommand>(after[i])->Stroke(), stroke);

  // Saving keeps undone strokes; removing them afterwards drops the stroke and its points.
  loaded.RemoveUndoneCommands();
  EXPECT_EQ(loaded.CapturedCommands().size(), 4u);
}

TEST_F(SerializableRecordedCommandsTest, SavingAgainReplacesTheFileWhole) {
  const std::string path = dir_.File("d.json");
  WriteBytes(path, std::string(100000, 'x'));  // an older, longer file
  SerializableRecordedCommands drawing = MakeDrawing();
  ASSERT_TRUE(RunTask(drawing.SerializeRecordedCommandsAsync(path)));
  EXPECT_EQ(ReadBytes(path), WriteDrawingJson(drawing.CapturedCommands(), "Plimsy"));
}

TEST_F(SerializableRecordedCommandsTest, TheTextIsTakenWhenSavingIsAskedForNotWhenItRuns) {
  SerializableRecordedCommands drawing = MakeDrawing();
  const std::string expected = WriteDrawingJson(drawing.CapturedCommands(), "Plimsy");
  const std::string path = dir_.File("d.json");
  platform::Task<bool> save = drawing.SerializeRecordedCommandsAsync(path);
  drawing.ClearAndCapturePageCommand(std::make_shared<PageCommand>(Color{}));
  ASSERT_TRUE(RunTask(std::move(save)));
  EXPECT_EQ(ReadBytes(path), expected);
}

TEST_F(SerializableRecordedCommandsTest, ASaveThatCannotBeWrittenReportsFalseAndKeepsTheOldFile) {
  const std::string path = dir_.File("d.json");
  const std::string old = WriteDrawingJson(MakeDrawing().CapturedCommands(), "Plimsy");
  LogCapture log;

  // A list holding a number JSON cannot carry.
  WriteBytes(path, old);
  SerializableRecordedCommands bad = MakeDrawing();
  bad.CaptureProccessPointCommand(std::make_shared<ProccessPointCommand>(
      std::dynamic_pointer_cast<StrokeCommand>(bad.CapturedCommands()[1]), Vector3{},
      std::numeric_limits<float>::quiet_NaN(), 1.0f));
  EXPECT_FALSE(RunTask(bad.SerializeRecordedCommandsAsync(path)));
  EXPECT_EQ(ReadBytes(path), old);
  EXPECT_EQ(log.CountContaining("not saved: cannot write element 7: key \"Speed\" holds NaN"), 1);

  // The disk refuses the bytes part way (a file size limit stands in for a full disk).
  SerializableRecordedCommands big = MakeDrawing();
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  bool written = RunTask(big.SerializeRecordedCommandsAsync(path));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previousHandler);
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadBytes(path), old);
  EXPECT_EQ(log.CountContaining("not saved: cannot write it"), 1);
  EXPECT_TRUE(OtherFiles(dir_, {"d.json"}).empty()) << "a temporary file was left behind";

  // The folder does not exist.
  EXPECT_FALSE(RunTask(big.SerializeRecordedCommandsAsync(dir_.File("missing/d.json"))));
  // A folder stands where the file should go.
  std::filesystem::create_directory(dir_.File("folder.json"));
  EXPECT_FALSE(RunTask(big.SerializeRecordedCommandsAsync(dir_.File("folder.json"))));
  EXPECT_TRUE(std::filesystem::is_directory(dir_.File("folder.json")));
  EXPECT_TRUE(OtherFiles(dir_, {"d.json", "folder.json"}).empty());
}

TEST_F(SerializableRecordedCommandsTest, TheNewFileKeepsThePermissionsOfTheOneItReplaces) {
  const std::string path = dir_.File("d.json");
  WriteBytes(path, "{}");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(RunTask(MakeDrawing().SerializeRecordedCommandsAsync(path)));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(SerializableRecordedCommandsTest, APathWithNoFileReadsAsAnEmptyList) {
  for (const std::string& path :
       {dir_.File("none.json"), dir_.File("no/folder/none.json"), dir_.path(), std::string()}) {
    SerializableRecordedCommands loaded = RunTask(SerializableRecordedCommands::LoadAsync(path));
    EXPECT_TRUE(loaded.CapturedCommands().empty()) << path;
  }
}

TEST_F(SerializableRecordedCommandsTest, AFileThatCannotBeReadGivesAnErrorNamingTheFile) {
  struct {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"empty.json", "", "the text is empty"},
      {"text.json", "not a drawing", "the text is not a JSON object"},
      {"cut.json", R"({"CapturedCommands":[{"$type":"PageCommand, Plimsy","Id":1)",
       "the text ends before the document does"},
      {"other.json", R"({"CapturedCommands":[{"$type":"PageCommand, Someone.Else"}]})",
       "element 0, key \"$type\": type tag \"PageCommand, Someone.Else\" carries the module tag"},
  };
  for (const auto& c : cases) {
    const std::string path = dir_.File(c.name);
    WriteBytes(path, c.bytes);
    std::string error = LoadError(path);
    EXPECT_EQ(error.rfind("drawing file \"" + path + "\": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(ReadBytes(path), c.bytes);  // left as it was
  }
}

TEST_F(SerializableRecordedCommandsTest, AFileAboveTheSizeLimitIsRefusedWithoutBeingRead) {
  const std::string path = dir_.File("huge.json");
  { std::ofstream out(path, std::ios::binary); }
  // A sparse file: its length is above the limit, its blocks on the disk are none.
  std::filesystem::resize_file(path, DrawingJson::kMaxBytes + 1);
  std::string error = LoadError(path);
  EXPECT_NE(error.find("the file is 268435457 bytes long, more than the limit of 268435456 bytes"),
            std::string::npos)
      << error;
}

TEST_F(SerializableRecordedCommandsTest, APipeAtThePathIsRefusedWithoutWaitingForAWriter) {
  const std::string path = dir_.File("pipe.json");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  EXPECT_NE(LoadError(path).find("it is a named pipe (FIFO)"), std::string::npos)
      << LoadError(path);
}

TEST_F(SerializableRecordedCommandsTest, AFileCanBeReadOnlyWithTheModuleTagItWasWrittenWith) {
  const std::string path = dir_.File("d.json");
  SerializableRecordedCommands::SetModuleTag("Other.Module");
  bool written = RunTask(MakeDrawing().SerializeRecordedCommandsAsync(path));
  SerializableRecordedCommands::SetModuleTag(std::string(DrawingJson::kDefaultModuleTag));
  ASSERT_TRUE(written);
  EXPECT_NE(ReadBytes(path).find("\"$type\":\"PageCommand, Other.Module\""), std::string::npos);
  EXPECT_NE(LoadError(path).find("carries the module tag \"Other.Module\", not \"Plimsy\""),
            std::string::npos);

  EXPECT_EQ(SerializableRecordedCommands::ModuleTag(), "Plimsy");
  for (const char* bad : {"", " Plimsy", "Plimsy "})
    EXPECT_THROW(SerializableRecordedCommands::SetModuleTag(bad), std::invalid_argument) << bad;
  EXPECT_EQ(SerializableRecordedCommands::ModuleTag(), "Plimsy");
}

}  // namespace
}  // namespace plimsy
