#include "services/crash_reporting_controller.h"

namespace plimsy {

void CrashReportingController::StartCrashReporting() {
  using platform::CrashReporting;
  CrashReporting::SetLogLevel(platform::CrashLogLevel::Info);
  bool collect = collectionEnabled;
  // The completion runs on the check's thread and touches only the service's own switches.
  CrashReporting::CheckAndFixDependenciesAsync([collect](platform::DependencyStatus status) {
    if (status != platform::DependencyStatus::Available) return;
    CrashReporting::CreateDefaultApp();
    CrashReporting::SetReportUncaughtExceptionsAsFatal(true);
    CrashReporting::SetAnalyticsCollectionEnabled(collect);
    CrashReporting::SetCrashCollectionEnabled(collect);
  });
}

}  // namespace plimsy
