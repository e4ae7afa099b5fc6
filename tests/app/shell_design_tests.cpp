// The designer data of the application's screens (assets/shell.json): what is refused, what a
// screen held upright changes, and how a row that does not fit its room makes itself fit.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "app/shell_design.h"
#include "interface/screen_widgets.h"
#include "board/texture_library.h"
#include "interface/interface_design.h"
#include "os/engine.h"
#include "ui/ui.h"
#include "util/json_reader.h"

namespace plimsy {
namespace {

class ShellDesignTest : public ::testing::Test {
 protected:
  ShellDesignTest()
      : library_(PLIMSY_GENERATED_DIR),
        pictures_([this](const std::string& name) { return library_.Get(name); }),
        design_(InterfaceDesign::Load(PLIMSY_ASSETS_DIR, pictures_)) {}

  // A design whose main menu holds `element`; the other screens are empty.
  std::string WithElement(const std::string& element) const {
    return "{\"splash\": {\"elements\": []}, \"drawing\": {\"elements\": []},"
           " \"replay\": {\"elements\": []}, \"mainMenu\": {\"elements\": [" +
           element + "]}}";
  }
  std::unique_ptr<ShellDesign> Parse(const std::string& json) const {
    return ShellDesign::Parse(json, "shell.json", *design_, pictures_);
  }

