// The application controller headless: the start-up sequence and its order, the modes, music
// and clicks, and the controls pressed through the interface as a finger presses them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "app/shell_support.h"
#include "platform/audio.h"
#include "services/online_services.h"
#include "support/test_http_server.h"
#include "platform/url.h"

namespace plimsy {
namespace {

using testing::ShellApp;
using testing::ShellAppOptions;

ShellAppOptions NotStarted() {
  ShellAppOptions o;
  o.startUp = false;
  return o;
}

// ---- Start-up ----------------------------------------------------------------------------

TEST(AppStartUp, FirstLaunchShowsOnlyTheTermsAndSendsNothingUntilTheyAreAccepted) {
  testing::TestHttpServer server;
  std::atomic<int> requests{0};
  server.server().Get("/", [&](const httplib::Request&, httplib::Response& r) {
    ++requests;
    r.status = 200;
  });
  server.Start();
  ShellAppOptions o = NotStarted();
  o.accepted = false;
  o.probeAddress = server.Url("/");
  ShellApp s(o);
  s.Step(90);
  // Only the note's two buttons: the link to the full terms and the agreement.
  std::vector<std::string> names;
  for (const auto& control : s.Controls()) names.push_back(control.name);
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names, (std::vector<std::string>{"acceptButton", "termsLink"}));
  EXPECT_FALSE(s.shell->scene->board->gameObject().activeSelf());
  EXPECT_FALSE(s.app->backgroundAudio->isPlaying());
  EXPECT_EQ(requests.load(), 0);
  EXPECT_FALSE(OnlineServices::IsInitialized() && s.app->IsStartedUp());

