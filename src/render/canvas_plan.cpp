// The canvas plan (render/canvas_plan.h).
#include "render/canvas_plan.h"

#include <algorithm>

namespace plimsy::platform {
namespace {

// The newest groups of a frame get patches before them (kept in render/checkpoints.h).
constexpr size_t kRecentPatches = 3;

class Planner {
 public:
  explicit Planner(const CanvasInput& in) : in_(in), growing_(in.growing) {
    plan_.steps.reserve(16);  // a frame's usual steps in one allocation
  }

  CanvasPlan Run();

 private:
  size_t GroupEnd(size_t g) const {
    size_t e = g + 1;
    while (e < in_.items.size() && in_.items[e].key == in_.items[g].key) ++e;
    return e;
  }
  void Add(StepKind kind, size_t from = 0, size_t to = 0) {
    Step s;
    s.kind = kind;
    s.from = from;
    s.to = to;
    plan_.steps.push_back(s);
  }
  // Ends the plan with a question about [from, to).
  CanvasPlan Ask(CanvasPlan::Question q, size_t from, size_t to) {
    plan_.ask = q;
    plan_.askFrom = from;
    plan_.askTo = to;
    return std::move(plan_);
  }
  size_t Restore(size_t valid) {
    Step s;
    s.kind = StepKind::Restore;
    s.from = valid;
    s.restore = ChooseRestore(valid, in_.patchCounts, in_.checkpointCounts);
    s.count = s.restore.count;
    plan_.steps.push_back(s);
    growing_ = {};
    return s.count;
  }
  // Settled groups [count, to) into the canvas; returns how many items it holds then.
  size_t Bake(size_t count, size_t to, size_t lastStart);

