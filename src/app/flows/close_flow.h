// app/flows/close_flow.h: the window's close button, and what becomes of the page on the board.
// Main thread only.
//
// Request(quit): an export that runs is cancelled first. Nothing running and no unsaved strokes:
// the window may close at once (true). Otherwise (false) the flow waits until no other flow runs,
// then takes the one-flow guard (busy) and asks about the unsaved strokes (askIfDirty); kept or
// thrown away, `quit` runs; cancelled or not kept, the window stays open and nothing else is
// asked. A second request while one waits or asks does nothing more.
//
// Guarantees:
//   - the recovery file of the page is removed before the window closes whenever the page was
//     kept or thrown away, even in the very frame of the request (Settle), and after any write
//     of it still under way (SettleAsync): no frame comes after the close to remove it, and a
//     file left behind would bring a drawing back at the next start that the child had kept or
//     thrown away;
//   - nothing else asks on the way to closing: IsClosing tells the save not to ask for a rating.
#pragma once

#include <functional>
#include <memory>

#include "app/flows/flow_support.h"
#include "app/recovery.h"
#include "board/board_controller.h"
#include "platform/engine.h"
#include "platform/tasks.h"

namespace plimsy {

struct CloseParts {
  platform::Ref<BoardController> board;
  platform::Ref<DrawingRecovery> recovery;
  // The one-flow guard: whether a flow runs, and taking (+1) or giving back (-1) a hold on it.
  std::function<bool()> isBusy;
  std::function<void(int change)> busy;
  std::function<void()> cancelExport;
  // The unsaved-strokes question: true to go on.
  std::function<platform::Task<bool>()> askIfDirty;
};

class CloseFlow {
 public:
  explicit CloseFlow(CloseParts parts) : p_(std::move(parts)) {}

  // True when the window may close at once; else `quit` runs once it may (or never: cancelled).
  bool Request(std::function<void()> quit);
  // A request waits or asks.
  bool IsClosing() const { return closing_; }

  std::weak_ptr<const void> Liveness() const { return life_.Weak(); }

 private:
  platform::Task<void> CloseAsync(std::function<void()> quit);

  CloseParts p_;
  platform::LifeToken life_;
  bool closing_ = false;
};

}  // namespace plimsy
