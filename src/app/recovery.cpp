#include "app/recovery.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <system_error>
#include <utility>

#include "platform/files.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/worker.h"
#include "recording/drawing_json.h"
#include "util/text.h"

namespace plimsy {

namespace {

constexpr std::string_view kPrefix = "recovery";
constexpr std::string_view kSuffix = ".json";

bool IsStemCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == ' ' || c == '.';
}

double Now() {
  return platform::Engine::Current().Time();
}

// The name an earlier version gave the file of a page with this stem: the stem in the name
// when it was short and plain enough.
std::string OldRecoveryFileName(const std::string& stem) {
  bool usable = !stem.empty() && stem.size() <= 200 && stem != "." && stem != ".." &&
                std::all_of(stem.begin(), stem.end(), IsStemCharacter);
  return std::string(kPrefix) + (usable ? "-" + stem : std::string()) + std::string(kSuffix);
}

// The beginning of a recovery file that carries its page's stem.
constexpr std::string_view kStemHead = "{\"StemBytes\":\"";

bool IsStemADrawingCouldHave(std::string_view stem) {
  return !stem.empty() && stem.size() <= kMaxStemBytes && stem != "." && stem != ".." &&
         stem.find('/') == std::string_view::npos && stem.find('\0') == std::string_view::npos;
}

// The drawing file's text inside a recovery file's text (the stem taken out).
std::string DrawingTextOf(std::string text) {
  if (!text.starts_with(kStemHead)) return text;
  size_t end = text.find("\",", kStemHead.size());
  if (end == std::string::npos) return text;
  text.erase(1, end + 2 - 1);
  return text;
}

// The first bytes of a file (fewer when it is shorter; none when it cannot be read).
std::string ReadHead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string head(kRecoveryHeadBytes, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(std::max<std::streamsize>(0, in.gcount())));
  return head;
}

// Removes every recovery file of the folder (worker thread: no log).
void RemoveRecoveryFiles(const std::string& folder) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (StemOfRecoveryFile(entry.path().filename().string()))
      std::filesystem::remove(entry.path(), ec);
}

}  // namespace

std::string RecoveryText(const std::string& stem, std::string drawingJson) {
  if (!IsStemADrawingCouldHave(stem) || !drawingJson.starts_with('{') || drawingJson.size() < 2)
    return drawingJson;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string head(kStemHead);
  for (unsigned char c : stem) {
    head += kDigits[c >> 4];
    head += kDigits[c & 15];
  }
  head += "\",";
  drawingJson.replace(0, 1, head);
  return drawingJson;
}

std::optional<std::string> RecoveryStemOf(std::string_view head) {
  if (!head.starts_with(kStemHead)) return std::nullopt;
  head.remove_prefix(kStemHead.size());
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string stem;
  size_t i = 0;
  for (; i + 1 < head.size() && head[i] != '"'; i += 2) {
    int high = digit(head[i]), low = digit(head[i + 1]);
    if (high < 0 || low < 0 || stem.size() >= kMaxStemBytes) return std::nullopt;
    stem += static_cast<char>(high * 16 + low);
  }
  if (i >= head.size() || head[i] != '"' || !IsStemADrawingCouldHave(stem)) return std::nullopt;
  return stem;
}

