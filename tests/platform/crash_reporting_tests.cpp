#include "platform/crash_reporting.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/test_support.h"

extern char** environ;

namespace plimsy::platform {
namespace {

using plimsy::testing::LogCapture;
using plimsy::testing::ReadRaw;
using plimsy::testing::TempDir;
using plimsy::testing::WriteRaw;

class CrashReportingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CrashReporting::ResetForTesting();
    SetDataFolderOverride(dir.path());
  }
  void TearDown() override {
    CrashReporting::ResetForTesting();
    SetDataFolderOverride({});
  }
  std::string Folder() const { return dir.File(kReportsFolderName); }
  std::vector<FileInfo> ReportFiles() const { return ListFiles(Folder(), "crash-*.txt"); }

  // Runs the crash helper with no core dump; returns the signal that ended it (0: exited).
  int RunHelper(const char* mode, const char* collection) {
    std::vector<std::string> args = {PLIMSY_CRASH_HELPER, dir.path(), mode, collection};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    rlimit noCore{0, 0};
    rlimit saved{};
    getrlimit(RLIMIT_CORE, &saved);
    setrlimit(RLIMIT_CORE, &noCore);  // inherited by the child
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    setrlimit(RLIMIT_CORE, &saved);
    EXPECT_EQ(spawned, 0);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }

  TempDir dir;
};

// Each fatal way out leaves exactly one report naming it, with the log trail and nothing of
// the drawing; the next start reads it.
TEST_F(CrashReportingTest, ARealCrashLeavesOneReportThatTheNextStartReads) {
  struct Case {
    const char* mode;
    int signal;
    const char* kind;
    const char* detail;
  };
  for (const Case& c :
       {Case{"null", SIGSEGV, "fatal signal", "SIGSEGV"},
        Case{"abort", SIGABRT, "fatal signal", "SIGABRT"},
        Case{"fpe", SIGFPE, "fatal signal", "SIGFPE"},
        Case{"ill", SIGILL, "fatal signal", "SIGILL"},
        Case{"trap", SIGTRAP, "fatal signal", "SIGTRAP"},
        Case{"throw", SIGABRT, "uncaught exception", "the page could not be made"}}) {
    SCOPED_TRACE(c.mode);
    for (const FileInfo& f : ReportFiles()) DeleteFile(f.path);
    EXPECT_EQ(RunHelper(c.mode, "on"), c.signal);
    std::vector<FileInfo> files = ReportFiles();
    ASSERT_EQ(files.size(), 1u);
    std::string text = ReadRaw(files[0].path);
    EXPECT_NE(text.find(std::string("kind: ") + c.kind), std::string::npos) << text;
    EXPECT_NE(text.find(c.detail), std::string::npos) << text;
    EXPECT_NE(text.find("opened the drawing board"), std::string::npos) << "the log trail";
    EXPECT_EQ(ListFiles(Folder(), ".*").size(), 0u) << "no temporary file left";

    CrashReporting::ResetForTesting();
    LogCapture log;
    CrashReporting::CreateDefaultApp();
    std::vector<StoredCrashReport> previous = CrashReporting::PreviousReports();
    ASSERT_EQ(previous.size(), 1u);
    EXPECT_EQ(previous[0].kind, c.kind);
    EXPECT_NE(previous[0].detail.find(c.detail), std::string::npos);
    EXPECT_GT(previous[0].unixMillis, 0);
    EXPECT_EQ(log.lines().size(), 1u) << "one line about the earlier crash";
    CrashReporting::ResetForTesting();
  }
}

TEST_F(CrashReportingTest, WithCollectionOffACrashLeavesNoReport) {
  EXPECT_EQ(RunHelper("null", "off"), SIGSEGV);
  EXPECT_TRUE(ReportFiles().empty());
}

