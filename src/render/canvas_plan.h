// render/canvas_plan.h: what a frame does with the canvas cache (render/world_renderer.h),
// worked out from plain data: the items' sort keys, signatures and whether they are settled,
// the signatures of what the canvas holds, the checkpoints kept, the newest stroke being drawn
// into the canvas in parts, and the work budget. The answer is a list of steps (restore from a
// checkpoint, draw groups into the canvas, keep a patch or a checkpoint, copy the canvas to the
// screen, draw the rest onto it, ...) that the world renderer carries out in order.
// Any thread: pure functions, no renderer.
//
// A frame:
//   1. the canvas keeps the longest prefix of items it still holds (same signatures in the same
//      order): the newest stroke's last part is taken back if only that changed, else the
//      canvas is rebuilt from the best checkpoint (ChooseRestore) that holds no changed item;
//   2. the group that was the newest last frame, once another follows it, is retired;
//   3. the settled groups the canvas lacks go into it, up to the newest group, as far as the
//      budget allows (the frame's first group whatever the time, unless the budget went on
//      other work before the world was drawn and the last frame did not already wait);
//   4. the newest group goes in a part at a time as it grows (whole once it is settled);
//   5. the canvas is copied to the screen and the rest is drawn over it: the newest group's
//      incomplete part, groups that are not settled; settled groups the budget left out wait.
//
// Some answers are known only once the frame is under way. The plan then ends with a question
// (`ask`): the renderer carries out the steps so far, answers, and plans again with the answer;
// the new plan begins with the same steps. A budget check that finds the time spent, and the
// restore for a change of the newest stroke's style, are answered the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace plimsy::platform {

// How a group is drawn: in rounds of chunks, an eraser trail as one coverage, a closed shape
// that grows, item after item with translucent lines each through its own layer, or whole.
enum class GroupMode : uint8_t { Rounds, EraserTrail, ShapeLive, Layered, Whole };

struct PlanItem {
  int key = 0;
  uint64_t signature = 0;
  bool settled = false;
};

// Where a rebuilt canvas comes from.
struct RestoreChoice {
  enum class From : uint8_t { Patches, Checkpoint, Page } from = From::Page;
  size_t index = 0;  // Patches: the oldest patch taken back (all after it too); Checkpoint: which
  size_t count = 0;  // items the canvas holds then
  bool operator==(const RestoreChoice&) const = default;
};

// The best picture holding at most `valid` items: the patches taken back newest first down to
// the newest one that holds at most `valid` items, or the full checkpoint holding the most
// items up to `valid` if that is more, or the page. Counts ascend in each list.
RestoreChoice ChooseRestore(size_t valid, std::span<const size_t> patchCounts,
                            std::span<const size_t> checkpointCounts);

struct CanvasInput {
  std::span<const PlanItem> items;    // the frame's, sorted by key
  std::span<const uint64_t> held;     // signatures of the items the canvas holds, in order
  bool canvasValid = false;           // false: the canvas holds nothing, not even the page
  std::span<const size_t> patchCounts;       // items before each patch, ascending
  std::span<const size_t> checkpointCounts;  // items in each full checkpoint, ascending
  // The newest group as it is being drawn into the canvas in parts.
  struct Growing {
    bool active = false;
    bool sealed = false;  // all of it is in the canvas
    size_t start = 0;
    GroupMode mode = GroupMode::Rounds;
  } growing;
  bool hadNewest = false;  // the last frame had items; the key of its newest group
  int newestKey = 0;
  bool timed = false;    // the work budget holds this frame
  bool starved = false;  // the last frame left the canvas for lack of time

  // Answers to the plan's questions.
  std::optional<bool> growingMatches;    // the growing group is the same stroke, grown or not
  std::optional<GroupMode> newestMode;   // how the newest group is drawn
  std::optional<size_t> restyledCount;   // items in the canvas after the restore for a new style
  std::optional<size_t> budgetStop;      // the budget ran out with the canvas holding this many
};

enum class StepKind : uint8_t {
  StartCanvas,     // the page into the canvas, which holds nothing yet
  Unseal,          // the growing group's last part taken back out of the canvas
  Restore,         // the canvas rebuilt as `restore` says, holding `count` items
  RetireNewest,    // [from, to), the newest group last frame, now followed: its whole-screen patch
                   //   shrinks to its pixels, its meshes are freed (`endGrowing`: it stops growing)
  BeginBake,       // drawing into the canvas begins, holding `count`; `flag`: stop there if the
                   //   time is spent
  FinishGrowing,   // [from, to), the group that was growing: the rest of it (`rest`), then it
                   //   is no longer drawn in parts
  KeepPatch,       // the canvas under [from, to)'s pixels kept, before it is drawn
  KeepCheckpoint,  // before group `from`: older patches dropped, and a full checkpoint kept if
                   //   enough triangles were drawn since the last
  DrawIntoCanvas,  // [from, to) drawn into the canvas
  ShrinkPatch,     // a whole-screen patch before `from` shrinks to [from, to)'s pixels
  Baked,           // [from, to) are in the canvas: their signatures kept, their meshes freed
  CheckBudget,     // stop drawing into the canvas if the time is spent (it holds `count`)
  EndBake,         // what was queued is drawn
  RestoreForStyle,  // the growing group changed style: the canvas rebuilt before it (`from`)
  BeginGrowing,    // [from, to) starts growing in `mode` (a whole-screen patch before it first)
  AdvanceGrowing,  // the complete parts of the growing group [from, to) into the canvas
  SealGrowing,     // all of the growing group [from, to) into the canvas; it is held
  BakeNewest,      // [from, to) whole into the canvas (a whole-screen patch before it)
  Flush,           // what was queued is drawn
  CopyCanvas,      // the canvas onto the screen: `count` items come from it
  DrawGrowingRest,  // [from, to) on the screen: what the canvas lacks of the growing group
                    //   (`rest`: its incomplete rounds)
  DrawDirect,      // [from, to) drawn onto the screen
  Pending,         // [from, to) settled but left for later frames
  EndScreen,       // what was queued is drawn
};

struct Step {
  StepKind kind = StepKind::Flush;
  size_t from = 0, to = 0;
  size_t count = 0;
  bool flag = false;  // BeginBake: check; RetireNewest: endGrowing; FinishGrowing and
                      // DrawGrowingRest: rest
  GroupMode mode = GroupMode::Rounds;
  RestoreChoice restore;
  bool operator==(const Step&) const = default;
};

struct CanvasPlan {
  enum class Question : uint8_t { None, GrowingMatches, NewestMode, RestyledCount };
  std::vector<Step> steps;
  Question ask = Question::None;
  size_t askFrom = 0, askTo = 0;  // the group the question is about
};

CanvasPlan PlanCanvas(const CanvasInput& input);

}  // namespace plimsy::platform
