// The grown-ups' page in the whole application: reached from the main menu's corner button
// through the sum, its sound switches working with the main menu's one, tapped by trace name.
#include <gtest/gtest.h>

#include "app/shell_support.h"
#include "platform/url.h"
#include "services/grown_ups_page.h"

namespace plimsy {
namespace {

using testing::ShellApp;

// Answers the sum with taps on the pad.
void PassTheGate(ShellApp& s) {
  ASSERT_TRUE(s.shell->parentalGate->IsOpen());
  for (char digit : std::to_string(s.shell->parentalGate->CurrentChallenge().Answer()))
    ASSERT_TRUE(s.Tap("gate:" + std::string(1, digit)));
  ASSERT_TRUE(s.Tap("gate:ok"));
  s.Step(2);
}

class GrownUpsInTheApp : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetUrlOpener([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
  }
  void TearDown() override { platform::SetUrlOpener(nullptr); }
  void OpenThePage(ShellApp& s) {
    ASSERT_TRUE(s.Tap("parentsBtn"));
    s.Step(2);
    EXPECT_FALSE(s.Visible("grownups:music")) << "not before the sum";
    PassTheGate(s);
    ASSERT_TRUE(s.Visible("grownups:music"));
  }
  std::vector<std::string> opened;
};

TEST_F(GrownUpsInTheApp, TheCornerButtonOpensThePageInsideTheApplicationBehindTheSum) {
  ShellApp s;
  ASSERT_TRUE(s.Tap("parentsBtn"));
  s.Step(2);
  ASSERT_TRUE(s.Tap("gate:close"));
  s.Step(2);
  EXPECT_FALSE(s.Visible("grownups:music")) << "refused: no page";
  EXPECT_TRUE(s.Visible("playBtn"));

  OpenThePage(s);
  for (const char* name : {"grownups:music", "grownups:sounds", "grownups:fullscreen",
                           "grownups:terms", "grownups:close"})
    EXPECT_TRUE(s.Visible(name)) << name;
  EXPECT_FALSE(s.Visible("grownups:web")) << "the shipped settings name no web page";
  EXPECT_FALSE(s.Visible("grownups:rating")) << "the shipped settings name no store";
  // The page covers the menu: a tap where the play button is stays on the page.
  std::optional<platform::ui::UiSystem::TracedControl> play = s.Control("playBtn");
  ASSERT_TRUE(play);
  s.TapAt(play->x + play->w / 2.0f, s.engine->ScreenHeight() - (play->y + play->h / 2.0f));
  s.Settle();
  EXPECT_FALSE(s.Visible("backButton")) << "no drawing screen";
  EXPECT_TRUE(s.shell->grownUps->IsOpen());
  ASSERT_TRUE(s.Tap("grownups:terms"));
  s.Step(2);
  EXPECT_TRUE(s.Visible("fullTerms:close"));
  // Esc closes the reader first, then the page.
  EXPECT_TRUE(s.shell->DismissOpenDialog());
  s.Step(2);
  EXPECT_FALSE(s.Visible("fullTerms:close"));
  EXPECT_TRUE(s.Visible("grownups:close"));
  ASSERT_TRUE(s.Tap("grownups:close"));
  s.Step(2);
  EXPECT_TRUE(s.Visible("playBtn"));
  EXPECT_TRUE(opened.empty()) << "nothing outside the application was opened";
}

TEST_F(GrownUpsInTheApp, TheKeyboardWaitsBehindThePageExceptEscape) {
  ShellApp s;
  OpenThePage(s);
  s.Key('o', /*ctrl=*/true);
  s.Settle();
  EXPECT_FALSE(s.Visible("backFromEmptyMyCreation")) << "my drawings did not open behind the page";
  s.Key(platform::KeyPress::kEscape);
  s.Step(2);
  EXPECT_FALSE(s.shell->grownUps->IsOpen());
  s.Key('o', /*ctrl=*/true);
  s.Settle();
  EXPECT_TRUE(s.Visible("backFromEmptyMyCreation")) << "with the page closed the key works";
}

TEST_F(GrownUpsInTheApp, MusicAndSoundsSwitchSeparatelyAndTheMenuSwitchSwitchesBoth) {
  ShellApp s;
  OpenThePage(s);
  // Music off: the music stops, the clicks go on, the menu's switch still shows sound.
  ASSERT_TRUE(s.Tap("grownups:music"));
  EXPECT_FALSE(s.app->backgroundAudio->isPlaying());
  EXPECT_TRUE(s.app->musicToggle->IsOn());
  s.app->clickAudio->Stop();
  ASSERT_TRUE(s.Tap("grownups:terms"));
  EXPECT_TRUE(s.app->clickAudio->isPlaying()) << "a button still clicks";
  ASSERT_TRUE(s.Tap("fullTerms:close"));
  // Sounds off as well: nothing is heard and the menu's switch shows off.
  ASSERT_TRUE(s.Tap("grownups:sounds"));
  EXPECT_FALSE(s.app->musicToggle->IsOn());
  s.app->clickAudio->Stop();
  ASSERT_TRUE(s.Tap("grownups:terms"));
  EXPECT_FALSE(s.app->clickAudio->isPlaying()) << "no click";
  ASSERT_TRUE(s.Tap("fullTerms:close"));
  // Music back on alone: music plays, the clicks stay off.
  ASSERT_TRUE(s.Tap("grownups:music"));
  EXPECT_TRUE(s.app->backgroundAudio->isPlaying());
  EXPECT_FALSE(GrownUpsSettings::SoundsOn());
  ASSERT_TRUE(s.Tap("grownups:close"));
  s.Step(2);

  // The menu's switch: off silences both, on brings both back, each remembered at once.
  ASSERT_TRUE(s.app->musicToggle->IsOn());
  ASSERT_TRUE(s.Tap("musicToggle"));
  EXPECT_FALSE(s.app->backgroundAudio->isPlaying());
  platform::PreferenceStore afterOff(s.data.path());
  EXPECT_EQ(afterOff.GetInt(GrownUpsSettings::kMusicMutedKey, -1), 1);
  EXPECT_EQ(afterOff.GetInt(GrownUpsSettings::kSoundsMutedKey, -1), 1);
  ASSERT_TRUE(s.Tap("musicToggle"));
  EXPECT_TRUE(s.app->backgroundAudio->isPlaying());
  EXPECT_TRUE(GrownUpsSettings::SoundsOn());
  platform::PreferenceStore afterOn(s.data.path());
  EXPECT_EQ(afterOn.GetInt(GrownUpsSettings::kMusicMutedKey, -1), 0);
  EXPECT_EQ(afterOn.GetInt(GrownUpsSettings::kSoundsMutedKey, -1), 0);
}

TEST_F(GrownUpsInTheApp, AStoredChoiceOfClicksOffAloneStartsWithMusicAndNoClicks) {
  testing::ShellAppOptions o;
  o.startUp = false;
  ShellApp s(o);
  platform::Prefs().SetInt(GrownUpsSettings::kMusicMutedKey, 0);
  platform::Prefs().SetInt(GrownUpsSettings::kSoundsMutedKey, 1);
  ASSERT_TRUE(s.StartUp());
  EXPECT_TRUE(s.app->backgroundAudio->isPlaying());
  EXPECT_TRUE(s.app->musicToggle->IsOn()) << "the menu's switch shows that something sounds";
  s.app->clickAudio->Stop();
  ASSERT_TRUE(s.Tap("myDrawingsBtn"));
  EXPECT_FALSE(s.app->clickAudio->isPlaying());
}

TEST_F(GrownUpsInTheApp, TheWebButtonIsThereOnlyWhenTheProductNamesAPage) {
  ProductSettings::Override("grownUpsAddress", "https://help.example/plimsy");
  ShellApp s;
  OpenThePage(s);
  ASSERT_TRUE(s.Tap("grownups:web"));
  s.Step(2);
  EXPECT_EQ(opened, std::vector<std::string>{"https://help.example/plimsy"});
}

}  // namespace
}  // namespace plimsy
