// The UI in a scene: layout onto pixels, ray-casts, pointer capture and buttons, drawing of
// images and texts on the software renderer.
#include "ui/ui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/texture.h"
#include "ui/ui_renderer.h"
#include "support/test_support.h"

namespace plimsy::platform::ui {
namespace {

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kGreen{0, 1, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};

// An aggregate, so tests list the values in this order and may stop early. Left empty it is a 100
// x 100 box in the middle: pixels 150..250 by 100..200 on the 400 x 300 screen.
struct Box {
  Vector2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, pivot{0.5f, 0.5f};
  Vector2 position{};
  Vector2 size{100, 100};
};

// Reports a missing component and returns null instead of asserting, because a fatal assertion can
// only be used in a function returning void.
RectTransform* Place(GameObject* o, const Box& b) {
  auto* rt = o->GetComponent<RectTransform>();
  if (!rt) {
    ADD_FAILURE() << o->name() << " has no RectTransform";
    return nullptr;
  }
  rt->anchorMin = b.anchorMin;
  rt->anchorMax = b.anchorMax;
  rt->pivot = b.pivot;
  rt->anchoredPosition = b.position;
  rt->sizeDelta = b.size;
  return rt;
}

// Images made later under the same parent lie in front of earlier ones, so the order of the calls
// is the stacking order in the tests below.
Image* MakeImage(GameObject* parent, const std::string& name, const Box& box, Color color) {
  GameObject* o = CreateUiObject(name, parent);
  Place(o, box);
  auto* image = o->AddComponent<Image>();
  image->color = color;
  return image;
}

// A 400 x 300 screen drawn in software with one canvas at scale 1.
class UiTest : public ::testing::Test {
 protected:
  // Ignores the screen's size in the scale, so one canvas unit stays one pixel and positions can
  // be written as pixels.
  UiTest() {
    canvas = CreateCanvas();
    canvas->scaleMode = CanvasScaleMode::ConstantPixelSize;
  }
  GameObject* root() { return &canvas->gameObject(); }
  UiSystem& ui() { return UiSystem::Of(engine); }

  // The colour at a screen position (origin bottom-left), after a frame was drawn.
  Color PixelAt(const platform::Image& shot, int x, int yUp) const {
    // Image rows count from the top: on a 300 high screen y 0 is row 299 and y 299 is row 0.
    return shot.GetPixel(x, shot.height - 1 - yUp);
  }
  // Steps a frame first, so changes made since the last one are laid out and drawn before the
  // capture. The picture type needs its namespace, since a plain Image here is the UI component.
  platform::Image Shot() {
    engine.Step(1.0 / 60);
    platform::Image shot;
    EXPECT_TRUE(engine.mainCamera().CaptureScreen(shot));
    return shot;
  }
  // Names in the order of the ray-cast, the front-most first.
  std::vector<std::string> HitNames(Vector2 p) {
    std::vector<std::string> names;
    for (const UiRaycastHit& h : RaycastAll(p)) names.push_back(h.gameObject->name());
    return names;
  }

