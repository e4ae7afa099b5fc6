#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine.h"
#include "support/test_support.h"

namespace plimsy::platform {
namespace {

namespace fs = std::filesystem;
using plimsy::testing::LogCapture;
using plimsy::testing::TempDir;
using namespace std::string_literals;

using plimsy::testing::ReadRaw;
using plimsy::testing::WriteRaw;

// Every entry of a folder, hidden ones included, by name.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Makes writes past `bytes` fail with EFBIG for the whole process while alive: a write
// failure that happens for root too (unlike permission tricks) and behaves like a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousSignal_);
  }

 private:
  rlimit previous_{};
  void (*previousSignal_)(int) = nullptr;
};

// ---- Atomic writes ---------------------------------------------------------------------------

TEST(UserFolders, AFileIsInsideAFolderOnlyOnceLinksAndDotsAreResolved) {
  TempDir root, outside;
  plimsy::testing::WriteRaw(root.File("a.png"), "a");
  plimsy::testing::WriteRaw(outside.File("b.png"), "b");
  fs::create_directory(root.File("sub"));
  fs::create_symlink(outside.File("b.png"), root.File("sub/escape.png"));
  fs::create_symlink(root.File("a.png"), outside.File("in.png"));
  std::string resolved;
  EXPECT_TRUE(IsFileInsideFolder(root.File("sub/../a.png"), root.path(), &resolved));
  EXPECT_EQ(resolved, fs::canonical(root.File("a.png")).string());
  EXPECT_TRUE(IsFileInsideFolder(outside.File("in.png"), root.path()));  // a link pointing in
  EXPECT_FALSE(IsFileInsideFolder(root.File("sub/escape.png"), root.path()));
  EXPECT_FALSE(IsFileInsideFolder(
      root.File("../" + fs::path(outside.path()).filename().string() + "/b.png"), root.path()));
  EXPECT_FALSE(IsFileInsideFolder(root.File("sub"), root.path()));  // a folder is no picture
  EXPECT_FALSE(IsFileInsideFolder(root.File("missing.png"), root.path()));
  EXPECT_FALSE(IsFileInsideFolder(root.File("a.png"), root.path() + "-other"));
  EXPECT_FALSE(IsFileInsideFolder(root.File("a.png"), ""));
  // A folder whose name starts like another's is not that folder.
  fs::create_directory(root.File("pic"));
  fs::create_directory(root.File("pictures"));
  plimsy::testing::WriteRaw(root.File("pictures/c.png"), "c");
  EXPECT_FALSE(IsFileInsideFolder(root.File("pictures/c.png"), root.File("pic")));
}

// A kill or a full disk between creating a write's temporary file and renaming it leaves the
// temporary file behind; the next start removes those, and only those.
TEST(LeftOverTemporaryFiles, OnlyOldTemporaryFilesOfAtomicWritesAreRemoved) {
  TempDir dir;
  auto make = [&](const std::string& name, int ageSeconds) {
    plimsy::testing::WriteRaw(dir.File(name), "half a drawing");
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= ageSeconds;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, dir.File(name).c_str(), times, 0), 0);
  };
  make(".Drawing-1.json.tmp-Ab12Cd", 7200);  // interrupted long ago: removed
  make(".Drawing-1.png.tmp-zz99zz", 7200);   // removed
  make(".prefs.json.tmp-QQQQQQ", 0);         // being written right now: kept
  make("Drawing-2.json.tmp-Ab12Cd", 7200);   // not a hidden temporary name: kept
  make(".x.tmp-short", 7200);                // not six characters after the dash: kept
  make(".tmp-Ab12Cd", 7200);                 // no target name: kept
  make("Drawing-1.json", 7200);
  fs::create_directory(dir.File(".folder.tmp-Ab12Cd"));
  LogCapture log;
  EXPECT_EQ(RemoveLeftOverTemporaryFiles(
                dir.path(), std::chrono::system_clock::now() - std::chrono::minutes(1)),
            2u);
  std::vector<std::string> left;
  for (auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{".folder.tmp-Ab12Cd", ".prefs.json.tmp-QQQQQQ",
                                            ".tmp-Ab12Cd", ".x.tmp-short", "Drawing-1.json",
                                            "Drawing-2.json.tmp-Ab12Cd"}));
  EXPECT_EQ(log.CountContaining("removed 2 left-over temporary files"), 1);
  EXPECT_EQ(RemoveLeftOverTemporaryFiles(dir.File("missing"), std::chrono::system_clock::now()),
            0u);
}

