// The AppController's flows on their own, each given a small set of parts as the controller
// gives them: a headless engine, a drawing scene where one is needed, and callbacks the test
// answers itself.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app/flows/close_flow.h"
#include "app/flows/open_flow.h"
#include "app/flows/save_flow.h"
#include "board/drawing_scene.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/tasks.h"
#include "render/world_renderer.h"
#include "support/test_support.h"

namespace plimsy {
namespace {

using platform::Task;

// Runs the open, save and close flows as coroutines on a headless engine and checks what they
// leave behind: files, flags, stems and call counts. FlowHarness starts a flow and steps frames
// until it ends, while Question plays the dialog a flow waits on. The flows report through
// references and callbacks into the test's own variables, so those variables must outlive the flow
// that uses them. Parts a test does not need are left empty.
class FlowHarness {
 public:
  FlowHarness() : engine(640, 400, true) {
    platform::Prefs().UseFolder(prefs.path());  // the sound switches are read, never the user's
    platform::WorldRenderer::Of(engine);
  }
  // Prefs is pointed away from the temporary folder here, before the `prefs` member that owns that
  // folder is destroyed.
  ~FlowHarness() { platform::Prefs().UseFolder(""); }

  // Frames (with a little real time for the file worker) until `done` holds.
  bool StepUntil(const std::function<bool()>& done, double maxSeconds = 20) {
    // The limit is real time, not a frame count, on a clock that never jumps. `done` is tested
    // before each step, so a condition that already holds runs no frame, and false means the time
    // ran out.
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
      if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(maxSeconds))
        return false;
      engine.Step(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Runs `task` as the controller runs a flow, to its end.
  bool Run(Task<void> task) {
    bool done = false;
    // The task and the pointer are passed as parameters, which a coroutine keeps in its own frame;
    // captures would live in the lambda object instead. The flag is set only after the awaited
    // task has finished normally.
    auto wrap = [](Task<void> t, bool* d) -> Task<void> {
      co_await t;
      *d = true;
    };
    platform::FireAndForget(wrap(std::move(task), &done), "the flow under test");
    return StepUntil([&] { return done; });
  }

  // Declared before the engine, so the folder exists when the constructor body hands its path to
  // Prefs.
  testing::TempDir prefs;
  platform::HeadlessEngine engine;
};

// An answer the test gives when it likes, as a child answers a question.
struct Question {
  // Counts how often the question appeared, not how often it was answered.
  int asked = 0;
  // Stays true once set, so every later question is answered as soon as it is asked.
  bool answered = false;
  bool answer = true;
  std::function<void()> whileAsked;  // runs when the question appears

  // The returned function refers to this Question, which must therefore stay in place while a flow
  // can still ask.
  std::function<Task<bool>()> Asker() {
    return [this]() -> Task<bool> {
      ++asked;
      if (whileAsked) whileAsked();
      // `answered` may already be true by now, set by whileAsked or by the test beforehand.
      // `answer` is read only after the wait, so it can be chosen up to that moment.
      auto wait = platform::WaitUntil([this] { return answered; });
      co_await wait;
      co_return answer;
    };
  }
};

// ---- Opening a drawing file ---------------------------------------------------------------------

struct OpenCase {
  const char* name;
  bool inDataFolder;       // else a folder of its own
  bool goOn;               // the unsaved-strokes question's answer
  bool removedWhileAsked;  // another program removes the file while the question is open
  const char* stemAfter;   // "Before": the stem the page had
  // Decides three expectations together: the page is shown once, newPageWasCreated turns true and
  // the recorder holds commands; otherwise none of these changes.
  bool pageReplaced;
};

class OpenFlowFiles : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenFlowFiles, TheStemFollowsTheDrawingOnThePageAndAGoneFileNeverComesBack) {
  const OpenCase& c = GetParam();
  FlowHarness h;
  std::unique_ptr<DrawingScene> scene = DrawingScene::Build(DrawingScene::DefaultOptions());
  testing::TempDir data, elsewhere;
  // The folder decides the stem after opening: from the data folder the page takes "Mine", from
  // elsewhere the stem ends empty, as for a drawing not saved yet.
  const std::string file = (c.inDataFolder ? data : elsewhere).File("Mine.json");
  std::filesystem::copy_file(std::string(PLIMSY_SOURCE_DIR) + "/fuzz/corpus/every_brush.json",
                             file);

  std::string stem = "Before";
  bool newPageWasCreated = false;
  int shown = 0;
  Question question;
  question.answer = c.goOn;
  // Runs at the moment the question appears, so the file is there when the flow starts and already
  // gone when it carries on. In that case the answer is still yes, yet the page and its stem must
  // stay as they were.
  question.whileAsked = [&] {
    if (c.removedWhileAsked) std::filesystem::remove(file);
    question.answered = true;
  };
  OpenFlow flow(OpenParts{
      .stem = stem,
      .newPageWasCreated = newPageWasCreated,
      .scene = scene.get(),
      .loader = {},
      .cannotOpenMessage = {},
      .gallery = {},
      .recovery = {},
      .askIfDirty = question.Asker(),
      .showPage = [&] { ++shown; },
      .places = {.data = [&] { return data.path(); }},
  });
  // Taken before the flow starts, as the reference for the cases where the page must be left
  // alone.
  const size_t commandsBefore = scene->recorder->recordedCommands().CapturedCommands().size();