std::optional<std::string> StemOfRecoveryFile(const std::string& name) {
  if (name.size() < kPrefix.size() + kSuffix.size() || name.rfind(kPrefix, 0) != 0 ||
      name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
    return std::nullopt;
  std::string middle = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  if (middle.empty()) return std::string();
  if (middle[0] != '-') return std::nullopt;
  std::string stem = middle.substr(1);
  if (OldRecoveryFileName(stem) != name) return std::nullopt;
  return stem;
}

platform::Task<std::optional<RecoveredDrawing>> FindRecoveryAsync(std::string dataFolder) {
  std::string folder = platform::JoinPath(dataFolder, kRecoveryFolder);
  for (const platform::FileInfo& file : platform::ListFiles(folder, "recovery*.json")) {
    std::optional<std::string> stem = StemOfRecoveryFile(file.name);
    if (!stem) continue;
    std::optional<RecoveredDrawing> found;
    try {
      auto load = SerializableRecordedCommands::LoadAsync(file.path);
      SerializableRecordedCommands commands = co_await load;
      // The stem the file carries inside, else the one in its name.
      std::string kept = RecoveryStemOf(ReadHead(file.path)).value_or(*stem);
      found = RecoveredDrawing{std::move(commands), std::move(kept), file.path};
    } catch (const std::exception& e) {
      // Never in the way of the next start: set aside, where it can still be looked at.
      std::error_code ec;
      std::filesystem::rename(file.path, file.path + ".damaged", ec);
      platform::LogWarning("the recovery drawing " + Utilities::ShortQuote(file.name, 120) +
                           " cannot be read and was set aside (" + e.what() + ")");
      continue;
    }
    // Only a page with something on it is worth recovering.
    if (found->commands.CapturedCommands().size() > 1) co_return found;
  }
  co_return std::nullopt;
}

platform::Task<void> RestoreRecoveryAsync(DrawingScene& scene, RecoveredDrawing drawing,
                                          std::function<void()> onPageReplaced) {
  auto open = scene.OpenCommandsAsync(std::move(drawing.commands), std::move(onPageReplaced));
  co_await open;
  scene.board->IsDirty = true;  // still not saved
}

// ---- DrawingRecovery --------------------------------------------------------------------------

// A copy of the page's list in plain data, which the worker thread can turn into the file's text
// while the main thread goes on (the commands themselves are main-thread data). It grows by the
// commands added since the last frame; the worker holds it only while it writes.
struct DrawingRecovery::Snapshot {
  enum class Kind : uint8_t { Page, Stroke, Point, Plain };
  struct Element {
    Kind kind;
    uint32_t index;  // into strokes or points; a plain command's id
  };
  struct StrokeData {
    int32_t id, layer;
    std::string brush;
    Color color;
    Vector3 input, drawn;
    float startPressure;
  };
  struct PointData {
    int32_t id;
    uint32_t stroke;
    Vector3 input, previous;
    float speed, pressure;
  };
  // Deques: they grow without moving what they hold, so a long page never costs a frame the
  // copy of all of it.
  std::deque<Element> elements;
  std::deque<StrokeData> strokes;
  std::deque<PointData> points;

  // Main thread only: what the copy was made from.
  std::vector<std::shared_ptr<StrokeCommand>> strokeCommands;  // for their undone flags
  const Command* first = nullptr;
  const Command* last = nullptr;
  size_t copied = 0;
  const StrokeCommand* lastStroke = nullptr;  // the stroke of the newest points, and its index
  uint32_t lastStrokeIndex = 0;

  void Clear() {
    elements.clear();
    strokes.clear();
    points.clear();
    strokeCommands.clear();
    first = last = lastStroke = nullptr;
    copied = 0;
  }

  uint32_t StrokeIndex(const std::shared_ptr<StrokeCommand>& s) {
    if (s.get() == lastStroke) return lastStrokeIndex;
    for (size_t i = strokeCommands.size(); i-- > 0;) {
      if (strokeCommands[i].get() == s.get()) {
        lastStroke = s.get();
        lastStrokeIndex = static_cast<uint32_t>(i);
        return lastStrokeIndex;
      }
    }
    // A point whose stroke is not in the list (the file form writes it inline).
    strokes.push_back({s->Id(), s->Layer(), s->BrushDrawer(), s->StrokeColor(), s->InputPoint(),
                       s->DrawnPoint(), s->StartPressure()});
    strokeCommands.push_back(s);
    lastStroke = s.get();
    lastStrokeIndex = static_cast<uint32_t>(strokes.size() - 1);
    return lastStrokeIndex;
  }

  void Add(const std::shared_ptr<Command>& c) {
    if (auto* p = dynamic_cast<ProccessPointCommand*>(c.get())) {
      uint32_t s = p->Stroke() ? StrokeIndex(p->Stroke()) : 0;
      elements.push_back({Kind::Point, static_cast<uint32_t>(points.size())});
      points.push_back(
          {p->Id(), s, p->InputPoint(), p->PreviousDrawnPoint(), p->Speed(), p->Pressure()});
    } else if (auto s = std::dynamic_pointer_cast<StrokeCommand>(c)) {
      elements.push_back({Kind::Stroke, StrokeIndex(s)});
    } else if (dynamic_cast<PageCommand*>(c.get())) {
      elements.push_back({Kind::Page, 0});  // its values are read at every write
    } else {
      elements.push_back({Kind::Plain, static_cast<uint32_t>(c->Id())});
    }
  }

  // The file's text (worker thread): the commands built again from the copy, privately.
  std::string Text(const std::optional<std::shared_ptr<PageCommand>>& page,
                   const std::vector<uint8_t>& undone, const std::string& tag,
                   const std::string& stem) const {
    std::vector<std::shared_ptr<StrokeCommand>> built(strokes.size());
    for (size_t i = 0; i < strokes.size(); ++i) {
      const StrokeData& d = strokes[i];
      auto s = std::make_shared<StrokeCommand>(d.id, d.brush, d.layer, d.color, d.input,
                                               d.startPressure);
      s->SetDrawnPoint(d.drawn);
      s->SetIsUndone(i < undone.size() && undone[i]);
      built[i] = s;
    }
    std::vector<std::shared_ptr<Command>> list;
    list.reserve(elements.size());
    for (const Element& e : elements) {
      switch (e.kind) {
        case Kind::Page:
          if (page && *page) list.push_back(*page);
          break;
        case Kind::Stroke:
          list.push_back(built[e.index]);
          break;
        case Kind::Point: {
          const PointData& d = points[e.index];
          auto p = std::make_shared<ProccessPointCommand>(d.id, built[d.stroke], d.input, d.speed,
                                                          d.pressure);
          p->SetPreviousDrawnPoint(d.previous);
          list.push_back(std::move(p));
          break;
        }
        case Kind::Plain:
          list.push_back(std::make_shared<Command>(static_cast<int32_t>(e.index)));
          break;
      }
    }
    return RecoveryText(stem, WriteDrawingJson(list, tag));
  }
};

std::string DrawingRecovery::Folder() const {
  return platform::JoinPath(dataFolder.empty() ? platform::DataFolder() : dataFolder,
                            kRecoveryFolder);
}

bool DrawingRecovery::FingerDown() const {
  const platform::Input& input = platform::Engine::Current().input();
  return !input.ActiveTouches().empty() || input.Pen().tipPressed;
}

// Everything that a write would change: the list's length and ends, the undo state, the page.
uint64_t DrawingRecovery::Signature() const {
  const auto& list = recorder->recordedCommands().CapturedCommands();
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  mix(list.size());
  mix(reinterpret_cast<uintptr_t>(list.empty() ? nullptr : list.front().get()));
  mix(reinterpret_cast<uintptr_t>(list.empty() ? nullptr : list.back().get()));
  mix(board->UndoCount());
  mix(board->RedoCount() << 32);
  if (!list.empty())
    if (auto* page = dynamic_cast<const PageCommand*>(list.front().get()))
      mix(std::hash<std::string>()(page->BackgroundImage().value_or("")));
  return h;
}

void DrawingRecovery::Update() {
  if (!board || !recorder || !watching) return;
  auto started = std::chrono::steady_clock::now();
  if (!snapshot_) snapshot_ = std::make_shared<Snapshot>();
  uint64_t signature = Signature();
  if (signature != seenSignature_) {
    seenSignature_ = signature;
    lastChange_ = Now();
  }
  if (!board->IsDirty) {
    // Nothing unsaved: no recovery file (a write under way is followed by the removal).
    if (haveFile_) StartRemoval();
    writtenSignature_ = 0;
  } else if (!writing_ && !FingerDown() && !recorder->IsReplaying() &&
             signature != writtenSignature_) {
    CatchUp();
    bool caughtUp = snapshot_->copied == recorder->recordedCommands().CapturedCommands().size();
    double quiet = Now() - lastChange_;
    // After a failed write, not before its wait is over.
    if (caughtUp && quiet >= kQuietSeconds && Now() >= retryAt_) StartWrite();
  }
  double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  longestFrame_ = std::max(longestFrame_, spent);
}

void DrawingRecovery::CatchUp() {
  Snapshot& s = *snapshot_;
  const auto& list = recorder->recordedCommands().CapturedCommands();
  // The list was replaced (a new page, an opened drawing) or lost its end (a stroke taken
  // back): copy it again.
  if (s.copied > 0 && (list.size() < s.copied || list.front().get() != s.first ||
                       list[s.copied - 1].get() != s.last))
    s.Clear();
  // A slice a frame: at most kCopyBudget commands, and no more than kCopySeconds of the frame.
  size_t end = std::min(list.size(), s.copied + kCopyBudget);
  auto started = std::chrono::steady_clock::now();
  size_t i = s.copied;
  while (i < end) {
    size_t slice = std::min(end, i + 512);
    for (; i < slice; ++i) s.Add(list[i]);
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() >=
        kCopySeconds)
      break;
  }
  end = i;
  s.copied = end;
  if (end > 0) {
    s.first = list.front().get();
    s.last = list[end - 1].get();
  }
}