TEST(AtomicWrite, ReplacesTheContentAndLeavesNoTemporaryFile) {
  TempDir dir;
  const std::string path = dir.File("drawing.json");
  ASSERT_TRUE(WriteFileAtomic(path, std::string_view("first version, rather long")));
  EXPECT_EQ(ReadRaw(path), "first version, rather long");
  const std::vector<uint8_t> bytes = {0, 1, 2, 255, 0};
  ASSERT_TRUE(WriteFileAtomic(path, bytes));
  EXPECT_EQ(ReadRaw(path), "\0\1\2\xff\0"s);
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"drawing.json"});
}

TEST(AtomicWrite, ANewFileIsReadableByItsOwnerAndAReplacedOneKeepsItsMode) {
  TempDir dir;
  const std::string path = dir.File("a.png");
  ASSERT_TRUE(WriteFileAtomic(path, std::string_view("x")));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  ASSERT_TRUE(WriteFileAtomic(path, std::string_view("y")));
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(AtomicWrite, AFailedWriteReturnsFalseLogsOnceAndChangesNothing) {
  TempDir dir;
  fs::create_directory(dir.File("folder"));
  WriteRaw(dir.File("plain-file"), "i am a file");
  struct Case {
    const char* what;
    std::string path;
  };
  const Case cases[] = {
      {"the target is a folder", dir.File("folder")},
      {"the parent is a file", dir.File("plain-file") + "/child.json"},
      {"the parent is missing", dir.File("missing") + "/child.json"},
      {"the path names no file", dir.path() + "/"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    EXPECT_FALSE(WriteFileAtomic(c.path, std::string_view("new bytes"))) << c.what;
    EXPECT_EQ(log.Count(LogLevel::Warning), 1) << c.what;
  }
  EXPECT_TRUE(fs::is_directory(dir.File("folder")));
  EXPECT_TRUE(fs::is_empty(dir.File("folder")));
  EXPECT_EQ(ReadRaw(dir.File("plain-file")), "i am a file");
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"folder", "plain-file"}));
}

TEST(AtomicWrite, AWriteThatFailsHalfWayLeavesThePreviousFileByteIdentical) {
  TempDir dir;
  const std::string path = dir.File("drawing.json");
  const std::string old = "the previous drawing\n\0with a zero byte"s;
  WriteRaw(path, old);
  LogCapture log;
  {
    FileSizeLimit limit(64);
    EXPECT_FALSE(WriteFileAtomic(path, std::string(10000, 'n')));
  }
  EXPECT_EQ(ReadRaw(path), old);
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"drawing.json"});
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

// Names as long as a file name can be (255 bytes), in plain letters and in two-byte letters.
std::vector<std::string> LongestNames() {
  std::string accented;
  while (accented.size() + 2 + 5 <= 255) accented += "\xC3\xA9";  // é
  return {std::string(250, 'd') + ".json", accented + ".json", std::string(255, 'p'),
          std::string(246, 'x') + ".png"};
}

TEST(AtomicWrite, ANameAsLongAsAFileNameCanBeIsWrittenAndLeavesNoTemporaryFile) {
  for (const std::string& name : LongestNames()) {
    SCOPED_TRACE(name.size());
    TempDir dir;
    LogCapture log;
    ASSERT_TRUE(WriteFileAtomic(dir.File(name), std::string_view("first")));
    ASSERT_TRUE(WriteFileAtomic(dir.File(name), std::string_view("second")));
    EXPECT_EQ(ReadRaw(dir.File(name)), "second");
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{name});
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
  }
}

