// The shell's screens as their tables and designer data make them: every dialog built, named
// for the trace and answered by the Escape key, and the controls the flows bind to.

#include <gtest/gtest.h>

#include <string>

#include "app/shell_support.h"

namespace plimsy::testing {
namespace {

// The answer the Escape key (or the system's back) must give where a dialog's buttons do
// something: it is the safe one (cancel, keep, not now), never saving over, deleting or leaving.
constexpr std::pair<const char*, int> kSafeAnswers[] = {
    {"saveDialog", 2},   {"pageFull", 1},     {"rateUsDialog", 0},
    {"feedBackForm", 0}, {"deleteDialog", 1},
};

TEST(ShellScreens, EveryDialogShowsItsNamedButtonsAndEscapeClosesItWithItsSafeAnswer) {
  ShellApp s;
  ASSERT_TRUE(s.StartUp());
  ASSERT_FALSE(s.shell->dialogs.empty());
  for (const auto& [name, ref] : s.shell->dialogs) {
    SCOPED_TRACE(name);
    DialogController* dialog = s.shell->Dialog(name);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog, ref.Get());
    const size_t buttons = dialog->buttons.size();
    ASSERT_GE(buttons, 1u) << "a dialog nobody can answer";
    platform::Task<int32_t> shown = dialog->ShowDialogAsync();
    shown.Start();
    ASSERT_TRUE(s.Settle());
    for (size_t i = 0; i < buttons; ++i)
      EXPECT_TRUE(s.Visible("dialog:" + name + ":" + std::to_string(i))) << i;
    ASSERT_TRUE(s.shell->DismissOpenDialog());
    ASSERT_TRUE(s.StepUntil([&] { return shown.IsDone(); }));
    const int32_t answer = shown.Get();
    EXPECT_GE(answer, 0);
    EXPECT_LT(answer, static_cast<int32_t>(buttons));
    for (const auto& [safe, expected] : kSafeAnswers) {
      if (name == safe) {
        EXPECT_EQ(answer, expected);
      }
    }
    ASSERT_TRUE(s.Settle());
    EXPECT_FALSE(dialog->IsOpen());
  }
  for (const auto& [safe, expected] : kSafeAnswers)
    EXPECT_NE(s.shell->Dialog(safe), nullptr) << safe;
  EXPECT_FALSE(s.shell->DismissOpenDialog()) << "nothing is open any more";
  EXPECT_EQ(s.shell->Dialog("noSuchDialog"), nullptr);
}

TEST(ShellScreens, TheControllerHoldsTheDialogsAndControlsOfItsTables) {
  ShellApp s;
  AppController& app = *s.app;
  EXPECT_EQ(app.saveDialog.Get(), s.shell->Dialog("saveDialog"));
  EXPECT_EQ(app.cannotOpenMessage.Get(), s.shell->Dialog("cannotOpen"));
  EXPECT_EQ(app.cannotSaveMessage.Get(), s.shell->Dialog("cannotSave"));
  EXPECT_EQ(app.pageFullMessage.Get(), s.shell->Dialog("pageFull"));
  EXPECT_EQ(app.cannotExportMessage.Get(), s.shell->Dialog("cannotExport"));
  EXPECT_EQ(app.backButton.Get(), s.shell->Button("backButton"));
  EXPECT_EQ(app.newPageBtn.Get(), s.shell->Button("newPageBtn"));
  EXPECT_EQ(app.playBtn.Get(), s.shell->Button("playBtn"));
  EXPECT_EQ(app.letsPlimsyBtn.Get(), s.shell->Button("letsPlimsyBtn"));
  EXPECT_EQ(app.galleryBtn.Get(), s.shell->Button("galleryBtn"));
  EXPECT_EQ(app.musicToggle.Get(), s.shell->Toggle("musicToggle"));
  EXPECT_EQ(app.keepTarget.Get(), s.shell->Element("saveBtn"));
  EXPECT_EQ(app.currentColorIndicator.Get(), s.shell->Element("currentColorIndicator"));
  EXPECT_EQ(app.exportConfirmation.Get(), s.shell->Element("exportDone"));
}

}  // namespace
}  // namespace plimsy::testing
