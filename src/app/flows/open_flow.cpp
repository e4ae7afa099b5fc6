#include "app/flows/open_flow.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/files.h"
#include "platform/log.h"
#include "util/text.h"

namespace plimsy {

using platform::Task;

namespace {

// "Drawing-03-05-2024 14-07-09" for ".../Drawing-03-05-2024 14-07-09.png".
std::string StemOf(const std::string& path) {
  std::filesystem::path p(path);
  return p.stem().string();
}

}  // namespace

void OpenFlow::Replaced(const std::string& stem) {
  p_.stem = stem;
  p_.newPageWasCreated = true;
  if (p_.showPage) p_.showPage();
}

void OpenFlow::WatchFromNowOn() {
  if (p_.recovery) p_.recovery->watching = true;
}

Task<void> OpenFlow::TellAsync() {
  DialogController* message = p_.cannotOpenMessage.Get();
  if (!message) co_return;
  auto shown = message->ShowDialogAsync();
  co_await shown;
}

Task<void> OpenFlow::RecoverAsync() {
  platform::Ref<OpenFlow> self(this);
  auto find = FindRecoveryAsync(p_.places.data());
  std::optional<RecoveredDrawing> found = co_await find;
  if (!self) co_return;
  if (found && p_.scene) {
    std::string stem = found->stem, path = found->path;
    std::function<void()> replaced = [self, stem] {
      if (OpenFlow* flow = self.Get()) flow->Replaced(stem);
    };
    if (p_.loader) p_.loader->Show(false, true, true, false, true);
    try {
      auto restore = RestoreRecoveryAsync(*p_.scene, std::move(*found), replaced);
      co_await restore;
      if (self && p_.recovery) p_.recovery->Adopt();
      platform::LogInfo("the drawing that was not saved is back" +
                        (stem.empty() ? std::string() : " (\"" + stem + "\")"));
    } catch (const std::exception& e) {
      std::error_code ec;
      std::filesystem::rename(path, path + ".damaged", ec);
      platform::LogWarning("the recovery drawing could not be re-created and was set aside (" +
                           std::string(e.what()) + ")");
      if (self) p_.stem.clear();
    }
    if (self && p_.loader) p_.loader->Hide();
  }
  if (self) WatchFromNowOn();
}

Task<void> OpenFlow::FromGalleryAsync(DrawingItem* item) {
  platform::Ref<OpenFlow> self(this);
  std::string thumbnail = item->DrawingFileName();
  auto open = ThumbnailsDrawingAsync(std::move(thumbnail));
  co_await open;
  // Still on the gallery: the drawing did not open (it was told). Another program may have
  // changed the folder, so the list is read again.
  if (!self) co_return;
  if (GalleryController* gallery = p_.gallery.Get(); gallery && gallery->IsShown())
    gallery->Reload();
}

Task<void> OpenFlow::ThumbnailsDrawingAsync(std::string thumbnail) {
  std::string stem = StemOf(thumbnail);
  // The data folder's drawing of that name; the thumbnail's own folder is not used.
  std::string json = platform::JoinPath(p_.places.data(), stem + ".json");
  auto open = OpenAsync(std::move(json), std::move(stem));
  co_await open;
}

Task<void> OpenFlow::PathAsync(std::string drawingJson) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(drawingJson, ec)) {
    platform::LogWarning("the drawing " + Utilities::ShortQuote(drawingJson, 120) +
                         " could not be opened: " + platform::WhyNotARegularFile(drawingJson));
    auto tell = TellAsync();
    co_await tell;
    co_return;
  }
  std::filesystem::path p(drawingJson);
  const bool inDataFolder = std::filesystem::equivalent(
      p.parent_path().empty() ? std::filesystem::path(".") : p.parent_path(), p_.places.data(), ec);
  std::string stem = inDataFolder && p.extension() == ".json" ? p.stem().string() : std::string();
  auto open = OpenAsync(std::move(drawingJson), std::move(stem));
  co_await open;
}

Task<void> OpenFlow::OpenAsync(std::string jsonPath, std::string stem) {
  platform::Ref<OpenFlow> self(this);
  // A drawing whose file is gone (another program removed it) cannot come back: the child is
  // told, and the page and its stem stay as they were, so no later save writes a new drawing
  // under the old name.
  auto gone = [](const std::string& path) {
    std::error_code ec;
    return !std::filesystem::exists(path, ec);
  };
  if (!gone(jsonPath)) {
    // Opening replaces the page: unsaved strokes are asked about first.
    bool goOn = true;
    if (p_.askIfDirty) {
      auto ask = p_.askIfDirty();
      goOn = co_await ask;
    }
    if (!goOn || !self || !p_.scene) co_return;
  }
  // Looked at again after the question, which may stay open for as long as the child likes.
  if (gone(jsonPath)) {
    platform::LogWarning("the drawing " + Utilities::ShortQuote(jsonPath, 120) +
                         " could not be opened: its file is gone");
    auto tell = TellAsync();
    co_await tell;
    co_return;
  }
  if (p_.loader) p_.loader->Show(false, true, true, false, true);
  // The stem becomes current at the moment the drawing replaces the page, never before (a
  // drawing that cannot be read leaves the page and its stem as they were).
  std::function<void()> replaced = [self, stem] {
    if (OpenFlow* flow = self.Get()) flow->Replaced(stem);
  };
  bool failed = false;
  try {
    auto open = p_.scene->OpenDrawingAsync(jsonPath, std::move(replaced));
    co_await open;
  } catch (const OpenDrawingError& e) {
    if (self && e.pageCleared) p_.stem.clear();
    platform::LogWarning("the drawing " + Utilities::ShortQuote(jsonPath, 120) +
                         " was not opened: " + e.what());
    failed = e.pageCleared;
  } catch (const std::exception& e) {
    platform::LogWarning("the drawing " + Utilities::ShortQuote(jsonPath, 120) +
                         " could not be opened: " + e.what());
    failed = true;
  }
  if (!self) co_return;
  if (p_.loader) p_.loader->Hide();
  if (failed) {
    auto tell = TellAsync();
    co_await tell;
  }
}

}  // namespace plimsy
