// The page side of the board: new pages with a random background colour, and a photo as the
// page background.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>

#include "board/board_controller.h"
#include "platform/files.h"
#include "ui/photo_picker.h"
#include "platform/images.h"
#include "platform/log.h"
#include "render/sprite_stretch.h"
#include "platform/texture.h"
#include "util/ids.h"
#include "util/text.h"

namespace plimsy {

void BoardController::ShowBackgroundSprite(const std::shared_ptr<platform::Sprite>& sprite) {
  if (!background) return;
  background->SetSprite(sprite);
  platform::StretchSpriteToScreen(background->gameObject(), /*keepAspectRatio=*/true);
}

platform::Task<void> BoardController::NewPageAsync() {
  if (recorder && recorder->IsReplaying()) {
    if (!recorder->IsStopRequested()) StopReplay();
    auto ended = recorder->WaitForReplayToEndAsync();
    co_await ended;
  }
  ++pageGeneration_;
  replayStroke_ = nullptr;
  replayDrawer_ = nullptr;
  Utilities::ResetIntegerGenerator(0);
  Color colour = backgroundColorsAsset ? backgroundColorsAsset->GetRandomColor() : Color::White();
  auto page = std::make_shared<PageCommand>(colour);
  lastStrokeCommand_ = nullptr;
  tentative_.reset();  // the page it was drawn on is gone
  if (background) background->gameObject().SetActive(true);
  auto plain = SetBackgroundImageAsync("");
  co_await plain;
  if (background) background->SetColor(colour);
  if (brushDrawerFactory) {
    brushDrawerFactory->DisposeNonReplayDrawers();
    brushDrawerFactory->DisposeReplayDrawers();
  }
  for (auto& marker : drawnInputPoints_)
    if (marker) platform::GameObject::Destroy(marker.Get());
  drawnInputPoints_.clear();
  brushesToUndo_.clear();
  brushesToRedo_.clear();
  if (brushDrawerFactory) brushDrawerFactory->SelectDefaultOrLastSelectedBrush();
  if (recorder) recorder->CaptureNewPage(page);
  IsDirty = false;
  onNewPageCreated.Invoke();
}

std::vector<std::string> BoardController::BackgroundFolders() const {
  if (!backgroundFolders.empty()) return backgroundFolders;
  return {platform::DataFolder(), platform::PicturesFolder()};
}

platform::Task<void> BoardController::ImportBackgroundImageAsync(std::string pickedPath) {
  std::string why;
  auto load = platform::LoadImageAsync(pickedPath, maxImageSize, &why);
  std::optional<platform::Image> image = co_await load;
  if (!image) {
    platform::LogWarning("the picture \"" + Utilities::ShortQuote(pickedPath, 120) +
                         "\" cannot be used: " + (why.empty() ? "it cannot be decoded" : why));
    co_return;
  }
  std::vector<uint8_t> png = platform::EncodePng(*image);
  if (png.empty()) {
    platform::LogWarning("the picture cannot be copied: it cannot be encoded");
    co_return;
  }
  // FNV-1a over the PNG's bytes names the copy: the same picture gives the same file.
  uint64_t hash = 14695981039346656037ull;
  for (uint8_t b : png) hash = (hash ^ b) * 1099511628211ull;
  char name[64];
  std::snprintf(name, sizeof name, "Background-%016llx.png", static_cast<unsigned long long>(hash));
  std::string folder = platform::JoinPath(platform::DataFolder(), kImportedPicturesFolder);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
  std::string copy = platform::JoinPath(folder, name);
  if (!platform::Exists(copy)) {
    auto write = platform::WriteFileAsync(copy, std::move(png));
    if (!co_await write) {
      platform::LogWarning("the picture cannot be copied into " + folder);
      co_return;
    }
  }
  auto show = SetBackgroundImageAsync(copy);
  co_await show;
}

platform::Task<void> BoardController::SetBackgroundImageAsync(std::string imageFullPath) {
  const uint64_t request = ++backgroundRequests_;
  if (background) background->SetColor(Color::White());
  std::error_code ec;
  if (imageFullPath.empty() || !std::filesystem::exists(imageFullPath, ec)) {
    ShowBackgroundSprite(backgroundOriginalSprite_);
    co_return;
  }
  bool failed = false;
  std::string why;
  try {
    auto load = platform::LoadImageAsync(imageFullPath, maxImageSize, &why);
    std::optional<platform::Image> image = co_await load;
    if (request != backgroundRequests_) co_return;  // another picture or a new page came since
    if (!image) throw std::runtime_error(why.empty() ? "cannot be decoded" : why);
    auto texture = platform::Texture::Create(std::move(*image), imageFullPath);
    auto sprite = platform::Sprite::Create(texture, 100, {0.5f, 0.5f});
    if (background) background->SetSprite(sprite);
    co_await platform::EndOfFrame();
    if (background) platform::StretchSpriteToScreen(background->gameObject(), true);
    if (recorder) recorder->CaptureChangingBackgroundImage(imageFullPath);
  } catch (const std::exception& e) {
    failed = true;
    why = e.what();
  }
  if (failed) {
    // The plain page again, untinted; the page command keeps whatever path it had.
    platform::LogWarning("the background picture cannot be shown: " + why);
    ShowBackgroundSprite(backgroundOriginalSprite_);
    if (background) background->SetColor(Color::White());
  }
}

}  // namespace plimsy
