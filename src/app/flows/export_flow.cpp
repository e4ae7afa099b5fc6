#include "app/flows/export_flow.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "app/drawing_files.h"
#include "platform/files.h"
#include "platform/log.h"
#include "ui/tween.h"
#include "ui/ui.h"
#include "util/text.h"

namespace plimsy {

using platform::GameObject;
using platform::Task;
namespace ui = platform::ui;

namespace {

// Six characters that make the page's drawing file for an export unique in the data folder,
// named as an interrupted write's temporary file so that the start-up's tidying removes one a
// kill left behind, and no listing of drawings sees it.
std::string ExportDrawingName() {
  static std::atomic<uint64_t> counter{0};
  uint64_t n = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) *
                   0x9E3779B97F4A7C15ull +
               counter.fetch_add(1);
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (int i = 0; i < 6; ++i) {
    suffix += kLetters[n % 36];
    n /= 36;
  }
  return ".export.tmp-" + suffix;
}

// The processors this process may run on.
int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// The confirmation's face, picture and word, whose alphas fade it out.
struct ConfirmationParts {
  ui::Image* face = nullptr;
  ui::Image* icon = nullptr;
  ui::Text* label = nullptr;
};

ConfirmationParts PartsOf(GameObject* confirmation) {
  ConfirmationParts parts;
  if (!confirmation) return parts;
  parts.face = confirmation->GetComponent<ui::Image>();
  for (size_t i = 0; i < confirmation->ChildCount(); ++i) {
    GameObject* child = confirmation->Child(i);
    if (child->name() == "Icon") parts.icon = child->GetComponent<ui::Image>();
    if (child->name() == "Label") parts.label = child->GetComponent<ui::Text>();
  }
  return parts;
}

void SetConfirmationAlpha(GameObject* confirmation, float alpha) {
  ConfirmationParts parts = PartsOf(confirmation);
  if (parts.face) {
    parts.face->color.a = alpha;
    parts.face->shadowColor.a = 0.35f * alpha;
  }
  if (parts.icon) parts.icon->color.a = alpha;
  if (parts.label) parts.label->color.a = alpha;
}

}  // namespace

ExportFlow::~ExportFlow() {
  if (job_) job_->Cancel();
}

void ExportFlow::Cancel() {
  if (!exporting_ || cancelled_) return;
  platform::LogInfo("the export was cancelled");
  cancelled_ = true;
  if (job_) job_->Cancel();
}

