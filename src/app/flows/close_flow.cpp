#include "app/flows/close_flow.h"

#include <utility>

namespace plimsy {

using platform::Task;

bool CloseFlow::Request(std::function<void()> quit) {
  BoardController* board = p_.board.Get();
  // A movie being made stops first; the window then closes as it would have without it.
  if (p_.cancelExport) p_.cancelExport();
  const bool busy = p_.isBusy && p_.isBusy();
  if (!busy && (!board || !board->IsDirty)) {
    // Closing at once: the recovery file of a page kept or thrown away in this very frame goes
    // too (before the process ends).
    if (p_.recovery) p_.recovery->Settle();
    return true;
  }
  if (closing_) return false;
  closing_ = true;
  platform::FireAndForget(CloseAsync(std::move(quit)), "close the window");
  return false;
}

Task<void> CloseFlow::CloseAsync(std::function<void()> quit) {
  platform::Ref<CloseFlow> self(this);
  auto idle =
      platform::WaitUntil([self] { return !self || !self->p_.isBusy || !self->p_.isBusy(); });
  co_await idle;
  if (!self) co_return;
  if (p_.busy) p_.busy(+1);
  struct Done {
    platform::Ref<CloseFlow> flow;
    ~Done() {
      if (CloseFlow* f = flow.Get()) {
        if (f->p_.busy) f->p_.busy(-1);
        f->closing_ = false;
      }
    }
  } done{self};
  if (p_.askIfDirty) {
    auto ask = p_.askIfDirty();
    if (!co_await ask) co_return;
  }
  // Kept or thrown away: its recovery file goes now, after any write of it under way, since
  // no frame comes after the window closes to remove it.
  if (self && p_.recovery) {
    auto settle = p_.recovery->SettleAsync();
    co_await settle;
  }
  quit();
}

}  // namespace plimsy
