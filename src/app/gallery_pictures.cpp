#include "app/gallery_pictures.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <system_error>

#include "app/drawing_files.h"
#include "app/gallery_previews.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/worker_lanes.h"

namespace plimsy {

std::optional<platform::Image> DecodeThumbnailFile(const std::string& path, std::string* error,
                                                   int maxSide) {
  auto fail = [&](std::string why) -> std::optional<platform::Image> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  platform::BytesReadResult bytes = platform::ReadBytes(path, kMaxThumbnailFileBytes);
  switch (bytes.status) {
    case platform::ReadStatus::Ok:
      break;
    case platform::ReadStatus::NotFound:
      return fail("there is no such file");
    case platform::ReadStatus::TooLarge:
      return fail("the file is too large for a thumbnail");
    default:
      return fail("the file cannot be read");
  }
  std::string why;
  std::optional<platform::ImageSize> size = platform::ReadImageSize(bytes.data, &why);
  if (!size) return fail(why.empty() ? "not a picture" : why);
  if (size->width > kMaxThumbnailDecodeSide || size->height > kMaxThumbnailDecodeSide)
    return fail("the picture is too large for a thumbnail");
  std::optional<platform::Image> picture = platform::DecodeImage(bytes.data, &why);
  if (!picture) return fail(why.empty() ? "the picture cannot be decoded" : why);
  int w = picture->width, h = picture->height;
  platform::FitWithin(w, h, maxSide);
  if (w != picture->width || h != picture->height)
    picture = platform::ResampleImage(*picture, w, h);
  return picture;
}

namespace {

// The two worker pools (platform/worker_lanes.h), one thread each: one for reading (decodes, tidying)
// and one for drawing, so neither ever waits for the other. A job is posted with its cancel
// flag; a flag set before the job starts drops it. Threads start on the first post; at exit the
// jobs still waiting are dropped and the running ones finish.
enum class Pool { kDecode, kDraw };

platform::WorkerLanes& Workers(Pool pool) {
  auto options = [] {
    platform::WorkerLanes::Options o;
    o.atExit = platform::WorkerLanes::AtExit::DropQueued;
    return o;
  };
  static platform::WorkerLanes decode(options()), draw(options());
  return pool == Pool::kDecode ? decode : draw;
}

// An exception a job lets out is logged and ends that job only.
void Post(Pool pool, platform::WorkerLanes::CancelFlag cancelled, std::function<void()> work) {
  Workers(pool).Post(0, std::move(cancelled), [work = std::move(work)](const std::atomic<bool>&) {
    try {
      work();
    } catch (const std::exception& e) {
      platform::LogWarning(std::string("gallery worker: ") + e.what());
    }
  });
}

}  // namespace

struct ThumbnailLoader::Inbox {
  struct Finished {
    ThumbnailResult result;
    Flag request;  // which request it answers
  };
  std::mutex mutex;
  std::vector<Finished> results;
  void Put(ThumbnailResult result, Flag request) {
    std::lock_guard lock(mutex);
    results.push_back({std::move(result), std::move(request)});
  }
};

ThumbnailLoader::ThumbnailLoader() : inbox_(std::make_shared<Inbox>()) {}

ThumbnailLoader::~ThumbnailLoader() {
  CancelAll();
}

void ThumbnailLoader::Decode(const std::string& thumbnail, std::optional<PreviewRequest> preview) {
  if (decodes_.count(thumbnail)) return;
  Flag cancelled = std::make_shared<std::atomic<bool>>(false);
  decodes_[thumbnail] = cancelled;
  std::shared_ptr<Inbox> inbox = inbox_;
  Post(Pool::kDecode, cancelled, [inbox, cancelled, thumbnail, preview] {
    ThumbnailResult result;
    result.kind = ThumbnailResult::Kind::Decoded;
    result.thumbnail = thumbnail;
    if (preview) {
      result.drawing = preview->drawing;
      result.preview = GalleryPreviews::PathFor(preview->folder, preview->drawing, preview->width,
                                                preview->height);
      std::error_code ec;
      if (!result.preview.empty() && std::filesystem::exists(result.preview, ec)) {
        std::string why;
        result.picture = DecodeThumbnailFile(result.preview, &why, kMaxPreviewSide);
        // A kept preview that cannot be read is drawn again.
        result.sharp = result.picture && result.picture->width == preview->width &&
                       result.picture->height == preview->height;
        if (!result.sharp) result.picture.reset();
      }
    }
    if (!result.sharp) result.picture = DecodeThumbnailFile(thumbnail, &result.error);
    if (!cancelled->load()) inbox->Put(std::move(result), cancelled);
  });
}

void ThumbnailLoader::PostDraw(std::map<std::string, Flag>& requests, ThumbnailResult result,
                               std::function<void(ThumbnailResult&)> locate,
                               std::function<platform::Image(const ThumbnailResult&)> draw) {
  if (requests.count(result.thumbnail)) return;
  Flag cancelled = std::make_shared<std::atomic<bool>>(false);
  requests[result.thumbnail] = cancelled;
  std::shared_ptr<Inbox> inbox = inbox_;
  Post(Pool::kDraw, cancelled,
       [inbox, cancelled, result = std::move(result), locate = std::move(locate),
        draw = std::move(draw)]() mutable {
         if (locate) locate(result);
         if (!cancelled->load()) {
           try {
             result.picture = draw(result);
           } catch (const std::exception& e) {
             result.error = e.what();
           }
         }
         // Handed back even when cancelled: a thumbnail or preview written for a drawing
         // deleted meanwhile must not stay behind, and only the frame loop knows (see the
         // gallery).
         inbox->Put(std::move(result), cancelled);
       });
}

void ThumbnailLoader::DrawPreview(const std::string& thumbnail, const PreviewRequest& preview) {
  ThumbnailResult result;
  result.kind = ThumbnailResult::Kind::Preview;
  result.thumbnail = thumbnail;
  result.drawing = preview.drawing;
  PostDraw(
      previews_, std::move(result),
      [preview](ThumbnailResult& r) {
        r.preview = GalleryPreviews::PathFor(preview.folder, preview.drawing, preview.width,
                                             preview.height);
      },
      [preview](const ThumbnailResult& r) {
        return GalleryPreviews::Draw(preview.drawing, r.preview, preview.width, preview.height);
      });
}

void ThumbnailLoader::Tidy(const std::string& previewFolder, const std::string& dataFolder) {
  if (previewFolder.empty()) return;
  Post(Pool::kDecode, std::make_shared<std::atomic<bool>>(false),
       [previewFolder, dataFolder] { GalleryPreviews::Tidy(previewFolder, dataFolder); });
}

void ThumbnailLoader::Draw(const std::string& drawing, const std::string& thumbnail, int width,
                           int height) {
  ThumbnailResult result;
  result.kind = ThumbnailResult::Kind::Drawn;
  result.thumbnail = thumbnail;
  result.drawing = drawing;
  PostDraw(draws_, std::move(result), {}, [width, height](const ThumbnailResult& r) {
    return DrawingFiles::DrawThumbnail(r.drawing, r.thumbnail, width, height);
  });
}

void ThumbnailLoader::Cancel(const std::string& thumbnail) {
  for (auto* requests : {&decodes_, &draws_, &previews_}) {
    auto it = requests->find(thumbnail);
    if (it == requests->end()) continue;
    it->second->store(true);
    requests->erase(it);
  }
}

void ThumbnailLoader::CancelAll() {
  for (auto* requests : {&decodes_, &draws_, &previews_}) {
    for (auto& [path, flag] : *requests) flag->store(true);
    requests->clear();
  }
}

bool ThumbnailLoader::IsDecoding(const std::string& thumbnail) const {
  return decodes_.count(thumbnail) > 0;
}

bool ThumbnailLoader::IsDrawing(const std::string& thumbnail) const {
  return draws_.count(thumbnail) > 0;
}

bool ThumbnailLoader::IsDrawingPreview(const std::string& thumbnail) const {
  return previews_.count(thumbnail) > 0;
}

std::vector<ThumbnailResult> ThumbnailLoader::TakeResults() {
  std::vector<Inbox::Finished> finished;
  {
    std::lock_guard lock(inbox_->mutex);
    finished.swap(inbox_->results);
  }
  std::vector<ThumbnailResult> out;
  for (Inbox::Finished& f : finished) {
    ThumbnailResult& r = f.result;
    using Kind = ThumbnailResult::Kind;
    auto& requests = r.kind == Kind::Decoded ? decodes_
                     : r.kind == Kind::Drawn ? draws_
                                             : previews_;
    auto it = requests.find(r.thumbnail);
    r.wanted = it != requests.end() && it->second == f.request && !f.request->load();
    if (r.wanted) requests.erase(it);
    if (r.wanted || r.kind != Kind::Decoded) out.push_back(std::move(r));
  }
  return out;
}

bool WaitForGalleryWorkers(double seconds) {
  // Only the main thread posts, and it waits here: one pool idle stays idle while the other
  // is waited for.
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  auto left = [&] {
    return std::chrono::duration<double>(until - std::chrono::steady_clock::now()).count();
  };
  return Workers(Pool::kDecode).WaitIdle(seconds) && Workers(Pool::kDraw).WaitIdle(left());
}

}  // namespace plimsy
