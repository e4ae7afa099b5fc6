#include "platform/crash_reporting.h"

#include <mutex>

#include "platform/log.h"

namespace plimsy::platform {
namespace {
std::mutex storeMutex;  // errors may be reported from an engine on another thread
std::vector<CrashReport>& Store() {
  static std::vector<CrashReport> reports;
  return reports;
}
void Keep(CrashReport r) {
  std::lock_guard lock(storeMutex);
  auto& s = Store();
  if (s.size() >= 100) s.erase(s.begin());
  s.push_back(std::move(r));
}
}  // namespace

void CrashReporting::Log(std::string_view line) {
  LogWarning(line);
  Keep({CrashReport::Kind::LogLine, std::string(line)});
}

void CrashReporting::RecordException(const std::exception& error) {
  RecordException(std::string_view(error.what()));
}

void CrashReporting::RecordException(std::string_view description) {
  LogError(std::string("non-fatal error: ") + std::string(description));
  Keep({CrashReport::Kind::Exception, std::string(description)});
}

const std::vector<CrashReport>& CrashReporting::Reports() {
  return Store();
}
void CrashReporting::ClearReports() {
  std::lock_guard lock(storeMutex);
  Store().clear();
}

}  // namespace plimsy::platform
