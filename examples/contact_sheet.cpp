// Draws one sample stroke of every brush, through the real board and the designer data, on a
// white page and on a coloured page, and writes both side by side into one PNG:
//   example_contact_sheet [OUT.png]
// Each cell is labelled with its brush and holds a wave and, top right, a single tap; the
// eraser's cell first gets a band of marker to erase. One more cell closes a Blob loop on its
// start, where no bump may show.
// A designer's check that every brush is a pleasure to use: look at the picture.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "board/drawing_scene.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/images.h"
#include "platform/input.h"
#include "ui/ui.h"
#include "render/world_renderer.h"

using namespace plimsy;
using namespace plimsy::platform;

namespace {

constexpr int kWidth = 1280, kHeight = 800;
constexpr int kColumns = 4, kRows = 4;

// One stroke along a gentle wave across a cell, one move per frame, faster in the middle so the
// width and size rules show.
void DrawWave(HeadlessEngine& engine, float left, float bottom, float w, float h) {
  Input& input = engine.input();
  float y0 = bottom + h * 0.45f;
  input.PushFingerDown(1, {left, y0}, 0.055f, 0);
  engine.Step(1.0 / 60);
  const int steps = 40;
  for (int i = 1; i <= steps; ++i) {
    float t = static_cast<float>(i) / steps;
    float x = left + w * t;
    float y = y0 + h * 0.28f * std::sin(t * 2 * std::numbers::pi_v<float>);
    input.PushFingerMove(1, {x, y}, 0.055f, 0);
    engine.Step(1.0 / 60);
  }
  input.PushFingerUp(1, {left + w, y0}, 0);
  engine.Step(1.0 / 60);
}

void Tap(HeadlessEngine& engine, float x, float y) {
  engine.input().PushFingerDown(1, {x, y}, 0.055f, 0);
  engine.StepFrames(2);
  engine.input().PushFingerUp(1, {x, y}, 0);
  engine.StepFrames(20);  // past the window of a tap with several fingers
}

// A closed loop, one move per frame, ending on its start.
void DrawLoop(HeadlessEngine& engine, float cx, float cy, float r) {
  Input& input = engine.input();
  input.PushFingerDown(1, {cx + r, cy}, 0.055f, 0);
  engine.Step(1.0 / 60);
  const int steps = 36;
  for (int i = 1; i <= steps; ++i) {
    float a = static_cast<float>(i) / steps * 2 * std::numbers::pi_v<float>;
    input.PushFingerMove(1, {cx + r * std::cos(a), cy + r * 0.8f * std::sin(a)}, 0.055f, 0);
    engine.Step(1.0 / 60);
  }
  input.PushFingerUp(1, {cx + r, cy}, 0);
  engine.Step(1.0 / 60);
}

void Label(GameObject* canvas, const std::string& text, float x, float y) {
  GameObject* o = ui::CreateUiObject(text, canvas);
  auto* rt = o->GetComponent<ui::RectTransform>();
  rt->SetAnchors({0, 0}, {0, 0});
  rt->pivot = {0, 0};
  rt->anchoredPosition = {x, y};
  rt->sizeDelta = {300, 36};
  auto* label = o->AddComponent<ui::Text>();
  label->text = text;
  label->fontSize = 24;
  label->fontStyle = ui::FontStyle::Bold;
  label->color = {0.25f, 0.25f, 0.35f, 1};
  label->raycastTarget = false;
}

bool Sheet(Color page, Image& out) {
  HeadlessEngine engine(kWidth, kHeight, true);
  WorldRenderer::Of(engine);
  std::string error;
  ui::UiFonts fonts = ui::FindUiFonts(&error);
  if (!fonts.regular.empty()) ui::UiSystem::Of(engine).SetFontFiles(fonts.regular, fonts.bold);
  auto scene = DrawingScene::Build(DrawingScene::DefaultOptions());
  auto first = scene->board->NewPageAsync();
  first.Start();
  engine.Step(1.0 / 60);
  scene->background->SetColor(page);

  ui::Canvas* canvas = ui::CreateCanvas("Labels");
  canvas->scaleMode = ui::CanvasScaleMode::ConstantPixelSize;

  float cellW = static_cast<float>(kWidth) / kColumns, cellH = static_cast<float>(kHeight) / kRows;
  int cell = 0;
  for (const DrawerData& d : scene->catalog->drawers->drawersData) {
    if (d.isHidden) continue;
    float left = (cell % kColumns) * cellW, bottom = kHeight - (cell / kColumns + 1) * cellH;
    if (d.isEraser) {  // something to erase first
      scene->factory->SelectDrawerForDrawing("Marker");
      DrawWave(engine, left + 20, bottom + 10, cellW - 40, cellH - 40);
      DrawWave(engine, left + 20, bottom + 30, cellW - 40, cellH - 40);
    }
    scene->factory->SelectDrawerForDrawing(d.TemplateName());
    DrawWave(engine, left + 30, bottom + 20, cellW - 60, cellH - 70);
    Tap(engine, left + cellW - 45, bottom + cellH - 40);
    Label(&canvas->gameObject(), d.TemplateName(), left + 12, bottom + cellH - 34);
    ++cell;
  }
  {
    float left = (cell % kColumns) * cellW, bottom = kHeight - (cell / kColumns + 1) * cellH;
    scene->factory->SelectDrawerForDrawing("Blob");
    DrawLoop(engine, left + cellW * 0.5f, bottom + cellH * 0.45f, cellH * 0.32f);
    Label(&canvas->gameObject(), "Blob, closed", left + 12, bottom + cellH - 34);
  }
  engine.StepFrames(2);
  return engine.mainCamera().CaptureScreen(out);
}

}  // namespace

int main(int argc, char** argv) {
  std::string outPath = argc > 1 ? argv[1] : "contact_sheet.png";
  Image white, coloured;
  if (!Sheet(Color::White(), white) || !Sheet({0.85f, 0.93f, 1.0f, 1}, coloured)) {
    std::fprintf(stderr, "contact sheet: cannot read the picture back\n");
    return 1;
  }
  Image both(kWidth * 2 + 16, kHeight, {0.2f, 0.2f, 0.2f, 1});
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      both.SetPixel(x, y, white.GetPixel(x, y));
      both.SetPixel(x + kWidth + 16, y, coloured.GetPixel(x, y));
    }
  if (!WriteFileAtomic(outPath, EncodePng(both))) {
    std::fprintf(stderr, "contact sheet: cannot write %s\n", outPath.c_str());
    return 1;
  }
  std::printf("contact sheet written to %s\n", outPath.c_str());
  return 0;
}