  // Stands before the canvas because the constructor's body needs a running engine. Drawing is on,
  // as most of these tests read pixels back.
  HeadlessEngine engine{400, 300, true};
  Canvas* canvas = nullptr;
};

// Compares red, green and blue but not alpha. The default tolerance is about five steps of an
// 8-bit channel, enough for rounding in blending.
bool Near(Color a, Color b, float tolerance = 0.02f) {
  return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance &&
         std::fabs(a.b - b.b) <= tolerance;
}

// ---- Layout onto pixels ----

struct ScreenCase {
  int width, height;
  float scale;  // the canvas scale factor that results
};

// Holds no engine, since the size of the screen is known only from the parameter inside the test.
class UiPixelLayoutTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(UiPixelLayoutTest, AnchoredRectanglesInASimulatedSafeAreaLandOnTheExpectedPixels) {
  const ScreenCase c = GetParam();
  HeadlessEngine engine(c.width, c.height, true);
  Canvas* canvas = CreateCanvas();
  // Both screens have this 4:3 shape, so width and height ask for the same scale: 400 / 400 = 1
  // and 800 / 400 = 2.
  canvas->referenceResolution = {400, 300};
  // A notch of 40 reference pixels at the top and a bar of 20 at the left.
  UiSystem::Of(engine).safeAreaOverride = Rect{20 * c.scale, 0, 380 * c.scale, 260 * c.scale};
  GameObject* safe = CreateUiObject("Safe", &canvas->gameObject());
  safe->AddComponent<SafeAreaFitter>();
  // The safe area spans x 20..400 and y 0..260 in reference pixels. Ten in from its top-right
  // corner puts the box's corner at (390, 250), and its size takes it back to (290, 200).
  MakeImage(safe, "TopRight", {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}}, kRed);
  MakeImage(safe, "BottomBar", {{0, 0}, {1, 0}, {0.5f, 0}, {}, {0, 30}}, kGreen);
  engine.Step(1.0 / 60);
  platform::Image shot;
  ASSERT_TRUE(engine.mainCamera().CaptureScreen(shot));
  // Scales before cutting to a whole pixel, so half values reach the last pixel at either scale:
  // 389.5 becomes column 389 at scale 1 and 779 at scale 2, just before the edges at 390 and 780.
  auto at = [&](float x, float yUp) {
    return shot.GetPixel(static_cast<int>(x * c.scale),
                         shot.height - 1 - static_cast<int>(yUp * c.scale));
  };
  // Red covers x 290..390, y 200..250 (reference pixels, y up); green x 20..400, y 0..30.
  EXPECT_TRUE(Near(at(290, 200), kRed));
  EXPECT_TRUE(Near(at(389.5f, 249.5f), kRed));
  EXPECT_FALSE(Near(at(289, 220), kRed));
  EXPECT_FALSE(Near(at(390.5f, 220), kRed));
  EXPECT_FALSE(Near(at(300, 250.5f), kRed));
  EXPECT_FALSE(Near(at(300, 199), kRed));
  EXPECT_TRUE(Near(at(20, 0), kGreen));
  EXPECT_TRUE(Near(at(399.5f, 29.5f), kGreen));
  EXPECT_FALSE(Near(at(19, 10), kGreen));
  EXPECT_FALSE(Near(at(100, 30.5f), kGreen));
  // The object's position is its pivot in screen pixels.
  GameObject* red = engine.scene().Find("TopRight");
  // The pivot is the box's top-right corner, so at scale 2 the position is (780, 500).
  EXPECT_NEAR(red->position().x, 390 * c.scale, 1e-2f);
  EXPECT_NEAR(red->position().y, 250 * c.scale, 1e-2f);
}

INSTANTIATE_TEST_SUITE_P(Screens, UiPixelLayoutTest,
                         ::testing::Values(ScreenCase{400, 300, 1}, ScreenCase{800, 600, 2}),
                         [](const ::testing::TestParamInfo<ScreenCase>& p) {
                           // Test names may hold only letters, digits and underscores, hence
                           // 400x300 rather than a name with spaces or brackets.
                           return std::to_string(p.param.width) + "x" +
                                  std::to_string(p.param.height);
                         });

TEST_F(UiTest, TheSafeAreaIsTheWholeScreenUnlessOverridden) {
  EXPECT_EQ(ui().SafeArea(), (Rect{0, 0, 400, 300}));
  ui().safeAreaOverride = Rect{0, 0, 400, 210};
  EXPECT_EQ(ui().SafeArea(), (Rect{0, 0, 400, 210}));
  // The screen changes while the override is in force; once that is reset, the safe area must be
  // the new size and not the one from before.
  engine.Resize(300, 200);
  ui().safeAreaOverride.reset();
  EXPECT_EQ(ui().SafeArea(), (Rect{0, 0, 300, 200}));
}

TEST_F(UiTest, APlacementQueryMatchesWhatTheFrameDraws) {
  GameObject* panel = CreateUiObject("Panel", root());
  Place(panel, {{0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {}, {}});
  Image* box = MakeImage(panel, "Box", {{1, 0}, {1, 0}, {1, 0}, {-5, 5}, {40, 20}}, kBlue);
  // Asked before any frame has run, so the query has to work out the layout itself. The panel is
  // the left half, 0..200; five in from its right edge is 195, and 40 further left is 155.
  Rect r = box->gameObject().GetComponent<RectTransform>()->ScreenRect();
  EXPECT_EQ(r, (Rect{155, 5, 40, 20}));
  platform::Image shot = Shot();
  EXPECT_TRUE(Near(PixelAt(shot, 155, 5), kBlue));
  EXPECT_TRUE(Near(PixelAt(shot, 194, 24), kBlue));
  // The right edge at 155 + 40 = 195 is exclusive: column 194 is the last blue one.
  EXPECT_FALSE(Near(PixelAt(shot, 195, 10), kBlue));
}

// ---- Ray-casts ----

TEST_F(UiTest, TheRaycastReturnsTheFrontMostWidgetFirstOnTheUiLayer) {
  // Covers x 100..300 and y 50..250, so a 50 pixel rim shows around the default box in front of
  // it.
  MakeImage(root(), "Back", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {200, 200}}, kRed);
  MakeImage(root(), "Front", {}, kGreen);
  std::vector<UiRaycastHit> hits = RaycastAll({200, 150});
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].gameObject->name(), "Front");
  EXPECT_EQ(hits[1].gameObject->name(), "Back");
  EXPECT_EQ(hits[0].layer, kUiLayer);
  EXPECT_GT(hits[0].depth, hits[1].depth);
  // x 120 is on that rim, left of the front box's edge at 150.
  EXPECT_EQ(HitNames({120, 150}), std::vector<std::string>{"Back"});
  EXPECT_TRUE(RaycastAll({10, 10}).empty());
}

