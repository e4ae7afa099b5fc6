// The grown-ups' page as a grown-up uses it: built from the designer data, behind the sum,
// driven by taps through the real interface, with its preferences read back from the file.
#include "services/grown_ups_page.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "services/rate_us_controller.h"
#include "services/services_test_support.h"
#include "services/services_ui.h"

namespace plimsy {
namespace {

namespace ui = platform::ui;

// Build() comes first and Open() after it. Tests set callbacks, addresses and stored values around
// these two calls, depending on whether the page should find them when it is built or when it
// opens.
class GrownUpsPageTest : public testing::ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // With the gate off, Open() gets the page without a sum to answer; the test of the gate itself
    // switches it on again.
    ProductSettings::Override("parentalGate", false);
  }
  // The page with the terms panel, the gate and the reader, as the shell builds them.
  void Build() {
    // The terms come first because both the page and the reader are given them. The gate is handed
    // to the page afterwards through a field.
    terms = BuildTermsPanel(Canvas(), look, pictures);
    gate = BuildParentalGate(Canvas(), look, pictures);
    page = BuildGrownUpsPage(Canvas(), look, pictures, terms);
    BuildFullTermsReader(Canvas(), look, pictures, terms);
    page->parentalGate = gate;
    // The lambda reads the flag at each call, so a test can change storePage between two openings
    // of the same page.
    page->canAskForRating = [this] { return storePage; };
    Frames(1);
  }
  // One frame is enough only while no sum has to be answered. A failed ASSERT in here leaves this
  // helper but not the test that called it.
  void Open() {
    platform::Task<bool> open = page->OpenAsync();
    open.Start();
    Frames(1);
    ASSERT_TRUE(open.IsDone());
    ASSERT_TRUE(open.Get());
  }
  // The stored value of a key as a new run would read it from the file; -1 when absent.
  int Stored(const char* key) {
    // A second store on the same folder sees only what has reached the file, so a value still held
    // in the live store's memory does not count.
    platform::PreferenceStore again(dir.path());
    return again.HasKey(key) ? again.GetInt(key) : -1;
  }
  // The controls of the page that a finger can reach now.
  std::vector<ui::Selectable*> PageControls() {
    // Hidden controls are left out, so the result depends on the page's state at the moment of the
    // call. The close button is last, so a loop that taps its way through the list closes the page
    // only at the end.
    std::vector<ui::Selectable*> controls;
    for (ui::Selectable* s :
         std::initializer_list<ui::Selectable*>{page->musicToggle.Get(), page->soundsToggle.Get(),
                                                page->ratingToggle.Get(),
                                                page->fullscreenToggle.Get(),
                                                page->termsButton.Get(), page->webButton.Get(),
                                                page->closeButton.Get()})
      if (s && s->gameObject().activeInHierarchy()) controls.push_back(s);
    return controls;
  }

  bool storePage = true;  // whether the rating question can be asked at all
  ServicesLook look = ServicesLook::Load(ServicesLook::DefaultPath());
  ServicesPictures pictures{PLIMSY_GENERATED_DIR};
  // These three are null until Build() and stale once their game objects are destroyed, which is
  // why the test with two screen shapes builds them anew in each round.
  TermsAndConditionController* terms = nullptr;
  ParentalGateController* gate = nullptr;
  GrownUpsPageController* page = nullptr;
};