Task<void> ExportFlow::RunAsync(bool movie) {
  platform::Ref<ExportFlow> self(this);
  if (!p_.recorder) co_return;
  exporting_ = true;
  cancelled_ = false;
  struct Done {
    platform::Ref<ExportFlow> flow;
    ~Done() {
      if (ExportFlow* f = flow.Get()) f->exporting_ = false;
    }
  } done{self};
  HideConfirmation();
  platform::Engine& engine = platform::Engine::Current();
  const std::string folder = movie ? p_.places.videos() : p_.places.pictures();
  // A page never saved has no stem: it gets the one a save at this moment would give it, for
  // this file only (its first save still names the drawing itself).
  const std::string stem = p_.stem.empty() ? DrawingFiles::NewStem(std::time(nullptr)) : p_.stem;
  if (LoaderController* loader = p_.loader.Get()) {
    loader->Show(true, true, true, false, false);
    if (ui::Slider* bar = loader->progressBar.Get()) bar->SetValueWithoutNotify(0);
  }
  // The page as it is, saved or not, in a drawing file of its own that the export reads (and
  // removes when it is done), so nothing has to be saved first.
  const std::string dataFolder = p_.places.data();
  const std::string drawing = platform::JoinPath(dataFolder, ExportDrawingName());
  auto write = p_.recorder->SerializeReplaysAsync(drawing);
  const bool written = co_await write;
  if (!self) co_return;

  ExportResult result;
  std::string output;
  if (cancelled_) {
    // Stopped while the page was being written: the export never starts.
    std::error_code ec;
    std::filesystem::remove(drawing, ec);
    result.outcome = ExportResult::Outcome::Cancelled;
  } else if (!written) {
    result.error = "the page could not be written to " + p_.places.data();
  } else {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);  // a failure shows when the file is written
    output = FreeFileName(folder, stem, movie ? ".mp4" : ".png");
    const ExportChoices& choices = p_.choices;
    ExportSettings settings;
    settings.drawingPath = drawing;
    settings.outputPath = output;
    const ExportSize size =
        ExportSizeForScreen(engine.ScreenWidth(), engine.ScreenHeight(),
                            movie ? choices.movieShortSide : choices.pictureShortSide);
    settings.width = size.width;
    settings.height = size.height;
    settings.framesPerSecond = choices.framesPerSecond;
    settings.durationSeconds = choices.movieSeconds;
    settings.holdSeconds = choices.holdSeconds;
    // One core stays with the frame loop.
    settings.threads = std::max(1, UsableCores() - 1);
    auto job = std::make_shared<ExportJob>(std::move(settings), /*removeDrawing=*/true);
    job_ = job;
    platform::Ref<LoaderController> loader(p_.loader.Get());
    auto finished = platform::WaitUntil([job, loader] {
      if (loader && loader->progressBar)
        loader->progressBar->SetValueWithoutNotify(job->Progress());
      return job->IsDone();
    });
    co_await finished;
    result = job->Result();
    if (!self) co_return;
    if (job_ == job) job_.reset();
  }
  if (p_.loader) p_.loader->Hide();
  const std::string what = movie ? "movie" : "picture";
  switch (result.outcome) {
    case ExportResult::Outcome::Written:
      lastPath_ = output;
      platform::LogInfo("the " + what + " " + Utilities::ShortQuote(output, 160) + " is made");
      ShowConfirmation(movie);
      break;
    case ExportResult::Outcome::Cancelled:
      platform::LogInfo("no " + what + ": it was cancelled");
      break;
    case ExportResult::Outcome::Failed: {
      platform::LogWarning("the " + what + " could not be made: " + result.error);
      if (DialogController* message = p_.cannotExportMessage.Get()) {
        auto tell = message->ShowDialogAsync();
        co_await tell;
      }
      break;
    }
  }
}

void ExportFlow::ShowConfirmation(bool movie) {
  GameObject* confirmation = p_.confirmation.Get();
  if (!confirmation) return;
  const uint64_t shown = ++confirmationsShown_;
  ConfirmationParts parts = PartsOf(confirmation);
  if (parts.label) parts.label->text = movie ? "Movie saved!" : "Picture saved!";
  if (parts.icon) {
    const auto& sprite = movie ? p_.movieSprite : p_.pictureSprite;
    if (sprite) parts.icon->sprite = sprite;
  }
  platform::KillTweens(*confirmation);
  SetConfirmationAlpha(confirmation, 1);
  confirmation->SetActive(false);
  confirmation->SetActive(true);  // its pop plays again
  // It stays a moment, then fades away by itself; a tap sends it away at once.
  auto fade = [](platform::Ref<ExportFlow> flow, platform::Ref<GameObject> o,
                 uint64_t which) -> Task<void> {
    co_await platform::WaitSeconds(kConfirmationSeconds);
    if (!flow || !o || flow->confirmationsShown_ != which || !o->activeSelf()) co_return;
    platform::Tween out = platform::TweenFloat(*o, 1, 0, 0.4f, [o](float a) {
      if (o) SetConfirmationAlpha(o.Get(), a);
    });
    out.OnComplete([flow, o, which] {
      if (flow && o && flow->confirmationsShown_ == which) o->SetActive(false);
    });
  };
  platform::FireAndForget(fade(platform::Ref<ExportFlow>(this), confirmation, shown),
                          "the confirmation");
}

void ExportFlow::HideConfirmation() {
  ++confirmationsShown_;
  if (GameObject* confirmation = p_.confirmation.Get()) {
    platform::KillTweens(*confirmation);
    SetShown(confirmation, false);
  }
}

}  // namespace plimsy