  ASSERT_TRUE(h.Run(flow.PathAsync(file)));
  EXPECT_EQ(question.asked, 1);
  EXPECT_EQ(stem, c.stemAfter);
  EXPECT_EQ(shown, c.pageReplaced ? 1 : 0);
  EXPECT_EQ(newPageWasCreated, c.pageReplaced);
  const size_t commandsAfter = scene->recorder->recordedCommands().CapturedCommands().size();
  if (c.pageReplaced)
    EXPECT_GT(commandsAfter, 0u);
  else
    EXPECT_EQ(commandsAfter, commandsBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenFlowFiles,
    ::testing::Values(OpenCase{"DataFolderDrawingBecomesCurrent", true, true, false, "Mine", true},
                      OpenCase{"DrawingFromElsewhereIsANewDrawing", false, true, false, "", true},
                      OpenCase{"CancelledAtTheQuestion", true, false, false, "Before", false},
                      OpenCase{"RemovedWhileTheQuestionWasOpen", true, true, true, "Before",
                               false}),
    [](const ::testing::TestParamInfo<OpenCase>& p) { return std::string(p.param.name); });

// ---- Saving
// ---------------------------------------------------------------------------------------

// The drawing files (".json") in `folder`.
std::vector<std::string> DrawingsIn(const std::string& folder) {
  // The error_code form makes a folder that cannot be opened give an empty list instead of an
  // exception. Directory order is unspecified, so compare the result directly only when at most
  // one drawing is expected.
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.path().extension() == ".json") names.push_back(entry.path().filename().string());
  return names;
}

// A save's parts with the scene's board and recorder, the files in `data`, and nothing else.
SaveParts BareSaveParts(std::string& stem, bool& newPageWasCreated, DrawingScene& scene,
                        std::function<std::string()> data) {
  // `stem` and `newPageWasCreated` are the caller's own variables, and the board and recorder
  // belong to the scene, so all of them must outlive the flow.
  return SaveParts{
      .stem = stem,
      .newPageWasCreated = newPageWasCreated,
      .board = scene.board,
      .recorder = scene.recorder,
      .recovery = {},
      .loader = {},
      .saveDialog = {},
      .cannotSaveMessage = {},
      .rateUs = {},
      .mayAskToRate = {},
      .overThePage = {},
      .brushesPanel = {},
      .palette = {},
      .keepFlight = {},
      .keepTarget = {},
      .clickAudio = {},
      .keepSound = {},
      .places = {.data = std::move(data)},
  };
}

// Saves once; true when the drawing file was written.
bool Save(FlowHarness& h, SaveFlow& flow) {
  bool written = false;
  auto run = [](SaveFlow& f, bool* w) -> Task<void> {
    auto task = f.SaveAsync(0);
    *w = co_await task;
  };
  // Checks that the flow ended at all; the returned value then tells whether it wrote the drawing,
  // so a stuck save is not mistaken for a refused one.
  EXPECT_TRUE(h.Run(run(flow, &written)));
  return written;
}

TEST(SaveFlow, ANewDrawingGetsAStemItsSecondSaveKeepsAndOneFileWithItsThumbnailInTheDataPlace) {
  FlowHarness h;
  std::unique_ptr<DrawingScene> scene = DrawingScene::Build(DrawingScene::DefaultOptions());
  testing::TempDir data;
  std::string stem;
  bool newPageWasCreated = false;
  SaveFlow flow(BareSaveParts(stem, newPageWasCreated, *scene, [&] { return data.path(); }));
  // The first save starts with an empty stem and must choose one. If the second chose another, the
  // folder would hold two .json files and the comparison with a single name would fail.
  for (int save = 1; save <= 2; ++save) {
    // Set by hand, since nothing is drawn between the saves.
    scene->board->IsDirty = true;
    EXPECT_TRUE(Save(h, flow)) << "save " << save;
    EXPECT_FALSE(scene->board->IsDirty) << "save " << save;
    EXPECT_EQ(flow.KeepMomentsPlayed(), static_cast<uint64_t>(save));
    ASSERT_FALSE(stem.empty());
    EXPECT_EQ(DrawingsIn(data.path()), std::vector<std::string>{stem + ".json"}) << "save " << save;
    EXPECT_TRUE(std::filesystem::is_regular_file(data.File(stem + ".png"))) << "save " << save;
  }
}

TEST(SaveFlow, ADrawingThatCannotBeKeptStaysUnsavedAndNothingFlies) {
  FlowHarness h;
  std::unique_ptr<DrawingScene> scene = DrawingScene::Build(DrawingScene::DefaultOptions());
  testing::TempDir data;
  // "blocker/data" becomes an ordinary file and is then named as the data place, so no drawing can
  // be written inside it.
  std::filesystem::create_directories(data.File("blocker"));
  { std::ofstream(data.File("blocker/data")) << "a file where the folder should be"; }
  std::string stem;
  bool newPageWasCreated = false;
  SaveFlow flow(
      BareSaveParts(stem, newPageWasCreated, *scene, [&] { return data.File("blocker/data"); }));
  scene->board->IsDirty = true;
  EXPECT_FALSE(Save(h, flow));
  EXPECT_TRUE(scene->board->IsDirty);
  EXPECT_EQ(flow.KeepMomentsPlayed(), 0u);
  // The failed save must also end cleanly, without leaving the flow marked as saving.
  EXPECT_FALSE(flow.IsSaving());
}

// ---- The window's close button ------------------------------------------------------------------

struct CloseHarness {
  FlowHarness h;
  bool otherFlowRuns = false;
  int holds = 0;  // the one-flow guard's count of the close's own hold
  int exportsCancelled = 0;
  int quits = 0;
  Question question;
  // Declared last because its initialiser calls question.Asker() and its callbacks use the
  // counters above. They capture `this`, so the harness must not be copied or moved.
  CloseFlow flow{CloseParts{
      .board = {},
      .recovery = {},
      .isBusy = [this] { return otherFlowRuns || holds > 0; },
      .busy = [this](int change) { holds += change; },
      .cancelExport = [this] { ++exportsCancelled; },
      .askIfDirty = question.Asker(),
  }};
  std::function<void()> Quit() {
    return [this] { ++quits; };
  }
};

TEST(CloseFlow, WithNothingRunningAndNothingUnsavedTheWindowClosesAtOnce) {
  CloseHarness c;
  // True tells the caller that the window can close now; false means it stays open while the flow
  // waits, and the callback is called later if the answer is yes.
  EXPECT_TRUE(c.flow.Request(c.Quit()));
  EXPECT_EQ(c.exportsCancelled, 1);
  EXPECT_EQ(c.question.asked, 0);
  EXPECT_FALSE(c.flow.IsClosing());
}

TEST(CloseFlow, ItWaitsForTheRunningFlowThenAsksOnceHoldingTheGuardAndQuitsWhenToldToGoOn) {
  CloseHarness c;
  c.otherFlowRuns = true;
  EXPECT_FALSE(c.flow.Request(c.Quit()));
  EXPECT_TRUE(c.flow.IsClosing());
  c.h.engine.StepFrames(5);
  EXPECT_EQ(c.question.asked, 0) << "asked while another flow still ran";
  // A second press of the close button while the first waits does nothing more.
  EXPECT_FALSE(c.flow.Request(c.Quit()));
  // Both presses cancel an export, though only the first starts the wait and leads to a question.
  EXPECT_EQ(c.exportsCancelled, 2);

  c.otherFlowRuns = false;
  ASSERT_TRUE(c.h.StepUntil([&] { return c.question.asked > 0; }));
  EXPECT_EQ(c.holds, 1) << "no other flow may start while the question is open";
  EXPECT_EQ(c.quits, 0);
  c.question.answered = true;
  ASSERT_TRUE(c.h.StepUntil([&] { return c.quits > 0; }));
  // Extra frames give a second quit or question the chance to show up before the counts are
  // checked.
  c.h.engine.StepFrames(3);
  EXPECT_EQ(c.quits, 1);
  EXPECT_EQ(c.question.asked, 1);
  // The hold taken for the question, +1, has been given back with -1.
  EXPECT_EQ(c.holds, 0);
  EXPECT_FALSE(c.flow.IsClosing());
}

TEST(CloseFlow, CancelledAtTheQuestionTheWindowStaysOpenAndTheNextPressAsksAgain) {
  CloseHarness c;
  // Without a running flow, Request would return true at once and the question would never come
  // up. Clearing the flag afterwards lets the waiting close move on to it.
  c.otherFlowRuns = true;
  EXPECT_FALSE(c.flow.Request(c.Quit()));
  c.otherFlowRuns = false;
  c.question.answer = false;
  // The refusal is ready before the question appears, so the flow ends without another step by the
  // test.
  c.question.answered = true;
  ASSERT_TRUE(c.h.StepUntil([&] { return !c.flow.IsClosing(); }));
  c.h.engine.StepFrames(3);
  EXPECT_EQ(c.quits, 0);
  EXPECT_EQ(c.holds, 0);

  c.otherFlowRuns = true;
  EXPECT_FALSE(c.flow.Request(c.Quit()));
  c.otherFlowRuns = false;
  // A cancelled close leaves nothing behind that blocks the next: the second press must put the
  // question again, bringing the count to two.
  ASSERT_TRUE(c.h.StepUntil([&] { return c.question.asked == 2; }));
}

}  // namespace
}  // namespace plimsy