void DrawingRecovery::StartWrite() {
  Snapshot& s = *snapshot_;
  const auto& list = recorder->recordedCommands().CapturedCommands();
  std::optional<std::shared_ptr<PageCommand>> page;
  if (!list.empty())
    if (auto* p = dynamic_cast<PageCommand*>(list.front().get()))
      page = std::make_shared<PageCommand>(p->Id(), p->BackgroundColor(), p->BackgroundImage());
  std::vector<uint8_t> undone(s.strokeCommands.size());
  for (size_t i = 0; i < undone.size(); ++i) undone[i] = s.strokeCommands[i]->IsUndone() ? 1 : 0;
  std::string folder = Folder();
  std::string stem = currentStem ? currentStem() : std::string();
  std::string tag = SerializableRecordedCommands::ModuleTag();
  writing_ = true;
  uint64_t signature = seenSignature_;
  auto job = [](platform::Ref<DrawingRecovery> self, std::shared_ptr<Snapshot> snapshot,
                std::optional<std::shared_ptr<PageCommand>> pageCopy, std::vector<uint8_t> flags,
                std::string into, std::string pageStem, std::string moduleTag,
                uint64_t forSignature) -> platform::Task<void> {
    // What went wrong ("" when written); the log line is written on the main thread.
    std::function<std::string()> write = [snapshot, pageCopy, flags, into, pageStem,
                                          moduleTag]() -> std::string {
      std::string text;
      try {
        text = snapshot->Text(pageCopy, flags, moduleTag, pageStem);
      } catch (const std::exception& e) {
        return std::string("the page holds a value no file can: ") + e.what();
      }
      std::error_code ec;
      std::filesystem::create_directories(into, ec);
      std::string error;
      if (!platform::TryWriteFileAtomic(platform::JoinPath(into, kRecoveryFileName), text, error))
        return error;
      // Only the newest recovery file is kept.
      for (const auto& entry : std::filesystem::directory_iterator(into, ec)) {
        std::string other = entry.path().filename().string();
        if (other != kRecoveryFileName && StemOfRecoveryFile(other))
          std::filesystem::remove(entry.path(), ec);
      }
      return {};
    };
    auto running = platform::RunOnWorkerAsync(std::move(write));
    std::string error;
    try {
      error = co_await running;
    } catch (const std::exception& e) {
      error = e.what();
      if (error.empty()) error = "the write stopped";
    }
    if (!self) co_return;  // the component went away meanwhile
    DrawingRecovery& r = *self;
    r.writing_ = false;
    ++r.writesTried_;
    if (error.empty()) {
      ++r.writesDone_;
      r.writtenSignature_ = forSignature;
      r.haveFile_ = true;
      if (r.failureLogged_) platform::LogInfo("the unsaved drawing is kept for recovery again");
      r.failureLogged_ = false;
      r.retryAt_ = 0;
      r.retryDelay_ = kFirstRetrySeconds;
    } else {
      // A read-only or full folder stays so for a while: wait longer each time, rather than
      // writing the whole page again every frame, and say it once.
      r.retryAt_ = Now() + r.retryDelay_;
      r.retryDelay_ = std::min(kMaxRetrySeconds, r.retryDelay_ * 2);
      if (!r.failureLogged_)
        platform::LogWarning("the unsaved drawing cannot be kept for recovery in " + into + " (" +
                             error + "); trying again later");
      r.failureLogged_ = true;
    }
  };
  haveFile_ = true;
  platform::FireAndForget(
      job(platform::Ref<DrawingRecovery>(this), snapshot_, std::move(page), std::move(undone),
          std::move(folder), std::move(stem), std::move(tag), signature),
      "write the recovery drawing");
}

