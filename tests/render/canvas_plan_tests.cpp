// The canvas plan (render/canvas_plan.h): what a frame does with the canvas, from plain data,
// without a renderer or pixels.
#include "render/canvas_plan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace plimsy::platform {
namespace {

// The range is half open, as in the plan: items 1 and 2 print as " [1,3)". The leading space lets
// callers append it straight to a word.
std::string Range(const Step& s) {
  return " [" + std::to_string(s.from) + "," + std::to_string(s.to) + ")";
}

// The switch has no default label, so compilers that warn about unhandled enumerators can point
// out a mode added later. Until it is named here it prints as "?".
std::string ModeName(GroupMode m) {
  switch (m) {
    case GroupMode::Rounds:
      return "rounds";
    case GroupMode::EraserTrail:
      return "eraser";
    case GroupMode::ShapeLive:
      return "shape";
    case GroupMode::Layered:
      return "layered";
    case GroupMode::Whole:
      return "whole";
  }
  return "?";
}

// Gives a step as one short line, the form in which plans are compared in these tests. Only the
// fields that matter for the kind are printed, so a difference in another field goes unnoticed.
// The flag has a different meaning for each kind that uses it: a bake that checks the budget at
// its start, a growth that ends, a rest that is drawn in rounds.
std::string Text(const Step& s) {
  const std::string r = Range(s);
  switch (s.kind) {
    case StepKind::StartCanvas:
      return "start canvas";
    case StepKind::Unseal:
      return "unseal " + std::to_string(s.from);
    case StepKind::Restore: {
      // The index is a position in the list of patches or checkpoints, not an item; the count
      // printed before it is how many items the canvas holds afterwards.
      std::string from = s.restore.from == RestoreChoice::From::Page ? "page"
                         : s.restore.from == RestoreChoice::From::Patches
                             ? "patches from " + std::to_string(s.restore.index)
                             : "checkpoint " + std::to_string(s.restore.index);
      return "restore to " + std::to_string(s.count) + " from " + from;
    }
    case StepKind::RetireNewest:
      return "retire" + r + (s.flag ? " ending growth" : "");
    case StepKind::BeginBake:
      return std::string("begin bake") + (s.flag ? " checked" : "");
    case StepKind::FinishGrowing:
      return "finish growing" + r + (s.flag ? " with rest" : "");
    case StepKind::KeepPatch:
      return "patch" + r;
    case StepKind::KeepCheckpoint:
      return "checkpoint" + r;
    case StepKind::DrawIntoCanvas:
      return "bake" + r;
    case StepKind::ShrinkPatch:
      return "shrink" + r;
    case StepKind::Baked:
      return "baked" + r;
    case StepKind::CheckBudget:
      return "check budget at " + std::to_string(s.count);
    case StepKind::EndBake:
      return "end bake";
    case StepKind::RestoreForStyle:
      return "restore for style" + r;
    case StepKind::BeginGrowing:
      return "begin growing" + r + " " + ModeName(s.mode);
    case StepKind::AdvanceGrowing:
      return "advance" + r;
    case StepKind::SealGrowing:
      return "seal" + r;
    case StepKind::BakeNewest:
      return "bake newest" + r;
    case StepKind::Flush:
      return "flush";
    case StepKind::CopyCanvas:
      return "copy canvas " + std::to_string(s.count);
    // Unlike most kinds this one prints a count: how many leading items the copied canvas shows.
    // What comes after them must be drawn by the steps that follow, or is listed as pending.
    case StepKind::DrawGrowingRest:
      return "growing rest" + r + (s.flag ? " rounds" : "");
    case StepKind::DrawDirect:
      return "direct" + r;
    case StepKind::Pending:
      return "pending" + r;
    case StepKind::EndScreen:
      return "end screen";
  }
  return "?";
}

// A frame's items, `items` a letter per item naming its group ('A' the key 0, ...), and the
// signatures of the first `held.size()` of them as the canvas holds them. The items listed in
// `changed` have a signature of their own since; those in `unsettled` are not settled.
struct Frame {
  std::vector<PlanItem> items;
  std::vector<uint64_t> held;
};

// MakeFrame("ABC", "AB") gives keys 0, 1, 2 with signatures 100, 101, 102, and held signatures
// 100, 101: the canvas has the first two items and lacks the third. Repeating a letter would put
// neighbouring items in the same group.
Frame MakeFrame(const std::string& items, const std::string& held,
                const std::vector<size_t>& unsettled = {}, const std::vector<size_t>& changed = {}) {
  Frame f;
  for (size_t i = 0; i < items.size(); ++i) {
    PlanItem it;
    it.key = items[i] - 'A';
    it.signature = 100 + i;
    // A changed item i gets 900 + i while the canvas still holds 100 + i, so the two differ from
    // that item on.
    for (size_t c : changed)
      if (c == i) it.signature = 900 + i;
    it.settled = true;
    for (size_t u : unsettled)
      if (u == i) it.settled = false;
    f.items.push_back(it);
  }
  // Only the length of `held` counts here; its letters are for the reader. It may be longer than
  // `items`, which is how an undo looks: "AB" against "ABC" leaves a held signature 102 without an
  // item.
  for (size_t i = 0; i < held.size(); ++i) f.held.push_back(100 + i);
  return f;
}

// What the renderer would say to each question of the plan. An empty field means the question must
// not come up, and Carry fails the test if it does. The reverse is not checked: an answer that is
// never asked for passes silently.
struct Answers {
  std::optional<bool> matches;
  std::optional<GroupMode> mode;
  std::optional<size_t> restyled;
  std::optional<size_t> budgetStop;  // the clock runs out at the check holding this many
};

Answers Ask(std::optional<bool> matches, std::optional<GroupMode> mode,
            std::optional<size_t> restyled = {}, std::optional<size_t> budgetStop = {}) {
  Answers a;
  a.matches = matches;
  a.mode = mode;
  a.restyled = restyled;
  a.budgetStop = budgetStop;
  return a;
}

// Plans a frame as the renderer does: carries out the steps in order, answers the plan's
// questions and plans again, and where the budget runs out plans again from there; each new
// plan must begin with the steps carried out so far. Returns the steps carried out.
std::vector<std::string> Carry(CanvasInput in, const Answers& answers) {
  std::vector<Step> done;
  // Three questions and one budget stop, each met once, need at most five rounds including the
  // last. A plan that keeps asking what it was already told runs out of rounds and fails instead
  // of looping forever.
  for (int round = 0; round < 8; ++round) {
    CanvasPlan plan = PlanCanvas(in);
    EXPECT_GE(plan.steps.size(), done.size());
    // The steps in `done` have already touched the canvas and cannot be taken back, so an answer
    // may only change what comes after them.
    for (size_t i = 0; i < done.size() && i < plan.steps.size(); ++i)
      EXPECT_EQ(Text(plan.steps[i]), Text(done[i])) << "a new plan changed step " << i;
    bool stopped = false;
    // Starts behind the steps already carried out, so that none is done twice when the plan is
    // made again.
    for (size_t i = done.size(); i < plan.steps.size() && !stopped; ++i) {
      const Step& s = plan.steps[i];
      done.push_back(s);
      // The clock is read at two places: at a CheckBudget step, and at the start of a bake when
      // its flag is set. The second is how a stop at 0 can happen before anything is baked.
      bool check = s.kind == StepKind::CheckBudget || (s.kind == StepKind::BeginBake && s.flag);
      // An empty budgetStop equals no count, so untimed cases never stop. Once the input carries
      // the stop, later checks with the same count are passed over; otherwise each round would
      // stop there again.
      if (check && answers.budgetStop == s.count && !in.budgetStop) {
        in.budgetStop = s.count;
        stopped = true;
      }
    }
    // The question belongs to a plan that was cut short, so it is left unanswered and the shorter
    // plan is asked for first.
    if (stopped) continue;
    switch (plan.ask) {
      case CanvasPlan::Question::None: {
        std::vector<std::string> text;
        for (const Step& s : done) text.push_back(Text(s));
        return text;
      }
      case CanvasPlan::Question::GrowingMatches:
        EXPECT_TRUE(answers.matches.has_value()) << "asked whether the growing group matches";
        // A missing answer is reported above and then replaced by a default, so the run goes on
        // and the failure also shows the steps that came of it.
        in.growingMatches = answers.matches.value_or(false);
        break;
      case CanvasPlan::Question::NewestMode:
        EXPECT_TRUE(answers.mode.has_value()) << "asked how the newest group is drawn";
        in.newestMode = answers.mode.value_or(GroupMode::Whole);
        break;
      case CanvasPlan::Question::RestyledCount:
        EXPECT_TRUE(answers.restyled.has_value()) << "asked what the restore left";
        in.restyledCount = answers.restyled.value_or(0);
        break;
    }
  }
  // The empty list returned after this cannot equal the steps of a case, so the comparison in the
  // caller fails as well.
  ADD_FAILURE() << "the plan never ends";
  return {};
}

// One frame: the state the last frame left, the answers to the plan's questions, and the full list
// of steps expected in order.
struct PlanCase {
  const char* name;
  std::string items, held;  // a letter per item (its group); the items the canvas holds
  std::vector<size_t> unsettled, changed;
  bool canvasValid;
  // Each number is the item count the canvas returns to. With patches {1, 2}, an undo from three
  // items to two uses index 1 and prints "restore to 2 from patches from 1"; an undo to one item
  // uses index 0 and goes back through both patches, newest first.
  std::vector<size_t> patches, checkpoints;
  // In the cases below {true, true, 2, R} is a group drawn in rounds that begins at item 2 and is
  // sealed into the canvas, and {true, false, 2, R} is the same group still growing.
  CanvasInput::Growing growing;
  bool hadNewest;
  char newest;  // the newest group's letter last frame
  // A timed frame has budget checks between its strokes. When it is also starved, the check at the
  // start of the bake is left out, so at least one stroke gets in even if the time is already
  // gone.
  bool timed, starved;
  Answers answers;
  std::vector<std::string> steps;
};

TEST(CanvasPlan, DecidesWhatEachFrameDoesWithTheCanvas) {
  const GroupMode R = GroupMode::Rounds;
  // In the second case items 0 to 2 have signatures 100 to 102 and the canvas holds 100 and 101,
  // so only [2,3) is new. That stroke is unsettled, so it is not sealed: the copy shows 2 items
  // and its rest goes to the screen. In the reset case the same stroke is settled, so it is sealed
  // and the copy shows all 3. The first item is baked there with neither patch nor checkpoint,
  // since going back before it means the bare page.
  const PlanCase cases[] = {
      {"nothing changed: the canvas is copied and nothing drawn",
       "ABC", "ABC", {}, {}, true, {1, 2}, {}, {}, true, 'C', false, false, Ask({}, {}),
       {"copy canvas 3", "end screen"}},
      {"a stroke added at the end grows into the canvas; the last newest is retired",
       "ABC", "AB", {2}, {}, true, {1}, {}, {}, true, 'B', false, false, Ask({}, R, {}, {}),
       {"retire [1,2)", "begin growing [2,3) rounds", "advance [2,3)", "flush", "copy canvas 2",
        "growing rest [2,3) rounds", "end screen"}},
      {"a stroke added while the canvas lacks the last newest: baked first, not retired",
       "ABC", "A", {2}, {}, true, {}, {}, {}, true, 'B', false, false, Ask({}, R, {}, {}),
       {"begin bake", "patch [1,2)", "bake [1,2)", "shrink [1,2)", "baked [1,2)", "end bake", "begin growing [2,3) rounds", "advance [2,3)", "flush",
        "copy canvas 2", "growing rest [2,3) rounds", "end screen"}},
      {"undo: the newest stroke's patch takes it back out",
       "AB", "ABC", {}, {}, true, {1, 2}, {}, {}, true, 'C', false, false, Ask({}, {}),
       {"restore to 2 from patches from 1", "copy canvas 2", "end screen"}},
      {"undo of two strokes: two patches, newest first",
       "A", "ABC", {}, {}, true, {1, 2}, {}, {}, true, 'C', false, false, Ask({}, {}),
       {"restore to 1 from patches from 0", "copy canvas 1", "end screen"}},
      {"an item changed in the middle: the best checkpoint before it, then the rest on screen",
       "ABCD", "ABCD", {1}, {1}, true, {2, 3}, {1}, {}, true, 'D', false, false, Ask({}, {}),
       {"restore to 1 from checkpoint 0", "copy canvas 1", "direct [1,2)", "direct [2,3)",
        "direct [3,4)", "end screen"}},
      {"the first item changed and nothing reaches before it: the page",
       "ABC", "ABC", {0}, {0}, true, {2}, {2}, {}, true, 'C', false, false, Ask({}, {}),
       {"restore to 0 from page", "copy canvas 0", "direct [0,1)", "direct [1,2)",
        "direct [2,3)", "end screen"}},
      {"a renderer reset lost the canvas: the page, then everything baked again",
       "ABC", "", {}, {}, false, {}, {}, {}, true, 'C', false, false, Ask({}, R, {}, {}),
       {"start canvas", "begin bake", "bake [0,1)", "shrink [0,1)", "baked [0,1)",
        "patch [1,2)", "bake [1,2)", "shrink [1,2)", "baked [1,2)", "end bake",
        "begin growing [2,3) rounds", "advance [2,3)", "seal [2,3)", "flush", "copy canvas 3",
        "end screen"}},
      {"an older group far from the end gets a checkpoint, not a patch",
       "ABCDE", "", {}, {}, false, {}, {}, {}, false, 'E', false, false,
       Ask({}, GroupMode::Whole, {}, {}),
       {"start canvas", "begin bake", "bake [0,1)", "shrink [0,1)", "baked [0,1)",
        "checkpoint [1,2)", "bake [1,2)", "shrink [1,2)", "baked [1,2)", "patch [2,3)",
        "bake [2,3)", "shrink [2,3)", "baked [2,3)", "patch [3,4)", "bake [3,4)",
        "shrink [3,4)", "baked [3,4)", "end bake", "bake newest [4,5)", "copy canvas 5",
        "end screen"}},
      {"the budget cuts the bake short: the rest waits, the newest is drawn on the screen",
       "ABCDE", "", {}, {}, false, {}, {}, {}, false, 'E', true, false, Ask({}, {}, {}, 2),
       {"start canvas", "begin bake checked", "bake [0,1)", "shrink [0,1)", "baked [0,1)",
        "check budget at 1", "checkpoint [1,2)", "bake [1,2)", "shrink [1,2)", "baked [1,2)",
        "check budget at 2", "copy canvas 2", "pending [2,3)", "pending [3,4)", "direct [4,5)",
        "end screen"}},
      {"a frame whose budget went before the world leaves the canvas to the next",
       "ABC", "", {}, {}, true, {}, {}, {}, false, 'C', true, false, Ask({}, {}, {}, 0),
       {"begin bake checked", "copy canvas 0", "pending [0,1)", "pending [1,2)", "direct [2,3)",
        "end screen"}},
      {"... and the next draws a stroke whatever the time",
       "ABC", "", {}, {}, true, {}, {}, {}, false, 'C', true, true, Ask({}, {}, {}, 1),
       {"begin bake", "bake [0,1)", "shrink [0,1)", "baked [0,1)", "check budget at 1",
        "copy canvas 1", "pending [1,2)", "direct [2,3)", "end screen"}},
      {"the sealed newest stroke grows again: its last part is taken back out",
       "ABC", "ABC", {2}, {2}, true, {2}, {}, {true, true, 2, R}, true, 'C', false, false,
       Ask(true, R, {}, {}),
       {"unseal 2", "advance [2,3)", "flush", "copy canvas 2", "growing rest [2,3) rounds",
        "end screen"}},
      {"the sealed newest stroke was replaced by another: restored from its patch",
       "ABC", "ABC", {2}, {2}, true, {2}, {}, {true, true, 2, R}, true, 'C', false, false,
       Ask(false, R, {}, {}),
       {"restore to 2 from patches from 0", "begin growing [2,3) rounds", "advance [2,3)",
        "flush", "copy canvas 2", "growing rest [2,3) rounds", "end screen"}},
      {"the sealed newest stroke unchanged while a group before it changed",
       "ABC", "ABC", {1}, {1}, true, {1, 2}, {}, {true, true, 2, R}, true, 'C', false, false,
       Ask({}, R, {}, {}),
       {"restore to 1 from patches from 0", "copy canvas 1", "direct [1,2)", "direct [2,3)",
        "end screen"}},
      {"the growing stroke settles: sealed into the canvas",
       "ABC", "AB", {}, {}, true, {2}, {}, {true, false, 2, R}, true, 'C', false, false,
       Ask(true, R, {}, {}),
       {"advance [2,3)", "seal [2,3)", "flush", "copy canvas 3", "end screen"}},
      {"the growing stroke is followed by a new one: its rest goes in, then it ends",
       "ABCD", "AB", {3}, {}, true, {2}, {}, {true, false, 2, R}, true, 'C', false, false,
       Ask(true, R, {}, {}),
       {"begin bake", "finish growing [2,3) with rest", "shrink [2,3)", "baked [2,3)",
        "end bake", "begin growing [3,4) rounds", "advance [3,4)", "flush", "copy canvas 3",
        "growing rest [3,4) rounds", "end screen"}},
      {"the growing stroke turned translucent: drawn again another way from before it",
       "ABC", "AB", {2}, {}, true, {2}, {}, {true, false, 2, R}, true, 'C', false, false,
       Ask(true, GroupMode::Layered, 2, {}),
       {"restore for style [2,3)", "begin growing [2,3) layered", "advance [2,3)", "flush",
        "copy canvas 2", "growing rest [2,3)", "end screen"}},
      {"... and when the restore reached back further, the stroke waits for the settled ones",
       "ABC", "AB", {2}, {}, true, {}, {1}, {true, false, 2, R}, true, 'C', false, false,
       Ask(true, GroupMode::Layered, 1, {}),
       {"restore for style [2,3)", "copy canvas 1", "pending [1,2)", "direct [2,3)",
        "end screen"}},
      {"every item removed: the canvas restored to the page",
       "", "AB", {}, {}, true, {1}, {}, {}, true, 'B', false, false, Ask({}, {}),
       {"restore to 0 from page", "copy canvas 0", "end screen"}},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.name);
    Frame f = MakeFrame(c.items, c.held, c.unsettled, c.changed);
    CanvasInput in;
    in.items = f.items;
    in.held = f.held;
    in.canvasValid = c.canvasValid;
    in.patchCounts = c.patches;
    in.checkpointCounts = c.checkpoints;
    in.growing = c.growing;
    in.hadNewest = c.hadNewest;
    // The same mapping from letter to key as in MakeFrame, so 'C' is the group of the items
    // written C.
    in.newestKey = c.newest - 'A';
    in.timed = c.timed;
    in.starved = c.starved;
    // The whole list is compared, so a missing, extra or reordered step fails the case.
    EXPECT_EQ(Carry(in, c.answers), c.steps);
  }
}

