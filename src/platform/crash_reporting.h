// platform/crash_reporting.h: crash and usage reporting, kept on this machine: log lines that
// travel with reports, non-fatal error reports, and, once collection is on, a last report of an
// uncaught exception or a fatal signal (SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL, SIGTRAP).
// Main thread, except: the dependency check completes on its worker thread, the switches may be
// set from any thread (that completion sets them), and the fatal handlers run on whichever
// thread crashed, with async-signal-safe calls only.
// Backends: [x] log (every line and report also goes to the platform log)
//           [x] report folder "<data folder>/crash-reports" (kReportsFolderName)
//
// Start-up (the order the application follows):
//   1. SetLogLevel(Info);
//   2. CheckAndFixDependenciesAsync(done): on a worker thread, checks that the reports folder
//      can be made and written; done(status) runs on that thread;
//   3. when the status is Available: CreateDefaultApp() (reads what earlier runs left, keeps
//      the newest kMaxKeptReports, installs the fatal handlers), then the switches
//      SetReportUncaughtExceptionsAsFatal and SetCrashCollectionEnabled /
//      SetAnalyticsCollectionEnabled, on in release builds and off in debug builds
//      (kCollectionOnByDefault).
// Before CreateDefaultApp, and while crash collection is off, nothing is written to the folder
// and no handler is installed; reports are kept in memory only (the newest 100, Reports()).
//
// What a report holds: its kind, the signal's name or the exception's type and message, the
// time, the product version, and the newest lines given to Log or written to the platform log
// at error level once the default app exists (at most kBreadcrumbLines, each cut at
// kBreadcrumbChars). Never drawing content, file contents or
// settings; the home folder's path is replaced by "~" in every text, so a user name does not
// travel in a path. At most kMaxNonFatalFilesPerRun non-fatal reports are written per run (a
// failing brush may report on every point); later ones stay in memory only.
//
// Files are "crash-<unix ms>-<pid>.txt", written to a temporary name and renamed, lines of
// "key: value" (see WriteFatal in crash_reporting.cpp). A damaged or foreign file in the folder
// is skipped when reading and removed by the pruning like any other old file.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plimsy::platform {

inline constexpr const char* kReportsFolderName = "crash-reports";
inline constexpr size_t kMaxKeptReports = 20;
inline constexpr size_t kBreadcrumbLines = 16;
inline constexpr size_t kBreadcrumbChars = 200;
inline constexpr int kMaxNonFatalFilesPerRun = 5;
#ifdef NDEBUG
inline constexpr bool kCollectionOnByDefault = true;
#else
inline constexpr bool kCollectionOnByDefault = false;
#endif

struct CrashReport {
  enum class Kind { LogLine, Exception } kind;
  std::string text;
};

// A report found in the folder, as CreateDefaultApp read it.
struct StoredCrashReport {
  std::string fileName;
  std::string kind;    // "fatal signal", "uncaught exception" or "non-fatal"
  std::string detail;  // "SIGSEGV", the exception's type and message, ...
  int64_t unixMillis = 0;
};

enum class CrashLogLevel { Debug, Info, Warning, Error };
enum class DependencyStatus { Available, UnavailableFolder };

class CrashReporting {
 public:
  // ---- Start-up ----
  static void SetLogLevel(CrashLogLevel level);
  static CrashLogLevel GetLogLevel();
  // Starts the check on a worker thread and returns at once; `done` runs on that thread.
  static void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done);
  // Waits for every check started so far (tests, shutdown).
  static void WaitForDependencyChecks();
  // Prepares the reports folder that the last dependency check looked at (the data folder's
  // when none ran); see the top of this header. May be called from the check's completion.
  static void CreateDefaultApp();
  static bool IsAppCreated();
  static void SetReportUncaughtExceptionsAsFatal(bool on);
  static void SetCrashCollectionEnabled(bool on);
  static void SetAnalyticsCollectionEnabled(bool on);
  static bool IsCrashCollectionEnabled();
  static bool IsAnalyticsCollectionEnabled();
  static bool ReportsUncaughtExceptionsAsFatal();
  // The reports folder (empty before CreateDefaultApp).
  static std::string ReportsFolder();
  // What earlier runs left, newest first, read by CreateDefaultApp.
  static std::vector<StoredCrashReport> PreviousReports();

  // ---- Reports ----
  // A log line that travels with the next reports (also written to the platform log).
  static void Log(std::string_view line);
  // A non-fatal error (also written to the platform log at error level).
  static void RecordException(const std::exception& error);
  static void RecordException(std::string_view description);
  static const std::vector<CrashReport>& Reports();
  static void ClearReports();

  // Back to the state at process start (tests): handlers removed, switches off, nothing read.
  static void ResetForTesting();
};

}  // namespace plimsy::platform
