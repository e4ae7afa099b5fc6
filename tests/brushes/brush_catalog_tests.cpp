#include "brushes/brush_catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "brushes/debug_brush_renderer.h"
#include "brushes/dots_based.h"
#include "brushes/mandala.h"
#include "brushes/meshed_corners.h"
#include "brushes/polyline_brushes.h"
#include "brushes/sprite_shape_based.h"
#include "brushes/sprites_based.h"
#include "support/test_support.h"
#include "util/json_reader.h"

namespace plimsy {
namespace {

std::shared_ptr<platform::Texture> AnyTexture(const std::string& name) {
  return platform::Texture::Create(platform::Image(2, 2, {1, 1, 1, 1}), name);
}

// Pictures of the sizes the generator makes (a few, by name), 2 x 2 otherwise.
std::shared_ptr<platform::Texture> SizedTexture(const std::string& name) {
  int w = 2, h = 2;
  if (name == "atlases/confetti") w = 512, h = 256;
  if (name == "atlases/stars") w = 8 * 128, h = 128;
  if (name == "atlases/flowers") w = 512, h = 128;
  return platform::Texture::Create(platform::Image(w, h, {1, 1, 1, 1}), name);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The brushes' names in the order assets/brushes.json lists them.
std::vector<std::string> NamesInTheFile(const std::string& assetsDir) {
  JsonDocument doc = JsonDocument::Parse(ReadFile(assetsDir + "/brushes.json"), "brushes.json");
  std::vector<std::string> names;
  for (const JsonValue& brush : doc.Root().Array("brushes"))
    names.push_back(brush.RequireString("name"));
  return names;
}

// The brush of that name in the list (the test fails when there is none).
const DrawerData& Named(const std::vector<DrawerData>& list, const std::string& name) {
  for (const DrawerData& d : list)
    if (d.TemplateName() == name) return d;
  ADD_FAILURE() << "no brush named " << name;
  static const DrawerData none;
  return none;
}

class CatalogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    templates = platform::GameObject::Create("Templates");
    templates->SetActive(false);
  }
  platform::HeadlessEngine engine;
  platform::GameObject* templates = nullptr;
};

TEST_F(CatalogTest, TheShippedDesignerDataLoadsInPanelOrder) {
  auto catalog = BrushCatalog::Load(PLIMSY_ASSETS_DIR, AnyTexture, templates);
  const auto& list = catalog->drawers->drawersData;
  std::vector<std::string> names;
  for (const DrawerData& d : list) names.push_back(d.TemplateName());
  EXPECT_EQ(names, NamesInTheFile(PLIMSY_ASSETS_DIR)) << "one brush per entry, in the file's order";
  size_t defaults = 0;
  for (const DrawerData& d : list) defaults += d.isDefault && !d.isHidden;
  EXPECT_EQ(defaults, 1u) << "one visible brush is the default";
  EXPECT_TRUE(Named(list, "Marker").isDefault);
  auto* marker =
      Named(list, "Marker").brushDrawerTemplate->GetComponent<ColoredPolylineAtEachStroke>();
  ASSERT_NE(marker, nullptr);
  ASSERT_NE(marker->brushColorsAsset, nullptr);
  const auto& colours = marker->brushColorsAsset->GetAllColors();
  ASSERT_GE(colours.size(), 12u);
  std::vector<Color> first;
  for (size_t i = 0; i < 6; ++i) first.push_back(colours[i]->color);
  EXPECT_EQ(first, (std::vector<Color>{{1, 0, 0, 1},
                                       {0, 0.8f, 0, 1},
                                       {0, 0, 1, 1},
                                       {1, 0.9f, 0, 1},
                                       {0, 0, 0, 1},
                                       {1, 1, 1, 1}}));
  EXPECT_TRUE(marker->brushColorsAsset->CurrentColorIsSupported());
  EXPECT_NE(
      Named(list, "Rainbow").brushDrawerTemplate->GetComponent<RandomColoreAtEachPointBrush>(),
      nullptr);
  auto* crayon =
      Named(list, "Crayon").brushDrawerTemplate->GetComponent<TexturedLineAtEachStroke>();
  ASSERT_NE(crayon, nullptr);
  for (const auto& d : crayon->brushColorsAsset->GetAllColors()) EXPECT_NE(d->texture, nullptr);
}

TEST_F(CatalogTest, TheShippedBrushesFollowThePolylineBrushesWithTheirKindsAndSettings) {
  auto catalog = BrushCatalog::Load(PLIMSY_ASSETS_DIR, SizedTexture, templates);
  const auto& list = catalog->drawers->drawersData;
  auto drawer = [&](const std::string& name) {
    return Named(list, name).brushDrawerTemplate->GetComponent<BrushDrawerBase>();
  };
  for (const DrawerData& d : list) {
    const std::string name = d.TemplateName();
    BrushDrawerBase* base = d.brushDrawerTemplate->GetComponent<BrushDrawerBase>();
    ASSERT_NE(base, nullptr) << name;
    EXPECT_NE(base->fillRateAsset, nullptr) << name;
    EXPECT_NE(d.drawerIcon, nullptr) << name;
    EXPECT_EQ(d.isHidden, name == "Debug") << name;
    EXPECT_EQ(d.isEraser, name == "Eraser") << name;
  }

  auto dotsOf = [&](const std::string& name) {
    auto* d = dynamic_cast<DotsBased*>(drawer(name));
    EXPECT_NE(d, nullptr) << name;
    auto a = d ? std::dynamic_pointer_cast<DotsDrawerAsset>(d->brushColorsAsset) : nullptr;
    EXPECT_NE(a, nullptr) << name;
    return a;
  };
  auto confetti = dotsOf("Confetti"), bubbles = dotsOf("Bubbles"), stars = dotsOf("Stars"),
       flowers = dotsOf("Flowers");
  ASSERT_TRUE(confetti && bubbles && stars && flowers);
  ASSERT_EQ(confetti->dotsAtlas->RectangleCount(), 8);
  EXPECT_EQ(confetti->dotsAtlas->rectangles[5], (Rect{128, 128, 128, 128})) << "row 1, column 1";
  EXPECT_TRUE(confetti->RandomizeRectangleIndexes && confetti->useMultiDots && confetti->multiSize);
  EXPECT_FALSE(confetti->ChangeColorAtStrokeLevel);
  EXPECT_EQ(confetti->DotEndRectangleIndex, 8) << "the random range ends after the last image";
  EXPECT_TRUE(bubbles->multiSize && bubbles->sizeChangeWithSpeed);
  EXPECT_TRUE(bubbles->CurrentColorIsSupported());
  ASSERT_EQ(stars->dotsAtlas->RectangleCount(), static_cast<int>(stars->GetAllColors().size()));
  for (const auto& c : stars->GetAllColors()) EXPECT_TRUE(stars->IsColorHasDotIndex(c->color));
  EXPECT_TRUE(flowers->DotsImagesChangeOnEachStroke);
  EXPECT_FALSE(flowers->useColors);
  EXPECT_EQ(flowers->dotsAtlas->RectangleCount(), 4);

  // Every polyline brush draws smooth curves.
  for (const DrawerData& d : list) {
    auto* line = d.brushDrawerTemplate->GetComponent<PolylineBased>();
    if (line) {
      EXPECT_TRUE(line->polylineAsset->smooth) << d.TemplateName();
    }
  }
  auto* web = dynamic_cast<MeshedCorners*>(drawer("Web"));
  ASSERT_NE(web, nullptr);
  EXPECT_TRUE(web->meshedCornersAsset->smooth);
  ASSERT_NE(dynamic_cast<Mandala*>(drawer("Mandala")), nullptr);
  EXPECT_TRUE(dynamic_cast<Mandala*>(drawer("Mandala"))->mandalaAsset->smooth);
  EXPECT_EQ(web->meshedCornersAsset->innerLineTexture->name(), "textures/web_chord");
  EXPECT_LT(web->meshedCornersAsset->outerLineAlpha, 1.0f) << "the chords show on the band";
  auto* mandala = dynamic_cast<Mandala*>(drawer("Mandala"));
  ASSERT_NE(mandala, nullptr);
  EXPECT_NE(mandala->brushColorsAsset, nullptr);
  EXPECT_LT(mandala->guideRayColor.r, 0.6f) << "guide rays that show on pale pages";
  EXPECT_GT(mandala->guideRayWidth, 0.02f);
  // Chalk draws with a grain texture of its palette colour.
  auto* chalk = dynamic_cast<TexturedLineAtEachStroke*>(drawer("Chalk"));
  ASSERT_NE(chalk, nullptr);
  ASSERT_NE(chalk->brushColorsAsset, nullptr);
  for (const auto& c : chalk->brushColorsAsset->GetAllColors()) {
    ASSERT_NE(c->texture, nullptr);
    EXPECT_EQ(c->texture->name().rfind("textures/chalk_", 0), 0u) << c->texture->name();
  }
  // No white among the colours confetti picks by itself.
  for (const auto& c : confetti->GetAllColors())
    EXPECT_FALSE(c->color.r > 0.95f && c->color.g > 0.95f && c->color.b > 0.95f);
  auto* paws = dynamic_cast<SpritesBased*>(drawer("Paws"));
  auto* eraser = dynamic_cast<SpritesBased*>(drawer("Eraser"));
  ASSERT_TRUE(paws && eraser);
  EXPECT_EQ(paws->spritesBasedAsset->eraserMaterial, platform::SpriteMaterial::Normal);
  EXPECT_EQ(eraser->spritesBasedAsset->eraserMaterial, platform::SpriteMaterial::Eraser);
  EXPECT_EQ(eraser->spritesBasedAsset->sprite->texture->name(), "stamps/eraser");
  EXPECT_TRUE(eraser->showTouchRing);
  EXPECT_FALSE(paws->showTouchRing);
  auto* blob = dynamic_cast<SpriteShapeBased*>(drawer("Blob"));
  ASSERT_NE(blob, nullptr);
  platform::GameObject* shape = blob->spriteShapeBasedAsset->spriteShapeTemplate.Get();
  ASSERT_NE(shape, nullptr);
  EXPECT_FALSE(shape->activeInHierarchy()) << "a template never draws";
  EXPECT_NE(shape->GetComponent<platform::SpriteShapeController>(), nullptr);
  ASSERT_NE(shape->GetComponent<platform::SpriteShapeRenderer>(), nullptr);
  EXPECT_EQ(shape->GetComponent<platform::SpriteShapeRenderer>()->fillTexture->name(),
            "textures/blob_fill");
  EXPECT_GT(shape->GetComponent<platform::SpriteShapeRenderer>()->dotRadius, 0.1f)
      << "a tap of the blob is a round dab";
  auto* debug = dynamic_cast<DebugBrushRenderer*>(drawer("Debug"));
  ASSERT_NE(debug, nullptr);
  EXPECT_EQ(debug->DrawerAsset, debug->fillRateAsset);
  ASSERT_TRUE(debug->lineTemplate && debug->addedPointTemplate && debug->debugPointTemplate);
  EXPECT_EQ(debug->addedPointTemplate->GetComponent<platform::SpriteRenderer>()
                ->sprite()
                ->texture->name(),
            "markers/added_point");
  // Templates of parts are not inside the drawer templates (a drawer copy would carry them).
  for (const DrawerData& d : list)
    EXPECT_EQ(d.brushDrawerTemplate->ChildCount(), 0u) << d.TemplateName();
}

// Copies the shipped assets into a temporary folder with one textual replacement applied.
class BadAssetTest : public CatalogTest {
 protected:
  std::string Write(const std::string& file, const std::string& pattern,
                    const std::string& replacement) {
    for (const char* f : {"palettes.json", "brushes.json"}) {
      std::string text = ReadFile(std::string(PLIMSY_ASSETS_DIR) + "/" + f);
      if (file == f) {
        std::string changed = std::regex_replace(text, std::regex(pattern), replacement,
                                                 std::regex_constants::format_first_only);
        EXPECT_NE(changed, text) << "pattern " << pattern << " did not match in " << f;
        text = changed;
      }
      std::ofstream(dir.File(f)) << text;
    }
    return dir.path();
  }
  // `message` with each "{Name}" replaced by the position of the brush named Name in the
  // shipped brushes.json, so the cases hold wherever a brush is put in the panel's order.
  static std::string WithBrushPositions(std::string message) {
    const std::string text = ReadFile(std::string(PLIMSY_ASSETS_DIR) + "/brushes.json");
    const std::string list = text.substr(text.find("\"brushes\": ["));
    std::vector<std::string> names;
    const std::regex name(R"re("name": "([^"]+)")re");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), name);
         it != std::sregex_iterator(); ++it)
      names.push_back((*it)[1]);
    for (size_t open; (open = message.find('{')) != std::string::npos;) {
      const size_t close = message.find('}', open);
      const std::string brush = message.substr(open + 1, close - open - 1);
      const auto at = std::find(names.begin(), names.end(), brush);
      EXPECT_NE(at, names.end()) << "no brush named " << brush << " in brushes.json";
      message.replace(open, close - open + 1, std::to_string(at - names.begin()));
    }
    return message;
  }
  testing::TempDir dir;
};

TEST_F(BadAssetTest, OutOfRangeOrMissingValuesAreRefusedNamingTheFileAndField) {
  struct Case {
    const char* file;
    const char* pattern;
    const char* replacement;
    const char* expected;  // a part of the message
  };
  const Case cases[] = {
      {"brushes.json", R"("minWidth": 0.36)", R"("minWidth": -1)",
       "assets/brushes.json: polylines.Marker.minWidth: must lie between"},
      {"palettes.json", R"("Rainbow": \[[\s\S]*?\}\s*\])", R"("Rainbow": [])",
       "assets/palettes.json: palettes.Rainbow: a palette needs at least one colour"},
      {"palettes.json", R"(\[1, 0, 0, 1\])", R"([1.5, 0, 0, 1])",
       "colour components lie between 0 and 1"},
      {"brushes.json", R"("palette": "Bright")", R"("palette": "Nope")",
       "colorSettings.MarkerColors.palette: no palette named \"Nope\""},
      {"brushes.json", R"("name": "Chalk", "kind": "TexturedLineAtEachStroke")",
       R"("name": "Chalk", "kind": "Sponge")", "brushes[{Chalk}].kind: unknown brush kind \"Sponge\""},
      {"brushes.json", R"("name": "Chalk")", R"("name": "Marker")",
       "brushes[{Chalk}].name: two brushes are named \"Marker\""},
      {"brushes.json", R"("isDefault": true)", R"("isDefault": false)",
       "brushes: at least one visible brush must be the default"},
      {"brushes.json", R"("minDrawDistance": 0.04)", R"("minDrawDistance": "far")",
       "fillRates.Smooth.minDrawDistance: is not a number"},
      {"brushes.json", R"(\{)", R"({{)", "assets/brushes.json: (document): is not valid JSON"},
      {"brushes.json", R"("DotRectangleIndex": 0, "DotEndRectangleIndex": 8)",
       R"("DotRectangleIndex": 5, "DotEndRectangleIndex": 3)",
       "colorSettings.ConfettiDots.DotEndRectangleIndex: must not be below DotRectangleIndex"},
      {"brushes.json", R"("defaultDotSize": 0.4, "multiSize")",
       R"("defaultDotSize": -0.2, "multiSize")",
       "colorSettings.ConfettiDots.defaultDotSize: must lie between 0"},
      {"brushes.json", R"("maxDotSize": 0.95)", R"("maxDotSize": -1)",
       "colorSettings.BubbleDots.maxDotSize: must lie between 0"},
      {"brushes.json", R"("maxDotSize": 0.95)", R"("maxDotSize": 0.1)",
       "colorSettings.BubbleDots.maxDotSize: must not be below defaultDotSize"},
      {"palettes.json", R"("Stars": \[[\s\S]*?\}\s*\])", R"("Stars": [])",
       "assets/palettes.json: palettes.Stars: a palette needs at least one colour"},
      {"brushes.json", R"("palette": "Stars", )", "", "colorSettings.StarDots.palette: is missing"},
      {"brushes.json", R"("texture": "atlases/bubble", )", "",
       "colorSettings.BubbleDots.atlas.texture: is missing"},
      {"brushes.json", R"("colors": "ConfettiDots")", R"("colors": "MarkerColors")",
       "brushes[{Confetti}].colors: a dots brush needs colour settings of kind DotsDrawerAsset"},
      {"brushes.json", R"("eraserMaterial": "Eraser")", R"("eraserMaterial": "Rubber")",
       "sprites.Eraser.eraserMaterial: must be"},
      {"brushes.json", R"("threshold": 0.8)", R"("threshold": -0.8)",
       "meshedCorners.Web.threshold: must lie between"},
      {"brushes.json", R"("outerLineAlpha": 0.8)", R"("outerLineAlpha": 1.5)",
       "meshedCorners.Web.outerLineAlpha: must lie between"},
      {"brushes.json", R"("dotRadius": 0.2)", R"("dotRadius": -1)",
       "spriteShapes.Blob.dotRadius: must lie between"},
      {"brushes.json", R"("width": 0.04)", R"("width": 3)", "guideRays.width: must lie between"},
      {"brushes.json", R"("spriteShape": "Blob")", R"("spriteShape": "Square")",
       "brushes[{Blob}].spriteShape: no \"spriteShapes\" settings named \"Square\""},
      {"brushes.json", R"("segmentSize": 0.1)", R"("segmentSize": 0)",
       "debugRenderers.Debug.segmentSize: must lie between"},
  };
  for (const Case& c : cases) {
    std::string folder = Write(c.file, c.pattern, c.replacement);
    platform::GameObject* t = platform::GameObject::Create("T", templates);
    try {
      BrushCatalog::Load(folder, AnyTexture, t);
      ADD_FAILURE() << "accepted: " << c.pattern << " -> " << c.replacement;
    } catch (const AssetError& e) {
      const std::string expected = WithBrushPositions(c.expected);
      EXPECT_NE(std::string(e.what()).find(expected), std::string::npos)
          << "message: " << e.what() << "\nexpected to contain: " << expected;
    }
  }
}

TEST_F(BadAssetTest, AMissingPictureIsRefused) {
  std::string folder =
      Write("brushes.json", R"("icon": "icons/Marker")", R"("icon": "icons/None")");
  auto picky = [](const std::string& name) -> std::shared_ptr<platform::Texture> {
    return name == "icons/None" ? nullptr : AnyTexture(name);
  };
  EXPECT_THROW(BrushCatalog::Load(folder, picky, templates), AssetError);
}

}  // namespace
}  // namespace plimsy