TEST(CanvasPlan, AsksOnlyWhatItNeeds) {
  // Nothing growing and the canvas caught up with the settled groups: no question.
  Frame f = MakeFrame("AB", "AB");
  // The same input object serves all three checks below. Fields that are not set again keep their
  // values, so canvasValid stays true throughout and nothing is growing until the last check.
  CanvasInput in;
  in.items = f.items;
  in.held = f.held;
  in.canvasValid = true;
  EXPECT_EQ(PlanCanvas(in).ask, CanvasPlan::Question::None);
  // The newest group not in the canvas yet: how it is drawn.
  Frame g = MakeFrame("AB", "A", {1});
  in.items = g.items;
  in.held = g.held;
  CanvasPlan plan = PlanCanvas(in);
  EXPECT_EQ(plan.ask, CanvasPlan::Question::NewestMode);
  // The question carries the range it is about: B is item 1 alone, so [1,2).
  EXPECT_EQ(plan.askFrom, 1u);
  EXPECT_EQ(plan.askTo, 2u);
  // A sealed growing group, unchanged: no question about it.
  in.items = f.items;
  in.held = f.held;
  in.growing = {true, true, 1, GroupMode::Rounds};
  EXPECT_EQ(PlanCanvas(in).ask, CanvasPlan::Question::None);
}