TEST_F(GrownUpsPageTest, EachSwitchStoresItsPreferenceAtOnceAndTellsTheShell) {
  Build();
  // Collects the name and new state from each callback in order. There is no entry for the rating
  // switch, which is given no callback here.
  std::vector<std::pair<std::string, bool>> heard;
  page->onMusicChanged = [&](bool on) { heard.emplace_back("music", on); };
  page->onSoundsChanged = [&](bool on) { heard.emplace_back("sounds", on); };
  page->onFullscreenChanged = [&](bool on) { heard.emplace_back("fullscreen", on); };
  Open();
  // Each row reaches its switch through a pointer to member, so one loop serves all four. Music
  // starts on with storedWhenOff 1: the first tap must store 1 and the second 1 - 1 = 0. Full
  // screen starts off with storedWhenOff 0: the first tap must store 1 - 0 = 1 and the second 0.
  struct Case {
    const char* name;
    platform::Ref<ui::Toggle> GrownUpsPageController::*toggle;
    const char* key;
    bool onAtFirst;
    int storedWhenOff;  // the key's value with the switch off
    bool (*read)();
  };
  const Case cases[] = {
      {"music", &GrownUpsPageController::musicToggle, GrownUpsSettings::kMusicMutedKey, true, 1,
       &GrownUpsSettings::MusicOn},
      {"sounds", &GrownUpsPageController::soundsToggle, GrownUpsSettings::kSoundsMutedKey, true,
       1, &GrownUpsSettings::SoundsOn},
      {"rating", &GrownUpsPageController::ratingToggle, GrownUpsSettings::kRatingOffKey, true, 1,
       &GrownUpsSettings::RatingQuestionOn},
      {"fullscreen", &GrownUpsPageController::fullscreenToggle, GrownUpsSettings::kFullscreenKey,
       false, 0, &GrownUpsSettings::FullscreenOn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::Toggle* toggle = (page->*c.toggle).Get();
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->IsOn(), c.onAtFirst) << "a fresh installation";
    // Drops what the second tap of the row before reported, so only the next tap is judged.
    heard.clear();
    Tap(toggle->gameObject());
    EXPECT_EQ(toggle->IsOn(), !c.onAtFirst);
    EXPECT_EQ(c.read(), !c.onAtFirst);
    EXPECT_EQ(Stored(c.key), c.onAtFirst ? c.storedWhenOff : 1 - c.storedWhenOff)
        << "saved to the file at once";
    if (std::string(c.name) != "rating") {
      EXPECT_EQ(heard, (std::vector<std::pair<std::string, bool>>{{c.name, !c.onAtFirst}}));
    } else {
      // The other three callbacks are still connected, so this also shows that the rating switch
      // does not set them off.
      EXPECT_TRUE(heard.empty());
    }
    Tap(toggle->gameObject());
    EXPECT_EQ(c.read(), c.onAtFirst);
    // Going back to the first state must store an explicit value: a deleted key would read as -1
    // and fail.
    EXPECT_EQ(Stored(c.key), c.onAtFirst ? 1 - c.storedWhenOff : c.storedWhenOff);
  }
}

TEST_F(GrownUpsPageTest, ThePageShowsTheStoredChoicesWhenItOpensAgain) {
  platform::Prefs().SetInt(GrownUpsSettings::kMusicMutedKey, 1);
  // The explicit 0 matters. Without a key of their own the sounds follow the music's key, which
  // holds 1 here, and would be off too.
  platform::Prefs().SetInt(GrownUpsSettings::kSoundsMutedKey, 0);
  platform::Prefs().SetInt(GrownUpsSettings::kRatingOffKey, 1);
  // This key has the opposite sense to the other three: 1 means on here, and muted or off there.
  platform::Prefs().SetInt(GrownUpsSettings::kFullscreenKey, 1);
  Build();
  Open();
  EXPECT_FALSE(page->musicToggle->IsOn());
  EXPECT_TRUE(page->soundsToggle->IsOn());
  EXPECT_FALSE(page->ratingToggle->IsOn());
  EXPECT_TRUE(page->fullscreenToggle->IsOn());
  // The window's own state wins for full screen (it may come from --fullscreen).
  page->Close();
  // The stored key still holds 1, so an off switch after reopening can only come from this
  // callback.
  page->isFullscreen = [] { return false; };
  Open();
  EXPECT_FALSE(page->fullscreenToggle->IsOn());
}