TEST(TemporaryNames, StayShortNeverCutALetterAndAreTidiedAfterAKill) {
  struct Case {
    std::string name, expected;
  };
  const std::string accented =
      "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
      "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9x";  // 12 é, x
  const Case cases[] = {
      {"prefs.json", ".prefs.json.tmp-XXXXXX"},
      {std::string(24, 'a'), "." + std::string(24, 'a') + ".tmp-XXXXXX"},
      {std::string(250, 'a') + ".json", "." + std::string(24, 'a') + ".tmp-XXXXXX"},
      // After one plain letter, the twelfth two-byte letter would be cut: it is left out.
      {"x" + accented, ".x" + accented.substr(0, 22) + ".tmp-XXXXXX"},
      {accented + accented, "." + accented.substr(0, 24) + ".tmp-XXXXXX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string made = TemporaryNameTemplate(c.name);
    EXPECT_EQ(made, c.expected);
    EXPECT_LE(made.size(), 1 + kTemporaryNameStemBytes + 11);
  }
  // One left behind by a kill is tidied at the next start like any other.
  TempDir dir;
  std::string left = TemporaryNameTemplate(std::string(250, 'd') + ".json");
  left.replace(left.size() - 6, 6, "Ab12Cd");
  WriteRaw(dir.File(left), "half a drawing");
  timespec times[2];
  clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= 3600;
  times[1] = times[0];
  ASSERT_EQ(utimensat(AT_FDCWD, dir.File(left).c_str(), times, 0), 0);
  LogCapture log;
  EXPECT_EQ(RemoveLeftOverTemporaryFiles(dir.path(), std::chrono::system_clock::now()), 1u);
}

TEST(SeveralFiles, AllLandTogetherOrNoneWhenOneCannotBeMade) {
  TempDir dir;
  const std::string json = dir.File(std::string(250, 'd') + ".json");
  const std::string png = dir.File(std::string(250, 'd') + ".png");
  ASSERT_TRUE(WriteFilesAtomic({{json, "drawing 1"}, {png, "picture 1"}}));
  EXPECT_EQ(ReadRaw(json), "drawing 1");
  EXPECT_EQ(ReadRaw(png), "picture 1");
  struct Case {
    const char* what;
    std::string second;
  };
  fs::create_directory(dir.File("folder"));
  const Case cases[] = {
      {"the second's folder is missing", dir.File("missing/x.png")},
      {"a folder is in the way of the second", dir.File("folder")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    EXPECT_FALSE(WriteFilesAtomic({{json, "drawing 2"}, {c.second, "picture 2"}}));
    EXPECT_EQ(ReadRaw(json), "drawing 1") << "nothing is replaced";
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_EQ(Entries(dir.path()),
              (std::vector<std::string>{std::string(250, 'd') + ".json",
                                        std::string(250, 'd') + ".png", "folder"}));
  }
  // On the file worker, in order with single writes.
  HeadlessEngine engine;
  Task<bool> single = WriteFileAsync(json, std::string("drawing 3"));
  Task<bool> both = WriteFilesAtomicAsync({{json, "drawing 4"}, {png, "picture 4"}});
  single.Start();
  both.Start();
  for (int i = 0; i < 5000 && !both.IsDone(); ++i) {
    engine.Step(1.0 / 60.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(both.IsDone());
  EXPECT_TRUE(both.Get());
  EXPECT_EQ(ReadRaw(json), "drawing 4");
  EXPECT_EQ(ReadRaw(png), "picture 4");
}

// ---- Asynchronous writes ---------------------------------------------------------------------

// Steps frames until the task is done (the worker thread needs real time to pass).
template <class T>
bool StepUntilDone(HeadlessEngine& engine, Task<T>& task) {
  for (int i = 0; i < 5000 && !task.IsDone(); ++i) {
    engine.Step(1.0 / 60.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return task.IsDone();
}

TEST(AsyncWrite, WritesOnlyOnceStartedAndResumesOnTheFrameLoop) {
  HeadlessEngine engine;
  TempDir dir;
  const std::string path = dir.File("thumb.png");
  Task<bool> write = WriteFileAsync(path, std::vector<uint8_t>{1, 2, 3});
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(fs::exists(path)) << "tasks are lazy";
  write.Start();
  // Whatever the worker does meanwhile, the task resumes only inside a frame.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(write.IsDone());
  ASSERT_TRUE(StepUntilDone(engine, write));
  EXPECT_TRUE(write.Get());
  EXPECT_EQ(ReadRaw(path), "\1\2\3");
}

TEST(AsyncWrite, WritesToOnePathLandInTheOrderTheyStarted) {
  HeadlessEngine engine;
  TempDir dir;
  const std::string path = dir.File("drawing.json");
  std::vector<Task<bool>> writes;
  for (int i = 0; i < 20; ++i)
    writes.push_back(WriteFileAsync(path, "version " + std::to_string(i)));
  for (auto& w : writes) w.Start();
  for (auto& w : writes) ASSERT_TRUE(StepUntilDone(engine, w));
  for (auto& w : writes) EXPECT_TRUE(w.Get());
  EXPECT_EQ(ReadRaw(path), "version 19");
}

TEST(AsyncWrite, AFailedWriteAnswersFalseAndKeepsThePreviousFile) {
  HeadlessEngine engine;
  TempDir dir;
  const std::string path = dir.File("drawing.json");
  WriteRaw(path, "old");
  fs::create_directory(dir.File("folder"));
  LogCapture log;
  Task<bool> intoFolder = WriteFileAsync(dir.File("folder"), std::string("x"));
  intoFolder.Start();
  ASSERT_TRUE(StepUntilDone(engine, intoFolder));
  EXPECT_FALSE(intoFolder.Get());
  {
    FileSizeLimit limit(2);
    Task<bool> tooBig = WriteFileAsync(path, std::string(5000, 'z'));
    tooBig.Start();
    ASSERT_TRUE(StepUntilDone(engine, tooBig));
    EXPECT_FALSE(tooBig.Get());
  }
  EXPECT_EQ(ReadRaw(path), "old");
  EXPECT_EQ(log.Count(LogLevel::Warning), 2);
}

TEST(AsyncWrite, AwaitingWithNoEngineRunningThrows) {
  ASSERT_EQ(Engine::CurrentOrNull(), nullptr);
  TempDir dir;
  Task<bool> write = WriteFileAsync(dir.File("x"), std::string("x"));
  write.Start();
  ASSERT_TRUE(write.IsDone());
  EXPECT_THROW(write.Get(), std::logic_error);
  EXPECT_FALSE(fs::exists(dir.File("x")));
}

// ---- Reading ---------------------------------------------------------------------------------

TEST(ReadFiles, BytesAndTextComeBackAsWritten) {
  TempDir dir;
  const std::string bytes = "\x89PNG\r\n\x1a\n\0\0rest"s;
  WriteRaw(dir.File("a.png"), bytes);
  BytesReadResult read = ReadBytes(dir.File("a.png"), 1000);
  ASSERT_TRUE(read.Ok());
  EXPECT_EQ(std::string(read.data.begin(), read.data.end()), bytes);
  WriteRaw(dir.File("a.json"), "\xEF\xBB\xBF{\"a\":1}");
  TextReadResult text = ReadText(dir.File("a.json"));
  ASSERT_TRUE(text);
  EXPECT_EQ(text.data, "{\"a\":1}") << "a leading byte-order mark is dropped";
  WriteRaw(dir.File("empty"), "");
  EXPECT_TRUE(ReadText(dir.File("empty")).Ok());
}

TEST(ReadFiles, RefusesWhatIsNotARegularFileOrIsTooLarge) {
  TempDir dir;
  fs::create_directory(dir.File("folder"));
  ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0600), 0);
  WriteRaw(dir.File("big"), std::string(101, 'b'));
  WriteRaw(dir.File("exact"), std::string(100, 'e'));
  struct Case {
    std::string name;
    ReadStatus status;
    int warnings;
    std::string said;  // what the warning and WhyNotARegularFile say it is
  };
  const Case cases[] = {
      {"folder", ReadStatus::NotRegularFile, 1, "it is a folder"},
      // must not hang waiting for a writer
      {"pipe", ReadStatus::NotRegularFile, 1, "it is a named pipe (FIFO)"},
      {"/dev/null", ReadStatus::NotRegularFile, 1, "it is a device"},
      {"big", ReadStatus::TooLarge, 1, ""},
      {"exact", ReadStatus::Ok, 0, ""},
      {"missing", ReadStatus::NotFound, 0, "there is no such file"},
      {"big/below-a-file", ReadStatus::NotFound, 0, "there is no such file"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    const std::string path = c.name.front() == '/' ? c.name : dir.File(c.name);
    BytesReadResult bytes = ReadBytes(path, 100);
    EXPECT_EQ(bytes.status, c.status) << c.name;
    EXPECT_EQ(log.Count(LogLevel::Warning), c.warnings) << c.name;
    EXPECT_EQ(WhyNotARegularFile(path), c.said) << c.name;
    if (c.warnings > 0 && !c.said.empty()) {
      EXPECT_EQ(log.CountContaining(c.said), 1) << c.name;
    }
    if (!bytes.Ok()) {
      EXPECT_TRUE(bytes.data.empty()) << c.name;
    }
    EXPECT_EQ(ReadText(path, 100).status, c.status) << c.name;
  }
}

// ---- Queries and deleting --------------------------------------------------------------------

TEST(FileQueries, ExistsIsTrueForRegularFilesOnly) {
  TempDir dir;
  WriteRaw(dir.File("f"), "x");
  fs::create_directory(dir.File("d"));
  fs::create_symlink(dir.File("f"), dir.File("link"));
  EXPECT_TRUE(Exists(dir.File("f")));
  EXPECT_TRUE(Exists(dir.File("link")));
  EXPECT_FALSE(Exists(dir.File("d")));
  EXPECT_FALSE(Exists(dir.File("missing")));
}

TEST(FileQueries, DeleteRemovesFilesAndReportsWhetherOneIsLeft) {
  TempDir dir;
  WriteRaw(dir.File("f"), "x");
  fs::create_directory(dir.File("d"));
  EXPECT_TRUE(DeleteFile(dir.File("f")));
  EXPECT_FALSE(fs::exists(dir.File("f")));
  EXPECT_TRUE(DeleteFile(dir.File("f"))) << "already gone";
  LogCapture log;
  EXPECT_FALSE(DeleteFile(dir.File("d")));
  EXPECT_TRUE(fs::is_directory(dir.File("d"))) << "folders are never removed";
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

TEST(ListFiles, MatchesThePatternAgainstRegularFilesDirectlyInTheFolder) {
  TempDir dir;
  for (const char* name : {"a.png", "b.png", "c.json", ".hidden.png", "a.png.tmp", "B.PNG"})
    WriteRaw(dir.File(name), name);
  fs::create_directory(dir.File("folder.png"));
  fs::create_directory(dir.File("sub"));
  WriteRaw(dir.File("sub/deep.png"), "x");
  struct Case {
    const char* pattern;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"*.png", {"a.png", "b.png"}},
      {"*.json", {"c.json"}},
      {"?.png", {"a.png", "b.png"}},
      {"[a].*", {"a.png", "a.png.tmp"}},
      {".*.png", {".hidden.png"}},
      {"*", {"B.PNG", "a.png", "a.png.tmp", "b.png", "c.json"}},
      {"*.gif", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (const FileInfo& f : ListFiles(dir.path(), c.pattern)) {
      names.push_back(f.name);
      EXPECT_EQ(f.path, dir.File(f.name));
      EXPECT_EQ(f.size, f.name.size()) << "each file holds its own name";
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.names) << c.pattern;
  }
}

TEST(ListFiles, ListsNewestFirstWithCreationTimesFromTheClock) {
  TempDir dir;
  auto before = std::chrono::system_clock::now() - std::chrono::seconds(2);
  for (const char* name : {"first.png", "second.png", "third.png"}) {
    WriteRaw(dir.File(name), "x");
    // File system clocks tick in steps of a few milliseconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  auto after = std::chrono::system_clock::now() + std::chrono::seconds(2);
  std::vector<FileInfo> files = ListFiles(dir.path(), "*.png");
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].name, "third.png");
  EXPECT_EQ(files[1].name, "second.png");
  EXPECT_EQ(files[2].name, "first.png");
  for (const FileInfo& f : files) {
    EXPECT_GT(f.creationTime, before) << f.name;
    EXPECT_LT(f.creationTime, after) << f.name;
  }
}

TEST(ListFiles, CreationTimeIsTheBirthTimeWhereTheFileSystemKeepsOne) {
  TempDir dir;
  WriteRaw(dir.File("old.png"), "x");
  // Move the modification time back to 2001.
  timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, dir.File("old.png").c_str(), times, 0), 0);
  struct statx sx {};
  ASSERT_EQ(statx(AT_FDCWD, dir.File("old.png").c_str(), 0, STATX_BTIME, &sx), 0);
  bool hasBirthTime = sx.stx_mask & STATX_BTIME;

  std::vector<FileInfo> files = ListFiles(dir.path(), "*.png");
  ASSERT_EQ(files.size(), 1u);
  auto age = std::chrono::system_clock::now() - files[0].creationTime;
  if (hasBirthTime) {
    EXPECT_LT(age, std::chrono::minutes(1)) << "the birth time, not the moved modification time";
  } else {
    EXPECT_GT(age, std::chrono::hours(24 * 365)) << "the modification time";
  }
}

TEST(ListFiles, AMissingFolderListsNothingQuietly) {
  TempDir dir;
  LogCapture log;
  EXPECT_TRUE(ListFiles(dir.File("missing"), "*").empty());
  EXPECT_TRUE(log.lines().empty());
}

// ---- The data folder -------------------------------------------------------------------------

class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"XDG_DATA_HOME", "HOME", "XDG_CACHE_HOME"}) {
      const char* v = std::getenv(name);
      saved.push_back(v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  void TearDown() override {
    const char* names[] = {"XDG_DATA_HOME", "HOME", "XDG_CACHE_HOME"};
    for (size_t i = 0; i < 3; ++i) {
      if (saved[i])
        setenv(names[i], saved[i]->c_str(), 1);
      else
        unsetenv(names[i]);
    }
    SetDataFolderOverride("");
    SetCacheFolderOverride("");
    SetProductDataFolder("");
  }
  std::vector<std::optional<std::string>> saved;
  TempDir dir;
};

TEST_F(DataFolderTest, FollowsTheOverrideThenTheProductsFolderThenXdgThenHome) {
  setenv("HOME", dir.File("home").c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(DataFolder(), dir.File("home/.local/share/Plimsy"));
  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  EXPECT_EQ(DataFolder(), dir.File("home/.local/share/Plimsy"));
  setenv("XDG_DATA_HOME", dir.File("xdg/").c_str(), 1);
  EXPECT_EQ(DataFolder(), dir.File("xdg/Plimsy"));
  SetProductDataFolder(dir.File("setting"));
  EXPECT_EQ(DataFolder(), dir.File("setting"));
  SetDataFolderOverride(dir.File("override") + "//");
  EXPECT_EQ(DataFolder(), dir.File("override"));
  for (const char* made : {"home/.local/share/Plimsy", "xdg/Plimsy", "setting", "override"})
    EXPECT_TRUE(fs::is_directory(dir.File(made))) << made << " is created on first use";
}

// What is fetched and can be fetched again is kept apart from the drawings, even when the data
// folder is set by the product or on the command line.
TEST_F(DataFolderTest, TheCacheFolderFollowsTheOverrideThenXdgThenHomeNeverTheDataFolder) {
  setenv("HOME", dir.File("home").c_str(), 1);
  unsetenv("XDG_CACHE_HOME");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(CacheFolder(), dir.File("home/.cache/Plimsy"));
  setenv("XDG_CACHE_HOME", "relative/ignored", 1);
  EXPECT_EQ(CacheFolder(), dir.File("home/.cache/Plimsy"));
  setenv("XDG_CACHE_HOME", dir.File("xdg-cache/").c_str(), 1);
  EXPECT_EQ(CacheFolder(), dir.File("xdg-cache/Plimsy"));
  SetProductDataFolder(dir.File("setting"));
  SetDataFolderOverride(dir.File("data"));
  EXPECT_EQ(CacheFolder(), dir.File("xdg-cache/Plimsy"));
  SetCacheFolderOverride(dir.File("override") + "/");
  EXPECT_EQ(CacheFolder(), dir.File("override"));
  for (const char* made : {"home/.cache/Plimsy", "xdg-cache/Plimsy", "override"})
    EXPECT_TRUE(fs::is_directory(dir.File(made))) << made << " is created on first use";
  struct stat st {};
  ASSERT_EQ(stat(dir.File("override").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(DataFolderTest, IsCreatedPrivateWithItsMissingParents) {
  SetDataFolderOverride(dir.File("a/b/c"));
  std::string folder = DataFolder();
  ASSERT_TRUE(fs::is_directory(folder));
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(DataFolderTest, ARelativeOverrideIsMadeAbsoluteWhenItIsSet) {
  fs::path previous = fs::current_path();
  fs::current_path(dir.path());
  SetDataFolderOverride("some/relative/folder");
  fs::current_path(previous);
  // Changing the working folder later does not move the data folder.
  EXPECT_EQ(DataFolder(), dir.File("some/relative/folder"));
  EXPECT_TRUE(fs::is_directory(dir.File("some/relative/folder")));
}

TEST_F(DataFolderTest, AFolderThatCannotBeMadeIsReportedOnceAndWritesFail) {
  WriteRaw(dir.File("file"), "x");
  SetDataFolderOverride(dir.File("file/data"));
  LogCapture log;
  EXPECT_EQ(DataFolder(), dir.File("file/data"));
  EXPECT_EQ(DataFolder(), dir.File("file/data"));
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_FALSE(WriteFileAtomic(JoinPath(DataFolder(), "x.json"), std::string_view("x")));
}

TEST(JoinPath, JoinsWithExactlyOneSlash) {
  EXPECT_EQ(JoinPath("/a", "b.png"), "/a/b.png");
  EXPECT_EQ(JoinPath("/a/", "b.png"), "/a/b.png");
  EXPECT_EQ(JoinPath("/a", "/b.png"), "/a/b.png");
  EXPECT_EQ(JoinPath("", "b.png"), "b.png");
  EXPECT_EQ(JoinPath("/", "b"), "/b");
}

}  // namespace
}  // namespace plimsy::platform
