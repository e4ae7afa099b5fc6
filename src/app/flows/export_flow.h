// app/flows/export_flow.h: a movie of the page being drawn into the videos folder, or the page
// as a picture into the pictures folder.
// Main thread only; the movie or picture itself is made on a thread of its own (ExportJob).
//
// RunAsync: the page's commands, saved or not, go to a drawing file of its own in the data folder
// (named as an interrupted write's temporary file, so no listing of drawings sees it and the
// start-up's tidying removes one a kill left behind); an ExportJob re-draws it into the folder
// under the drawing's stem (a never-saved page: the stem a save at this moment would give it, for
// this file only), with the loader's progress bar while the frame loop runs on. Then a
// confirmation that stays kConfirmationSeconds and fades away by itself (a tap sends it away at
// once), or the cannot-export message.
//
// Guarantees:
//   - a file already in the folder is never replaced (FreeFileName);
//   - Cancel (back, the window closing) ends it with no file left: neither the output nor the
//     page's drawing file;
//   - the page, its stem and its dirtiness are not changed by an export.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/export_job.h"
#include "app/flows/flow_support.h"
#include "interface/dialog_controller.h"
#include "interface/loader_controller.h"
#include "platform/engine.h"
#include "platform/tasks.h"
#include "recording/commands_recorder.h"
#include "render/sprites.h"

namespace plimsy {

// What a movie and a picture are made like.
struct ExportChoices {
  int movieShortSide = 800;  // pixels of the shorter side; the screen's shape
  int framesPerSecond = 30;
  double movieSeconds = 20;  // the drawing being made
  double holdSeconds = 2;    // the finished picture
  int pictureShortSide = 1600;
};

struct ExportParts {
  // The current drawing's stem (read only); empty: never saved.
  const std::string& stem;
  // Read when an export starts.
  const ExportChoices& choices;
  platform::Ref<CommandsRecorder> recorder;
  platform::Ref<LoaderController> loader;               // with its progress bar
  platform::Ref<DialogController> cannotExportMessage;  // one button that closes it
  // The confirmation: a pill with a picture (its child "Icon") and a word (its child "Label").
  platform::Ref<platform::GameObject> confirmation;
  std::shared_ptr<platform::Sprite> movieSprite, pictureSprite;  // its pictures
  FilePlaces places;
};

class ExportFlow {
 public:
  static constexpr double kConfirmationSeconds = 2.5;

  explicit ExportFlow(ExportParts parts) : p_(std::move(parts)) {}
  // A movie being made stops; its thread is joined by whoever lets the job go last.
  ~ExportFlow();
  ExportFlow(const ExportFlow&) = delete;
  ExportFlow& operator=(const ExportFlow&) = delete;

  platform::Task<void> RunAsync(bool movie);
  bool IsExporting() const { return exporting_; }
  // Stops the export that runs, if any: it ends without a file.
  void Cancel();
  // The file the last export that worked wrote.
  const std::string& LastPath() const { return lastPath_; }
  void HideConfirmation();

  std::weak_ptr<const void> Liveness() const { return life_.Weak(); }

 private:
  void ShowConfirmation(bool movie);

  ExportParts p_;
  platform::LifeToken life_;
  bool exporting_ = false;          // an export runs
  bool cancelled_ = false;          // and was asked to stop
  std::shared_ptr<ExportJob> job_;  // its job, once started (shared with the flow)
  std::string lastPath_;
  uint64_t confirmationsShown_ = 0;
};

}  // namespace plimsy