TEST_F(UiTest, TheRaycastSkipsInactiveObjectsDisabledGraphicsAndNonTargets) {
  // Four images share one place, so the only thing that decides which are hit is their state. The
  // first sits under a group of its own, to be switched off through its parent.
  GameObject* group = CreateUiObject("Group", root());
  Image* inGroup = MakeImage(group, "InGroup", {}, kRed);
  Image* noTarget = MakeImage(root(), "NoTarget", {}, kGreen);
  Image* disabled = MakeImage(root(), "Disabled", {}, kBlue);
  Image* top = MakeImage(root(), "Top", {}, kBlue);
  noTarget->raycastTarget = false;
  disabled->SetEnabled(false);
  EXPECT_EQ(HitNames({200, 150}), (std::vector<std::string>{"Top", "InGroup"}));
  top->gameObject().SetActive(false);
  // Only the parent is switched off here; the image under it must drop out with it.
  group->SetActive(false);
  EXPECT_TRUE(HitNames({200, 150}).empty());
  // The child was never switched off itself, so turning the parent on is enough to bring it back.
  group->SetActive(true);
  EXPECT_EQ(HitNames({200, 150}), std::vector<std::string>{"InGroup"});
  (void)inGroup;
}

TEST_F(UiTest, HigherSortingOrdersAndLaterCanvasesAreInFront) {
  Canvas* overlay = CreateCanvas("Overlay");
  overlay->scaleMode = CanvasScaleMode::ConstantPixelSize;
  // A sorting order beats the order of creation: this canvas stays in front of the one created
  // after it.
  overlay->sortingOrder = 5;
  MakeImage(&overlay->gameObject(), "OnOverlay", {}, kRed);
  MakeImage(root(), "OnBase", {}, kGreen);
  Canvas* later = CreateCanvas("Later");
  later->scaleMode = CanvasScaleMode::ConstantPixelSize;
  // This canvas and the base one both keep the default sorting order, so the later one is in
  // front.
  MakeImage(&later->gameObject(), "OnLater", {}, kBlue);
  EXPECT_EQ(HitNames({200, 150}), (std::vector<std::string>{"OnOverlay", "OnLater", "OnBase"}));
  // Disabling the canvas component takes the images under it out of the ray-cast, though their
  // objects stay active.
  overlay->SetEnabled(false);
  EXPECT_EQ(HitNames({200, 150}), (std::vector<std::string>{"OnLater", "OnBase"}));
}

TEST_F(UiTest, AHitReportsTheLayerOfTheObjectItFound) {
  // Made without the UI helper, which would have put it on the UI layer and given it its
  // rectangle.
  GameObject* plain = GameObject::Create("Plain", root());  // layer 0, made by hand
  plain->AddComponent<RectTransform>();
  plain->AddComponent<Image>();
  std::vector<UiRaycastHit> hits = RaycastAll({200, 150});
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].layer, kDefaultLayer);
  // The hit still names the canvas, found through the parents and not through the layer.
  EXPECT_EQ(hits[0].canvas, canvas);
}

// ---- Pointer capture and buttons ----

class ButtonTest : public UiTest {
 protected:
  ButtonTest() {
    image = MakeImage(root(), "Button", {}, kBlue);  // 150..250 x 100..200
    button = image->gameObject().AddComponent<Button>();
    button->onClick.AddListener([this] { ++clicks; });
  }
  // The three pushes only hand events to the input; the tests step a frame before they look at the
  // result. Positions count from the bottom-left corner, like the layout's.
  void Down(Vector2 p, int64_t id = 1) { engine.input().PushFingerDown(id, p, 1, 0); }
  void Move(Vector2 p, int64_t id = 1) { engine.input().PushFingerMove(id, p, 1, 0); }
  void Up(Vector2 p, int64_t id = 1) { engine.input().PushFingerUp(id, p, 0); }
  void Frame() { engine.Step(1.0 / 60); }

  // Both belong to the engine's scene and become invalid once their object is destroyed.
  Image* image = nullptr;
  Button* button = nullptr;
  int clicks = 0;
};

TEST_F(ButtonTest, APressReleasedOverTheButtonClicksItOnce) {
  Down({200, 150});
  Frame();
  // The press is held from one frame to the next, so the release in a later frame still finds its
  // button.
  EXPECT_EQ(ui().CapturedObject(), &button->gameObject());
  // A different point from the press, but still on the button, which is what makes it a click.
  Up({210, 160});
  Frame();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(ui().CapturedObject(), nullptr);
}

