// platform/log.h: the platform's log, for the platform's own notices and for errors that must
// never be lost (a fire-and-forget task that failed, a facility that is unsupported here).
// Main thread, except that writing a line is safe from any thread.
// Backends: [x] stderr  [x] capture (tests install a sink)
//
// The system's debug output goes through Utilities::Print (util/utilities.h), which exists in debug
// builds only. This log stays in release builds on purpose: it carries errors and the notices of
// unsupported facilities, and the error hook is how crash reporting receives them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "util/text.h"

namespace plimsy::platform {

enum class LogLevel { Info, Warning, Error };

// Writes one line at the given level. Error lines also reach the error hook.
void Log(LogLevel level, std::string_view line);
inline void LogInfo(std::string_view line) {
  Log(LogLevel::Info, line);
}
inline void LogWarning(std::string_view line) {
  Log(LogLevel::Warning, line);
}
inline void LogError(std::string_view line) {
  Log(LogLevel::Error, line);
}

// Logs a line once per distinct key for the life of the process (unsupported facilities).
void LogOnce(LogLevel level, std::string_view key, std::string_view line);

// Replaces where lines go (default: standard error). Tests install a sink to capture lines;
// passing an empty function restores the default. Returns the previous sink.
using LogSink = std::function<void(LogLevel, std::string_view)>;
LogSink SetLogSink(LogSink sink);

// Called for every error line after it was written; crash reporting installs itself here.
using ErrorHook = std::function<void(std::string_view)>;
ErrorHook SetErrorHook(ErrorHook hook);

// Lowest level written by the default sink (Info by default; the command-line tools raise it).
void SetMinimumLogLevel(LogLevel level);

}  // namespace plimsy::platform

// ---- Debug printing ----
// "Plimsy:" followed by the text form of a value (util/text.h), at info, warning or error
// level. These exist in debug builds only; call them through PLIMSY_PRINT and friends, which
// in release builds vanish together with the evaluation of their arguments.
#ifdef PLIMSY_DEBUG_LOGGING
namespace plimsy::platform {
void WriteDebugLine(int level, const std::string& text);
template <class T>
void DebugPrint(int level, const T& msg) {
  WriteDebugLine(level, "Plimsy:" + Utilities::ToText(msg));
}
}  // namespace plimsy::platform
#define PLIMSY_PRINT(msg) ::plimsy::platform::DebugPrint(0, msg)
#define PLIMSY_PRINT_WARNING(msg) ::plimsy::platform::DebugPrint(1, msg)
#define PLIMSY_PRINT_ERROR(msg) ::plimsy::platform::DebugPrint(2, msg)
#define PLIMSY_PRINT_LIST(msg) ((void)(msg))
#else
#define PLIMSY_PRINT(msg) ((void)0)
#define PLIMSY_PRINT_WARNING(msg) ((void)0)
#define PLIMSY_PRINT_ERROR(msg) ((void)0)
#define PLIMSY_PRINT_LIST(msg) ((void)0)
#endif

