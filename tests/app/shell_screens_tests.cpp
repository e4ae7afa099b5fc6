// The shell's screens as their tables and designer data make them: every dialog built, named
// for the trace and answered by the Escape key, and the controls the flows bind to.

#include <gtest/gtest.h>

#include <string>

#include "app/shell_support.h"

namespace plimsy::testing {
namespace {

// Each dialog of the shell with the answer the Escape key (or the system's back) gives.
struct DismissedDialog {
  const char* traceName;
  size_t buttons;
  int noAnswer;
};
constexpr DismissedDialog kDialogs[] = {
    {"saveDialog", 3, 2},   {"cannotOpen", 1, 0},   {"cannotSave", 1, 0},
    {"pageFull", 2, 1},     {"cannotExport", 1, 0}, {"rateUsDialog", 6, 0},
    {"feedBackForm", 5, 0}, {"deleteDialog", 2, 1}, {"cannotDeleteDialog", 1, 0},
};

TEST(ShellScreens, EveryDialogShowsItsNamedButtonsAndEscapeGivesItsNoAnswer) {
  ShellApp s;
  ASSERT_TRUE(s.StartUp());
  EXPECT_EQ(s.shell->dialogs.size(), std::size(kDialogs)) << "a dialog without a row here";
  for (const DismissedDialog& d : kDialogs) {
    SCOPED_TRACE(d.traceName);
    DialogController* dialog = s.shell->Dialog(d.traceName);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->buttons.size(), d.buttons);
    platform::Task<int32_t> shown = dialog->ShowDialogAsync();
    shown.Start();
    ASSERT_TRUE(s.Settle());
    for (size_t i = 0; i < d.buttons; ++i)
      EXPECT_TRUE(s.Visible("dialog:" + std::string(d.traceName) + ":" + std::to_string(i))) << i;
    ASSERT_TRUE(s.shell->DismissOpenDialog());
    ASSERT_TRUE(s.StepUntil([&] { return shown.IsDone(); }));
    EXPECT_EQ(shown.Get(), d.noAnswer);
    ASSERT_TRUE(s.Settle());
    EXPECT_FALSE(dialog->IsOpen());
  }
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
