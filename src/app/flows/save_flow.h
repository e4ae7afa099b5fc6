// app/flows/save_flow.h: keeping the drawing on the board in the data folder, the question that
// comes before anything replaces unsaved strokes, and a fresh page.
// Main thread only.
//
//   SaveAsync: the page's drawing file (its text made at once: strokes drawn while the files are
//     written belong to the next save) and its 100 x 100 thumbnail (CaptureThumbnailAsync) are
//     both made before either lands; the recovery file learns the stem; then both are put in
//     place back to back (platform::WriteFilesAtomicAsync) under the loader. Kept: the page is
//     no longer dirty and the keep moment plays (the page's snapshot flies into the keep button,
//     with the keep sound while the sounds are on), then the rating question when it is wanted.
//     Not kept: the page stays dirty, nothing flies, the child is told (cannotSaveMessage).
//   AskIfDirtyAndSaveAsync: with unsaved strokes, the save dialog: keep (go on only if it was
//     kept), throw away (the page is clean), or cancel.
//   NewPageAsync: the question, then a fresh page that is a new drawing (no stem).
//
// Guarantees:
//   - a never-saved drawing gets a stem no drawing in the data folder has, even for two saves in
//     one second, so a save never writes over another drawing; a drawing saved before keeps its
//     stem, so saving again replaces that drawing and never makes a second copy;
//   - a kill at any moment of a save recovers the page as this very drawing (the recovery file
//     names the stem before the drawing's files land);
//   - strokes are never lost to a failed save: the page stays dirty and nothing that replaces the
//     page goes on;
//   - the thumbnail shows the page without the controls over it; the controls that were shown
//     come back (the brushes panel stays closed, the palette out).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/flows/flow_support.h"
#include "app/recovery.h"
#include "board/board_controller.h"
#include "interface/colors_palette_controller.h"
#include "interface/dialog_controller.h"
#include "interface/keep_flight.h"
#include "interface/loader_controller.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/tasks.h"
#include "recording/commands_recorder.h"
#include "services/rate_us_controller.h"

namespace plimsy {

struct SaveParts {
  // The current drawing's stem, shared with the controller; empty: never saved.
  std::string& stem;
  // Set once a fresh page was made.
  bool& newPageWasCreated;
  platform::Ref<BoardController> board;
  platform::Ref<CommandsRecorder> recorder;
  platform::Ref<DrawingRecovery> recovery;
  platform::Ref<LoaderController> loader;
  platform::Ref<DialogController> saveDialog;         // keep (0), throw away (1), cancel (2)
  platform::Ref<DialogController> cannotSaveMessage;  // one button that closes it
  platform::Ref<RateUsController> rateUs;
  // After a save that worked: whether the rating question may come now.
  std::function<bool()> mayAskToRate;
  // Hidden while the thumbnail is taken, and shown again if they were.
  std::vector<platform::Ref<platform::GameObject>> overThePage;
  platform::Ref<platform::GameObject> brushesPanel;  // closed for the thumbnail, for good
  platform::Ref<ColorsPaletteController> palette;
  // The keep moment.
  platform::Ref<KeepFlight> keepFlight;
  platform::Ref<platform::GameObject> keepTarget;
  platform::Ref<platform::AudioSource> clickAudio;
  std::shared_ptr<platform::AudioClip> keepSound;
  FilePlaces places;
};

class SaveFlow {
 public:
  explicit SaveFlow(SaveParts parts) : p_(std::move(parts)) {}

  // True when the drawing file was written (see the top of this header).
  platform::Task<bool> SaveAsync(float delay);
  // True: go on (saved, thrown away, or nothing to save); false: cancelled, or the drawing
  // could not be kept (the page stays as it is, the child was told).
  platform::Task<bool> AskIfDirtyAndSaveAsync();
  platform::Task<void> NewPageAsync();
  // The board as a 100 x 100 PNG without the controls over it; empty when the screen cannot be
  // read.
  platform::Task<std::string> CaptureThumbnailAsync();

  // A save runs (the keyboard's Esc waits for it).
  bool IsSaving() const { return saving_; }
  // How many times the keep moment was played.
  uint64_t KeepMomentsPlayed() const { return keepMoments_; }

  std::weak_ptr<const void> Liveness() const { return life_.Weak(); }

 private:
  void PlayKeepMoment();

  SaveParts p_;
  platform::LifeToken life_;
  bool saving_ = false;
  uint64_t keepMoments_ = 0;
  // The page as it was kept, half size, for the keep moment.
  std::shared_ptr<platform::Texture> keptSnapshot_;
};

}  // namespace plimsy
