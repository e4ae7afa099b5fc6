// A small program that starts crash reporting as the application does and then crashes on
// purpose, so that the tests can look at what a real crash leaves behind.
//   crash_helper DATA_FOLDER null|abort|throw|fpe|ill|trap on|off
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/crash_reporting.h"
#include "platform/files.h"

using namespace plimsy::platform;

namespace {

// Out of the sanitizers' sight: the point is the signal itself.
__attribute__((noinline, no_sanitize("address", "undefined"))) void WriteThrough(int* p) {
  *reinterpret_cast<volatile int*>(p) = 1;
}

__attribute__((noinline, no_sanitize("undefined"))) int Divide(int a, int b) {
  // Both read at run time: an optimiser turns 1 / x into a comparison that never traps.
  volatile int dividend = a, divisor = b;
  return dividend / divisor;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  SetDataFolderOverride(argv[1]);
  bool on = std::strcmp(argv[3], "on") == 0;
  CrashReporting::SetLogLevel(CrashLogLevel::Info);
  CrashReporting::CheckAndFixDependenciesAsync([on](DependencyStatus status) {
    if (status != DependencyStatus::Available) return;
    CrashReporting::CreateDefaultApp();
    CrashReporting::SetReportUncaughtExceptionsAsFatal(true);
    CrashReporting::SetCrashCollectionEnabled(on);
    CrashReporting::SetAnalyticsCollectionEnabled(on);
  });
  CrashReporting::WaitForDependencyChecks();
  CrashReporting::Log("opened the drawing board");
  std::string mode = argv[2];
  int* nothing = argc > 100 ? &argc : nullptr;
  if (mode == "null") WriteThrough(nothing);
  if (mode == "abort") std::raise(SIGABRT);
  if (mode == "fpe") std::printf("%d\n", Divide(argc + 3, argc - 4));
  if (mode == "ill") __builtin_trap();  // an undefined instruction (ud2 on x86)
  if (mode == "trap") std::raise(SIGTRAP);
  if (mode == "throw") throw std::runtime_error("the page could not be made");
  return 0;
}
