// The small screen helpers: the safe-area shift, numbers with captions, and the picture switch.
#include "interface/ui_helpers.h"

#include <gtest/gtest.h>

#include "interface_test_support.h"

namespace plimsy {
namespace {

using namespace plimsy::testing;
using platform::GameObject;

// ---- SafeAreaMover ----

class SafeAreaMoverTest : public InterfaceTest {
 protected:
  SafeAreaMoverTest() {
    bar = MakeBox(root(), "TopBar", {{0, 1}, {1, 1}, {0, -20}, {0, 100}});
    bar->SetActive(false);
    mover = bar->AddComponent<SafeAreaMover>();
    rt = bar->GetComponent<ui::RectTransform>();
  }
  float ScreenTop() { return rt->ScreenRect().y + rt->ScreenRect().h; }

  GameObject* bar = nullptr;
  SafeAreaMover* mover = nullptr;
  ui::RectTransform* rt = nullptr;
};

TEST_F(SafeAreaMoverTest, DownMovesByTheTopInsetOnEveryActivationWithoutAddingUp) {
  uiSystem().safeAreaOverride = Rect{0, 0, 1280, 710};  // a 90-pixel notch at the top
  const float before = ScreenTop();
  for (int round = 0; round < 3; ++round) {
    bar->SetActive(true);
    EXPECT_FLOAT_EQ(rt->anchoredPosition.y, -20 - 90) << "round " << round;
    EXPECT_FLOAT_EQ(ScreenTop(), before - 90);
    bar->SetActive(false);
  }
  EXPECT_EQ(mover->RememberedPosition(), (Vector2{0, -20}));
}

TEST_F(SafeAreaMoverTest, UpMovesByTheBottomInset) {
  uiSystem().safeAreaOverride = Rect{0, 34, 1280, 766};
  mover->moveDirection = MoveDirections::Up;
  bar->SetActive(true);
  EXPECT_FLOAT_EQ(rt->anchoredPosition.y, -20 + 34);
  bar->SetActive(false);
  bar->SetActive(true);
  EXPECT_FLOAT_EQ(rt->anchoredPosition.y, -20 + 34);
}

TEST_F(SafeAreaMoverTest, TheShiftIsTheInsetInScreenPixelsOnAScaledCanvas) {
  canvas->scaleFactor = 2;
  uiSystem().safeAreaOverride = Rect{0, 0, 1280, 710};
  bar->SetActive(false);
  const float before = ScreenTop();
  bar->SetActive(true);
  EXPECT_FLOAT_EQ(rt->anchoredPosition.y, -20 - 45);
  EXPECT_FLOAT_EQ(ScreenTop(), before - 90);
}

TEST_F(SafeAreaMoverTest, AScreenWithoutInsetsLeavesTheElementWhereItIs) {
  bar->SetActive(true);
  EXPECT_FLOAT_EQ(rt->anchoredPosition.y, -20);
}

// ---- Numbers ----

TEST(FormatNumberTest, PatternsGiveTheUsualTexts) {
  struct Case {
    double value;
    const char* pattern;
    const char* text;
  };
  const Case cases[] = {
      {1.5, "0.00", "1.50"},  {0, "0.00", "0.00"},
      {2.345, "0.0", "2.3"},  {2.25, "0.0", "2.3"},      // half away from zero
      {-2.25, "0.0", "-2.3"}, {-0.001, "0.00", "0.00"},  // no sign on a value that rounds to zero
      {12.0, "#.##", "12"},   {0.5, "#.##", ".5"},
      {7, "000", "007"},      {1234567.891, "#,##0.00", "1,234,567.89"},
      {0.256, "0%", "26%"},   {3, "x0 'steps'", "x3 steps"},
      {2.5, "F0", "3"},       {1234.5, "N1", "1,234.5"},
      {1.23456, "F", "1.23"}, {1e20, "0", "100000000000000000000"},
  };
  for (const Case& c : cases) {
    std::optional<std::string> text = FormatNumber(c.value, c.pattern);
    ASSERT_TRUE(text) << c.pattern;
    EXPECT_EQ(*text, c.text) << c.value << " with " << c.pattern;
  }
  EXPECT_EQ(FormatNumber(std::nan(""), "0.00"), "NaN");
  EXPECT_EQ(FormatNumber(-INFINITY, "0.00"), "-∞");
}

TEST(FormatNumberTest, PatternsItCannotReadAreRefused) {
  for (const char* pattern : {"0'unclosed", "0.00;(0.00)", "0 and 0", "F99", "0\\"})
    EXPECT_FALSE(FormatNumber(1, pattern)) << pattern;
}

class TextSetterTest : public InterfaceTest {
 protected:
  TextSetterTest() {
    screenText = MakeBox(root(), "Value")->AddComponent<ui::Text>();
    otherText = MakeBox(root(), "BoardValue")->AddComponent<ui::Text>();
    setter = MakeBox(root(), "Setter")->AddComponent<TextSetter>();
  }
  ui::Text* screenText = nullptr;
  ui::Text* otherText = nullptr;
  TextSetter* setter = nullptr;
};

TEST_F(TextSetterTest, TheDefaultsWriteTheCaptionABlankAndTwoDecimals) {
  setter->targetText = screenText;
  setter->targetText2 = otherText;
  setter->SetFloatText(1.5f);
  EXPECT_EQ(screenText->text, "Head: 1.50");
  EXPECT_EQ(otherText->text, "") << "only the first target is written";
  setter->headTitle = "";
  setter->SetFloatText(1.5f);
  EXPECT_EQ(screenText->text, "1.50");
}

TEST_F(TextSetterTest, TheSecondTargetIsUsedAloneAndNoTargetWritesNothing) {
  setter->targetText2 = otherText;
  setter->format = "0";
  setter->headTitle = "Speed";
  setter->SetFloatText(6.4f);
  EXPECT_EQ(otherText->text, "Speed 6");
  setter->targetText2 = nullptr;
  setter->SetFloatText(9);  // nothing to write to: nothing happens
  EXPECT_EQ(otherText->text, "Speed 6");
  EXPECT_EQ(screenText->text, "");
}

TEST_F(TextSetterTest, AnUnreadablePatternFallsBackToTwoDecimals) {
  setter->targetText = screenText;
  setter->format = "0;0";
  setter->SetFloatText(0.25f);
  EXPECT_EQ(screenText->text, "Head: 0.25");
}

TEST_F(TextSetterTest, ACopyWritesIntoItsOwnText) {
  GameObject* holder = MakeBox(root(), "Holder");
  auto* own = MakeBox(holder, "Own")->AddComponent<ui::Text>();
  auto* s = holder->AddComponent<TextSetter>();
  s->targetText = own;
  GameObject* copy = GameObject::Instantiate(*holder, root());
  copy->GetComponent<TextSetter>()->SetFloatText(2);
  EXPECT_EQ(own->text, "");
  EXPECT_EQ(copy->Child(0)->GetComponent<ui::Text>()->text, "Head: 2.00");
}

// ---- ImageSwitcher ----

TEST_F(InterfaceTest, TheImageSwitcherShowsTheSwitchedPictureForTrueAndTheNormalOneForFalse) {
  auto texture = platform::Texture::Create(platform::Image(4, 4));
  auto normal = platform::Sprite::Create(texture);
  auto switched = platform::Sprite::Create(texture);
  ui::Image* icon = MakeImage(root(), "MusicIcon");
  auto* switcher = icon->gameObject().AddComponent<ImageSwitcher>();
  switcher->normalImage = normal;
  switcher->switchedImage = switched;
  switcher->target = icon;
  switcher->IsSwitched(true);
  EXPECT_EQ(icon->sprite, switched);
  switcher->IsSwitched(false);
  EXPECT_EQ(icon->sprite, normal);
}

}  // namespace
}  // namespace plimsy
