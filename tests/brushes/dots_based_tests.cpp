#include "brushes/dots_based.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "brushes/brush_catalog.h"
#include "brushes/brush_test_support.h"
#include "brushes/registry_support.h"
#include "render/world_renderer.h"

namespace plimsy {
namespace {

using testing::MakePalette;
using testing::MakePoint;
using testing::MakeStroke;
using testing::RecordedStroke;

// An atlas of `cells` square images of 8 pixels in one row.
std::shared_ptr<platform::DotAtlas> MakeAtlas(int cells) {
  auto atlas = std::make_shared<platform::DotAtlas>();
  atlas->texture = platform::Texture::Create(platform::Image(8 * cells, 8, {1, 1, 1, 1}));
  for (int i = 0; i < cells; ++i) atlas->rectangles.push_back({static_cast<float>(8 * i), 0, 8, 8});
  return atlas;
}

class DotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Utilities::ResetIntegerGenerator(0);
    dots = std::make_shared<DotsDrawerAsset>();
    dots->dotsAtlas = MakeAtlas(8);
    dots->colorsDescriptorsAsset = MakePalette({{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}});
    dots->PrefferedStrokeColor = dots->colorsDescriptorsAsset->colorsDescriptors[0];
    dots->defaultDotSize = 1;
    fill = std::make_shared<FillRateAsset>();
    fill->minDrawDistance = 0.01f;
    DotsBased* t = registry.AddTemplate<DotsBased>("Dots", fill);
    t->brushColorsAsset = dots;
    drawer = registry.ForDrawing<DotsBased>("Dots");
  }
  // A stroke from `start` through `moves`, all at the given speed.
  std::shared_ptr<StrokeCommand> Draw(Vector3 start, const std::vector<Vector3>& moves,
                                      float speed = 0) {
    auto s = MakeStroke("Dots", start);
    drawer->ProccessStroke(s);
    for (Vector3 m : moves) {
      auto p = MakePoint(s, m, speed, 0);
      drawer->ProccessPoint(p);
    }
    return s;
  }
  // n points 0.5 apart along x from x0.
  std::shared_ptr<StrokeCommand> DrawRow(int n, float x0 = 0, float y = 0) {
    std::vector<Vector3> moves;
    for (int i = 1; i < n; ++i) moves.push_back({x0 + 0.5f * static_cast<float>(i), y, 0});
    return Draw({x0, y, 0}, moves);
  }
  static std::vector<platform::Dot> DotsOf(const DotsBased& d) {
    std::vector<platform::Dot> out;
    const auto& set = *d.CurrentStroke()->Element();
    for (int i = 0; i < set.DotCount(); ++i) out.push_back(set.GetDot(i));
    return out;
  }
  std::vector<platform::Dot> Dots() const { return DotsOf(*drawer); }

  platform::HeadlessEngine engine;
  testing::TestRegistry registry;
  std::shared_ptr<DotsDrawerAsset> dots;
  std::shared_ptr<FillRateAsset> fill;
  DotsBased* drawer = nullptr;
};

TEST(DotSeeds, TheFloatHashIsTheBitPatternWithBothZerosAlike) {
  EXPECT_EQ(FloatHash(0.0f), 0);
  EXPECT_EQ(FloatHash(-0.0f), 0);
  EXPECT_EQ(FloatHash(1.0f), 0x3F800000);
  EXPECT_EQ(FloatHash(-2.0f), static_cast<int32_t>(0xC0000000u));
}

TEST(DotSeeds, ThePositionSeedShiftsYLeftWrappingAndZRightArithmetically) {
  struct Case {
    Vector3 p;
    uint32_t seed;
  };
  const Case cases[] = {
      // 0x3F800000 ^ (0x40000000 << 2 = 0) ^ (0xBF000000 >> 2 = 0xEFC00000)
      {{1, 2, -0.5f}, 0xD0400000u},
      // 0 ^ (0x3FC00000 << 2 = 0xFF000000) ^ (0x3F800000 >> 2 = 0x0FE00000)
      {{0, 1.5f, 1}, 0xF0E00000u},
      {{0, 0, 0}, 0u},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PositionHash(c.p), static_cast<int32_t>(c.seed)) << ToText(c.p);
}