TEST_F(ButtonTest, OnlyAPressThatBeganAndEndedOnTheButtonClicks) {
  struct Case {
    const char* name;
    // The first point is the press and the last the release, each sent once; points between them
    // are moves.
    std::vector<Vector2> path;  // down, moves..., up
    int clicks;
  };
  const Case cases[] = {
      {"released off the button", {{200, 150}, {300, 150}}, 0},
      {"began off the button", {{100, 150}, {200, 150}, {200, 150}}, 0},
      {"left and came back", {{200, 150}, {320, 150}, {205, 155}, {205, 155}}, 1},
      {"stayed on it while moving", {{160, 110}, {180, 120}, {240, 190}}, 1},
  };
  for (const Case& c : cases) {
    // The cases share one button and one counter, so each starts from zero.
    clicks = 0;
    Down(c.path.front());
    // Skips the first and the last point: a path of two has no moves, one of four has two.
    for (size_t i = 1; i + 1 < c.path.size(); ++i) Move(c.path[i]);
    Up(c.path.back());
    // The whole gesture arrives within a single frame, so its events must be handled one by one in
    // order; looking only at the finger's final state would miss the press.
    Frame();
    EXPECT_EQ(clicks, c.clicks) << c.name;
  }
}

TEST_F(ButtonTest, ThePressedLookLastsWhileTheFingerHoldsItAndIsOverIt) {
  Down({200, 150});
  Frame();
  EXPECT_TRUE(button->IsPressed());
  EXPECT_EQ(image->stateTint, button->colors.pressedColor);
  // Steps another frame without new input: a resting finger keeps the button pressed.
  platform::Image shot = Shot();
  // The tint multiplies the image's colour. Blue 1 times the pressed colour's 0.784 gives 0.784,
  // while red and green stay 0.
  EXPECT_TRUE(Near(PixelAt(shot, 200, 150), {0, 0, 0.784f, 1}));
  Move({320, 150});
  Frame();
  // The finger is 70 pixels past the button's right edge. The look ends, but the press does not:
  // coming back restores it without a new touch.
  EXPECT_FALSE(button->IsPressed());
  EXPECT_EQ(image->stateTint, button->colors.normalColor);
  Move({200, 150});
  Frame();
  EXPECT_TRUE(button->IsPressed());
  Up({200, 150});
  Frame();
  EXPECT_EQ(image->stateTint, button->colors.normalColor);
}

TEST_F(ButtonTest, AButtonThatIsNotInteractableLooksDisabledAndDoesNotClick) {
  button->interactable = false;
  Down({200, 150});
  Up({200, 150});
  Frame();
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(image->stateTint, button->colors.disabledColor);
  // The switch also holds for a click made from code, not only for touches.
  button->Click();
  EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonTest, OnlyTheFirstFingerPressesWidgets) {
  // Fingers are numbered by the order in which they go down, not by their id. This one takes
  // number 0 although it touches no widget.
  Down({50, 50}, 1);    // finger 0, on nothing
  // Lies on the button and is released there, a complete click but for being the second finger.
  Down({200, 150}, 2);  // finger 1, on the button
  Up({200, 150}, 2);
  Up({50, 50}, 1);
  Frame();
  EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonTest, AWidgetInFrontOfTheButtonTakesThePress) {
  // Has the button's exact size and place. The press goes to the front-most hit and its parents,
  // and the button is a sibling, so it must not fall through.
  MakeImage(root(), "Cover", {}, kRed);  // no handler, but it is in front
  Down({200, 150});
  Up({200, 150});
  Frame();
  EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonTest, DestroyingTheButtonDuringAPressEndsItWithoutAClick) {
  Down({200, 150});
  Frame();
  // Goes while the button holds the press. From here on the fixture's button and image pointers
  // must not be used; only the counter and the UI's state are checked.
  GameObject::Destroy(&button->gameObject());
  Frame();
  // The release arrives with nothing left to receive it and must be harmless.
  Up({200, 150});
  Frame();
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(ui().CapturedObject(), nullptr);
}

// Records the drag events it receives.
class DragRecorder : public Component, public PointerHandler {
 public:
  PLIMSY_COMPONENT(DragRecorder)
  bool HandlesPress() const override { return false; }
  // Takes drags but refuses presses, so a press over the button still goes to the button while a
  // drag goes to this parent.
  bool HandlesDrag() const override { return true; }
  void OnBeginDrag(const PointerEventData& e) override {
    // Keeps the position so that a test can see at which move the drag began.
    events.push_back("begin " + ToText(e.position));
  }
  void OnDrag(const PointerEventData&) override { events.push_back("drag"); }
  void OnEndDrag(const PointerEventData&) override { events.push_back("end"); }
  std::vector<std::string> events;
};

TEST_F(ButtonTest, ADragTakenByAParentCancelsTheButtonsPress) {
  // Sits on the canvas's own object, an ancestor of the button, where the search for a drag
  // handler arrives on its way up.
  auto* list = root()->AddComponent<DragRecorder>();
  image->gameObject().SetParent(root());
  Down({200, 150});
  Move({204, 150});  // below the threshold: still a press
  // 30 pixels from the press, past the threshold. The drag begins here, and the button loses its
  // press for good, even though x 230 is still on it.
  Move({230, 150});
  Move({232, 150});
  Up({232, 150});
  Frame();
  EXPECT_EQ(clicks, 0);
  // The move that starts the drag is delivered twice, as the beginning and as the first drag; the
  // move to 232 is the second. The beginning carries that move's position, not the press's.
  EXPECT_EQ(list->events, (std::vector<std::string>{"begin (230, 150)", "drag", "drag", "end"}));
  list->events.clear();
  Down({200, 150});
  // About 5.4 pixels from the press, still under the threshold, so a slightly unsteady finger
  // clicks as usual.
  Move({205, 152});
  Up({205, 152});
  Frame();
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(list->events.empty());
}