TEST_F(GrownUpsPageTest, MusicAndSoundsAreSwitchedSeparately) {
  Build();
  Open();
  // The taps pass through music off alone, both off, and sounds off alone. With only the music's
  // key set to 1 the clicks would be silent as well, so the sounds must have a stored value of
  // their own by the time this first tap has been handled.
  Tap(page->musicToggle);
  EXPECT_FALSE(GrownUpsSettings::MusicOn());
  EXPECT_TRUE(GrownUpsSettings::SoundsOn()) << "music off leaves the clicks on";
  EXPECT_TRUE(page->soundsToggle->IsOn());
  Tap(page->soundsToggle);
  Tap(page->musicToggle);
  EXPECT_TRUE(GrownUpsSettings::MusicOn());
  EXPECT_FALSE(GrownUpsSettings::SoundsOn()) << "music on leaves the clicks off";
  EXPECT_EQ(Stored(GrownUpsSettings::kMusicMutedKey), 0);
  EXPECT_EQ(Stored(GrownUpsSettings::kSoundsMutedKey), 1);
}

TEST_F(GrownUpsPageTest, AnInstallationFromBeforeTheSoundsSwitchKeepsItsSilence) {
  // One switch used to silence the music and the clicks together under the music's key.
  struct Case {
    int musicMuted;  // -1: no key
    bool musicOn, soundsOn;
  };
  // The last row is the old silent installation: music key 1 and no sounds key, so both must read
  // as off. The first two show that a missing music key and a 0 mean the same.
  for (Case c : {Case{-1, true, true}, Case{0, true, true}, Case{1, false, false}}) {
    // Both keys go in every round, so a value from the row before cannot stand in for the missing
    // key of this one.
    platform::Prefs().DeleteKey(GrownUpsSettings::kSoundsMutedKey);
    platform::Prefs().DeleteKey(GrownUpsSettings::kMusicMutedKey);
    if (c.musicMuted >= 0) platform::Prefs().SetInt(GrownUpsSettings::kMusicMutedKey, c.musicMuted);
    EXPECT_EQ(GrownUpsSettings::MusicOn(), c.musicOn) << c.musicMuted;
    EXPECT_EQ(GrownUpsSettings::SoundsOn(), c.soundsOn) << c.musicMuted;
  }
}

TEST_F(GrownUpsPageTest, TheRatingSwitchStopsTheQuestion) {
  Build();
  auto* rateUs = platform::GameObject::Create("Rate us")->AddComponent<RateUsController>();
  rateUs->ratingURL = "https://store.example/plimsy";
  rateUs->rateUsDialog = BuildRateUsDialog(Canvas(), look, pictures);
  int raised = 0;
  // Counts how often the controller announces that a question is due, separately from whether the
  // dialog is shown.
  rateUs->ShouldRateUsAfterPlayingABit.AddListener([&] { ++raised; });
  Frames(1);
  Open();
  Tap(page->ratingToggle);
  ASSERT_FALSE(GrownUpsSettings::RatingQuestionOn());

  // Two ways to the question are tried with the switch off: the announcement made by Initialize()
  // and a direct call to ask.
  rateUs->Initialize();
  EXPECT_EQ(raised, 0) << "no question is due";
  platform::Task<void> ask = rateUs->AskToRateUsAsync(0);
  ask.Start();
  Frames(1);
  EXPECT_TRUE(ask.IsDone());
  EXPECT_FALSE(rateUs->rateUsDialog->IsOpen()) << "the question is not shown";
  // An ask that was suppressed must leave no mark. If it counted as asked or rated, the second
  // half of this test could not get its question within the same session.
  EXPECT_FALSE(rateUs->WasRatedBefore());
  EXPECT_FALSE(rateUs->WasAskedToRateUsThisSession());

  // Switched back on, the question comes as before.
  Tap(page->ratingToggle);
  rateUs->Initialize();
  // The count is 1 and not 2, because the first Initialize() added nothing.
  EXPECT_EQ(raised, 1);
  platform::Task<void> again = rateUs->AskToRateUsAsync(0);
  again.Start();
  Frames(1);
  EXPECT_TRUE(rateUs->rateUsDialog->IsOpen());
  // The dialog needs an answer before the ask can complete, so a button is tapped and the task is
  // then checked as finished.
  Tap(rateUs->rateUsDialog->buttons[0]);
  Frames(2);
  EXPECT_TRUE(again.IsDone());
}