TEST_F(DotsTest, AStrokeIsOneDotSetOnItsLayerWithTheAtlasAndWorldSizes) {
  dots->transparent = false;
  auto s = DrawRow(3);
  const auto& set = drawer->CurrentStroke()->Element();
  ASSERT_EQ(set->DotCount(), 3);
  EXPECT_EQ(set->atlas(), dots->dotsAtlas);
  EXPECT_EQ(set->renderOrder(), s->Layer());
  EXPECT_FALSE(set->transparent());
  EXPECT_EQ(set->widthMode(), platform::LineWidthMode::WorldXY);
  EXPECT_FLOAT_EQ(set->widthMultiplier(), 1);
  EXPECT_EQ(set->GetDot(2).position, (Vector3{1, 0, s->Layer() / -10.0f}));
}

TEST_F(DotsTest, WithoutMultiSizeEveryDotHasTheDefaultSize) {
  dots->defaultDotSize = 0.7f;
  dots->maxDotSize = 3;
  DrawRow(5);
  for (const auto& d : Dots()) EXPECT_FLOAT_EQ(d.size, 0.7f);
}

TEST_F(DotsTest, SpeedSizesAreTwiceTheSpacingLessThePreviousSizeWithinTheBounds) {
  dots->multiSize = true;
  dots->sizeChangeWithSpeed = true;
  dots->defaultDotSize = 1;
  dots->maxDotSize = 2;
  struct Case {
    float apart, size;
  };
  for (Case c : {Case{0.8f, 1}, Case{1.4f, 1.8f}, Case{2, 2}}) {
    Draw({0, 0, 0}, {{c.apart, 0, 0}});
    auto got = Dots();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FLOAT_EQ(got[0].size, 1) << "the start dot";
    EXPECT_NEAR(got[1].size, c.size, 1e-5) << c.apart << " apart";
  }
  // The previous size damps the next one: 2 * 1.4 - 1.8 = 1.0.
  Draw({0, 0, 0}, {{1.4f, 0, 0}, {2.8f, 0, 0}});
  EXPECT_NEAR(Dots()[2].size, 1, 1e-5);
}

TEST_F(DotsTest, RandomSizesAreSeededByThePreviousSizeSoEveryStrokeRepeatsThem) {
  dots->multiSize = true;
  dots->defaultDotSize = 0.2f;
  dots->maxDotSize = 0.6f;
  DrawRow(8);
  auto first = Dots();
  Utilities::GetRandom(0, 100);  // the shared generator moves on in between
  DrawRow(8, 3, 2);
  auto second = Dots();
  std::set<float> distinct;
  float previous = 0.2f;
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].size, second[i].size) << "dot " << i;
    EXPECT_GE(first[i].size, 0.2f);
    EXPECT_LE(first[i].size, 0.6f);
    if (i > 0) {
      EXPECT_EQ(first[i].size, Utilities::GetRandom(FloatHash(previous), 0.2f, 0.6f));
      previous = first[i].size;
    }
    distinct.insert(first[i].size);
  }
  EXPECT_GT(distinct.size(), 3u);
}

TEST_F(DotsTest, InSequenceTheImagesRunUpToTheEndIndexAndStartAgain) {
  dots->useMultiDots = true;
  dots->DotEndRectangleIndex = 2;
  DrawRow(5);
  std::vector<int> images;
  for (const auto& d : Dots()) images.push_back(d.rectangleIndex);
  EXPECT_EQ(images, (std::vector<int>{0, 1, 2, 0, 1}));
}

TEST_F(DotsTest, TheCircularIndexKeepsTheSignOfTheIndexAndIgnoresAZeroDivisor) {
  struct Case {
    int index, end, expected;
  };
  for (Case c : {Case{5, 2, 2}, Case{-1, 2, -1}, Case{-4, 2, -1}, Case{7, -1, 7}, Case{3, 0, 0}}) {
    dots->DotEndRectangleIndex = c.end;
    EXPECT_EQ(dots->GetCircularRectangleIndex(c.index), c.expected) << c.index << " % " << c.end;
  }
}