TEST_F(CrashReportingTest, DebugBuildsKeepCollectionOffEvenWhenTheCheckSucceeds) {
  // What the application's start-up does with the default switches of this build.
  DependencyStatus seen = DependencyStatus::UnavailableFolder;
  CrashReporting::CheckAndFixDependenciesAsync([&seen](DependencyStatus status) {
    seen = status;
    if (status != DependencyStatus::Available) return;
    CrashReporting::CreateDefaultApp();
    CrashReporting::SetReportUncaughtExceptionsAsFatal(true);
    CrashReporting::SetCrashCollectionEnabled(kCollectionOnByDefault);
    CrashReporting::SetAnalyticsCollectionEnabled(kCollectionOnByDefault);
  });
  CrashReporting::WaitForDependencyChecks();
  EXPECT_EQ(seen, DependencyStatus::Available);
  EXPECT_TRUE(CrashReporting::IsAppCreated());
#ifdef NDEBUG
  EXPECT_TRUE(CrashReporting::IsCrashCollectionEnabled());
#else
  EXPECT_FALSE(CrashReporting::IsCrashCollectionEnabled());
  EXPECT_FALSE(CrashReporting::IsAnalyticsCollectionEnabled());
  CrashReporting::RecordException("a brush failed");
  EXPECT_TRUE(ReportFiles().empty()) << "nothing written while collection is off";
#endif
}

TEST_F(CrashReportingTest, AFolderThatCannotBeMadeIsUnavailable) {
  WriteRaw(dir.File(kReportsFolderName), "a file where the folder should be");
  DependencyStatus seen = DependencyStatus::Available;
  CrashReporting::CheckAndFixDependenciesAsync([&seen](DependencyStatus s) { seen = s; });
  CrashReporting::WaitForDependencyChecks();
  EXPECT_EQ(seen, DependencyStatus::UnavailableFolder);
}

TEST_F(CrashReportingTest, StartKeepsTheNewestTwentyAndSkipsDamagedFiles) {
  mkdir(Folder().c_str(), 0700);
  for (int i = 0; i < 25; ++i) {
    std::string name = "crash-" + std::to_string(1000 + i) + "-1.txt";
    WriteRaw(Folder() + "/" + name,
             "plimsy crash report\nkind: fatal signal\ndetail: SIGBUS\n"
             "time: " +
                 std::to_string(1000 + i) + "\nlog:\n");
  }
  WriteRaw(Folder() + "/crash-9999-1.txt", "\x01\x02 not a report");
  WriteRaw(Folder() + "/.crash-5-1.tmp", "half written");
  LogCapture log;
  CrashReporting::CreateDefaultApp();
  EXPECT_EQ(ReportFiles().size(), kMaxKeptReports);
  EXPECT_TRUE(ListFiles(Folder(), ".crash-*").empty());
  std::vector<StoredCrashReport> previous = CrashReporting::PreviousReports();
  EXPECT_GE(previous.size(), kMaxKeptReports - 1);
  EXPECT_LE(log.lines().size(), 1u);
}

TEST_F(CrashReportingTest, NonFatalReportsAreWrittenWithoutPersonalPathsAndBounded) {
  CrashReporting::CreateDefaultApp();
  CrashReporting::SetCrashCollectionEnabled(true);
  std::string home = std::getenv("HOME") ? std::getenv("HOME") : "/home/someone";
  CrashReporting::Log("reading " + home + "/Pictures/cat.png");
  LogCapture log;
  LogError("the gallery could not be listed");
  for (int i = 0; i < 12; ++i) CrashReporting::RecordException("point 3 of stroke 7 failed");
  std::vector<FileInfo> files = ReportFiles();
  ASSERT_EQ(files.size(), static_cast<size_t>(kMaxNonFatalFilesPerRun));
  std::string text = ReadRaw(files[0].path);
  EXPECT_NE(text.find("kind: non-fatal"), std::string::npos);
  EXPECT_NE(text.find("~/Pictures/cat.png"), std::string::npos) << text;
  EXPECT_NE(text.find("the gallery could not be listed"), std::string::npos)
      << "error lines of the log travel with the report";
  if (home.size() > 1) {
    EXPECT_EQ(text.find(home), std::string::npos);
  }
  EXPECT_EQ(CrashReporting::Reports().size(), 13u) << "every report is still kept in memory";
}

}  // namespace
}  // namespace plimsy::platform
