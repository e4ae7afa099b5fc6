// AppController: a movie of the drawing being made, and the finished drawing as a picture, in
// the child's videos and pictures folders.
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

#include "app/app_controller.h"
#include "app/drawing_files.h"
#include "app/export_job.h"
#include "os/files.h"
#include "ui/photo_picker.h"
#include "os/log.h"
#include "ui/tween.h"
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

bool AppController::IsExporting() const {
  return exporting_;
}

void AppController::CancelExport() {
  if (!exporting_ || exportCancelled_) return;
  platform::LogInfo("the export was cancelled");
  exportCancelled_ = true;
  if (exportJob_) exportJob_->Cancel();
}

void AppController::OnMovieClicked() {
  StartFlow(ExportAsync(true), "make a movie");
}

void AppController::OnSavePictureClicked() {
  StartFlow(ExportAsync(false), "save a picture");
}

Task<void> AppController::ExportAsync(bool movie) {
  platform::Ref<AppController> self(this);
  if (!commandsRecorder) co_return;
  exporting_ = true;
  exportCancelled_ = false;
  struct Done {
    platform::Ref<AppController> app;
    ~Done() {
      if (AppController* a = app.Get()) a->exporting_ = false;
    }
  } done{self};
  HideExportConfirmation();
  platform::Engine& engine = platform::Engine::Current();
  const std::string folder = movie ? platform::VideosFolder() : platform::PicturesFolder();
  // A page never saved has no stem: it gets the one a save at this moment would give it, for
  // this file only (its first save still names the drawing itself).
  const std::string stem = lastSavedDrawingName_.empty() ? DrawingFiles::NewStem(std::time(nullptr))
                                                         : lastSavedDrawingName_;
  if (LoaderController* loader = loaderController.Get()) {
    loader->Show(true, true, true, false, false);
    if (ui::Slider* bar = loader->progressBar.Get()) bar->SetValueWithoutNotify(0);
  }
  // The page as it is, saved or not, in a drawing file of its own that the export reads (and
  // removes when it is done), so nothing has to be saved first.
  const std::string drawing = platform::JoinPath(platform::DataFolder(), ExportDrawingName());
  auto write = commandsRecorder->SerializeReplaysAsync(drawing);
  const bool written = co_await write;
  if (!self) co_return;

  ExportResult result;
  std::string output;
  if (exportCancelled_) {
    // Stopped while the page was being written: the export never starts.
    std::error_code ec;
    std::filesystem::remove(drawing, ec);
    result.outcome = ExportResult::Outcome::Cancelled;
  } else if (!written) {
    result.error = "the page could not be written to " + platform::DataFolder();
  } else {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);  // a failure shows when the file is written
    output = FreeFileName(folder, stem, movie ? ".mp4" : ".png");
    ExportSettings settings;
    settings.drawingPath = drawing;
    settings.outputPath = output;
    const ExportSize size =
        ExportSizeForScreen(engine.ScreenWidth(), engine.ScreenHeight(),
                            movie ? exportChoices.movieShortSide : exportChoices.pictureShortSide);
    settings.width = size.width;
    settings.height = size.height;
    settings.framesPerSecond = exportChoices.framesPerSecond;
    settings.durationSeconds = exportChoices.movieSeconds;
    settings.holdSeconds = exportChoices.holdSeconds;
    // One core stays with the frame loop.
    settings.threads = std::max(1, UsableCores() - 1);
    auto job = std::make_shared<ExportJob>(std::move(settings), /*removeDrawing=*/true);
    exportJob_ = job;
    platform::Ref<LoaderController> loader(loaderController.Get());
    auto finished = platform::WaitUntil([job, loader] {
      if (loader && loader->progressBar)
        loader->progressBar->SetValueWithoutNotify(job->Progress());
      return job->IsDone();
    });
    co_await finished;
    result = job->Result();
    if (!self) co_return;
    if (exportJob_ == job) exportJob_.reset();
  }
  if (loaderController) loaderController->Hide();
  const std::string what = movie ? "movie" : "picture";
  switch (result.outcome) {
    case ExportResult::Outcome::Written:
      lastExportPath_ = output;
      platform::LogInfo("the " + what + " " + Utilities::ShortQuote(output, 160) + " is made");
      ShowExportConfirmation(movie);
      break;
    case ExportResult::Outcome::Cancelled:
      platform::LogInfo("no " + what + ": it was cancelled");
      break;
    case ExportResult::Outcome::Failed: {
      platform::LogWarning("the " + what + " could not be made: " + result.error);
      auto tell = ShowMessageAsync(cannotExportMessage.Get());
      co_await tell;
      break;
    }
  }
}

void AppController::ShowExportConfirmation(bool movie) {
  GameObject* confirmation = exportConfirmation.Get();
  if (!confirmation) return;
  const uint64_t shown = ++confirmationsShown_;
  ConfirmationParts parts = PartsOf(confirmation);
  if (parts.label) parts.label->text = movie ? "Movie saved!" : "Picture saved!";
  if (parts.icon) {
    const auto& sprite = movie ? movieSprite : pictureSprite;
    if (sprite) parts.icon->sprite = sprite;
  }
  platform::KillTweens(*confirmation);
  SetConfirmationAlpha(confirmation, 1);
  confirmation->SetActive(false);
  confirmation->SetActive(true);  // its pop plays again
  // It stays a moment, then fades away by itself; a tap sends it away at once.
  auto fade = [](platform::Ref<AppController> app, platform::Ref<GameObject> o,
                 uint64_t which) -> Task<void> {
    co_await platform::WaitSeconds(kConfirmationSeconds);
    if (!app || !o || app->confirmationsShown_ != which || !o->activeSelf()) co_return;
    platform::Tween out = platform::TweenFloat(*o, 1, 0, 0.4f, [o](float a) {
      if (o) SetConfirmationAlpha(o.Get(), a);
    });
    out.OnComplete([app, o, which] {
      if (app && o && app->confirmationsShown_ == which) o->SetActive(false);
    });
  };
  platform::FireAndForget(fade(platform::Ref<AppController>(this), confirmation, shown),
                          "the confirmation");
}

void AppController::HideExportConfirmation() {
  ++confirmationsShown_;
  if (GameObject* confirmation = exportConfirmation.Get()) {
    platform::KillTweens(*confirmation);
    SetShown(confirmation, false);
  }
}

}  // namespace plimsy