TEST_F(DotsTest, ARandomImageRangeNeverShowsItsEndIndexAndFollowsThePosition) {
  dots->useMultiDots = true;
  dots->RandomizeRectangleIndexes = true;
  dots->DotRectangleIndex = 2;
  dots->DotEndRectangleIndex = 5;
  std::vector<Vector3> moves;
  for (int i = 1; i < 300; ++i)
    moves.push_back(
        {0.05f * static_cast<float>(i), 0.3f * std::sin(0.1f * static_cast<float>(i)), 0});
  Draw({0, 0, 0}, moves);
  std::set<int> seen;
  for (const auto& d : Dots()) {
    seen.insert(d.rectangleIndex);
    EXPECT_EQ(d.rectangleIndex, dots->GetRandomRectangleIndex(PositionHash(d.position)));
  }
  EXPECT_EQ(seen, (std::set<int>{2, 3, 4}));
}

TEST_F(DotsTest, OneImagePerStrokeIsSeededByTheStrokesId) {
  dots->useMultiDots = true;
  dots->DotsImagesChangeOnEachStroke = true;
  dots->RandomizeRectangleIndexes = true;  // the per-stroke rule comes first
  dots->DotEndRectangleIndex = 4;
  std::set<int> seen;
  for (int stroke = 0; stroke < 40; ++stroke) {
    auto s = DrawRow(4, 0, static_cast<float>(stroke));
    int expected = dots->GetRandomRectangleIndex(s->Id());
    for (const auto& d : Dots()) EXPECT_EQ(d.rectangleIndex, expected) << "stroke " << s->Id();
    seen.insert(expected);
  }
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3}));
}

TEST_F(DotsTest, WithoutColoursEveryDotIsWhite) {
  dots->useColors = false;
  dots->ChangeColorAtStrokeLevel = false;
  DrawRow(4);
  for (const auto& d : Dots()) EXPECT_EQ(d.color, Color::White());
  dots->ChangeColorAtStrokeLevel = true;
  DrawRow(4);
  for (const auto& d : Dots()) EXPECT_EQ(d.color, Color::White());
}

// The stroke is tinted with the colour recorded with it at its start, so that a replay draws
// what was drawn: a colour chosen while it is drawn is the next stroke's.
TEST_F(DotsTest, TheTintIsTheColourRecordedAtTheStrokesStart) {
  auto s = Draw({0, 0, 0}, {{1, 0, 0}});
  dots->PrefferedStrokeColor = dots->colorsDescriptorsAsset->colorsDescriptors[2];
  auto p = MakePoint(s, {2, 0, 0});
  drawer->ProccessPoint(p);
  auto got = Dots();
  ASSERT_EQ(got.size(), 3u);
  for (const auto& d : got) EXPECT_EQ(d.color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(got[0].rectangleIndex, 0);
  Draw({0, 1, 0}, {{1, 1, 0}});
  for (const auto& d : Dots()) EXPECT_EQ(d.color, (Color{0, 0, 1, 1}));
}

TEST_F(DotsTest, AColourWithItsOwnImageShowsThatImageUntinted) {
  auto star = dots->colorsDescriptorsAsset->colorsDescriptors[1];
  star->hasDotRepresentation = true;
  star->rectangleIndex = 5;
  dots->useMultiDots = true;  // the colour's own image comes before every other image rule
  dots->DotEndRectangleIndex = 7;
  dots->PrefferedStrokeColor = star;
  DrawRow(3);
  for (const auto& d : Dots()) {
    EXPECT_EQ(d.rectangleIndex, 5);
    EXPECT_EQ(d.color, Color::White());
  }
  dots->PrefferedStrokeColor = dots->colorsDescriptorsAsset->colorsDescriptors[0];
  DrawRow(3);
  std::vector<int> images;
  for (const auto& d : Dots()) {
    images.push_back(d.rectangleIndex);
    EXPECT_EQ(d.color, (Color{1, 0, 0, 1}));
  }
  EXPECT_EQ(images, (std::vector<int>{0, 1, 2}));
}

TEST_F(DotsTest, AColourWithoutAnEntryShowsTheNearestEntrysImageRepaintedInIt) {
  auto& entries = dots->colorsDescriptorsAsset->colorsDescriptors;
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i]->hasDotRepresentation = true;
    entries[i]->rectangleIndex = static_cast<int>(i) + 3;
  }
  // The atlas paints each entry's image in its colour.
  platform::Image& image = dots->dotsAtlas->texture->MutableImage();
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      int cell = x / 8 - 3;
      if (cell >= 0 && cell < 3) image.SetPixel(x, y, entries[static_cast<size_t>(cell)]->color);
    }
  const Color foreign{0.1f, 0.2f, 0.8f, 1};  // nearest the blue entry
  auto s = std::make_shared<StrokeCommand>(9, "Dots", 9, foreign, Vector3{}, 0.5f);
  drawer->ReplayStroke(s);
  auto p = MakePoint(s, {1, 0, 0});
  drawer->ReplayProccessPoint(p);
  const auto& set = *drawer->CurrentStroke()->Element();
  ASSERT_EQ(set.DotCount(), 2);
  for (int i = 0; i < set.DotCount(); ++i) {
    EXPECT_EQ(set.GetDot(i).rectangleIndex, 5);
    EXPECT_EQ(set.GetDot(i).color, Color::White());
  }
  ASSERT_NE(set.atlas(), nullptr);
  EXPECT_NE(set.atlas(), dots->dotsAtlas);
  Color texel = set.atlas()->texture->image().GetPixel(5 * 8 + 4, 4);
  EXPECT_NEAR(texel.r, foreign.r, 1.0f / 255);
  EXPECT_NEAR(texel.g, foreign.g, 1.0f / 255);
  EXPECT_NEAR(texel.b, foreign.b, 1.0f / 255);
  EXPECT_EQ(dots->AtlasFor(entries[2]->color), dots->dotsAtlas);  // a palette colour's own
}