// Where no store page is configured the question is never asked, so its switch is not offered;
// the full-screen switch then takes the middle of the row.
TEST_F(GrownUpsPageTest, WithoutAStorePageThereIsNoRatingSwitch) {
  storePage = false;
  Build();
  Open();
  // The switch still exists and is merely inactive, which is why the pointer can be used here and
  // the same switch offered again below.
  EXPECT_FALSE(page->ratingToggle->gameObject().activeInHierarchy());
  ASSERT_TRUE(page->fullscreenToggle->gameObject().activeInHierarchy());
  EXPECT_FLOAT_EQ(
      page->fullscreenToggle->gameObject().GetComponent<ui::RectTransform>()->anchoredPosition.x,
      0);
  // Offered again once a store page is there.
  page->Close();
  // There is no second Build(), so both the switch's visibility and the row's layout must be
  // worked out again after the page was made.
  storePage = true;
  Open();
  EXPECT_TRUE(page->ratingToggle->gameObject().activeInHierarchy());
  EXPECT_NE(
      page->fullscreenToggle->gameObject().GetComponent<ui::RectTransform>()->anchoredPosition.x,
      0);
}

TEST_F(GrownUpsPageTest, TheTermsLinkOpensTheFullTermsInAScrollingReader) {
  Build();
  terms->ShowTermsAndConditionsPanel();
  Frames(1);
  ASSERT_TRUE(terms->termsLinkButton);
  EXPECT_FALSE(terms->IsShowingFullTerms());
  Tap(terms->termsLinkButton);
  Frames(1);
  ASSERT_TRUE(terms->IsShowingFullTerms());
  EXPECT_FALSE(terms->HasAcceptedAgreement()) << "reading is not agreeing";

  // Every paragraph of the designer data is in the reader, which is in front of the note.
  platform::GameObject* reader = terms->fullTermsPanel.Get();
  std::string shown;
  // A depth-first walk with its own stack. The last child is taken first, so the texts are
  // gathered out of reading order; that does no harm, since each paragraph is searched for by
  // itself.
  std::vector<platform::GameObject*> stack{reader};
  ui::ScrollRect* scroll = nullptr;
  while (!stack.empty()) {
    platform::GameObject* o = stack.back();
    stack.pop_back();
    // The line break keeps neighbouring texts apart, so a paragraph cannot be matched across the
    // joint between two of them.
    if (auto* t = o->GetComponent<ui::Text>()) shown += t->text + "\n";
    if (auto* s = o->GetComponent<ui::ScrollRect>()) scroll = s;
    for (size_t i = 0; i < o->ChildCount(); ++i) stack.push_back(o->Child(i));
  }
  // Also guards the loop below, which would check nothing if the list were empty.
  ASSERT_GE(look.fullTerms.size(), 3u) << "the shipped terms are more than the short note";
  for (const std::string& paragraph : look.fullTerms)
    EXPECT_NE(shown.find(paragraph), std::string::npos) << paragraph;
  std::vector<ui::UiRaycastHit> hits = ui::RaycastAll({640, 400});
  ASSERT_FALSE(hits.empty());
  bool inReader = false;
  // The front hit may be a child deep inside the reader, so its parents are climbed until there
  // are none left, and meeting the reader anywhere on the way counts.
  for (platform::GameObject* o = hits.front().gameObject; o; o = o->parent()) inReader |= o == reader;
  EXPECT_TRUE(inReader) << hits.front().gameObject->name();

  // It scrolls: the text is longer than the view, and the wheel moves it down.
  ASSERT_TRUE(scroll);
  EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 1) << "it starts at the top";
  engine->input().PushWheel({640, 400}, {0, -8}, 0);
  Frames(2);
  // The position runs from 1 at the top towards 0 at the bottom. The limit of 0.9 asks for a real
  // movement, not a rounding difference from 1.
  EXPECT_LT(scroll->VerticalNormalizedPosition(), 0.9f);

  // Closing it goes back to the note, which still waits for the agreement.
  Tap(terms->fullTermsCloseButton);
  Frames(1);
  EXPECT_FALSE(terms->IsShowingFullTerms());
  EXPECT_TRUE(terms->termsAndconditionsPanel->activeSelf());
  Tap(terms->acceptButton);
  EXPECT_TRUE(terms->HasAcceptedAgreement());
}