  ASSERT_TRUE(s.Tap("acceptButton"));
  // The music starts before the first network step reaches the server.
  int musicFrame = -1, requestFrame = -1;
  for (int frame = 0; frame < 2000 && (requestFrame < 0 || !s.app->IsStartedUp()); ++frame) {
    s.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (musicFrame < 0 && s.app->backgroundAudio->isPlaying()) musicFrame = frame;
    if (requestFrame < 0 && requests.load() > 0) requestFrame = frame;
  }
  ASSERT_GE(musicFrame, 0);
  ASSERT_GE(requestFrame, 0);
  EXPECT_LE(musicFrame, requestFrame);
  EXPECT_TRUE(s.StartUp());
  EXPECT_EQ(platform::Prefs().GetInt("WasAcceptedAgreement"), 1);
  EXPECT_TRUE(s.InMainMenu());
  EXPECT_TRUE(s.shell->scene->board->gameObject().activeSelf());
}

TEST(AppStartUp, TheMainMenuShowsItsControlsAndNothingOfTheDrawingScreen) {
  ShellApp s;
  for (const char* name :
       {"playBtn", "letsPlimsyBtn", "galleryBtn", "myDrawingsBtn", "musicToggle"})
    EXPECT_TRUE(s.Visible(name)) << name;
  for (const char* name : {"backButton", "newPageBtn", "saveBtn", "replayPlayPause", "showBtn"})
    EXPECT_FALSE(s.Visible(name)) << name;
  EXPECT_FALSE(s.app->splash->activeSelf());
  EXPECT_EQ(s.app->galleyController->mainPanel->activeInHierarchy(), false);
}

TEST(AppStartUp, OfflineTheMainMenuComesWithoutRemoteValues) {
  ShellApp s;  // the probe's port is closed
  EXPECT_TRUE(s.InMainMenu());
  EXPECT_EQ(RemoteConfigService::Instance().LastOrigin(),
            ConfigOrigin::Default);
}

TEST(AppStartUp, AnEnvironmentNameTheServicesRefuseIsLoggedAndTheStartGoesOn) {
  ShellApp s(NotStarted());
  s.app->environment = " bad name ";
  testing::LogCapture log;
  EXPECT_TRUE(s.StartUp());
  EXPECT_GE(log.CountContaining("online services could not start"), 1);
  EXPECT_TRUE(s.InMainMenu());
}

TEST(AppStartUp, TheRateUsEventRaisedAtInitializeFindsItsHandler) {
  ShellAppOptions o;
  o.rated = false;
  o.inAStore = true;
  ShellApp s(o);
  EXPECT_TRUE(s.app->shouldRateUsAfterHeFinisDrawing);
}

// ---- Music and clicks -------------------------------------------------------------------

TEST(AppMusic, NoStoredChoicePlaysTheMusicAndButtonsClick) {
  ShellApp s;
  EXPECT_TRUE(s.app->musicToggle->IsOn());
  EXPECT_TRUE(s.app->backgroundAudio->isPlaying());
  EXPECT_FALSE(s.app->IsMuted());
  ASSERT_TRUE(s.Tap("myDrawingsBtn"));
  EXPECT_TRUE(s.app->clickAudio->isPlaying());
}

TEST(AppMusic, MutedMeansNoMusicAndNoClickFromAnyButtonPresentAtStart) {
  ShellAppOptions o;
  o.muted = 1;
  ShellApp s(o);
  EXPECT_FALSE(s.app->musicToggle->IsOn());
  EXPECT_FALSE(s.app->backgroundAudio->isPlaying());
  for (const char* name : {"myDrawingsBtn", "backFromEmptyMyCreation"}) {
    s.Settle();
    ASSERT_TRUE(s.Tap(name)) << name;
    EXPECT_FALSE(s.app->clickAudio->isPlaying()) << name;
  }
}

TEST(AppMusic, TheToggleStopsTheMusicAtOnceAndIsRememberedAtOnce) {
  ShellApp s;
  ASSERT_TRUE(s.Tap("musicToggle"));
  EXPECT_FALSE(s.app->backgroundAudio->isPlaying());
  EXPECT_TRUE(s.app->IsMuted());
  // Written to the file, not only kept in memory: another store reads it back.
  platform::PreferenceStore other(s.data.path());
  EXPECT_EQ(other.GetInt("IsMuted", -1), 1);
  ASSERT_TRUE(s.Tap("musicToggle"));
  EXPECT_TRUE(s.app->backgroundAudio->isPlaying());
  EXPECT_EQ(platform::PreferenceStore(s.data.path()).GetInt("IsMuted", -1), 0);
}

// ---- Modes and navigation -----------------------------------------------------------------

TEST(AppModes, PlayOpensTheDrawingScreenOnAFreshPage) {
  ShellApp s;
  const uint64_t pages = s.shell->scene->board->PageGeneration();
  ASSERT_TRUE(s.Tap("playBtn"));
  ASSERT_TRUE(s.Settle());
  EXPECT_TRUE(s.InDrawingMode());
  EXPECT_EQ(s.shell->scene->board->PageGeneration(), pages + 1);
  EXPECT_TRUE(s.app->newPageWasCreated);
  EXPECT_EQ(s.CommandCount(), 1u);
  for (const char* name : {"backButton", "newPageBtn", "brushesBtn", "replayBtn", "saveBtn"})
    EXPECT_TRUE(s.Visible(name)) << name;
  // Nothing to undo or redo on a fresh page: both rest on the toolbar, taking no taps.
  for (const char* name : {"undoBtn", "redoBtn"}) {
    EXPECT_FALSE(s.Visible(name)) << name;
    EXPECT_TRUE(s.shell->Element(name)->activeInHierarchy()) << name;
  }
  EXPECT_TRUE(s.Visible("color:0"));
  EXPECT_FALSE(s.Visible("playBtn"));
}

TEST(AppModes, DoubleTapsStartOneFlow) {
  ShellApp s;
  const uint64_t pages = s.shell->scene->board->PageGeneration();
  auto c = *s.Control("letsPlimsyBtn");
  const float x = c.x + c.w / 2.0f, y = s.engine->ScreenHeight() - (c.y + c.h / 2.0f);
  s.TapAt(x, y);
  s.TapAt(x, y);
  ASSERT_TRUE(s.Settle());
  EXPECT_EQ(s.shell->scene->board->PageGeneration(), pages + 1);
  s.Stroke();
  // Two taps on save in a row write the drawing once, under one stem.
  ASSERT_TRUE(s.Tap("saveBtn"));
  ASSERT_TRUE(s.Tap("saveBtn"));  // lands on the busy guard
  ASSERT_TRUE(s.Settle());
  EXPECT_EQ(platform::ListFiles(s.data.path(), "*.json").size(), 2u);  // the drawing and prefs
}

TEST(AppModes, BackWithUnsavedStrokesAsksAndCancelKeepsThem) {
  ShellApp s;
  ASSERT_TRUE(s.Tap("playBtn"));
  s.Settle();
  s.Stroke();
  const size_t commands = s.CommandCount();
  ASSERT_TRUE(s.Tap("backButton"));
  s.Step(2);
  ASSERT_TRUE(s.Visible("dialog:saveDialog:2"));
  EXPECT_TRUE(s.Visible("dialog:saveDialog:0") && s.Visible("dialog:saveDialog:1"));
  ASSERT_TRUE(s.Tap("dialog:saveDialog:2"));
  s.Settle();
  EXPECT_TRUE(s.InDrawingMode());
  EXPECT_TRUE(s.shell->scene->board->IsDirty);
  EXPECT_EQ(s.CommandCount(), commands);
  EXPECT_TRUE(platform::ListFiles(s.data.path(), "*.png").empty());
}

TEST(AppModes, BackThenDiscardEndsInTheMainMenuOnAFreshPageWithNothingWritten) {
  ShellApp s;
  s.Tap("playBtn");
  s.Settle();
  s.Stroke();
  s.Tap("backButton");
  s.Step(2);
  ASSERT_TRUE(s.Tap("dialog:saveDialog:1"));
  s.Settle();
  EXPECT_TRUE(s.InMainMenu());
  EXPECT_EQ(s.CommandCount(), 1u);
  EXPECT_FALSE(s.shell->scene->board->IsDirty);
  EXPECT_TRUE(platform::ListFiles(s.data.path(), "*.png").empty());
}

TEST(AppModes, BackThenSaveWritesBothFilesAndTheNextDrawingIsANewOne) {
  ShellApp s;
  s.Tap("playBtn");
  s.Settle();
  s.Stroke();
  s.Tap("backButton");
  s.Step(2);
  ASSERT_TRUE(s.Tap("dialog:saveDialog:0"));
  ASSERT_TRUE(s.Settle());
  EXPECT_TRUE(s.InMainMenu());
  auto thumbnails = platform::ListFiles(s.data.path(), "*.png");
  ASSERT_EQ(thumbnails.size(), 1u);
  std::string stem = thumbnails[0].name.substr(0, thumbnails[0].name.size() - 4);
  EXPECT_EQ(stem.rfind("Drawing-", 0), 0u);
  EXPECT_TRUE(platform::Exists(s.File(stem + ".json")));
  // The fresh page is a new drawing: its save never writes over the first one.
  EXPECT_TRUE(s.app->LastSavedDrawingName().empty());
}

TEST(AppModes, NewPageAsksOnlyWithUnsavedStrokes) {
  ShellApp s;
  s.Tap("playBtn");
  s.Settle();
  const uint64_t pages = s.shell->scene->board->PageGeneration();
  ASSERT_TRUE(s.Tap("newPageBtn"));
  s.Settle();
  EXPECT_FALSE(s.Visible("dialog:saveDialog:0"));
  EXPECT_EQ(s.shell->scene->board->PageGeneration(), pages + 1);
  s.Stroke();
  ASSERT_TRUE(s.Tap("newPageBtn"));
  s.Step(2);
  ASSERT_TRUE(s.Tap("dialog:saveDialog:2"));  // cancel: the page stays
  s.Settle();
  EXPECT_EQ(s.shell->scene->board->PageGeneration(), pages + 1);
  ASSERT_TRUE(s.Tap("newPageBtn"));
  s.Step(2);
  ASSERT_TRUE(s.Tap("dialog:saveDialog:0"));  // save, then the new page
  ASSERT_TRUE(s.Settle());
  EXPECT_EQ(s.shell->scene->board->PageGeneration(), pages + 2);
  EXPECT_EQ(platform::ListFiles(s.data.path(), "*.png").size(), 1u);
  EXPECT_TRUE(s.InDrawingMode());
}

TEST(AppModes, BackDuringASaveGoesBackOnceTheSaveIsOver) {
  ShellApp s;
  s.Tap("playBtn");
  s.Settle();
  s.Stroke();
  ASSERT_TRUE(s.Tap("saveBtn"));
  s.Key(platform::KeyPress::kEscape);  // back while the thumbnail is being made
  ASSERT_TRUE(s.Settle());
  EXPECT_TRUE(s.InMainMenu());
  EXPECT_EQ(platform::ListFiles(s.data.path(), "*.png").size(), 1u);
}

TEST(AppModes, ThePaletteSlidesOutBeforeTheBoardEntersReplayMode) {
  ShellApp s;
  s.Tap("playBtn");
  s.Settle();
  s.Stroke();
  ColorsPaletteController* palette = s.app->colorsPaletteController.Get();
  ASSERT_FALSE(palette->isHidden);
  ASSERT_TRUE(s.Tap("replayBtn"));
  bool sawSlideWithoutReplayFlag = false;
  for (int frame = 0; frame < 200 && !s.shell->scene->board->IsReplayMode; ++frame) {
    EXPECT_FALSE(s.shell->scene->board->IsReplayMode);
    if (palette->animatedPalette->IsAnimating()) sawSlideWithoutReplayFlag = true;
    s.Step();
  }
  ASSERT_TRUE(s.shell->scene->board->IsReplayMode);
  EXPECT_TRUE(sawSlideWithoutReplayFlag);
  EXPECT_TRUE(palette->isHidden);
  for (const char* name :
       {"replayPlayPause", "replayStop", "replaySlower", "replayFaster", "replayRandom"})
    EXPECT_TRUE(s.Visible(name)) << name;
  EXPECT_FALSE(s.Visible("backButton"));
  EXPECT_FALSE(s.Visible("saveBtn"));
}

TEST(AppModes, TheReplayControlsPauseChangeThePaceAndStop) {
  ShellApp s;
  s.Tap("playBtn");
  s.Settle();
  for (int i = 0; i < 4; ++i) s.Stroke(100.0f + 50 * i);
  ASSERT_TRUE(s.Tap("replayBtn"));
  ASSERT_TRUE(s.StepUntil([&] { return s.shell->scene->recorder->IsReplaying(); }));
  ASSERT_TRUE(s.Tap("replayPlayPause"));
  EXPECT_TRUE(s.shell->scene->recorder->IsPaused());
  const int pace = s.shell->scene->recorder->speedMultiplier;
  ASSERT_TRUE(s.Tap("replayFaster"));
  EXPECT_EQ(s.shell->scene->recorder->speedMultiplier, pace + 1);
  s.Step();
  auto* paceText = s.shell->Element("replayPace")->GetComponent<platform::ui::Text>();
  EXPECT_EQ(paceText->text, "x" + std::to_string(pace + 1));
  ASSERT_TRUE(s.Tap("replaySlower"));
  EXPECT_EQ(s.shell->scene->recorder->speedMultiplier, pace);
  ASSERT_TRUE(s.Tap("replayStop"));
  s.Settle();
  EXPECT_FALSE(s.shell->scene->board->IsReplayMode);
  EXPECT_FALSE(s.shell->scene->recorder->IsReplaying());
  EXPECT_TRUE(s.Visible("backButton"));
  EXPECT_TRUE(s.Visible("saveBtn"));
}

TEST(AppModes, GalleryBackButtonsReturnToTheMainMenu) {
  ShellApp s;
  ASSERT_TRUE(s.Tap("myDrawingsBtn"));
  s.Settle();
  EXPECT_FALSE(s.InMainMenu());
  ASSERT_TRUE(s.Visible("backFromEmptyMyCreation"));
  ASSERT_TRUE(s.Tap("backFromEmptyMyCreation"));
  s.Settle();
  EXPECT_TRUE(s.InMainMenu());
}

TEST(AppModes, EscapeIsTheBackButtonAndTheDialogsNo) {
  ShellApp s;
  s.Tap("playBtn");
  s.Settle();
  s.Stroke();
  s.Key(platform::KeyPress::kEscape);
  s.Step(2);
  ASSERT_TRUE(s.Visible("dialog:saveDialog:2"));
  s.Key(platform::KeyPress::kEscape);  // the dialog's cancel
  s.Settle();
  EXPECT_TRUE(s.InDrawingMode());
  EXPECT_TRUE(s.shell->scene->board->IsDirty);
}

TEST(AppModes, TheKeysAreAcceleratorsOfTheControlsShowing) {
  ShellApp s;
  s.Key('n', true);  // no new-page button in the main menu
  s.Settle();
  EXPECT_FALSE(s.app->newPageWasCreated);
  s.Tap("playBtn");
  s.Settle();
  auto visible = s.shell->scene->VisibleBrushes();
  s.Key('3');
  EXPECT_EQ(s.shell->scene->factory->SelectedBrushDrawer()->name(), visible[2]->TemplateName());
  s.Key('1');
  s.Stroke();
  s.Key('z', true);
  EXPECT_EQ(s.shell->scene->board->UndoCount(), 0u);
  s.Key('y', true);
  EXPECT_EQ(s.shell->scene->board->UndoCount(), 1u);
  auto& colours = *s.shell->scene->factory->SelectedBrushDrawer()->brushColorsAsset;
  const auto before = colours.PrefferedStrokeColor;
  s.Key('c');
  EXPECT_FALSE(colours.PrefferedStrokeColor == before);
  s.Key('s', true);
  ASSERT_TRUE(s.Settle());
  EXPECT_EQ(platform::ListFiles(s.data.path(), "*.png").size(), 1u);
  EXPECT_FALSE(s.shell->scene->board->IsDirty);
}

// ---- The window's close button ----------------------------------------------------------

TEST(AppClosing, ACleanPageClosesAtOnceUnsavedStrokesAskFirst) {
  ShellApp s;
  bool quit = false;
  EXPECT_TRUE(s.app->OnCloseRequested([&] { quit = true; }));
  s.Tap("playBtn");
  s.Settle();
  s.Stroke();
  EXPECT_FALSE(s.app->OnCloseRequested([&] { quit = true; }));
  s.Step(2);
  ASSERT_TRUE(s.Tap("dialog:saveDialog:2"));
  s.Settle();
  EXPECT_FALSE(quit);  // cancel keeps the window open
  EXPECT_FALSE(s.app->OnCloseRequested([&] { quit = true; }));
  s.Step(2);
  ASSERT_TRUE(s.Tap("dialog:saveDialog:0"));
  ASSERT_TRUE(s.Settle());
  EXPECT_TRUE(quit);
  EXPECT_EQ(platform::ListFiles(s.data.path(), "*.png").size(), 1u);
}

// ---- Page full, links ---------------------------------------------------------------------

TEST(AppMessages, AFullPageIsToldOncePerPageAndOffersANewOne) {
  ShellApp s;
  s.Tap("playBtn");
  s.Settle();
  s.Stroke();
  s.shell->scene->board->onPageFull.Invoke();
  s.Step(2);
  ASSERT_TRUE(s.Visible("dialog:pageFull:0"));
  ASSERT_TRUE(s.Tap("dialog:pageFull:1"));
  s.Step(2);
  s.shell->scene->board->onPageFull.Invoke();  // the same page: not again
  s.Step(2);
  EXPECT_FALSE(s.Visible("dialog:pageFull:0"));
  // Its new-page answer asks about the unsaved strokes, as the new-page button does.
  s.shell->scene->board->NewPageAsync().Start();
  s.Step(2);
  s.Stroke();
  s.shell->scene->board->onPageFull.Invoke();
  s.Step(2);
  ASSERT_TRUE(s.Tap("dialog:pageFull:0"));
  s.Step(2);
  EXPECT_TRUE(s.Visible("dialog:saveDialog:0"));
}

TEST(AppMessages, OpenUrlGoesThroughTheParentalGate) {
  ShellApp s;
  std::vector<std::string> opened;
  platform::SetUrlOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  s.app->OpenURL("https://www.example.com/help");
  s.Step(2);
  EXPECT_TRUE(opened.empty());
  ASSERT_TRUE(s.shell->parentalGate->IsOpen());
  ASSERT_TRUE(s.Visible("gate:close"));
  const auto challenge = s.shell->parentalGate->CurrentChallenge();
  for (char digit : std::to_string(challenge.Answer()))
    ASSERT_TRUE(s.Tap("gate:" + std::string(1, digit)));
  ASSERT_TRUE(s.Tap("gate:ok"));
  s.Step(2);
  EXPECT_EQ(opened, std::vector<std::string>{"https://www.example.com/help"});
  platform::SetUrlOpener(nullptr);
}

}  // namespace
}  // namespace plimsy
