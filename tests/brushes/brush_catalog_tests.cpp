#include "brushes/brush_catalog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "brushes/polyline_brushes.h"
#include "support/test_support.h"

namespace plimsy {
namespace {

std::shared_ptr<platform::Texture> AnyTexture(const std::string& name) {
  return platform::Texture::Create(platform::Image(2, 2, {1, 1, 1, 1}), name);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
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
  ASSERT_GE(list.size(), 4u);
  EXPECT_EQ(list[0].TemplateName(), "Marker");
  EXPECT_EQ(list[1].TemplateName(), "Chalk");
  EXPECT_EQ(list[2].TemplateName(), "Rainbow");
  EXPECT_EQ(list[3].TemplateName(), "Crayon");
  EXPECT_TRUE(list[0].isDefault);
  auto* marker = list[0].brushDrawerTemplate->GetComponent<ColoredPolylineAtEachStroke>();
  ASSERT_NE(marker, nullptr);
  ASSERT_NE(marker->brushColorsAsset, nullptr);
  const auto& colours = marker->brushColorsAsset->GetAllColors();
  ASSERT_GE(colours.size(), 12u);
  std::vector<Color> first;
  for (size_t i = 0; i < 6; ++i) first.push_back(colours[i]->color);
  EXPECT_EQ(first, (std::vector<Color>{{1, 0, 0, 1}, {0, 0.8f, 0, 1}, {0, 0, 1, 1},
                                       {1, 0.9f, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}}));
  EXPECT_TRUE(marker->brushColorsAsset->CurrentColorIsSupported());
  EXPECT_NE(list[2].brushDrawerTemplate->GetComponent<RandomColoreAtEachPointBrush>(), nullptr);
  auto* crayon = list[3].brushDrawerTemplate->GetComponent<TexturedLineAtEachStroke>();
  ASSERT_NE(crayon, nullptr);
  for (const auto& d : crayon->brushColorsAsset->GetAllColors()) EXPECT_NE(d->texture, nullptr);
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
      {"brushes.json", R"("minWidth": 0.14)", R"("minWidth": -1)",
       "assets/brushes.json: polylines.Marker.minWidth: must lie between"},
      {"palettes.json", R"("Rainbow": \[[\s\S]*?\}\s*\])", R"("Rainbow": [])",
       "assets/palettes.json: palettes.Rainbow: a palette needs at least one colour"},
      {"palettes.json", R"(\[1, 0, 0, 1\])", R"([1.5, 0, 0, 1])",
       "colour components lie between 0 and 1"},
      {"brushes.json", R"("palette": "Bright")", R"("palette": "Nope")",
       "colorSettings.MarkerColors.palette: no palette named \"Nope\""},
      {"brushes.json", R"("kind": "PolylineBased")", R"("kind": "Sponge")",
       "brushes[1].kind: unknown brush kind \"Sponge\""},
      {"brushes.json", R"("name": "Chalk")", R"("name": "Marker")",
       "brushes[1].name: two brushes are named \"Marker\""},
      {"brushes.json", R"("isDefault": true)", R"("isDefault": false)",
       "brushes: at least one visible brush must be the default"},
      {"brushes.json", R"("minDrawDistance": 0.04)", R"("minDrawDistance": "far")",
       "fillRates.Smooth.minDrawDistance: is not a number"},
      {"brushes.json", R"(\{)", R"({{)", "assets/brushes.json: (document): is not valid JSON"},
  };
  for (const Case& c : cases) {
    std::string folder = Write(c.file, c.pattern, c.replacement);
    platform::GameObject* t = platform::GameObject::Create("T", templates);
    try {
      BrushCatalog::Load(folder, AnyTexture, t);
      ADD_FAILURE() << "accepted: " << c.pattern << " -> " << c.replacement;
    } catch (const AssetError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos)
          << "message: " << e.what() << "\nexpected to contain: " << c.expected;
    }
  }
}

TEST_F(BadAssetTest, AMissingPictureIsRefused) {
  std::string folder = Write("brushes.json", R"("icon": "icons/Marker")", R"("icon": "icons/None")");
  auto picky = [](const std::string& name) -> std::shared_ptr<platform::Texture> {
    return name == "icons/None" ? nullptr : AnyTexture(name);
  };
  EXPECT_THROW(BrushCatalog::Load(folder, picky, templates), AssetError);
}

}  // namespace
}  // namespace plimsy
