#include "platform/crash_reporting.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <typeinfo>

#include "platform/files.h"
#include "platform/log.h"

#ifndef PLIMSY_VERSION
#define PLIMSY_VERSION "0"
#endif

namespace plimsy::platform {
namespace {

// ---- State read by the fatal handlers ----
// Everything a handler needs is prepared beforehand in fixed buffers: a handler may not
// allocate, lock or format with the C library.

constexpr size_t kPathBytes = 1024;
constexpr size_t kTrailBytes = kBreadcrumbLines * (kBreadcrumbChars + 1) + 64;

char gFolder[kPathBytes];  // the reports folder, set before the handlers are installed
// Two copies of the log trail: the main thread fills the one not in use and then flips the
// index, so a handler always reads a whole trail.
char gTrail[2][kTrailBytes];
std::atomic<int> gTrailIndex{0};
std::atomic<bool> gCrashCollection{false};
std::atomic<bool> gAnalyticsCollection{false};
std::atomic<bool> gUncaughtAsFatal{false};
std::atomic<bool> gFatalWritten{false};
std::atomic<int> gLogLevel{static_cast<int>(CrashLogLevel::Warning)};

// Every signal that ends the program at a fault of its own: a bad access, an abort, arithmetic,
// an undefined instruction (also what __builtin_trap raises) and a breakpoint trap.
constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL, SIGTRAP};
constexpr size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];
struct sigaction gPrevious[kSignalCount];
bool gHandlersInstalled = false;
std::terminate_handler gPreviousTerminate = nullptr;
char* gAltStack = nullptr;

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGABRT:
      return "SIGABRT";
    case SIGFPE:
      return "SIGFPE";
    case SIGBUS:
      return "SIGBUS";
    case SIGILL:
      return "SIGILL";
    case SIGTRAP:
      return "SIGTRAP";
    default:
      return "signal";
  }
}

// Async-signal-safe text building into a fixed buffer.
struct Writer {
  char* out;
  size_t cap;
  size_t n = 0;
  void Put(const char* s) {
    while (*s && n + 1 < cap) out[n++] = *s++;
    out[n] = '\0';
  }
  void Number(int64_t v) {
    char digits[24];
    int i = 0;
    bool negative = v < 0;
    uint64_t u = negative ? static_cast<uint64_t>(-(v + 1)) + 1 : static_cast<uint64_t>(v);
    do {
      digits[i++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u && i < 23);
    if (negative) Put("-");
    while (i > 0 && n + 1 < cap) out[n++] = digits[--i];
    out[n] = '\0';
  }
};

int64_t NowMillis() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Writes one report file with async-signal-safe calls only: open, write, close, rename.
void WriteReportFile(const char* kind, const char* detail) {
  if (!gFolder[0]) return;
  int64_t millis = NowMillis();
  char name[kPathBytes + 64], temp[kPathBytes + 80];
  Writer n{name, sizeof name};
  n.Put(gFolder);
  n.Put("/crash-");
  n.Number(millis);
  n.Put("-");
  n.Number(getpid());
  n.Put(".txt");
  Writer t{temp, sizeof temp};
  t.Put(gFolder);
  t.Put("/.crash-");
  t.Number(millis);
  t.Put("-");
  t.Number(getpid());
  t.Put(".tmp");
  int fd = open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  char head[kBreadcrumbChars * 2 + 256];
  Writer h{head, sizeof head};
  h.Put("plimsy crash report\nkind: ");
  h.Put(kind);
  h.Put("\ndetail: ");
  h.Put(detail);
  h.Put("\ntime: ");
  h.Number(millis);
  h.Put("\nversion: " PLIMSY_VERSION "\nlog:\n");
  const char* trail = gTrail[gTrailIndex.load(std::memory_order_acquire)];
  for (const char* part : {static_cast<const char*>(head), trail}) {
    size_t left = strlen(part);
    while (left > 0) {
      ssize_t w = write(fd, part, left);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) break;
      part += w;
      left -= static_cast<size_t>(w);
    }
  }
  fsync(fd);
  close(fd);
  rename(temp, name);
}