TEST_F(ButtonTest, AButtonAddedBeforeItsImageStillTintsIt) {
  GameObject* o = CreateUiObject("Late", root());
  // In the bottom-left corner, clear of the fixture's button, with its middle at (50, 50).
  Place(o, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {100, 100}});
  // There is no image yet to find as its graphic, so the button has to look for it again later.
  o->AddComponent<Button>();
  auto* late = o->AddComponent<Image>();
  Down({50, 50});
  Frame();
  // The button's colours were left alone, so a fresh block holds the same pressed colour.
  EXPECT_EQ(late->stateTint, ColorBlock{}.pressedColor);
  Up({50, 50});
  Frame();
}

TEST_F(ButtonTest, ACopiedButtonTintsItsOwnGraphicAndHasNoListeners) {
  // A copy of the object with its components. It keeps the look, but what refers to the original
  // object must not come along as it is.
  GameObject* copy = GameObject::Instantiate(button->gameObject(), root());
  Place(copy, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {100, 100}});
  auto* copiedButton = copy->GetComponent<Button>();
  auto* copiedImage = copy->GetComponent<Image>();
  ASSERT_TRUE(copiedButton && copiedImage);
  // Were the listener copied, a press on the copy would raise the fixture's counter.
  EXPECT_EQ(copiedButton->onClick.ListenerCount(), 0u);
  EXPECT_EQ(button->onClick.ListenerCount(), 1u);
  Down({50, 50});
  Frame();
  // The reference has to lead to the image on the copy; pointing at the original's would tint the
  // wrong button.
  EXPECT_EQ(copiedButton->targetGraphic.Get(), copiedImage);
  EXPECT_EQ(copiedImage->stateTint, copiedButton->colors.pressedColor);
  EXPECT_EQ(image->stateTint, button->colors.normalColor);
  Up({50, 50});
  Frame();
  // The copy was pressed and released, a full click, yet the original's listener heard nothing.
  EXPECT_EQ(clicks, 0);
}

// ---- Drawing ----

TEST_F(UiTest, AnImageDrawsItsSpritesPartTintedByItsColour) {
  platform::Image pixels(2, 1);
  pixels.SetPixel(0, 0, kRed);
  pixels.SetPixel(1, 0, Color::White());
  auto texture = Texture::Create(pixels);
  // Each source pixel is stretched across the whole box; smooth filtering could bleed the red
  // neighbour into the white.
  texture->filter = TextureFilter::Nearest;
  auto sprite = Sprite::Create(texture);
  sprite->rect = {1, 0, 1, 1};                                    // the white pixel
  // White times yellow gives yellow, whereas the red pixel times yellow would stay red, so drawing
  // the wrong part would show.
  Image* image = MakeImage(root(), "Picture", {}, {1, 1, 0, 1});  // yellow tint
  image->sprite = sprite;
  platform::Image shot = Shot();
  EXPECT_TRUE(Near(PixelAt(shot, 200, 150), {1, 1, 0, 1}));
  EXPECT_TRUE(Near(PixelAt(shot, 151, 101), {1, 1, 0, 1}));
  EXPECT_TRUE(Near(PixelAt(shot, 140, 150), Color::Black()));
}

TEST_F(UiTest, ARadialFillDrawsOnlyItsPart) {
  Image* image = MakeImage(root(), "Spinner", {}, kGreen);
  image->type = ImageType::Filled;
  image->fillMethod = FillMethod::Radial360;
  image->fillOrigin = FillOrigin::RadialTop;
  // The direction is left at its default, clockwise, so a quarter from the top is the top-right
  // quarter.
  image->fillAmount = 0.25f;
  platform::Image shot = Shot();
  EXPECT_TRUE(Near(PixelAt(shot, 225, 175), kGreen));   // top-right quarter
  EXPECT_FALSE(Near(PixelAt(shot, 175, 175), kGreen));  // top-left
  EXPECT_FALSE(Near(PixelAt(shot, 225, 125), kGreen));  // bottom-right
}

