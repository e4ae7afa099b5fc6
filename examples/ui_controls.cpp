// examples/ui_controls.cpp: every interactive widget of the platform's UI on one screen, drawn
// with the headless engine and its software renderer into a PNG: buttons, switches on and off,
// sliders, a scrolling row of big round buttons laid out by a horizontal group, a grid of
// swatches in a vertical scroll view, and with --dialog a dimmed blocking panel with a button
// in front of it. Fingers are pushed through Input, so the picture also shows what a tap and a
// drag did.
//
//   example_ui_controls [out.png] [width height] [--dialog]
//                                               (default: ui_controls.png, 1280 x 800)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/images.h"
#include "platform/input.h"
#include "ui/ui.h"

using namespace plimsy;
using namespace plimsy::platform;
using namespace plimsy::platform::ui;

namespace {

bool WritePng(platform::Image img, const std::string& path) {
  for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
  std::vector<uint8_t> png = EncodePng(img);
  return !png.empty() && WriteFileAtomic(path, png);
}

RectTransform* Place(GameObject* o, Vector2 anchor, Vector2 position) {
  auto* rt = o->GetComponent<RectTransform>();
  rt->anchorMin = rt->anchorMax = anchor;
  rt->anchoredPosition = position;
  return rt;
}

Text* Caption(GameObject* parent, const std::string& words, Vector2 anchor, Vector2 position) {
  GameObject* o = CreateUiObject("Caption", parent);
  Place(o, anchor, position)->sizeDelta = {360, 40};
  auto* text = o->AddComponent<Text>();
  text->text = words;
  text->fontSize = 26;
  text->color = {0.25f, 0.3f, 0.45f, 1};
  text->alignment = TextAnchor::MiddleLeft;
  text->raycastTarget = false;
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool withDialog = std::erase(args, std::string("--dialog")) > 0;
  std::string out = !args.empty() ? args[0] : "ui_controls.png";
  int width = args.size() >= 3 ? std::atoi(args[1].c_str()) : 1280;
  int height = args.size() >= 3 ? std::atoi(args[2].c_str()) : 800;
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
    std::fprintf(stderr, "usage: example_ui_controls [out.png] [width height] [--dialog]\n");
    return 2;
  }
  HeadlessEngine engine(width, height, true);
  std::string fontError;
  UiFonts fonts = FindUiFonts(&fontError);
  if (!fonts.regular.empty()) UiSystem::Of(engine).SetFontFiles(fonts.regular, fonts.bold);

  Canvas* canvas = CreateCanvas();
  canvas->matchWidthOrHeight = 0.5f;
  GameObject* root = &canvas->gameObject();
  GameObject* page = CreateUiObject("Page", root);
  page->GetComponent<RectTransform>()->StretchToParent();
  page->AddComponent<ui::Image>()->color = {0.97f, 0.96f, 0.92f, 1};

  WidgetStyle style;
  Button* play = CreateButton(page, "Play Button", "Play", style);
  Place(&play->gameObject(), {0, 1}, {180, -90});
  WidgetStyle sunny = style;
  sunny.accent = {1.0f, 0.62f, 0.15f, 1};
  Button* paint = CreateButton(page, "Paint Button", "Paint", sunny);
  Place(&paint->gameObject(), {0, 1}, {450, -90});
  Caption(page, "Music", {0, 1}, {400, -200});
  Toggle* music = CreateToggle(page, "Music Toggle", style);
  Place(&music->gameObject(), {0, 1}, {120, -200});
  music->SetIsOnWithoutNotify(true);
  Caption(page, "Sounds", {0, 1}, {400, -290});
  Toggle* sounds = CreateToggle(page, "Sounds Toggle", style);
  Place(&sounds->gameObject(), {0, 1}, {120, -290});
  Caption(page, "Shake", {0, 1}, {400, -380});
  Toggle* shake = CreateToggle(page, "Shake Toggle", style);
  Place(&shake->gameObject(), {0, 1}, {120, -380});
  Slider* size = CreateSlider(page, "Size Slider", style);
  Place(&size->gameObject(), {0, 1}, {300, -480});
  size->SetValueWithoutNotify(0.35f);
  WidgetStyle grape = style;
  grape.accent = {0.62f, 0.35f, 0.95f, 1};
  Slider* speed = CreateSlider(page, "Speed Slider", grape);
  Place(&speed->gameObject(), {0, 1}, {300, -570});
  speed->SetValueWithoutNotify(0.8f);

