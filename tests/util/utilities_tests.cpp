#include "util/ids.h"
#include "util/random.h"
#include "util/text.h"
#include "util/math.h"
#include "platform/log.h"
#include "platform/images.h"
#include "platform/texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace plimsy {
namespace {

using namespace Utilities;

TEST(Numbering, CountsUpFromTheLastResetAndPreIncrements) {
  ResetIntegerGenerator(0);
  EXPECT_EQ(GetNextInteger(), 1);
  EXPECT_EQ(GetNextInteger(), 2);
  EXPECT_EQ(GetNextInteger(), 3);
  ResetIntegerGenerator(40);
  EXPECT_EQ(GetNextInteger(), 41);
}

TEST(Numbering, EitherEndOfTheRangeContinuesWithoutOverflow) {
  ResetIntegerGenerator(2147483646);
  EXPECT_EQ(GetNextInteger(), 2147483647);
  EXPECT_EQ(GetNextInteger(), 2147483647);  // stays at the top
  ResetIntegerGenerator(-2147483647 - 1);
  EXPECT_EQ(GetNextInteger(), -2147483647);
  ResetIntegerGenerator(0);
}

TEST(Numbering, TheSavedStateOfCounterAndGeneratorComesBackExactly) {
  ResetIntegerGenerator(17);
  SeedRandom(99);
  SharedState saved = SaveSharedState();
  std::vector<int> expected;
  for (int i = 0; i < 5; ++i) expected.push_back(GetRandom(0, 1000));
  int32_t nextId = GetNextInteger();
  RestoreSharedState(saved);
  ResetIntegerGenerator(500);  // disturbed by other work...
  SeedRandom(3);
  RestoreSharedState(saved);  // ...and put back
  std::vector<int> again;
  for (int i = 0; i < 5; ++i) again.push_back(GetRandom(0, 1000));
  EXPECT_EQ(again, expected);
  EXPECT_EQ(GetNextInteger(), nextId);
  ResetIntegerGenerator(0);
}

TEST(Random, SeededDrawsRepeatAndTheUnseededDrawsAfterThemToo) {
  EXPECT_EQ(GetRandom(7, 0, 10), GetRandom(7, 0, 10));
  int first = GetRandom(7, 0, 10);
  int after = GetRandom(0, 10);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(GetRandom(7, 0, 10), first);
    EXPECT_EQ(GetRandom(0, 10), after);
  }
}

TEST(Numbering, AnotherThreadCountsAndDrawsOnItsOwn) {
  // An engine on a worker thread (the time-lapse export) replays with its own numbering and
  // random draws: the main thread's are neither moved nor changed.
  Utilities::ResetIntegerGenerator(40);
  Utilities::SeedRandom(7);
  int32_t workerFirst = 0, workerDraw = 0;
  std::thread worker([&] {
    workerDraw = Utilities::GetRandom(0, 1 << 30);  // the same fresh state as any thread
    Utilities::ResetIntegerGenerator(1000);
    workerFirst = Utilities::GetNextInteger();
    Utilities::SeedRandom(99);
  });
  worker.join();
  EXPECT_EQ(workerFirst, 1001);
  EXPECT_EQ(Utilities::GetNextInteger(), 41);
  int32_t mainDraw = Utilities::GetRandom(0, 1 << 30);
  Utilities::SeedRandom(7);
  EXPECT_EQ(mainDraw, Utilities::GetRandom(0, 1 << 30));
  std::thread second([&] { EXPECT_EQ(Utilities::GetRandom(0, 1 << 30), workerDraw); });
  second.join();
}