void DrawingRecovery::StartRemoval() {
  haveFile_ = false;
  std::string folder = Folder();
  std::function<void()> remove = [folder]() { RemoveRecoveryFiles(folder); };
  // In order after any write still under way, on the same worker thread.
  platform::detail::RunOnWorker(std::move(remove));
}

// Only a file of this page is removed or renamed: one from the last run that waits for the next
// start (a drawing was named at start) is left alone.
void DrawingRecovery::Settle() {
  if (watching && haveFile_ && board && !board->IsDirty) {
    StartRemoval();
    writtenSignature_ = 0;
  }
}

platform::Task<void> DrawingRecovery::SettleAsync() {
  // A file from the last run not read yet stays; a page with unsaved strokes keeps its file.
  if (!watching || !haveFile_ || !board || board->IsDirty) co_return;
  haveFile_ = false;
  writtenSignature_ = 0;
  std::string folder = Folder();
  std::function<bool()> remove = [folder]() {
    RemoveRecoveryFiles(folder);
    return true;
  };
  // The same worker thread as the writes: after any write under way.
  auto running = platform::RunOnWorkerAsync(std::move(remove));
  co_await running;
}

platform::Task<bool> DrawingRecovery::StemChosenAsync(std::string stem) {
  if (!watching || !haveFile_ || !IsStemADrawingCouldHave(stem)) co_return true;
  std::string folder = Folder();
  // What went wrong ("" when the file carries the stem now, or there is none).
  std::function<std::string()> give = [folder, stem]() -> std::string {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
      if (StemOfRecoveryFile(entry.path().filename().string()) && entry.is_regular_file(ec))
        files.push_back(entry.path());
    if (files.empty()) return {};
    // The newest is the page's (a write keeps only one; an earlier version's may be beside it).
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
      std::error_code e;
      return std::filesystem::last_write_time(a, e) > std::filesystem::last_write_time(b, e);
    });
    const std::string target = platform::JoinPath(folder, kRecoveryFileName);
    std::string error;
    if (files.front().filename() != kRecoveryFileName || RecoveryStemOf(ReadHead(target)) != stem) {
      std::ifstream in(files.front(), std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!in.good() && !in.eof()) return "it cannot be read";
      if (!platform::TryWriteFileAtomic(target, RecoveryText(stem, DrawingTextOf(std::move(text))),
                                        error))
        return error;
    }
    for (const auto& other : files)
      if (other.filename() != kRecoveryFileName) std::filesystem::remove(other, ec);
    return {};
  };
  auto running = platform::RunOnWorkerAsync(std::move(give));
  std::string error;
  try {
    error = co_await running;
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (error.empty()) co_return true;
  platform::LogWarning("the recovery drawing cannot be given the name " +
                       Utilities::ShortQuote(stem, 80) + " (" + error + ")");
  co_return false;
}

}  // namespace plimsy