  // A row of fourteen big round brush buttons that scrolls sideways.
  const Color kColors[] = {{0.95f, 0.26f, 0.32f, 1}, {1.0f, 0.6f, 0.1f, 1},
                           {1.0f, 0.84f, 0.15f, 1},  {0.35f, 0.8f, 0.35f, 1},
                           {0.2f, 0.7f, 0.95f, 1},   {0.55f, 0.4f, 0.95f, 1},
                           {0.95f, 0.45f, 0.75f, 1}};
  ScrollRect* brushes = CreateScrollView(page, "Brushes", true, false, style);
  RectTransform* row = Place(&brushes->gameObject(), {0.5f, 0}, {0, 90});
  row->SetAnchors({0, 0}, {1, 0});  // across the bottom, 50 units in from each side
  row->sizeDelta = {-100, 150};
  for (int i = 0; i < 14; ++i) {
    WidgetStyle s = style;
    s.accent = kColors[i % 7];
    s.cornerRadius = 52;
    Button* b = CreateButton(&brushes->content->gameObject(), "Brush " + std::to_string(i + 1),
                             std::to_string(i + 1), s);
    b->gameObject().GetComponent<RectTransform>()->sizeDelta = {104, 104};
  }

  // A grid of colour swatches in a vertical scroll view.
  ScrollRect* swatches = CreateScrollView(page, "Swatches", false, true, style);
  if (height > width)  // a phone held upright: below the sliders, above the brushes
    Place(&swatches->gameObject(), {0.5f, 0}, {0, 420})->sizeDelta = {560, 420};
  else
    Place(&swatches->gameObject(), {1, 1}, {-330, -290})->sizeDelta = {560, 420};
  GameObject* grid = &swatches->content->gameObject();
  grid->GetComponent<VerticalLayoutGroup>()->SetEnabled(false);
  auto* cells = grid->AddComponent<GridLayoutGroup>();
  cells->cellSize = {96, 96};
  cells->spacing = {16, 16};
  cells->padding = {16, 16, 16, 16};
  cells->constraint = GridConstraint::FixedColumnCount;
  cells->constraintCount = 4;
  cells->childAlignment = TextAnchor::UpperCenter;
  cells->fitHeight = true;
  for (int i = 0; i < 21; ++i) {
    GameObject* cell = CreateUiObject("Swatch " + std::to_string(i + 1), grid);
    auto* image = cell->AddComponent<ui::Image>();
    image->color = kColors[i % 7];
    image->cornerRadius = 48;
    image->shadowColor = style.shadow;
    image->shadowBlur = 10;
    image->shadowOffset = {0, -4};
    cell->AddComponent<Button>();
  }

  // A button in front of a dimmed blocking panel, which keeps every touch from what is behind.
  if (withDialog) {
    CreateBlockingPanel(page);
    CreateButton(page, "Ok Button", "OK", style);
  }

  // A tap on "Sounds" turns it on; a drag along the brushes scrolls them.
  engine.Step(1.0 / 60);
  Input& input = engine.input();
  Vector2 soundsAt = sounds->gameObject().GetComponent<RectTransform>()->ScreenPosition();
  input.PushFingerDown(1, soundsAt, 1, 0);
  engine.Step(1.0 / 60);
  input.PushFingerUp(1, soundsAt, 0);
  engine.StepFrames(2);
  Vector2 rowAt = brushes->gameObject().GetComponent<RectTransform>()->ScreenPosition();
  input.PushFingerDown(1, rowAt, 1, 0);
  engine.Step(1.0 / 60);
  for (int i = 1; i <= 10; ++i) {
    input.PushFingerMove(1, {rowAt.x - 20.0f * static_cast<float>(i), rowAt.y}, 1, 0);
    engine.Step(1.0 / 60);
  }
  engine.StepFrames(30);  // held still, so it does not coast
  input.PushFingerUp(1, {rowAt.x - 200, rowAt.y}, 0);
  engine.StepFrames(2);

  engine.StepFrames(2);
  platform::Image shot;
  if (!engine.mainCamera().CaptureScreen(shot) || !WritePng(shot, out)) {
    std::fprintf(stderr, "cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("wrote %s (%d x %d)%s\n", out.c_str(), width, height,
              fonts.regular.empty() ? " without texts: no font" : "");
  return 0;
}