TEST_F(UiTest, ATurnedImageIsDrawnTurned) {
  Image* image = MakeImage(root(), "Diamond", {}, kBlue);
  // In degrees. The corners now point along the axes and reach 50 x sqrt(2), about 70.7, from the
  // centre; the checks at 62 lie between that and the unturned edge at 50.
  image->gameObject().SetLocalRotationZ(45);
  platform::Image shot = Shot();
  EXPECT_TRUE(Near(PixelAt(shot, 200, 150), kBlue));
  EXPECT_TRUE(Near(PixelAt(shot, 200, 212), kBlue));  // past the unturned top edge
  EXPECT_TRUE(Near(PixelAt(shot, 262, 150), kBlue));
  // 44 left and 44 down add up to 88, beyond the turned edge at 70.7.
  EXPECT_TRUE(Near(PixelAt(shot, 156, 106), Color::Black()));  // an unturned corner
}

TEST_F(UiTest, PreservingTheAspectFitsThePictureInsideTheRectangle) {
  // A square picture in a 200 x 100 rectangle can be at most 100 x 100, centred at x 150..250; the
  // strips on both sides stay black.
  auto texture = Texture::Create(platform::Image(50, 50, Color::White()));
  Image* image =
      MakeImage(root(), "Square", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {200, 100}}, kRed);
  image->texture = texture;
  image->preserveAspect = true;
  platform::Image shot = Shot();
  EXPECT_TRUE(Near(PixelAt(shot, 155, 110), kRed));
  EXPECT_TRUE(Near(PixelAt(shot, 245, 190), kRed));
  EXPECT_TRUE(Near(PixelAt(shot, 140, 150), Color::Black()));
  EXPECT_TRUE(Near(PixelAt(shot, 260, 150), Color::Black()));
}

TEST_F(UiTest, ARoundedImageHasSmoothCornersAndStraightSolidEdges) {
  // 200 x 100 at x 100..300, y 100..200 with corners of radius 30.
  Image* image =
      MakeImage(root(), "Card", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {200, 100}}, kRed);
  image->cornerRadius = 30;
  platform::Image shot = Shot();
  EXPECT_TRUE(Near(PixelAt(shot, 200, 150), kRed));
  EXPECT_TRUE(Near(PixelAt(shot, 100, 150), kRed));  // the middle of each side is solid
  EXPECT_TRUE(Near(PixelAt(shot, 299, 150), kRed));
  EXPECT_TRUE(Near(PixelAt(shot, 200, 100), kRed));
  EXPECT_TRUE(Near(PixelAt(shot, 200, 199), kRed));
  // Each is a pixel or so in from the rectangle's corner. (101, 101) is about 41 from the circle's
  // centre at (130, 130), outside its radius of 30.
  for (Vector2 corner : {Vector2{101, 101}, Vector2{298, 101}, Vector2{101, 198}, {298, 198}})
    EXPECT_TRUE(
        Near(PixelAt(shot, static_cast<int>(corner.x), static_cast<int>(corner.y)), Color::Black()))
        << ToText(corner);
  // About 25 from that centre, so inside the radius of 30.
  EXPECT_TRUE(Near(PixelAt(shot, 112, 112), kRed));  // inside the corner's circle
  // Along the corner's circle the edge is smoothed: some pixels are neither red nor black.
  int between = 0;
  // The 30 x 30 square holding the bottom-left corner's arc; a hard edge would leave no in-between
  // pixels in it.
  for (int x = 100; x < 130; ++x)
    for (int y = 100; y < 130; ++y) {
      Color c = PixelAt(shot, x, y);
      if (c.r > 0.1f && c.r < 0.9f) ++between;
    }
  EXPECT_GT(between, 10);
  // Half the shorter side makes a pill; a larger radius changes nothing more. (The first frame
  // of a new shape and the later ones take different blitters: one step of rounding apart.)
  image->cornerRadius = 50;
  platform::Image pill = Shot();
  image->cornerRadius = 500;
  // Allows one step of difference per channel, for the rounding explained above.
  EXPECT_TRUE(::plimsy::testing::ImagesEqual(pill, Shot(), 1, false));
  EXPECT_TRUE(Near(PixelAt(pill, 101, 150), kRed));
  // The circle's centre is now (150, 150) and this point about 56 from it, outside the radius of
  // 50. With the earlier radius of 30 it would have been red.
  EXPECT_TRUE(Near(PixelAt(pill, 110, 110), Color::Black()));
}