  const CanvasInput& in_;
  CanvasInput::Growing growing_;
  CanvasPlan plan_;
};

size_t Planner::Bake(size_t count, size_t to, size_t lastStart) {
  const auto& items = in_.items;
  if (count >= to) return count;
  // The newest groups of the frame get patches; a run of more than that breaks the chain of
  // patches taken before, which could then no longer be taken back one after the other.
  size_t newest[kRecentPatches];
  size_t found = 0;
  for (size_t end = items.size(); found < kRecentPatches && end > 0;) {
    size_t start = end - 1;
    while (start > 0 && items[start - 1].key == items[end - 1].key) --start;
    newest[found++] = start;
    end = start;
  }
  auto isNewest = [&](size_t g) { return std::find(newest, newest + found, g) != newest + found; };
  // A frame whose budget went on other work before it was drawn (re-creating a drawing just
  // opened) leaves the canvas to the next one, which draws a stroke whatever the time.
  Step begin;
  begin.kind = StepKind::BeginBake;
  begin.flag = in_.timed && !in_.starved;
  begin.count = count;
  plan_.steps.push_back(begin);
  if (begin.flag && in_.budgetStop == count) return count;
  for (size_t g = count; g < to;) {
    size_t end = GroupEnd(g);
    if (growing_.active && growing_.start == g) {
      // The stroke that was the newest, now followed by another: the rest of it.
      Add(StepKind::FinishGrowing, g, end);
      plan_.steps.back().flag = growing_.mode == GroupMode::Rounds && !growing_.sealed;
      growing_ = {};
    } else {
      if (g > 0 && isNewest(g)) {
        Add(StepKind::KeepPatch, g, end);
      } else if (g > 0) {
        Add(StepKind::KeepCheckpoint, g, end);
      }
      Add(StepKind::DrawIntoCanvas, g, end);
    }
    if (g != lastStart) Add(StepKind::ShrinkPatch, g, end);
    Add(StepKind::Baked, g, end);
    g = end;
    if (in_.timed && g < to) {
      Add(StepKind::CheckBudget);
      plan_.steps.back().count = g;
      if (in_.budgetStop == g) return g;
    }
  }
  Add(StepKind::EndBake);
  return to;
}

CanvasPlan Planner::Run() {
  const auto& items = in_.items;
  const size_t n = items.size();
  if (!in_.canvasValid) Add(StepKind::StartCanvas);

  // What the canvas keeps.
  size_t held = in_.held.size(), same = 0;
  while (same < held && same < n && in_.held[same] == items[same].signature) ++same;
  size_t count;
  if (growing_.active && growing_.sealed) {
    if (same == held) {
      count = held;
    } else if (same == growing_.start) {
      if (!in_.growingMatches) return Ask(CanvasPlan::Question::GrowingMatches, same, same);
      if (*in_.growingMatches) {
        Add(StepKind::Unseal, growing_.start);
        growing_.sealed = false;
        count = growing_.start;
      } else {
        count = Restore(same);
      }
    } else {
      count = Restore(same);
    }
  } else if (growing_.active) {
    bool matches = false;
    if (same == held) {
      if (!in_.growingMatches) return Ask(CanvasPlan::Question::GrowingMatches, held, held);
      matches = *in_.growingMatches;
    }
    count = matches ? held : Restore(same);  // the newest group's patch takes its part back out
  } else {
    count = same < held ? Restore(same) : held;
  }

  // The group that was the newest, once another follows it.
  if (in_.hadNewest && !(n > 0 && items.back().key == in_.newestKey)) {
    auto first = std::lower_bound(items.begin(), items.end(), in_.newestKey,
                                  [](const PlanItem& it, int key) { return it.key < key; });
    if (first != items.end() && first->key == in_.newestKey) {
      size_t g = static_cast<size_t>(first - items.begin()), end = GroupEnd(g);
      bool growingHere = growing_.active && growing_.start == g;
      if (!(growingHere && !growing_.sealed) && end <= count) {  // else the bake finishes it
        Add(StepKind::RetireNewest, g, end);
        plan_.steps.back().flag = growingHere;
        if (growingHere) growing_ = {};
      }
    }
  }

  // Settled items up to a group boundary: a stroke is baked whole or in its own parts, so
  // every group is drawn the same way with the cache on or off.
  size_t settled = 0;
  while (settled < n && items[settled].settled) ++settled;
  while (settled > 0 && settled < n && items[settled - 1].key == items[settled].key) --settled;
  size_t lastStart = n;
  if (n > 0) {
    lastStart = n - 1;
    while (lastStart > 0 && items[lastStart - 1].key == items[n - 1].key) --lastStart;
  }
  size_t before = std::min(settled, lastStart);
  if (before > count) count = Bake(count, before, lastStart);

  // The newest group: complete parts now, the rest once it is settled.
  GroupMode newestMode = GroupMode::Whole;
  bool caughtUp = count == lastStart && lastStart < n;
  if (caughtUp) {
    if (!in_.newestMode) return Ask(CanvasPlan::Question::NewestMode, lastStart, n);
    newestMode = *in_.newestMode;
  }
  if (caughtUp && growing_.active && growing_.start == lastStart && growing_.mode != newestMode &&
      (growing_.mode == GroupMode::Layered || newestMode == GroupMode::Layered)) {
    // A line of the growing stroke became (or stopped being) translucent: it is drawn
    // another way from now on, from the picture before it.
    Add(StepKind::RestoreForStyle, lastStart, n);
    if (!in_.restyledCount) return Ask(CanvasPlan::Question::RestyledCount, lastStart, n);
    count = *in_.restyledCount;
    growing_ = {};
    caughtUp = count == lastStart;
  }
  if (caughtUp && newestMode != GroupMode::Whole) {
    if (!growing_.active) {
      Add(StepKind::BeginGrowing, lastStart, n);
      plan_.steps.back().mode = newestMode;
      growing_ = {true, false, lastStart, newestMode};
    }
    if (!growing_.sealed) Add(StepKind::AdvanceGrowing, lastStart, n);
    if (settled == n && !growing_.sealed) {
      Add(StepKind::SealGrowing, lastStart, n);
      growing_.sealed = true;
      count = n;
    }
    Add(StepKind::Flush);
  } else if (caughtUp && settled == n) {
    Add(StepKind::BakeNewest, lastStart, n);
    count = n;
  }
  if (growing_.active && growing_.sealed) count = n;
  if (growing_.active && !growing_.sealed && growing_.mode == GroupMode::Layered &&
      growing_.start == count && growing_.start != lastStart) {
    // The growing stroke changed in the frame a newer one began: the canvas draws it as it is
    // now (it goes in for good once it is settled).
    Add(StepKind::AdvanceGrowing, count, GroupEnd(count));
    Add(StepKind::Flush);
  }

  Add(StepKind::CopyCanvas);
  plan_.steps.back().count = count;
  // The rest: the newest group's incomplete parts, unsettled groups; settled groups the
  // budget left out wait.
  for (size_t g = count; g < n;) {
    size_t end = GroupEnd(g);
    if (growing_.active && !growing_.sealed && growing_.start == g) {
      Add(StepKind::DrawGrowingRest, g, end);
      plan_.steps.back().flag = growing_.mode == GroupMode::Rounds;
    } else if (g < before) {
      Add(StepKind::Pending, g, end);
    } else {
      Add(StepKind::DrawDirect, g, end);
    }
    g = end;
  }
  Add(StepKind::EndScreen);
  return std::move(plan_);
}

}  // namespace

RestoreChoice ChooseRestore(size_t valid, std::span<const size_t> patchCounts,
                            std::span<const size_t> checkpointCounts) {
  // Patches reach back a group at a time from the canvas as it is.
  size_t patchState = SIZE_MAX;
  size_t first = patchCounts.size();
  while (first > 0) {
    --first;
    if (patchCounts[first] <= valid) {
      patchState = patchCounts[first];
      break;
    }
  }
  bool haveFull = false;
  size_t full = 0;
  for (size_t i = 0; i < checkpointCounts.size(); ++i)
    if (checkpointCounts[i] <= valid && (!haveFull || checkpointCounts[i] > checkpointCounts[full]))
      full = i, haveFull = true;
  size_t fullState = haveFull ? checkpointCounts[full] : 0;
  RestoreChoice c;
  if (patchState != SIZE_MAX && patchState >= fullState) {
    c.from = RestoreChoice::From::Patches;
    c.index = first;
    c.count = patchState;
  } else if (haveFull) {
    c.from = RestoreChoice::From::Checkpoint;
    c.index = full;
    c.count = fullState;
  } else {
    c.from = RestoreChoice::From::Page;
    c.count = 0;
  }
  return c;
}

CanvasPlan PlanCanvas(const CanvasInput& input) {
  return Planner(input).Run();
}

}  // namespace plimsy::platform
