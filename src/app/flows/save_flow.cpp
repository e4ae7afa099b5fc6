#include "app/flows/save_flow.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <utility>
#include <vector>

#include "app/drawing_files.h"
#include "platform/camera.h"
#include "platform/files.h"
#include "platform/images.h"
#include "platform/log.h"
#include "recording/drawing_json.h"
#include "recording/serializable_recorded_commands.h"
#include "services/grown_ups_page.h"
#include "util/text.h"

namespace plimsy {

using platform::GameObject;
using platform::Task;

Task<bool> SaveFlow::AskIfDirtyAndSaveAsync() {
  BoardController* board = p_.board.Get();
  if (!board || !board->IsDirty) co_return true;
  if (!p_.saveDialog) co_return true;
  auto shown = p_.saveDialog->ShowDialogAsync();
  const int index = co_await shown;
  switch (index) {
    case 0: {
      // A drawing that could not be kept stays on the board: going on would lose it.
      auto save = SaveAsync(0);
      co_return co_await save;
    }
    case 1:
      if (p_.board) p_.board->IsDirty = false;
      co_return true;
    case 2:
      co_return false;
    default:
      co_return true;
  }
}

Task<void> SaveFlow::NewPageAsync() {
  platform::Ref<SaveFlow> self(this);
  auto ask = AskIfDirtyAndSaveAsync();
  if (!co_await ask || !self) co_return;
  // The stem belongs to what is on the board: the fresh page is a new drawing.
  p_.stem.clear();
  if (!p_.board) co_return;
  auto page = p_.board->NewPageAsync();
  co_await page;
  if (self) p_.newPageWasCreated = true;
}

Task<bool> SaveFlow::SaveAsync(float delay) {
  platform::Ref<SaveFlow> self(this);
  saving_ = true;
  struct Done {
    platform::Ref<SaveFlow> flow;
    ~Done() {
      if (SaveFlow* f = flow.Get()) f->saving_ = false;
    }
  } done{self};
  if (delay > 0) co_await platform::WaitSeconds(delay);
  if (!self) co_return false;
  const std::string folder = p_.places.data();
  // A new drawing gets a stem no other drawing has, even when saved in the same second.
  if (p_.stem.empty()) p_.stem = DrawingFiles::FreeStem(folder, std::time(nullptr));
  const std::string stem = p_.stem;
  const std::string base = platform::JoinPath(folder, stem);
  // The page's text is made now: strokes drawn while the files are written belong to the next
  // save.
  std::optional<std::string> text;
  bool written = false;
  if (p_.recorder) text = p_.recorder->recordedCommands().DrawingText(base + ".json");
  if (text) {
    auto capture = CaptureThumbnailAsync();
    std::string png = co_await capture;
    if (!self) co_return false;
    // A kill in the middle of this save must recover the page as this very drawing: the
    // recovery file carries the stem before any of the drawing's files land.
    if (p_.recovery) {
      auto named = p_.recovery->StemChosenAsync(stem);
      co_await named;
      if (!self) co_return false;
    }
    std::vector<platform::FileWrite> files{{base + ".json", std::move(*text)}};
    if (!png.empty()) files.push_back({base + ".png", std::move(png)});
    if (p_.loader) p_.loader->Show(false, true, true, false, false);
    auto write = platform::WriteFilesAtomicAsync(std::move(files));
    written = co_await write;
    if (!self) co_return written;
    if (p_.loader) p_.loader->Hide();
  }
  if (written) {
    if (p_.board) p_.board->IsDirty = false;
    PlayKeepMoment();
  } else {
    keptSnapshot_.reset();  // nothing was kept: no picture flies, none is held
    // The strokes stay on the board, still unsaved, and the child is told.
    platform::LogWarning("the drawing \"" + Utilities::ShortQuote(stem, 80) +
                         "\" could not be kept in " + p_.places.data());
    if (DialogController* message = p_.cannotSaveMessage.Get()) {
      auto tell = message->ShowDialogAsync();
      co_await tell;
    }
    co_return false;
  }
  if (self && p_.mayAskToRate && p_.mayAskToRate() && p_.rateUs &&
      !p_.rateUs->WasAskedToRateUsThisSession()) {
    auto ask = p_.rateUs->AskToRateUsAsync(0);
    co_await ask;
  }
  co_return written;
}

Task<std::string> SaveFlow::CaptureThumbnailAsync() {
  platform::Ref<SaveFlow> self(this);
  // What must not appear in the thumbnail, and whether each was showing.
  struct Hidden {
    platform::Ref<GameObject> element;
    bool wasShown;
  };
  std::vector<Hidden> hidden;
  for (const platform::Ref<GameObject>& element : p_.overThePage) {
    if (!element) continue;
    hidden.push_back({element, element->activeSelf()});
    SetShown(element, false);
  }
  SetShown(p_.brushesPanel, false);  // closed, not brought back
  if (p_.palette) {
    auto slide = p_.palette->ForceHideAsync();
    co_await slide;
  }
  co_await platform::EndOfFrame();
  if (!self) co_return std::string();

  platform::Image shot;
  std::string png;
  keptSnapshot_.reset();  // a picture of an earlier save that was not kept never flies
  if (platform::Engine::Current().mainCamera().CaptureScreen(shot)) {
    // The keep moment's snapshot: half size is sharp enough for a card that shrinks at once.
    platform::Image half = shot;
    const int w = std::max(1, shot.width / 2), h = std::max(1, shot.height / 2);
    platform::ScaleTo(platform::PrefilterForResize(half, w, h), w, h);
    keptSnapshot_ = platform::Texture::Create(std::move(half), "kept drawing");
    png = DrawingFiles::ThumbnailPng(shot);
  } else {
    platform::LogWarning("no thumbnail: the screen cannot be read back");
  }
  for (const Hidden& h : hidden)
    if (h.element && h.wasShown) SetShown(h.element, true);
  // The palette stays out; its show button brings it back.
  if (p_.palette && p_.palette->isSupported && p_.board && !p_.board->IsReplayMode)
    p_.palette->Hide();
  co_return png;
}

void SaveFlow::PlayKeepMoment() {
  std::shared_ptr<platform::Texture> snapshot = std::exchange(keptSnapshot_, nullptr);
  if (KeepFlight* flight = p_.keepFlight.Get(); flight && snapshot && p_.keepTarget)
    flight->Fly(std::move(snapshot), p_.keepTarget.Get());
  ++keepMoments_;
  if (GrownUpsSettings::SoundsOn() && p_.clickAudio && p_.keepSound)
    p_.clickAudio->PlayOneShot(p_.keepSound);
}

}  // namespace plimsy
