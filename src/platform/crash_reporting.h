// platform/crash_reporting.h: non-fatal error reports and log lines for crash reporting.
// Reports from any engine's thread (they are kept behind a lock); Reports() on the main thread.
// The fatal-signal handler (later) runs on any thread.
// Backends: [x] log (every report also goes to the platform log)  [ ] report folder (later)
//
// Reports are kept in memory for the session (the newest 100) so that a later report writer
// and tests can read them.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace plimsy::platform {

struct CrashReport {
  enum class Kind { LogLine, Exception } kind;
  std::string text;
};

class CrashReporting {
 public:
  // A log line that travels with the next reports (also written to the platform log).
  static void Log(std::string_view line);
  // A non-fatal error (also written to the platform log at error level).
  static void RecordException(const std::exception& error);
  static void RecordException(std::string_view description);
  static const std::vector<CrashReport>& Reports();
  static void ClearReports();
};

}  // namespace plimsy::platform