void OnFatalSignal(int sig) {
  if (gCrashCollection.load() && !gFatalWritten.exchange(true))
    WriteReportFile("fatal signal", SignalName(sig));
  // SA_RESETHAND put the default action back: raising again ends the process as the signal
  // would have (core dump included).
  raise(sig);
}

// Cuts a text to the trail's line size on a UTF-8 boundary and hides the home folder.
std::string Clean(std::string_view text) {
  std::string s(text);
  if (const char* home = std::getenv("HOME"); home && std::strlen(home) > 1) {
    std::string h = home;
    for (size_t at = s.find(h); at != std::string::npos; at = s.find(h, at + 1))
      s.replace(at, h.size(), "~");
  }
  for (char& c : s)
    if (c == '\n' || c == '\r' || static_cast<unsigned char>(c) < 0x20) c = ' ';
  if (s.size() > kBreadcrumbChars) {
    size_t cut = kBreadcrumbChars;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    s.resize(cut);
  }
  return s;
}

[[noreturn]] void OnTerminate() {
  if (gCrashCollection.load() && gUncaughtAsFatal.load() && !gFatalWritten.exchange(true)) {
    std::string detail = "unknown";
    if (std::exception_ptr error = std::current_exception()) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        detail = std::string(typeid(e).name()) + ": " + e.what();
      } catch (...) {
        detail = "an exception that is not a std::exception";
      }
    }
    WriteReportFile("uncaught exception", Clean(detail).c_str());
  }
  if (gPreviousTerminate) gPreviousTerminate();
  std::abort();
}

// ---- Main-thread state ----

struct State {
  std::mutex mutex;         // guards what the dependency check's thread may touch
  std::mutex trailMutex;    // guards the trail: error lines may come from any thread
  std::mutex reportsMutex;  // reports may come from an engine on another thread (the export)
  std::vector<CrashReport> reports;
  std::vector<std::string> trail;
  std::vector<StoredCrashReport> previous;
  std::vector<std::thread> checks;
  std::string folder;
  std::string checkedFolder;  // the folder the last check looked at (set on the main thread)
  bool appCreated = false;
  int nonFatalFiles = 0;
};

State& S() {
  static State* state = new State;  // never destroyed: a handler may run during exit
  return *state;
}

void Keep(CrashReport r) {
  std::lock_guard lock(S().reportsMutex);
  auto& s = S().reports;
  if (s.size() >= 100) s.erase(s.begin());
  s.push_back(std::move(r));
}

// Rebuilds the trail buffer that the handlers read (with trailMutex held).
void PublishTrail() {
  int next = 1 - gTrailIndex.load(std::memory_order_relaxed);
  Writer w{gTrail[next], kTrailBytes};
  for (const std::string& line : S().trail) {
    w.Put(line.c_str());
    w.Put("\n");
  }
  gTrailIndex.store(next, std::memory_order_release);
}

// An own stack for the handlers on the calling thread (the main thread, which starts the
// dependency check), so that a stack overflow there can still be reported.
void EnsureAltStack() {
  if (gAltStack) return;
  size_t size = std::max<size_t>(SIGSTKSZ, 64 * 1024);
  gAltStack = static_cast<char*>(std::malloc(size));
  if (!gAltStack) return;
  stack_t stack{};
  stack.ss_sp = gAltStack;
  stack.ss_size = size;
  sigaltstack(&stack, nullptr);
}

void AddToTrail(std::string_view line) {
  State& s = S();
  std::lock_guard lock(s.trailMutex);
  s.trail.push_back(Clean(line));
  if (s.trail.size() > kBreadcrumbLines) s.trail.erase(s.trail.begin());
  PublishTrail();
}