TEST_F(UiTest, ASoftShadowFadesOutAroundTheImagesShapeWhereItsOffsetPutsIt) {
  Image* image =
      MakeImage(root(), "Card", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {200, 100}}, kBlue);
  image->cornerRadius = 20;
  // White on the black background: a pixel's red channel then reads directly as the shadow's
  // strength.
  image->shadowColor = Color::White();
  // Moves the shadow down 40, from y 100..200 to 60..160, so that its lower part is seen below the
  // image.
  image->shadowOffset = {0, -40};
  image->shadowBlur = 20;
  platform::Image shot = Shot();
  EXPECT_TRUE(Near(PixelAt(shot, 200, 150), kBlue));  // the image covers its shadow
  // The shadow spans y 60..160 and fades over 20 px around its edge at y 60.
  EXPECT_TRUE(Near(PixelAt(shot, 200, 90), Color::White()));
  // On the shadow's edge itself the fade is about halfway, hence the wide bounds around 0.5.
  float mid = PixelAt(shot, 200, 60).r;
  EXPECT_GT(mid, 0.3f);
  EXPECT_LT(mid, 0.7f);
  // Six pixels further in must be brighter and six further out darker, which shows a slope and not
  // a flat grey band.
  EXPECT_GT(PixelAt(shot, 200, 66).r, mid);
  EXPECT_LT(PixelAt(shot, 200, 54).r, mid);
  // 15 pixels outside the edge, past the fade, which spends half of its 20 pixels on each side.
  EXPECT_TRUE(Near(PixelAt(shot, 200, 45), Color::Black()));
  EXPECT_TRUE(Near(PixelAt(shot, 200, 215), Color::Black()));  // nothing above the image
  // No shadow colour, no shadow.
  image->shadowColor.a = 0;
  EXPECT_TRUE(Near(PixelAt(Shot(), 200, 90), Color::Black()));
}

TEST_F(UiTest, AMaskClipsWhatItsChildrenDrawAndWhereTheyAreHit) {
  // A mask 100 x 100 at x 150..250, y 100..200 holding a red bar x 50..350 and, in a smaller
  // mask x 200..300 (which the outer one cuts to 200..250), a green square.
  GameObject* mask = CreateUiObject("Mask", root());
  // The object keeps the default rectangle, 100 x 100 in the middle.
  mask->AddComponent<RectMask>();
  MakeImage(mask, "Bar", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {300, 20}}, kRed);
  GameObject* inner = CreateUiObject("Inner", mask);
  // Its centre is (200 + 50, 150 + 30), so it spans x 200..300 and y 170..190.
  Place(inner, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {50, 30}, {100, 20}});
  inner->AddComponent<RectMask>();
  // 300 wide around x 250, so it reaches past both masks, and each cut that shows comes from a
  // mask and not from its own edge.
  MakeImage(inner, "Square", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {300, 20}}, kGreen);
  platform::Image shot = Shot();
  EXPECT_TRUE(Near(PixelAt(shot, 151, 150), kRed));
  EXPECT_TRUE(Near(PixelAt(shot, 249, 150), kRed));
  EXPECT_TRUE(Near(PixelAt(shot, 140, 150), Color::Black()));
  EXPECT_TRUE(Near(PixelAt(shot, 260, 150), Color::Black()));
  EXPECT_TRUE(Near(PixelAt(shot, 210, 180), kGreen));
  // Inside the outer mask but left of the inner one.
  EXPECT_TRUE(Near(PixelAt(shot, 190, 180), Color::Black()));
  // Inside the inner mask but right of the outer one: a nested mask narrows the clip and cannot
  // widen it.
  EXPECT_TRUE(Near(PixelAt(shot, 260, 180), Color::Black()));
  EXPECT_EQ(HitNames({200, 150}), std::vector<std::string>{"Bar"});
  // Within the bar's own rectangle, which runs to 350, but masked away: what cannot be seen cannot
  // be hit.
  EXPECT_TRUE(HitNames({300, 150}).empty());
  EXPECT_TRUE(HitNames({270, 180}).empty());
  // Drawing after the masked objects is not clipped.
  MakeImage(root(), "After", {{0, 0}, {0, 0}, {0, 0}, {10, 10}, {30, 30}}, kBlue);
  EXPECT_TRUE(Near(PixelAt(Shot(), 20, 20), kBlue));
}

TEST(UiRendererTest, AShadowUnderAnOpaqueShapeLooksTheSameWithItsHiddenPartsLeftOut) {
  HeadlessEngine engine(240, 180, true);
  // Declared after the engine whose renderer it uses, so it is destroyed before it.
  TextureCache textures(engine.backend().Renderer());
  RenderContext context;
  context.renderer = engine.backend().Renderer();
  context.textures = &textures;
  context.width = 240;
  context.height = 180;
  context.engine = &engine;
  UiRenderer renderer("", "");
  struct Case {
    Rect shape;
    float radius, blur;
    Vector2 offset;
  };
  // Covers a rounded box, square corners, a full circle (radius 45 on 90 x 90) and an offset to
  // each side, as the hidden part has a different shape in each.
  const Case cases[] = {{{60, 50, 120, 80}, 20, 20, {0, -10}},
                        {{40, 40, 100, 60}, 0, 8, {6, 3}},
                        {{70, 40, 90, 90}, 45, 30, {0, 0}},
                        {{50, 60, 150, 50}, 12, 16, {-4, -6}}};
  for (const Case& c : cases) {
    // Draws the same scene with or without telling the renderer what will hide the shadow.
    auto picture = [&](bool cropped) {
      platform::Image out;
      for (int frame = 0; frame < 3; ++frame) {  // the third uses the prepared pictures
        renderer.BeginFrame(context);
        // Wipes the previous frame; otherwise the half-transparent shadows of the three frames
        // would add up.
        renderer.DrawRect(context, nullptr, {0, 0, 240, 180}, {}, Color::Black());
        // Must match the shape drawn last, in place and radius, because the part left out is only
        // hidden if that shape covers it.
        UiRenderer::Cover cover{c.shape, c.radius};
        renderer.DrawRoundedRect(
            context, {c.shape.x + c.offset.x, c.shape.y + c.offset.y, c.shape.w, c.shape.h},
            c.radius, c.blur, {1, 1, 1, 0.8f}, cropped ? &cover : nullptr);
        // Opaque, with alpha 1: a see-through shape would let the missing shadow show.
        renderer.DrawRoundedRect(context, c.shape, c.radius, 0, {0.1f, 0.3f, 0.9f, 1});
      }
      EXPECT_TRUE(engine.backend().ReadPixels(engine, out));
      return out;
    };
    // No tolerance at all: leaving out hidden parts may not change a single pixel.
    EXPECT_TRUE(::plimsy::testing::ImagesEqual(picture(false), picture(true), 0))
        << ToText(Vector2{c.shape.x, c.shape.y});
  }
}

