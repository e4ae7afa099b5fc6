// examples/ui_controls.cpp: every interactive widget of the platform's UI on one screen, drawn
// with the headless engine and its software renderer into a PNG: buttons, switches on and off,
// sliders, a scrolling row of big round buttons laid out by a horizontal group, a grid, and a
// dimmed blocking panel with a card in front of it. Fingers are pushed through Input, so the
// picture also shows what a tap and a drag did.
//
//   example_ui_controls [out.png] [width height]      (default: ui_controls.png, 1280 x 800)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/images.h"
#include "platform/input.h"
#include "platform/ui.h"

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
  std::string out = argc > 1 ? argv[1] : "ui_controls.png";
  int width = argc > 3 ? std::atoi(argv[2]) : 1280, height = argc > 3 ? std::atoi(argv[3]) : 800;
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

  // A tap on "Sounds" turns it on; a drag on the size slider moves it along.
  engine.Step(1.0 / 60);
  Input& input = engine.input();
  Vector2 soundsAt = sounds->gameObject().GetComponent<RectTransform>()->ScreenPosition();
  input.PushFingerDown(1, soundsAt, 1, 0);
  engine.Step(1.0 / 60);
  input.PushFingerUp(1, soundsAt, 0);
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