TEST_F(GrownUpsPageTest, ThePagesTermsButtonOpensTheSameReader) {
  Build();
  Open();
  // The short note was not opened first, so the reader has to work without it and closing has to
  // lead back to the page.
  Tap(page->termsButton);
  Frames(1);
  EXPECT_TRUE(terms->IsShowingFullTerms());
  Tap(terms->fullTermsCloseButton);
  Frames(1);
  EXPECT_FALSE(terms->IsShowingFullTerms());
  EXPECT_TRUE(page->IsOpen()) << "back on the page";
  Tap(page->closeButton);
  EXPECT_FALSE(page->IsOpen());
}

TEST_F(GrownUpsPageTest, NothingOutsideOpensWithoutAPageInTheProductSettings) {
  Build();
  Open();
  EXPECT_FALSE(page->webButton->gameObject().activeSelf()) << "no web button";
  EXPECT_FALSE(page->OpenWebPage());
  // The list is taken once, while the page is open and the web button hidden. Open() runs in every
  // round because a tap may have closed the page; when it is still open, opening again must also
  // answer true.
  for (ui::Selectable* control : PageControls()) {
    Open();
    Tap(control->gameObject());
    Frames(1);
    // The reader lies in front of the page and would catch the taps meant for the controls that
    // follow.
    if (terms->IsShowingFullTerms()) terms->HideFullTerms();
  }
  EXPECT_TRUE(openedUrls->empty());

  // A product that names a page gets the button, which opens it (the sum was done for the page).
  page->Close();
  // Set while the page is closed, so the opening that follows is what brings the button out.
  page->webAddress = "https://help.example/plimsy";
  Open();
  ASSERT_TRUE(page->webButton->gameObject().activeInHierarchy());
  Tap(page->webButton);
  // The whole list is compared, so one tap must open exactly one address, and the sweep above must
  // have added none.
  EXPECT_EQ(*openedUrls, std::vector<std::string>{"https://help.example/plimsy"});
  EXPECT_FALSE(gate->IsOpen()) << "no second sum";
}

TEST_F(GrownUpsPageTest, TheShippedSettingsNameNoWebPageForGrownUps) {
  // The file is searched as plain text, so the key is found at whatever depth it stands.
  std::ifstream file(PLIMSY_SOURCE_DIR "/config/product.json");
  std::stringstream text;
  text << file.rdbuf();
  // A file that could not be opened would give an empty text, in which the search below finds
  // nothing and passes.
  ASSERT_FALSE(text.str().empty());
  EXPECT_EQ(text.str().find("grownUpsAddress"), std::string::npos)
      << "a placeholder address would open a page that is not ours";
}

