// The gallery service: permission, the picker's open and close, dropped files, and loading a
// picked picture on a worker (ui/photo_picker.h).
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <exception>

#include "ui/photo_picker.h"
#include "ui/photo_picker/gallery_state.h"
#include "os/input.h"
#include "os/log.h"
#include "os/sdl_engine.h"

namespace plimsy::platform {

// ---- Filter ---------------------------------------------------------------------------------

PictureFilter PictureFilter::FromMime(std::string_view mime) {
  std::string m;
  for (char c : mime) m += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  PictureFilter f;
  if (m == "image/png") f.jpeg = false;
  if (m == "image/jpeg" || m == "image/jpg") f.png = false;
  return f;
}

// ---- Shared state ---------------------------------------------------------------------------

namespace {

// Calls a completion, keeping an escaping error from unwinding through the frame loop.
void Answer(const Gallery::PickCompletion& completion, std::optional<std::string> path) {
  if (!completion) return;
  try {
    completion(std::move(path));
  } catch (const std::exception& e) {
    LogError(std::string("the image picker's completion failed: ") + e.what());
  } catch (...) {
    LogError("the image picker's completion failed");
  }
}

}  // namespace

PictureWorkers::CancelFlag Gallery::State::Post(PictureWorkers::Lane lane,
                                                PictureWorkers::Job job) {
  // Forget flags of jobs that are long over, so the list stays short.
  std::erase_if(jobs, [](const PictureWorkers::CancelFlag& f) { return f.use_count() == 1; });
  PictureWorkers::CancelFlag flag = PictureWorkers::Instance().Post(lane, std::move(job));
  jobs.push_back(flag);
  return flag;
}

void Gallery::State::Finish(std::optional<std::string> path) {
  PickCompletion done = std::move(completion);
  completion = nullptr;
  if (PickerPanel* p = panel.Get()) p->Close();
  panel = nullptr;
  Answer(done, std::move(path));
}

void Gallery::State::Poll() {
  if (escapePressed) {
    escapePressed = false;
    if (panel) Finish(std::nullopt);
  }
  if (!refused.empty()) {
    std::vector<PickCompletion> answer = std::move(refused);
    refused.clear();
    for (auto& c : answer) Answer(c, std::nullopt);
  }
  for (size_t i = 0; i < drops.size();) {
    std::shared_ptr<DropCheck> drop = drops[i];
    if (!drop->done.load(std::memory_order_acquire)) {
      ++i;
      continue;
    }
    drops.erase(drops.begin() + static_cast<std::ptrdiff_t>(i));
    const bool open = panel.Get() != nullptr;
    const bool wanted = open ? filter.Accepts(drop->format) : drop->format != PictureFormat::None;
    if (!wanted) {
      LogInfo("the dropped file " + drop->path + " is not a picture to import; ignored");
      continue;
    }
    if (open) {
      Finish(drop->path);
    } else if (engine) {
      Gallery::Of(*engine).onPictureDropped.Invoke(drop->path);
    }
  }
}

// ---- The service ----------------------------------------------------------------------------

Gallery::Gallery(Engine& engine) : state_(std::make_shared<State>()) {
  state_->engine = &engine;
  // The decoders are started here, on the main thread, before any worker decodes.
  (void)IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  State* state = state_.get();
  state_->poller = engine.scheduler().AddFramePoller([state] { state->Poll(); });
  // Escape closes the picker in step 4, so every key handler of step 1 still sees it open
  // (and can leave the key to it) whatever order the handlers were added in.
  state_->keyListener = engine.input().OnKeyDown([state](const KeyPress& key) {
    if (key.key == KeyPress::kEscape && !key.repeat && state->panel) state->escapePressed = true;
  });
  state_->sdlListener = AddSdlEventListener(engine, [this](const SDL_Event& e) {
    if (e.type == SDL_DROPFILE && e.drop.file) DropFile(e.drop.file);
  });
}

Gallery::~Gallery() {
  Engine* engine = state_->engine;
  engine->scheduler().RemoveFramePoller(state_->poller);
  engine->input().RemoveCallback(state_->keyListener);
  if (state_->sdlListener) RemoveSdlEventListener(*engine, state_->sdlListener);
  for (auto& flag : state_->jobs) flag->store(true);
  // An open picker goes with the scene; nobody is left to hear its answer.
  state_->completion = nullptr;
  state_->refused.clear();
  state_->drops.clear();
  state_->engine = nullptr;
}

GalleryPermission Gallery::CheckPermission(GalleryMediaType) const {
  return GalleryPermission::Granted;
}

Task<GalleryPermission> Gallery::RequestPermissionAsync(GalleryMediaType type) {
  co_return CheckPermission(type);
}

void Gallery::PickImage(std::string title, std::string mimeFilter, PickCompletion completion) {
  if (state_->panel) {
    state_->refused.push_back(std::move(completion));
    return;
  }
  state_->completion = std::move(completion);
  state_->filter = PictureFilter::FromMime(mimeFilter);
  state_->panel = PickerPanel::Open(state_, title, PicturesFolder(), state_->filter);
}

bool Gallery::IsPickerOpen() const {
  return state_->panel.Get() != nullptr;
}

void Gallery::CancelPicker() {
  if (state_->panel) state_->Finish(std::nullopt);
}

void Gallery::DropFile(std::string path) {
  auto check = std::make_shared<State::DropCheck>();
  check->path = std::move(path);
  state_->drops.push_back(check);
  state_->Post(PictureWorkers::Lane::Urgent, [check](const std::atomic<bool>&) {
    check->format = SniffPictureFile(check->path);
    check->done.store(true, std::memory_order_release);
  });
}

namespace {
struct LoadJob {
  std::string path;
  int maxSize = 0;
  std::optional<Image> image;
  std::string error;
  std::atomic<bool> done{false};
};
}  // namespace

Task<std::optional<Image>> Gallery::LoadImageAsync(std::string path, int maxSize,
                                                   std::string* error) {
  if (!Scheduler::Current()) throw std::logic_error("LoadImageAsync needs a running engine");
  auto job = std::make_shared<LoadJob>();
  job->path = std::move(path);
  job->maxSize = maxSize;
  PictureWorkers::CancelFlag cancel =
      state_->Post(PictureWorkers::Lane::Urgent, [job](const std::atomic<bool>&) {
        try {
          job->image = DecodePictureFile(job->path, kMaxPickerPixels, &job->error);
          if (job->image) {
            int w = job->image->width, h = job->image->height;
            FitWithin(w, h, job->maxSize);
            if (w != job->image->width || h != job->image->height)
              job->image = ResampleImage(*job->image, w, h);
          }
        } catch (const std::exception& e) {
          job->image.reset();
          job->error = e.what();
        }
        job->done.store(true, std::memory_order_release);
      });
  // A destroyed task leaves a load that has not begun undone.
  struct CancelOnExit {
    PictureWorkers::CancelFlag flag;
    std::shared_ptr<LoadJob> job;
    ~CancelOnExit() {
      if (!job->done.load()) flag->store(true);
    }
  } guard{cancel, job};
  // Built in its own statement: g++ 12 miscompiles a capturing lambda inside co_await.
  ConditionAwaiter finished =
      WaitUntil([job] { return job->done.load(std::memory_order_acquire); });
  co_await finished;
  if (!job->image) {
    LogWarning("cannot load the picture " + job->path + ": " + job->error);
    if (error) *error = job->error;
  }
  co_return std::move(job->image);
}

}  // namespace plimsy::platform