TEST_F(DotsTest, AColourMatchingNoEntryHasImageMinusOne) {
  EXPECT_EQ(dots->GetRectangleIndexForColor({0.5f, 0.5f, 0.5f, 1}), -1);
  EXPECT_FALSE(dots->IsColorHasDotIndex({0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(dots->dotsAtlas->WrapIndex(-1), 7);  // the dot set shows the last image
}

TEST_F(DotsTest, WithChangeAtStrokeLevelOffEachStrokeHasItsOwnSeededPaletteColour) {
  dots->ChangeColorAtStrokeLevel = false;
  dots->colorsDescriptorsAsset->colorsDescriptors[1]->color.a = 0.5f;  // stored alpha is kept
  std::set<std::vector<float>> colours;
  for (int stroke = 0; stroke < 20; ++stroke) {
    auto s = DrawRow(4, 0, static_cast<float>(stroke));
    Color expected = dots->colorsDescriptorsAsset->GetSeededRandomColor(s->Id());
    for (const auto& d : Dots()) EXPECT_EQ(d.color, expected);
    colours.insert({expected.r, expected.g, expected.b, expected.a});
  }
  EXPECT_EQ(colours.size(), 3u);
  EXPECT_FALSE(dots->CurrentColorIsSupported());
}

TEST_F(DotsTest, ColourSettingsOfAnotherKindDrawNothing) {
  auto plain = std::make_shared<ColorsAsset>();
  plain->colorsDescriptorsAsset = MakePalette({{1, 0, 0, 1}});
  drawer->brushColorsAsset = plain;
  DrawRow(4);
  EXPECT_EQ(drawer->dotsDrawerAsset, nullptr);
  EXPECT_EQ(drawer->CurrentStroke()->Element()->DotCount(), 0);
}

TEST_F(DotsTest, UndoneStrokesAreNotSubmitted) {
  DrawRow(2);
  DrawRow(2, 0, 1);
  drawer->Undo();
  engine.Step(1.0 / 60);
  const auto& frame = platform::WorldRenderer::Of(engine).LastFrame();
  ASSERT_EQ(frame.size(), 1u);
  EXPECT_EQ(frame[0], drawer->Strokes()[0]->Element());
}

// Replaying recorded commands on a fresh drawer repeats every random choice, whatever state the
// shared generator is in.
TEST_F(DotsTest, AReplayOnAFreshDrawerRepeatsPositionsSizesImagesAndColours) {
  struct Config {
    const char* what;
    bool fillMode;
    void (*apply)(DotsDrawerAsset&);
  };
  const Config configs[] = {
      {"random sizes, images and colours", false,
       [](DotsDrawerAsset& a) {
         a.multiSize = true;
         a.maxDotSize = 3;
         a.useMultiDots = true;
         a.RandomizeRectangleIndexes = true;
         a.DotEndRectangleIndex = 8;
         a.ChangeColorAtStrokeLevel = false;
       }},
      {"an image per stroke", false,
       [](DotsDrawerAsset& a) {
         a.useMultiDots = true;
         a.DotsImagesChangeOnEachStroke = true;
         a.DotEndRectangleIndex = 4;
       }},
      {"speed sizes in fill mode", true,
       [](DotsDrawerAsset& a) {
         a.multiSize = true;
         a.sizeChangeWithSpeed = true;
         a.maxDotSize = 3;
       }},
  };
  int n = 0;
  for (const Config& c : configs) {
    std::string name = "Replayed" + std::to_string(n++);
    auto asset = std::make_shared<DotsDrawerAsset>(*dots);
    c.apply(*asset);
    auto rate = std::make_shared<FillRateAsset>();
    rate->minDrawDistance = 0.2f;
    rate->fillEmptySpaces = c.fillMode;
    registry.AddTemplate<DotsBased>(name, rate)->brushColorsAsset = asset;
    auto* live = registry.ForDrawing<DotsBased>(name);

    std::vector<RecordedStroke> recorded;
    std::vector<std::vector<platform::Dot>> drawn;
    for (int stroke = 0; stroke < 3; ++stroke) {
      std::vector<RecordedStroke::Point> moves;
      for (int i = 1; i < 25; ++i) {
        float t = static_cast<float>(i);
        moves.push_back(
            {{0.3f * t, std::sin(0.4f * t) + static_cast<float>(stroke), 0}, 0.05f * t, 0.5f});
      }
      recorded.push_back(
          RecordedStroke::DrawLive(*live, {0, static_cast<float>(stroke), 0}, moves));
      drawn.push_back(DotsOf(*live));
    }
    auto* replay = registry.ForReplay<DotsBased>(name);
    ASSERT_NE(replay, live);
    for (size_t i = 0; i < recorded.size(); ++i) {
      Utilities::SeedRandom(1234 + static_cast<int>(i));
      Utilities::GetRandom(0, 10);
      recorded[i].Replay(*replay);
      auto again = DotsOf(*replay);
      ASSERT_EQ(again.size(), drawn[i].size()) << c.what;
      ASSERT_GT(again.size(), 10u) << c.what;
      for (size_t k = 0; k < again.size(); ++k) {
        EXPECT_EQ(again[k].position, drawn[i][k].position) << c.what << ", dot " << k;
        EXPECT_EQ(again[k].size, drawn[i][k].size) << c.what << ", dot " << k;
        EXPECT_EQ(again[k].rectangleIndex, drawn[i][k].rectangleIndex) << c.what << ", dot " << k;
        EXPECT_EQ(again[k].color, drawn[i][k].color) << c.what << ", dot " << k;
      }
    }
  }
}

// The shipped dots brushes, drawn with a wobbly hand (some moves too short to be accepted) and
// replayed from their recorded commands on their replay twins.
TEST(ShippedDots, EveryShippedDotsBrushReplaysToTheSameDots) {
  platform::HeadlessEngine engine;
  platform::GameObject* templates = platform::GameObject::Create("Templates");
  templates->SetActive(false);
  auto anyTexture = [](const std::string& name) {
    return platform::Texture::Create(platform::Image(64, 32, {1, 1, 1, 1}), name);
  };
  auto catalog = BrushCatalog::Load(PLIMSY_ASSETS_DIR, anyTexture, templates);
  auto* factory = platform::GameObject::Create("Factory")->AddComponent<BrushDrawerFactory>();
  factory->availableDrawers = catalog->drawers;
  int checked = 0;
  for (const DrawerData& data : catalog->drawers->drawersData) {
    if (!data.brushDrawerTemplate->GetComponent<DotsBased>()) continue;
    std::string name = data.TemplateName();
    factory->SelectDrawerForDrawing(name);
    auto* live = dynamic_cast<DotsBased*>(factory->SelectedBrushDrawer());
    ASSERT_NE(live, nullptr) << name;
    auto& preferred = live->brushColorsAsset->PrefferedStrokeColor;
    preferred = live->brushColorsAsset->GetAllColors().back();
    std::vector<RecordedStroke> recorded;
    std::vector<std::vector<platform::Dot>> drawn;
    for (int stroke = 0; stroke < 3; ++stroke) {
      std::vector<RecordedStroke::Point> moves;
      float x = 0;
      for (int i = 1; i < 80; ++i) {
        float t = static_cast<float>(i);
        x += (i % 3 == 0) ? 0.02f : 0.15f;  // some moves are too short to be accepted
        moves.push_back({{x, 0.5f * std::sin(0.3f * t) - static_cast<float>(stroke), 0},
                         Clamp01(0.4f + 0.5f * std::sin(0.7f * t)),
                         1});
      }
      recorded.push_back(
          RecordedStroke::DrawLive(*live, {0, -static_cast<float>(stroke), 0}, moves));
      const auto& set = *live->CurrentStroke()->Element();
      drawn.emplace_back();
      for (int k = 0; k < set.DotCount(); ++k) drawn.back().push_back(set.GetDot(k));
    }
    preferred = nullptr;  // a replay restores the colour from the recording
    factory->SelectDrawerForReplay(name);
    auto* replay = dynamic_cast<DotsBased*>(factory->SelectedBrushDrawer());
    ASSERT_NE(replay, nullptr) << name;
    for (size_t i = 0; i < recorded.size(); ++i) {
      replay->brushColorsAsset->SetPrefferedColor(recorded[i].color);
      Utilities::SeedRandom(static_cast<int>(99 + i));
      recorded[i].Replay(*replay);
      const auto& set = *replay->CurrentStroke()->Element();
      ASSERT_EQ(set.DotCount(), static_cast<int>(drawn[i].size())) << name;
      ASSERT_GT(set.DotCount(), 5) << name;
      for (int k = 0; k < set.DotCount(); ++k) {
        const platform::Dot& a = set.GetDot(k);
        const platform::Dot& b = drawn[i][static_cast<size_t>(k)];
        EXPECT_TRUE(a.position == b.position && a.size == b.size &&
                    a.rectangleIndex == b.rectangleIndex && a.color == b.color)
            << name << ", stroke " << i << ", dot " << k;
      }
    }
    ++checked;
  }
  EXPECT_EQ(checked, 4);
}

}  // namespace
}  // namespace plimsy

namespace plimsy {
namespace {

// Strokes are numbered one after the other and the per-stroke choices are seeded with those
// numbers: the shipped brushes must not repeat them in a short cycle.
TEST(ShippedDots, PerStrokeChoicesOfNeighbouringStrokesDoNotCycle) {
  platform::HeadlessEngine engine;
  platform::GameObject* templates = platform::GameObject::Create("Templates");
  templates->SetActive(false);
  auto anyTexture = [](const std::string& name) {
    return platform::Texture::Create(platform::Image(64, 32, {1, 1, 1, 1}), name);
  };
  auto catalog = BrushCatalog::Load(PLIMSY_ASSETS_DIR, anyTexture, templates);
  for (const auto& [name, settings] : catalog->colorSettings) {
    auto* dots = dynamic_cast<const DotsDrawerAsset*>(settings.get());
    if (!dots) continue;
    std::vector<std::string> choices;  // colour and picture of strokes 2, 3, 4, ...
    for (int32_t id = 2; id < 98; ++id) {
      std::string choice = ToText(dots->GetRandomColor(id));
      if (dots->useMultiDots) choice += " / " + std::to_string(dots->GetRandomRectangleIndex(id));
      choices.push_back(choice);
    }
    for (size_t period = 1; period <= 24; ++period) {
      size_t same = 0;
      for (size_t i = period; i < choices.size(); ++i) same += choices[i] == choices[i - period];
      EXPECT_LT(same, (choices.size() - period) / 2) << name << " repeats every " << period;
    }
  }
}

}  // namespace
}  // namespace plimsy
