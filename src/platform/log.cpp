#include "platform/log.h"

#include <charconv>
#include <cstdio>
#include <mutex>
#include <set>
#include <system_error>

#include "util/math.h"

namespace plimsy::platform {
namespace {

struct LogState {
  std::mutex mutex;
  LogSink sink;
  ErrorHook errorHook;
  std::set<std::string, std::less<>> onceKeys;
  LogLevel minimum = LogLevel::Info;
};

LogState& State() {
  static LogState state;
  return state;
}

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "INFO";
    case LogLevel::Warning:
      return "WARN";
    case LogLevel::Error:
      return "ERROR";
  }
  return "?";
}

}  // namespace

void Log(LogLevel level, std::string_view line) {
  LogState& s = State();
  LogSink sink;
  ErrorHook hook;
  LogLevel minimum;
  {
    std::lock_guard lock(s.mutex);
    sink = s.sink;
    hook = s.errorHook;
    minimum = s.minimum;
  }
  if (sink) {
    sink(level, line);
  } else if (level >= minimum) {
    std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(line.size()),
                 line.data());
  }
  if (level == LogLevel::Error && hook) hook(line);
}

void LogOnce(LogLevel level, std::string_view key, std::string_view line) {
  LogState& s = State();
  {
    std::lock_guard lock(s.mutex);
    if (!s.onceKeys.emplace(key).second) return;
  }
  Log(level, line);
}

LogSink SetLogSink(LogSink sink) {
  std::lock_guard lock(State().mutex);
  LogSink previous = std::move(State().sink);
  State().sink = std::move(sink);
  return previous;
}

ErrorHook SetErrorHook(ErrorHook hook) {
  std::lock_guard lock(State().mutex);
  ErrorHook previous = std::move(State().errorHook);
  State().errorHook = std::move(hook);
  return previous;
}

void SetMinimumLogLevel(LogLevel level) {
  std::lock_guard lock(State().mutex);
  State().minimum = level;
}


#ifdef PLIMSY_DEBUG_LOGGING
void WriteDebugLine(int level, const std::string& text) {
  Log(level == 0 ? LogLevel::Info : level == 1 ? LogLevel::Warning : LogLevel::Error, text);
}
#endif

}  // namespace plimsy::platform