void InstallHandlers() {
  if (gHandlersInstalled) return;
  gHandlersInstalled = true;
  for (size_t i = 0; i < kSignalCount; ++i) {
    struct sigaction action {};
    action.sa_handler = &OnFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
    sigaction(kSignals[i], &action, &gPrevious[i]);
  }
  gPreviousTerminate = std::set_terminate(&OnTerminate);
}

void RemoveHandlers() {
  if (!gHandlersInstalled) return;
  for (size_t i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &gPrevious[i], nullptr);
  std::set_terminate(gPreviousTerminate);
  gPreviousTerminate = nullptr;
  gHandlersInstalled = false;
}

// "key: value" lines of a report file; false when it is not one.
bool ParseReport(const std::string& name, const std::string& text, StoredCrashReport& out) {
  if (text.rfind("plimsy crash report\n", 0) != 0) return false;
  out.fileName = name;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    if (line == "log:") break;
    size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon), value = line.substr(colon + 2);
    if (key == "kind") out.kind = value;
    if (key == "detail") out.detail = value;
    if (key == "time") out.unixMillis = std::strtoll(value.c_str(), nullptr, 10);
  }
  return !out.kind.empty();
}

// Keeps the newest kMaxKeptReports report files (and removes left-over temporary ones).
void Prune(const std::string& folder) {
  for (const FileInfo& f : ListFiles(folder, ".crash-*.tmp")) DeleteFile(f.path);
  std::vector<FileInfo> files = ListFiles(folder, "crash-*.txt");
  // Names carry the time in milliseconds; the listing is newest first by creation time.
  for (size_t i = kMaxKeptReports; i < files.size(); ++i) DeleteFile(files[i].path);
}

bool FolderUsable(const std::string& folder) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  std::string probe = JoinPath(folder, ".write-check");
  int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = write(fd, "ok", 2) == 2;
  close(fd);
  unlink(probe.c_str());
  return ok;
}

void WriteNonFatal(const std::string& description) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  if (!gCrashCollection.load() || !s.appCreated) return;
  if (s.nonFatalFiles >= kMaxNonFatalFilesPerRun) return;
  ++s.nonFatalFiles;
  std::string body = "plimsy crash report\nkind: non-fatal\ndetail: " + Clean(description) +
                     "\ntime: " + std::to_string(NowMillis()) +
                     "\nversion: " PLIMSY_VERSION "\nlog:\n";
  {
    std::lock_guard trailLock(s.trailMutex);
    for (const std::string& line : s.trail) body += line + "\n";
  }
  std::string name = "crash-" + std::to_string(NowMillis()) + "-" + std::to_string(getpid()) + "-" +
                     std::to_string(s.nonFatalFiles) + ".txt";
  if (WriteFileAtomic(JoinPath(s.folder, name), body)) Prune(s.folder);
}

}  // namespace

// ---- Start-up -------------------------------------------------------------------------------

void CrashReporting::SetLogLevel(CrashLogLevel level) {
  gLogLevel.store(static_cast<int>(level));
}

CrashLogLevel CrashReporting::GetLogLevel() {
  return static_cast<CrashLogLevel>(gLogLevel.load());
}

void CrashReporting::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
  std::string folder = JoinPath(DataFolder(), kReportsFolderName);
  EnsureAltStack();
  std::lock_guard lock(S().mutex);
  S().checkedFolder = folder;
  S().checks.emplace_back([folder, done = std::move(done)] {
    DependencyStatus status =
        FolderUsable(folder) ? DependencyStatus::Available : DependencyStatus::UnavailableFolder;
    if (done) done(status);
  });
}

void CrashReporting::WaitForDependencyChecks() {
  std::vector<std::thread> checks;
  {
    std::lock_guard lock(S().mutex);
    checks.swap(S().checks);
  }
  for (std::thread& t : checks)
    if (t.joinable()) t.join();
}

