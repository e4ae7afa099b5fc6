// Every brush the shipped catalog offers, whatever its number and names: its icon is a picture
// that loads from the generated files, and a stroke of it changes the page on the screen (the
// eraser's over paint, as a child uses it). A brush added to the designer data is covered here
// without a new case.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "brushes/brush_catalog.h"
#include "brushes/brush_drawer_factory.h"
#include "brushes/brush_test_support.h"
#include "platform/camera.h"
#include "platform/images.h"
#include "support/test_support.h"
#include "util/ids.h"

namespace plimsy {
namespace {

using testing::GeneratedPicture;

// How many pixels of two screens of the same size differ.
size_t PixelsChanged(const platform::Image& a, const platform::Image& b) {
  size_t changed = 0;
  for (size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4)
    if (a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] || a.rgba[i + 2] != b.rgba[i + 2])
      ++changed;
  return changed;
}

class EveryBrush : public ::testing::Test {
 protected:
  EveryBrush() {
    Utilities::ResetIntegerGenerator(0);
    templates = platform::GameObject::Create("Templates");
    templates->SetActive(false);
    catalog = BrushCatalog::Load(PLIMSY_ASSETS_DIR, GeneratedPicture, templates);
    factory = platform::GameObject::Create("Factory")->AddComponent<BrushDrawerFactory>();
    factory->availableDrawers = catalog->drawers;
  }

  platform::Image Screen() {
    engine.Step(1.0 / 60);
    platform::Image img;
    EXPECT_TRUE(engine.mainCamera().CaptureScreen(img));
    return img;
  }

  // A wave across the page with the brush in use, a few points a frame.
  void Stroke(float y) {
    BrushDrawerBase* drawer = factory->SelectedBrushDrawer();
    ASSERT_NE(drawer, nullptr);
    auto stroke = testing::MakeStroke(drawer->name(), {-5, y, 0});
    drawer->ProccessStroke(stroke);
    for (int i = 1; i <= 60; ++i) {
      const float t = static_cast<float>(i) / 60;
      auto point =
          testing::MakePoint(stroke, {-5 + 10 * t, y + 1.5f * std::sin(t * 9.42f), 0}, 0.5f, 0.5f);
      drawer->ProccessPoint(point);
      if (i % 4 == 0) Screen();
    }
  }

  platform::HeadlessEngine engine{320, 200, true};
  platform::GameObject* templates = nullptr;
  std::unique_ptr<BrushCatalog> catalog;
  BrushDrawerFactory* factory = nullptr;
};

TEST_F(EveryBrush, HasAnIconPictureThatLoadsFromTheGeneratedFiles) {
  ASSERT_FALSE(catalog->drawers->drawersData.empty());
  for (const DrawerData& d : catalog->drawers->drawersData) {
    SCOPED_TRACE(d.TemplateName());
    ASSERT_NE(d.drawerIcon, nullptr);
    ASSERT_NE(d.drawerIcon->texture, nullptr);
    const platform::Image& picture = d.drawerIcon->texture->image();
    ASSERT_FALSE(picture.Empty());
    EXPECT_GT(d.drawerIcon->rect.w, 0);
    EXPECT_GT(d.drawerIcon->rect.h, 0);
    size_t shown = 0;
    for (size_t i = 3; i < picture.rgba.size(); i += 4) shown += picture.rgba[i] > 0;
    EXPECT_GT(shown, 0u) << "an icon with nothing on it";
  }
}

TEST_F(EveryBrush, DrawsSomethingOnThePage) {
  // A band of the default brush first, for the eraser to take away.
  for (const DrawerData& d : catalog->drawers->drawersData)
    if (d.isDefault) factory->SelectDrawerForDrawing(d.TemplateName());
  ASSERT_NE(factory->SelectedBrushDrawer(), nullptr);
  const platform::Image empty = Screen();
  Stroke(0);
  platform::Image before = Screen();
  ASSERT_GT(PixelsChanged(empty, before), 100u) << "the default brush draws";

  float y = -2;
  for (const DrawerData& d : catalog->drawers->drawersData) {
    const std::string name = d.TemplateName();
    SCOPED_TRACE(name);
    factory->SelectDrawerForDrawing(name);
    ASSERT_NE(factory->SelectedBrushDrawer(), nullptr);
    Stroke(y);
    y = y >= 2 ? -2 : y + 0.5f;  // across the band, up and down the page
    Screen();
    platform::Image after = Screen();
    EXPECT_GT(PixelsChanged(before, after), 100u) << "a stroke that changes nothing";
    before = std::move(after);
  }
}

}  // namespace
}  // namespace plimsy