TEST(Random, TheSequenceIsOursAndTheSameEverywhere) {
  // Computed independently from the algorithm's definition (xorshift128, its four words the
  // first four outputs of splitmix32 started at the seed, range mapped by a 32-bit
  // multiply-shift).
  std::vector<int> seven;
  SeedRandom(7);
  for (int i = 0; i < 6; ++i) seven.push_back(GetRandom(0, 10));
  EXPECT_EQ(seven, (std::vector<int>{1, 7, 3, 9, 0, 7}));
  std::vector<int> negative;
  SeedRandom(-5);
  for (int i = 0; i < 4; ++i) negative.push_back(GetRandom(-100, 100));
  EXPECT_EQ(negative, (std::vector<int>{-46, -70, 22, 49}));
}

// Brushes seed with stroke ids, which follow each other: the first draw after seeding with
// neighbouring seeds must not fall into a short cycle (colours and pictures would repeat every
// few strokes) and must spread over the whole range.
TEST(Random, NeighbouringSeedsGiveUnrelatedFirstDraws) {
  for (int range : {4, 8, 12, 13}) {
    std::vector<int> first;
    for (int seed = 2; seed < 1002; ++seed) first.push_back(GetRandom(seed, 0, range));
    for (size_t period = 1; period <= 64; ++period) {
      size_t repeats = 0;
      for (size_t i = period; i < first.size(); ++i) repeats += first[i] == first[i - period];
      // Unrelated draws repeat at about 1 / range of the places; a cycle repeats everywhere.
      EXPECT_LT(repeats, (first.size() - period) * 2 / range + 20)
          << "range " << range << " cycles with period " << period;
    }
    std::vector<int> histogram(static_cast<size_t>(range));
    for (int v : first) ++histogram[static_cast<size_t>(v)];
    for (int count : histogram) EXPECT_GT(count, 1000 / range / 2) << "range " << range;
  }
}

TEST(Random, IntegerDrawsStayInTheirHalfOpenRange) {
  struct Case {
    int lo, hi;
  };
  for (Case c : std::vector<Case>{{0, 1}, {0, 2}, {-3, 3}, {5, 6}, {-2147483647 - 1, 2147483647}}) {
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
      int v = GetRandom(c.lo, c.hi);
      ASSERT_GE(v, c.lo);
      ASSERT_LT(v, c.hi);
      seen.insert(v);
    }
    if (c.hi - static_cast<long long>(c.lo) <= 6) {
      EXPECT_EQ(static_cast<long long>(seen.size()), c.hi - static_cast<long long>(c.lo));
    }
  }
  EXPECT_EQ(GetRandom(4, 4), 4);  // empty range
  EXPECT_EQ(GetRandom(9, 3), 9);
}