// The horizontal extent of the pixels that differ from black.
struct Ink {
  // Starts with the limits the wrong way round, so the first pixel found sets both; without any,
  // count stays 0 and the limits mean nothing.
  int minX = 1 << 30, maxX = -1, count = 0;
  float maxRed = 0, maxOther = 0;
};
Ink FindInk(const platform::Image& shot) {
  Ink ink;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      Color c = shot.GetPixel(x, y);
      // Counts nearly black pixels as background, so the faintest smoothing at a glyph's rim does
      // not widen the extent.
      if (c.r + c.g + c.b < 0.1f) continue;
      ink.minX = std::min(ink.minX, x);
      ink.maxX = std::max(ink.maxX, x);
      ++ink.count;
      ink.maxRed = std::max(ink.maxRed, c.r);
      // The stronger of green and blue, for telling whether red text picked up another colour.
      ink.maxOther = std::max({ink.maxOther, c.g, c.b});
    }
  return ink;
}

TEST_F(UiTest, TextIsDrawnInItsColourWhereItsAlignmentPutsIt) {
  std::string fontError;
  // Stops here with the reason when no font is found, as the pixel checks would then fail without
  // explaining why.
  ASSERT_FALSE(FindUiFonts(&fontError).regular.empty()) << fontError;
  GameObject* o = CreateUiObject("Label", root());
  Place(o, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {360, 60}});  // x 20..380
  auto* text = o->AddComponent<Text>();
  text->text = "Hello";
  text->fontSize = 30;
  text->color = kRed;
  struct Case {
    TextAnchor alignment;
    int minX, maxX;  // the ink must lie within
  };
  // The outer limits are the rectangle's edges at 20 and 380. The windows for left and right meet
  // at the middle, 200, and the centred one reaches 80 to each side of it.
  const Case cases[] = {{TextAnchor::MiddleLeft, 20, 200},
                        {TextAnchor::MiddleRight, 200, 380},
                        {TextAnchor::MiddleCenter, 120, 280}};
  for (const Case& c : cases) {
    text->alignment = c.alignment;
    Ink ink = FindInk(Shot());
    // Fatal, since the extent of an empty picture would say nothing about the alignment.
    ASSERT_GT(ink.count, 50) << static_cast<int>(c.alignment);
    EXPECT_GE(ink.minX, c.minX) << static_cast<int>(c.alignment);
    EXPECT_LE(ink.maxX, c.maxX) << static_cast<int>(c.alignment);
    EXPECT_GT(ink.maxRed, 0.9f);
    // Smoothed edges blend red with black, which dims the red but adds no green or blue.
    EXPECT_LT(ink.maxOther, 0.1f);
  }
  text->text.clear();
  EXPECT_EQ(FindInk(Shot()).count, 0);
}

TEST_F(UiTest, LongTextWrapsAtTheRectangleWidth) {
  GameObject* o = CreateUiObject("Paragraph", root());
  Place(o, {{0, 1}, {0, 1}, {0, 1}, {10, -10}, {120, 200}});  // x 10..130
  auto* text = o->AddComponent<Text>();
  // Too long for 120 pixels at this size, with spaces at which it can be broken.
  text->text = "one two three four five six seven";
  text->fontSize = 20;
  text->color = Color::White();
  // Taken with the overflow mode left alone, so this also fixes wrapping as the default.
  Ink wrapped = FindInk(Shot());
  EXPECT_GE(wrapped.minX, 10);
  EXPECT_LE(wrapped.maxX, 130);
  text->horizontalOverflow = HorizontalWrapMode::Overflow;
  Ink overflowing = FindInk(Shot());
  // The same words on an unbroken line run past the right edge, which shows that wrapping, and not
  // a short text, kept them inside before.
  EXPECT_GT(overflowing.maxX, 130);
}

}  // namespace
}  // namespace plimsy::platform::ui