void CrashReporting::CreateDefaultApp() {
  State& s = S();
  std::lock_guard lock(s.mutex);
  if (s.appCreated) return;
  // Called from the check's completion, off the main thread: use the folder it checked.
  std::string folder =
      !s.checkedFolder.empty() ? s.checkedFolder : JoinPath(DataFolder(), kReportsFolderName);
  if (folder.size() + 1 > kPathBytes) return;
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    LogWarning("The crash reports folder could not be made; reports stay in memory");
  s.folder = folder;
  std::memcpy(gFolder, folder.c_str(), folder.size() + 1);
  Prune(folder);
  s.previous.clear();
  for (const FileInfo& f : ListFiles(folder, "crash-*.txt")) {
    TextReadResult text = ReadText(f.path, 64 * 1024);
    StoredCrashReport report;
    if (text && ParseReport(f.name, text.data, report)) s.previous.push_back(std::move(report));
  }
  std::sort(s.previous.begin(), s.previous.end(),
            [](const auto& a, const auto& b) { return a.unixMillis > b.unixMillis; });
  if (!s.previous.empty() && s.previous.front().kind != "non-fatal")
    LogInfo("An earlier run ended with " + s.previous.front().kind + " (" +
            s.previous.front().detail + "); its report is in " + folder);
  {
    std::lock_guard trailLock(s.trailMutex);
    PublishTrail();
  }
  InstallHandlers();
  // Error lines of the platform log travel with the next reports too.
  SetErrorHook([](std::string_view line) { AddToTrail(line); });
  s.appCreated = true;
}

bool CrashReporting::IsAppCreated() {
  std::lock_guard lock(S().mutex);
  return S().appCreated;
}

void CrashReporting::SetReportUncaughtExceptionsAsFatal(bool on) {
  gUncaughtAsFatal.store(on);
}
void CrashReporting::SetCrashCollectionEnabled(bool on) {
  gCrashCollection.store(on);
}
void CrashReporting::SetAnalyticsCollectionEnabled(bool on) {
  gAnalyticsCollection.store(on);
}
bool CrashReporting::IsCrashCollectionEnabled() {
  return gCrashCollection.load();
}
bool CrashReporting::IsAnalyticsCollectionEnabled() {
  return gAnalyticsCollection.load();
}
bool CrashReporting::ReportsUncaughtExceptionsAsFatal() {
  return gUncaughtAsFatal.load();
}

std::string CrashReporting::ReportsFolder() {
  std::lock_guard lock(S().mutex);
  return S().folder;
}

std::vector<StoredCrashReport> CrashReporting::PreviousReports() {
  std::lock_guard lock(S().mutex);
  return S().previous;
}

// ---- Reports --------------------------------------------------------------------------------

void CrashReporting::Log(std::string_view line) {
  LogWarning(line);
  Keep({CrashReport::Kind::LogLine, std::string(line)});
  AddToTrail(line);
}

void CrashReporting::RecordException(const std::exception& error) {
  RecordException(std::string_view(error.what()));
}

void CrashReporting::RecordException(std::string_view description) {
  LogError(std::string("non-fatal error: ") + std::string(description));
  Keep({CrashReport::Kind::Exception, std::string(description)});
  WriteNonFatal(std::string(description));
}

const std::vector<CrashReport>& CrashReporting::Reports() {
  return S().reports;
}
void CrashReporting::ClearReports() {
  std::lock_guard lock(S().reportsMutex);
  S().reports.clear();
}

void CrashReporting::ResetForTesting() {
  WaitForDependencyChecks();
  State& s = S();
  std::lock_guard lock(s.mutex);
  RemoveHandlers();
  if (s.appCreated) SetErrorHook({});
  gCrashCollection = false;
  gAnalyticsCollection = false;
  gUncaughtAsFatal = false;
  gFatalWritten = false;
  gLogLevel = static_cast<int>(CrashLogLevel::Warning);
  gFolder[0] = '\0';
  s.reports.clear();
  s.previous.clear();
  s.folder.clear();
  s.checkedFolder.clear();
  s.appCreated = false;
  s.nonFatalFiles = 0;
  std::lock_guard trailLock(s.trailMutex);
  s.trail.clear();
  PublishTrail();
}

}  // namespace plimsy::platform