TEST(CanvasPlan, ChoosesTheRestoreThatKeepsMost) {
  struct Case {
    // How many leading items of the canvas are still right. A restore to a higher count would
    // bring back items that are out of date.
    size_t valid;
    std::vector<size_t> patches, checkpoints;
    RestoreChoice::From from;
    size_t index, count;
  };
  using F = RestoreChoice::From;
  // The highest count not above `valid` wins. With valid 3 and patches {3, 4}, the 4 is too far
  // and index 0 gives 3; with valid 2 neither patch will do, so checkpoint 2 is taken if there is
  // one, and otherwise the page, which keeps 0 items.
  const Case cases[] = {
      {5, {}, {}, F::Page, 0, 0},
      {5, {3, 4}, {}, F::Patches, 1, 4},
      {3, {3, 4}, {}, F::Patches, 0, 3},
      {2, {3, 4}, {}, F::Page, 0, 0},
      {2, {3, 4}, {1, 2}, F::Checkpoint, 1, 2},
      {4, {3, 4}, {2}, F::Patches, 1, 4},
      {6, {3, 4}, {5}, F::Checkpoint, 0, 5},
      {5, {5}, {5}, F::Patches, 0, 5},  // a patch as good as a checkpoint: a smaller copy
      {7, {8, 9}, {2, 6}, F::Checkpoint, 1, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "valid " << c.valid);
    RestoreChoice r = ChooseRestore(c.valid, c.patches, c.checkpoints);
    EXPECT_EQ(r.from, c.from);
    EXPECT_EQ(r.count, c.count);
    // The page is not an entry of either list, so its index means nothing and is not compared.
    if (c.from != F::Page) {
      EXPECT_EQ(r.index, c.index);
    }
  }
}

}  // namespace
}  // namespace plimsy::platform
