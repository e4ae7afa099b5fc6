// The gallery service: permission, the picker's open and close, dropped files, and loading a
// picked picture on a worker (ui/photo_picker.h).
#include <algorithm>
#include <exception>

#include "ui/photo_picker.h"
#include "ui/photo_picker/gallery_state.h"
#include "platform/images.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/sdl_engine.h"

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

PictureWorkers::CancelFlag Gallery::State::NewJobFlag() {
  // Forget flags of jobs that are long over, so the list stays short.
  std::erase_if(jobs, [](const PictureWorkers::CancelFlag& f) { return f.use_count() == 1; });
  PictureWorkers::CancelFlag flag = std::make_shared<std::atomic<bool>>(false);
  jobs.push_back(flag);
  return flag;
}

PictureWorkers::CancelFlag Gallery::State::Post(PictureWorkers::Lane lane,
                                                PictureWorkers::Job job) {
  PictureWorkers::CancelFlag flag = NewJobFlag();
  PictureWorkers::Instance().Pool().Post(static_cast<size_t>(lane), flag, std::move(job));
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
  StartImageDecoders();
  State* state = state_.get();
  state_->poller = engine.scheduler().AddFramePoller([state] { state->Poll(); });
  // Escape closes the picker in step 4, so every key handler of step 1 still sees it open
  // (and can leave the key to it) whatever order the handlers were added in.
  state_->keyListener = engine.input().OnKeyDown([state](const KeyPress& key) {
    if (key.key == KeyPress::kEscape && !key.repeat && state->panel) state->escapePressed = true;
  });
  state_->dropListener =
      AddDroppedFileListener(engine, [this](const std::string& path) { DropFile(path); });
}

Gallery::~Gallery() {
  Engine* engine = state_->engine;
  engine->scheduler().RemoveFramePoller(state_->poller);
  engine->input().RemoveCallback(state_->keyListener);
  if (state_->dropListener) RemoveDroppedFileListener(*engine, state_->dropListener);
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

Task<std::optional<Image>> Gallery::LoadImageAsync(std::string path, int maxSize,
                                                   std::string* error) {
  struct Loaded {
    std::optional<Image> image;
    std::string error;
  };
  std::function<Loaded()> load = [path, maxSize] {
    Loaded out;
    try {
      out.image = DecodePictureFile(path, kMaxPickerPixels, &out.error);
      if (out.image) {
        int w = out.image->width, h = out.image->height;
        FitWithin(w, h, maxSize);
        if (w != out.image->width || h != out.image->height)
          out.image = ResampleImage(*out.image, w, h);
      }
    } catch (const std::exception& e) {
      out.image.reset();
      out.error = e.what();
    }
    return out;
  };
  // The flag is the gallery's too, so that a load not begun when the engine shuts down is
  // dropped; a destroyed task leaves a load that has not begun undone.
  auto loading = PictureWorkers::Instance().Pool().RunAsync(
      static_cast<size_t>(PictureWorkers::Lane::Urgent), std::move(load), "LoadImageAsync",
      state_->NewJobFlag());
  Loaded loaded = co_await loading;
  if (!loaded.image) {
    LogWarning("cannot load the picture " + path + ": " + loaded.error);
    if (error) *error = loaded.error;
  }
  co_return std::move(loaded.image);
}

}  // namespace plimsy::platform