TEST(Random, FloatDrawsStayInTheirClosedRange) {
  EXPECT_EQ(GetRandom(2.5f, 2.5f), 2.5f);
  EXPECT_EQ(GetRandom(11, 2.5f, 2.5f), 2.5f);
  float lo = 1e9f, hi = -1e9f;
  for (int i = 0; i < 20000; ++i) {
    float v = GetRandom(1.0f, 2.0f);
    ASSERT_GE(v, 1.0f);
    ASSERT_LE(v, 2.0f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_LT(lo, 1.01f);
  EXPECT_GT(hi, 1.99f);
  EXPECT_EQ(GetRandom(3, 0.0f, 1.0f), GetRandom(3, 0.0f, 1.0f));
}

TEST(Random, ListDrawsUseTheSeededIndexAndRefuseAnEmptyList) {
  std::vector<std::string> list = {"a", "b", "c", "d", "e"};
  for (int seed : {0, 1, 7, -9, 123456}) {
    const std::string& pick = GetRandom(seed, list);
    EXPECT_EQ(pick, list[GetRandom(seed, 0, 5)]);
    EXPECT_EQ(&GetRandom(seed, list), &pick);
  }
  std::vector<int> empty;
  EXPECT_THROW(GetRandom(1, empty), std::out_of_range);
  EXPECT_THROW(GetRandom(empty), std::out_of_range);
}

TEST(StableHash, IsFnv1a) {
  EXPECT_EQ(static_cast<uint32_t>(StableHash("")), 0x811c9dc5u);
  EXPECT_EQ(static_cast<uint32_t>(StableHash("a")), 0xe40c292cu);
  EXPECT_EQ(static_cast<uint32_t>(StableHash("foobar")), 0xbf9cf968u);
}

TEST(MakeOnLayer, PutsThePointOnTheLayersDepth) {
  EXPECT_EQ(MakeOnLayer({3, 4, 9}, 2), (Vector3{3, 4, 2.0f / -10.0f}));
  EXPECT_FLOAT_EQ(MakeOnLayer({0, 0, 0}, 5).z, -0.5f);
}

TEST(ScaleTo, SamplesAtTheCornerOfEachTargetPixel) {
  // Upscaling black|white to 4 pixels samples at u = 0, 0.25, 0.5, 0.75: the first two land on
  // or before the black texel's centre, the third halfway, the last on the white centre.
  platform::Image img(2, 1);
  img.SetPixel(0, 0, {0, 0, 0, 1});
  img.SetPixel(1, 0, {1, 1, 1, 1});
  platform::Image& same = ScaleTo(img, 4, 1);
  EXPECT_EQ(&same, &img);
  ASSERT_EQ(img.width, 4);
  std::vector<int> reds;
  for (int x = 0; x < 4; ++x) reds.push_back(img.rgba[x * 4]);
  EXPECT_EQ(reds, (std::vector<int>{0, 0, 128, 255}));

  // Downscaling 0, 100, 200, 255 to 2 pixels samples at u = 0 (texel 0) and u = 0.5 (between
  // texels 1 and 2).
  platform::Image four(4, 1);
  int values[] = {0, 100, 200, 255};
  for (int x = 0; x < 4; ++x) four.SetPixel(x, 0, {values[x] / 255.0f, 0, 0, 1});
  ScaleTo(four, 2, 1);
  EXPECT_EQ(four.rgba[0], 0);
  EXPECT_EQ(four.rgba[4], 150);
}

// A screen-sized picture of fine detail: a one-pixel checkerboard, or one-pixel vertical lines
// every fourth column.
platform::Image FinePattern(int width, int height, bool checkerboard) {
  platform::Image image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      bool dark = checkerboard ? (x + y) % 2 == 0 : x % 4 == 0;
      uint8_t* p = &image.rgba[(static_cast<size_t>(y) * width + x) * 4];
      p[0] = p[1] = p[2] = dark ? 0 : 255;
      p[3] = 255;
    }
  return image;
}

// The spread of the red channel, {lowest, highest}, leaving out the first row and column: ScaleTo
// samples at each target pixel's corner, so there the averaged area is cut in half by the edge.
std::pair<int, int> RedRange(const platform::Image& image) {
  int lo = 255, hi = 0;
  for (int y = 1; y < image.height; ++y)
    for (int x = 1; x < image.width; ++x) {
      int red = image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
      lo = std::min(lo, red);
      hi = std::max(hi, red);
    }
  return {lo, hi};
}

TEST(ScaleTo, FineDetailAliasesAloneButAveragesAfterTheAreaPrefilter) {
  struct Case {
    const char* what;
    int width, height;
    bool checkerboard;
    int grey;  // the pattern's average
  } cases[] = {
      {"checkerboard 1280 x 720", 1280, 720, true, 128},
      {"checkerboard 1366 x 768", 1366, 768, true, 128},
      {"lines 1280 x 800", 1280, 800, false, 191},
      {"lines 390 x 844 (a phone)", 390, 844, false, 191},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::Image plain = FinePattern(c.width, c.height, c.checkerboard);
    ScaleTo(plain, 100, 100);
    auto [plainLo, plainHi] = RedRange(plain);
    EXPECT_GT(plainHi - plainLo, 120) << "bilinear sampling alone picks single source pixels";

    platform::Image filtered = FinePattern(c.width, c.height, c.checkerboard);
    ScaleTo(platform::PrefilterForResize(filtered, 100, 100), 100, 100);
    ASSERT_EQ(filtered.width, 100);
    ASSERT_EQ(filtered.height, 100);
    auto [lo, hi] = RedRange(filtered);
    // A box of 12.8 source columns holds three or four of the lines: a ripple of a few levels
    // is all that is left of them.
    EXPECT_GE(lo, c.grey - 20) << "an even grey, not moire";
    EXPECT_LE(hi, c.grey + 20);
  }
}

TEST(ScaleTo, TheTextureFormMarksItForUpload) {
  auto tex = platform::Texture::Create(platform::Image(8, 8, {1, 0, 0, 1}));
  uint64_t before = tex->version();
  ScaleTo(*tex, 3, 2);
  EXPECT_EQ(tex->width(), 3);
  EXPECT_EQ(tex->height(), 2);
  EXPECT_GT(tex->version(), before);
}

TEST(ColourEquals, ComparesWithOrWithoutTransparency) {
  Color red{1, 0, 0, 1}, halfRed{1, 0, 0, 0.5f}, nearRed{1 - 1e-6f, 0, 0, 1};
  EXPECT_TRUE(Equals(red, halfRed, false));
  EXPECT_FALSE(Equals(red, halfRed, true));
  EXPECT_TRUE(Equals(red, nearRed, true));
  EXPECT_FALSE(Equals(red, nearRed, false));
  EXPECT_FALSE(Equals(red, Color{1, 0.01f, 0, 1}, true));
}

TEST(Text, ConvertToStringJoinsWithNothingTrailing) {
  EXPECT_EQ(ConvertToString(std::vector<int>{}), "");
  EXPECT_EQ(ConvertToString(std::vector<int>{5}), "5");
  EXPECT_EQ(ConvertToString(std::vector<int>{1, 2, 3}), "1, 2, 3");
  EXPECT_EQ(ConvertToString(std::vector<std::string>{"a", "b,"}), "a, b");
}

TEST(Text, ReplaceCurlyBracketsFillsEveryPlaceholder) {
  struct Case {
    std::string text, replacement, expected;
  };
  for (const Case& c : std::vector<Case>{
           {"{a} and {b}", "", "a and a"},
           {"{a} and {b}", "z", "z and z"},
           {"Hello {name}!", "Ann", "Hello Ann!"},
           {"Hello {name}!", "", "Hello name!"},
           {"no braces", "x", "no braces"},
           {"", "x", ""},
       })
    EXPECT_EQ(ReplaceCurlyBracketsWithString(c.text, c.replacement), c.expected)
        << c.text << " / " << c.replacement;
}

int g_evaluations = 0;
[[maybe_unused]] std::string Costly() {
  ++g_evaluations;
  return "costly";
}

TEST(Logging, DebugLinesCarryThePrefixAndReleaseBuildsDoNotEvenEvaluate) {
  testing::LogCapture log;
  g_evaluations = 0;
  PLIMSY_PRINT(Costly());
  PLIMSY_PRINT_WARNING(42);
  PLIMSY_PRINT_ERROR(nullptr);
#ifdef PLIMSY_DEBUG_LOGGING
  ASSERT_EQ(log.lines().size(), 3u);
  EXPECT_EQ(log.lines()[0].text, "Plimsy:costly");
  EXPECT_EQ(log.lines()[0].level, platform::LogLevel::Info);
  EXPECT_EQ(log.lines()[1].text, "Plimsy:42");
  EXPECT_EQ(log.lines()[1].level, platform::LogLevel::Warning);
  EXPECT_EQ(log.lines()[2].text, "Plimsy:");
  EXPECT_EQ(log.lines()[2].level, platform::LogLevel::Error);
  EXPECT_EQ(g_evaluations, 1);
#else
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(g_evaluations, 0);
#endif
}

}  // namespace
}  // namespace plimsy