  platform::HeadlessEngine engine_;
  TextureLibrary library_;
  TextureSource pictures_;
  std::unique_ptr<InterfaceDesign> design_;
};

TEST_F(ShellDesignTest, TheShippedScreensLoad) {
  auto shell = ShellDesign::Load(PLIMSY_ASSETS_DIR, *design_, pictures_);
  for (const char* name :
       {"playBtn", "letsPlimsyBtn", "galleryBtn", "myDrawingsBtn", "musicToggle"})
    EXPECT_NE(ShellDesign::Find(shell->mainMenu, name), nullptr) << name;
  for (const char* name : {"backButton", "tasksToolbar", "newPageBtn", "saveBtn", "brushesBtn",
                           "replayBtn", "savePictureBtn", "currentColorIndicator", "exportDone"})
    EXPECT_NE(ShellDesign::Find(shell->drawing, name), nullptr) << name;
  for (const char* name : {"ReplayToolbar", "replayPlayPause", "replayStop", "replaySlower",
                           "replayPace", "replayFaster", "replayRandom", "movieBtn"})
    EXPECT_NE(ShellDesign::Find(shell->replay, name), nullptr) << name;
}

TEST_F(ShellDesignTest, BadElementsAreRefusedWithTheFieldAndTheReason) {
  struct Case {
    std::string element;
    std::string says;
  };
  const Case cases[] = {
      {R"({"name": "a", "kind": "slider", "icon": "ui/buttons/play"})", "unknown kind"},
      {R"({"name": "a", "icon": "ui/buttons/play", "size": 60})", "touch target"},
      {R"({"name": "a", "icon": "ui/buttons/nothing"})", "no picture named"},
      {R"({"name": "a", "icon": "ui/buttons/play", "colour": [1, 0, 0, 1]})", "is not a setting"},
      {R"({"name": "a", "kind": "toggle", "icon": "ui/buttons/music_on"})", "offIcon"},
      {R"({"name": "a", "kind": "text"})", "needs its words"},
      {R"({"name": "a", "kind": "row", "children": []})", "at least one element"},
      {R"({"name": "a", "icon": "ui/buttons/play", "animation": "Wobble"})", "no animation"},
      {R"({"name": "a", "icon": "ui/buttons/play", "place": {"anchor": [2, 0]}})", "between"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    try {
      Parse(WithElement(c.element));
      ADD_FAILURE() << "accepted";
    } catch (const AssetError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
      EXPECT_EQ(e.file(), "shell.json");
    }
  }
  EXPECT_THROW(Parse(R"({"mainMenu": {"elements": []}})"), AssetError);  // screens missing
}

// Upright, an element takes its portrait place, as an offset from its wide one, so that an
// animation of its position still moves it.
TEST_F(ShellDesignTest, AnUprightScreenMovesAnElementByTheOffsetOfItsUprightPlace) {
  platform::ui::UiLayoutContext wide{1280, 800, {}, {0, 0, 1280, 800}};
  platform::ui::UiLayoutContext upright{390, 844, {}, {0, 0, 800, 1731}};
  OrientedPlacement placement;
  placement.anchor = {0, 1};
  placement.position = {150, -20};
  placement.uprightAnchor = Vector2{0, 1};
  placement.uprightPosition = Vector2{20, -150};
  platform::ui::RectValues v;
  v.anchoredPosition = {170, -20};  // an animation moved it 20 units right
  placement.DriveSelf(wide, v);
  EXPECT_EQ(v.anchoredPosition.x, 170);
  placement.DriveSelf(upright, v);
  EXPECT_EQ(v.anchoredPosition.x, 40);
  EXPECT_EQ(v.anchoredPosition.y, -150);
}

// A row pinned to its parent's top left that does not fit before the far edge (less its margin)
// closes its gaps down to minSpacing, then shrinks its buttons, never below kMinTouchTarget,
// then wraps at full size into lines of even counts, the first on top.
TEST_F(ShellDesignTest, ARowThatDoesNotFitClosesItsGapsThenShrinksThenWraps) {
  struct Case {
    int width;  // of the screen; the row starts 100 units in, so its room is width - 116
    float size, gap;
    size_t lines;
  };
  const Case cases[] = {
      {1100, 112, 24, 1},                            // 7 x 112 + 6 x 24 = 928 fits
      {986, 112, (870 - 784) / 6.0f, 1},             // the gaps close up
      {866, (750 - 72) / 7.0f, 12, 1},               // the buttons shrink, not below 96
      {716, 112, 24, 2},                             // 96 would not fit: four and three
      {216, 112, 24, 7},                             // one a line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("screen width " + std::to_string(c.width));
    engine_.Resize(c.width, 800);
    platform::ui::Canvas* canvas = platform::ui::CreateCanvas("Rows");
    canvas->scaleMode = platform::ui::CanvasScaleMode::ConstantPixelSize;
    canvas->scaleFactor = 1;
    platform::GameObject* row = platform::ui::CreateUiObject("Row", &canvas->gameObject());
    auto* rt = row->GetComponent<platform::ui::RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 1};
    rt->anchoredPosition = {100, -20};
    row->AddComponent<OrientedRow>()->spacing = 24;
    std::vector<platform::ui::RectTransform*> buttons;
    for (int i = 0; i < 7; ++i) {
      platform::GameObject* b = platform::ui::CreateUiObject("B" + std::to_string(i), row);
      buttons.push_back(b->GetComponent<platform::ui::RectTransform>());
      buttons.back()->sizeDelta = {112, 112};
    }
    platform::ui::UiSystem& ui = platform::ui::UiSystem::Of(engine_);
    ui.LayoutNow();
    std::vector<Rect> placed;
    std::set<float> tops;
    for (auto* b : buttons) {
      placed.push_back(ui.PlacementOf(*b).ScreenBounds());
      tops.insert(placed.back().y + placed.back().h);
    }
    EXPECT_NEAR(placed[0].w, c.size, 0.01f);
    EXPECT_NEAR(placed[0].h, c.size, 0.01f);
    EXPECT_EQ(tops.size(), c.lines);
    EXPECT_NEAR(*tops.rbegin(), 800 - 20, 0.01f);  // the first line at the row's place
    EXPECT_NEAR(placed[0].x, 100, 0.01f);
    if (c.lines < 7) {
      EXPECT_NEAR(placed[1].x - (placed[0].x + placed[0].w), c.gap, 0.01f);
      for (const Rect& r : placed) EXPECT_LE(r.x + r.w, c.width - 16 + 0.01f);
    }
    platform::GameObject::Destroy(&canvas->gameObject());
    engine_.Step(1.0 / 60);
  }
}

}  // namespace
}  // namespace plimsy