TEST_F(GrownUpsPageTest, ThePageIsBehindTheSum) {
  ProductSettings::Override("parentalGate", true);
  Build();
  // A fixed seed keeps the sums the same from run to run. The answer is still read from the gate
  // below and not written into the test.
  gate->Seed(5);
  // Refused: the page stays closed.
  platform::Task<bool> refused = page->OpenAsync();
  // Open() does not fit here: it expects the task to be done after one frame, whereas this one
  // waits for the gate.
  refused.Start();
  Frames(1);
  EXPECT_TRUE(gate->IsOpen());
  EXPECT_FALSE(page->IsOpen());
  Tap(gate->closeButton);
  Frames(2);
  ASSERT_TRUE(refused.IsDone());
  EXPECT_FALSE(refused.Get());
  EXPECT_FALSE(page->IsOpen());
  // Answered: the page opens.
  platform::Task<bool> passed = page->OpenAsync();
  passed.Start();
  Frames(1);
  // Types the answer one decimal digit at a time: 12 becomes the characters '1' and '2', and '1' -
  // '0' = 1 picks digitButtons[1]. This relies on an answer that is not negative, since a minus
  // sign has no digit button.
  for (char d : std::to_string(gate->CurrentChallenge().Answer())) Tap(gate->digitButtons[d - '0']);
  Tap(gate->okButton);
  Frames(2);
  ASSERT_TRUE(passed.IsDone());
  EXPECT_TRUE(passed.Get());
  EXPECT_TRUE(page->IsOpen());
}

TEST_F(GrownUpsPageTest, DamagedWordsOfThePageAndTheTermsKeepTheBuiltInOnesWithALineEach) {
  struct Case {
    const char* json;
    bool (*kept)(const ServicesLook& read, const ServicesLook& builtIn);
  };
  // The rows cover an empty list, a list with an empty member, a text in place of a list, empty
  // texts and a number in place of a text. In the second row the sound paragraph "One." must go as
  // well: a list is taken whole or not at all.
  const Case cases[] = {
      {R"({"terms": {"full": []}})",
       [](const ServicesLook& r, const ServicesLook& b) { return r.fullTerms == b.fullTerms; }},
      {R"({"terms": {"full": ["One.", ""]}})",
       [](const ServicesLook& r, const ServicesLook& b) { return r.fullTerms == b.fullTerms; }},
      {R"({"terms": {"full": "One."}})",
       [](const ServicesLook& r, const ServicesLook& b) { return r.fullTerms == b.fullTerms; }},
      {R"({"terms": {"link": ""}})",
       [](const ServicesLook& r, const ServicesLook& b) { return r.termsLink == b.termsLink; }},
      {R"({"grownUps": {"music": ""}})",
       [](const ServicesLook& r, const ServicesLook& b) {
         return r.grownUpsMusic == b.grownUpsMusic;
       }},
      {R"({"grownUps": {"about": 3}})",
       [](const ServicesLook& r, const ServicesLook& b) {
         return r.grownUpsAbout == b.grownUpsAbout;
       }},
  };
  for (const Case& c : cases) {
    testing::WriteRaw(dir.File("services.json"), c.json);
    testing::LogCapture log;
    ServicesLook read = ServicesLook::Load(dir.File("services.json"));
    // The comparison is with a default-constructed look, so the fallback is the wording built into
    // the program and not that of the shipped file.
    EXPECT_TRUE(c.kept(read, ServicesLook{})) << c.json;
    ASSERT_EQ(log.lines().size(), 1u) << c.json;
    // rfind with position 0 can match only at the very start, so this asks whether the line begins
    // with the prefix. The prefix is the same although the file read here lies in a temporary
    // folder.
    EXPECT_EQ(log.lines()[0].text.rfind("assets/services.json: ", 0), 0u) << log.lines()[0].text;
  }
  testing::WriteRaw(dir.File("services.json"),
                    R"({"terms": {"full": ["One.", "Two."]}, "grownUps": {"music": "Tunes"}})");
  // The counterpart to the damaged rows: a loader that ignored these keys altogether would keep
  // the built-in words every time and fail only here.
  ServicesLook good = ServicesLook::Load(dir.File("services.json"));
  EXPECT_EQ(good.fullTerms, (std::vector<std::string>{"One.", "Two."}));
  EXPECT_EQ(good.grownUpsMusic, "Tunes");
}

TEST_F(GrownUpsPageTest, TheAboutLineGivesTheVersionAndTheLicence) {
  // regex_match has to cover the whole text, so 1.2.3 passes while 1.2.3-beta does not.
  EXPECT_TRUE(std::regex_match(ProductVersion(), std::regex(R"(\d+\.\d+\.\d+)")))
      << ProductVersion();
  Build();
  std::string about;
  std::vector<platform::GameObject*> stack{page->pagePanel.Get()};
  while (!stack.empty()) {
    platform::GameObject* o = stack.back();
    stack.pop_back();
    // The text component is used without a check, so an object of this name must carry one.
    if (o->name() == "Grown-ups about") about = o->GetComponent<ui::Text>()->text;
    for (size_t i = 0; i < o->ChildCount(); ++i) stack.push_back(o->Child(i));
  }
  EXPECT_NE(about.find(ProductVersion()), std::string::npos) << about;
  EXPECT_NE(about.find("GPL-3.0-or-later"), std::string::npos) << about;
  // A brace left in the text would be a placeholder that was never filled in.
  EXPECT_EQ(about.find('{'), std::string::npos) << about;
}

// Every control is a big touch target inside the screen and clear of the others, wide and
// upright; the pictures are kept in $PLIMSY_SHOT_DIR when it is set.
TEST_F(GrownUpsPageTest, EveryControlIsABigTargetOnTheScreenAtBothShapes) {
  struct Shape {
    const char* name;
    int w, h;
  };
  for (Shape shape : {Shape{"wide", 1280, 800}, Shape{"upright", 800, 1280}}) {
    SCOPED_TRACE(shape.name);
    engine->Resize(shape.w, shape.h);
    Build();
    page->webAddress = "https://help.example/plimsy";
    Open();
    Shot(std::string("grown-ups-") + shape.name);
    // The shorter side is 800 in both shapes, so the unit is 800 / 800 = 1 and a control must
    // measure at least 90 pixels.
    const float unit = std::min(shape.w, shape.h) / 800.0f;  // pixels per canvas unit
    std::vector<Rect> placed;
    for (ui::Selectable* control : PageControls()) {
      Rect r = control->gameObject().GetComponent<ui::RectTransform>()->ScreenRect();
      // The shorter side is measured, so a control that is wide but thin does not pass.
      EXPECT_GE(std::min(r.w, r.h), 90 * unit) << control->gameObject().name();
      EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= shape.w && r.y + r.h <= shape.h)
          << control->gameObject().name();
      // Two rectangles overlap only if they cross on both axes. The comparisons are strict, so a
      // control that ends at x = 100 may touch one that starts there.
      for (const Rect& other : placed)
        EXPECT_FALSE(r.x < other.x + other.w && other.x < r.x + r.w && r.y < other.y + other.h &&
                     other.y < r.y + r.h)
            << control->gameObject().name() << " overlaps another control";
      placed.push_back(r);
    }
    // All seven are expected because storePage is true and a web address was set; without them the
    // rating switch or the web button would be missing, and the overlap check would cover less.
    EXPECT_EQ(placed.size(), 7u);
    Tap(page->termsButton);
    Frames(1);
    Shot(std::string("full-terms-") + shape.name);
    // The reader and the page are put away and the note is shown, so that the last picture has the
    // note in front.
    terms->HideFullTerms();
    terms->ShowTermsAndConditionsPanel();
    page->Close();
    Shot(std::string("terms-note-") + shape.name);
    // The next round builds a whole new set, and one left over from this shape would still be
    // there to appear in its pictures and catch its taps.
    for (auto* o : {&terms->gameObject(), &gate->gameObject(), &page->gameObject()})
      platform::GameObject::Destroy(o);
    Frames(1);
  }
}

}  // namespace
}  // namespace plimsy
