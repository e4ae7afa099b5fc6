#include "recording/drawing_json.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "util/ids.h"

namespace plimsy {
namespace {

constexpr std::string_view kTag = "Plimsy";

using CommandList = std::vector<std::shared_ptr<Command>>;

// ---- Builders -----------------------------------------------------------------------------

std::shared_ptr<StrokeCommand> MakeStroke(int32_t id, std::string brush, Vector3 input,
                                          Color color = {1, 0, 0, 1}, float pressure = 1.0f) {
  auto stroke = std::make_shared<StrokeCommand>(id, std::move(brush), id, color, input, pressure);
  stroke->SetDrawnPoint(input);
  return stroke;
}

std::shared_ptr<ProccessPointCommand> MakePoint(const std::shared_ptr<StrokeCommand>& stroke,
                                                Vector3 input, float speed, float pressure,
                                                Vector3 previous = {}) {
  auto point = std::make_shared<ProccessPointCommand>(stroke->Id(), stroke, input, speed, pressure);
  point->SetPreviousDrawnPoint(previous);
  point->SetDrawnPoint(input);
  return point;
}

std::string Element(std::string_view body) {
  return "{\"CapturedCommands\":[" + std::string(body) + "]}";
}

template <class T>
const T& As(const std::shared_ptr<Command>& command) {
  auto* typed = dynamic_cast<const T*>(command.get());
  if (!typed) throw std::runtime_error("command is " + command->ToString());
  return *typed;
}

// What a parse failed with, or "" when it did not fail.
std::string ParseError(std::string_view text, const DrawingJson::Limits& limits = {}) {
  try {
    (void)ParseDrawingJson(text, kTag, limits);
  } catch (const DrawingFileError& e) {
    return e.what();
  }
  return "";
}

class DrawingJsonTest : public ::testing::Test {
 protected:
  void SetUp() override { Utilities::ResetIntegerGenerator(0); }
};

// ---- Writing ------------------------------------------------------------------------------

TEST_F(DrawingJsonTest, ASmallDrawingIsWrittenExactlyInTheFileFormat) {
  CommandList list;
  list.push_back(std::make_shared<PageCommand>(1, Color{0.5f, 0.25f, 1, 1}, std::nullopt));
  auto stroke = MakeStroke(2, "PolylineBrush", {1.5f, -2, 0});
  list.push_back(stroke);
  list.push_back(MakePoint(stroke, {2, -2.5f, -0.2f}, 0.1f, 1, {1.5f, -2, 0}));

  // Checked by hand against the format: metadata first, keys in order, compact, floats with
  // ".0", the stroke's DrawnPoint on its layer (2 / -10), the point's stroke as a reference.
  const std::string expected =
      R"({"CapturedCommands":[)"
      R"({"$type":"PageCommand, Plimsy","BackgroundColor":{"r":0.5,"g":0.25,"b":1.0,"a":1.0},)"
      R"("BackgroundImage":null,"Id":1},)"
      R"({"$id":"1","$type":"StrokeCommand, Plimsy","BrushDrawer":"PolylineBrush",)"
      R"("StrokeColor":{"r":1.0,"g":0.0,"b":0.0,"a":1.0},"InputPoint":{"x":1.5,"y":-2.0,"z":0.0},)"
      R"("DrawnPoint":{"x":1.5,"y":-2.0,"z":-0.2},"Layer":2,"IsUndone":false,)"
      R"("StartPressure":1.0,"Id":2},)"
      R"({"$type":"ProccessPointCommand, Plimsy","Stroke":{"$ref":"1"},)"
      R"("InputPoint":{"x":2.0,"y":-2.5,"z":-0.2},"PreviousDrawnPoint":{"x":1.5,"y":-2.0,"z":-0.2},)"
      R"("Speed":0.1,"Pressure":1.0,"Id":2}]})";
  EXPECT_EQ(WriteDrawingJson(list, kTag), expected);
}

TEST_F(DrawingJsonTest, AFreshPageSavedAtOnceIsOnePageElementWithANullBackgroundImage) {
  CommandList list{std::make_shared<PageCommand>(Color{1, 1, 1, 1})};
  std::string text = WriteDrawingJson(list, kTag);
  EXPECT_EQ(
      text,
      R"({"CapturedCommands":[{"$type":"PageCommand, Plimsy",)"
      R"("BackgroundColor":{"r":1.0,"g":1.0,"b":1.0,"a":1.0},"BackgroundImage":null,"Id":1}]})");

  CommandList read = ParseDrawingJson(text, kTag);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(As<PageCommand>(read[0]).Id(), 1);
  EXPECT_FALSE(As<PageCommand>(read[0]).BackgroundImage().has_value());
}

TEST_F(DrawingJsonTest, AnEmptyBackgroundImageIsWrittenAsNullAndAPathAsAString) {
  CommandList empty{std::make_shared<PageCommand>(1, Color{}, std::string())};
  EXPECT_NE(WriteDrawingJson(empty, kTag).find(R"("BackgroundImage":null)"), std::string::npos);
  CommandList path{std::make_shared<PageCommand>(1, Color{}, std::string("/home/a/cat.png"))};
  EXPECT_NE(WriteDrawingJson(path, kTag).find(R"("BackgroundImage":"/home/a/cat.png")"),
            std::string::npos);
}

TEST_F(DrawingJsonTest, StrokesAreNumberedFromOneAndTheirPointsReferToThem) {
  CommandList list{std::make_shared<PageCommand>(Color{1, 1, 1, 1})};
  auto first = std::make_shared<StrokeCommand>("A", Vector3{0, 0, 0}, 1.0f);
  list.push_back(first);
  list.push_back(std::make_shared<ProccessPointCommand>(first, Vector3{1, 0, 0}, 0.5f, 1.0f));
  list.push_back(std::make_shared<ProccessPointCommand>(first, Vector3{2, 0, 0}, 0.5f, 1.0f));
  auto second = std::make_shared<StrokeCommand>("B", Vector3{0, 0, 0}, 1.0f);
  list.push_back(second);
  list.push_back(std::make_shared<ProccessPointCommand>(second, Vector3{1, 1, 0}, 0.5f, 1.0f));
  std::string text = WriteDrawingJson(list, kTag);

  auto count = [&](std::string_view needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count(R"({"$id":"1","$type":"StrokeCommand, Plimsy","BrushDrawer":"A")"), 1u);
  EXPECT_EQ(count(R"({"$id":"2","$type":"StrokeCommand, Plimsy","BrushDrawer":"B")"), 1u);
  EXPECT_EQ(count(R"("Stroke":{"$ref":"1"})"), 2u);
  EXPECT_EQ(count(R"("Stroke":{"$ref":"2"})"), 1u);
  EXPECT_EQ(count(R"("$id")"), 2u);
}

struct FloatCase {
  float value;
  const char* text;
};

TEST_F(DrawingJsonTest, FloatsTakeTheirShortestFormWithPointZeroOrASignedTwoDigitExponent) {
  const FloatCase cases[] = {
      {1.0f, "1.0"},
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {0.1f, "0.1"},
      {-0.2f, "-0.2"},
      {100.0f, "100.0"},
      {16777216.0f, "16777216.0"},
      {123456.79f, "123456.79"},
      {0.001f, "0.001"},
      {0.0001f, "1E-04"},
      {1e-5f, "1E-05"},
      {1.5e-5f, "1.5E-05"},
      {1e7f, "1E+07"},
      {3e20f, "3E+20"},
      {-3e20f, "-3E+20"},
      {std::numeric_limits<float>::max(), "3.4028235E+38"},
      {std::numeric_limits<float>::min(), "1.1754944E-38"},
      {std::numeric_limits<float>::denorm_min(), "1E-45"},
      {std::bit_cast<float>(uint32_t{0x007FFFFF}), "1.1754942E-38"},  // largest denormal
      {0.3f, "0.3"},
      {1.0f / 3.0f, "0.33333334"},
  };
  for (const FloatCase& c : cases) {
    EXPECT_EQ(FormatDrawingFloat(c.value), c.text)
        << "for bits " << std::bit_cast<uint32_t>(c.value);
    // And the text reads back to the very same 32-bit value.
    auto stroke = MakeStroke(2, "A", {c.value, 0, 0}, {}, c.value);
    CommandList read = ParseDrawingJson(WriteDrawingJson({stroke}, kTag), kTag);
    const auto& back = As<StrokeCommand>(read.at(0));
    EXPECT_EQ(std::bit_cast<uint32_t>(back.InputPoint().x), std::bit_cast<uint32_t>(c.value))
        << c.text;
    EXPECT_EQ(std::bit_cast<uint32_t>(back.StartPressure()), std::bit_cast<uint32_t>(c.value))
        << c.text;
  }
}

TEST_F(DrawingJsonTest, FloatsAcrossTheWholeRangeReadBackBitForBit) {
  // Every 99991st bit pattern of the positive and negative finite floats (denormals included),
  // three to a point, through one write and one read.
  std::vector<float> values;
  for (uint64_t bits = 0; bits < 0x7F800000u; bits += 99991) {
    values.push_back(std::bit_cast<float>(static_cast<uint32_t>(bits)));
    values.push_back(-std::bit_cast<float>(static_cast<uint32_t>(bits)));
  }
  auto stroke = MakeStroke(2, "A", {});
  CommandList list{stroke};
  for (size_t i = 0; i + 2 < values.size(); i += 3)
    list.push_back(MakePoint(stroke, {values[i], values[i + 1], values[i + 2]}, 0, 0));
  CommandList read = ParseDrawingJson(WriteDrawingJson(list, kTag), kTag);
  ASSERT_EQ(read.size(), list.size());
  size_t mismatches = 0;
  for (size_t i = 1; i < read.size(); ++i) {
    Vector3 a = As<ProccessPointCommand>(list[i]).InputPoint();
    Vector3 b = As<ProccessPointCommand>(read[i]).InputPoint();
    for (auto [x, y] : {std::pair{a.x, b.x}, std::pair{a.y, b.y}, std::pair{a.z, b.z}})
      mismatches += std::bit_cast<uint32_t>(x) != std::bit_cast<uint32_t>(y);
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST_F(DrawingJsonTest, ANumberJustAboveOrBelowAFloatMidpointRoundsLikeTheDecimalItIs) {
  // 1 + 2^-24 lies halfway between 1 and the next float. These decimals lie 1e-25 above and
  // below it: both round to that midpoint as doubles, so rounding through a double would give 1
  // for both.
  const float above = std::nextafter(1.0f, 2.0f);
  struct {
    const char* number;
    float expected;
  } cases[] = {{"1.0000000596046447753906251", above},
               {"1.0000000596046447753906249", 1.0f},
               {"1.000000059604644775390625", 1.0f}};  // exactly halfway: ties to even
  for (const auto& c : cases) {
    std::string text = Element(std::string(R"({"$type":"StrokeCommand, Plimsy","StartPressure":)") +
                               c.number + "}");
    CommandList read = ParseDrawingJson(text, kTag);
    EXPECT_EQ(As<StrokeCommand>(read.at(0)).StartPressure(), c.expected) << c.number;
  }
}

TEST_F(DrawingJsonTest, StringsAreEscapedAndUtf8PassesThrough) {
  struct {
    std::string value;
    const char* written;
  } cases[] = {
      {"plain", R"("plain")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"back\\slash", R"("back\\slash")"},
      {"tab\tnew\nline\rret", R"("tab\tnew\nline\rret")"},
      {std::string("\x01\x1f\b\f", 4), R"("\u0001\u001f\b\f")"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA8",
       "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA8\""},
      {"/slash/ and \x7F", "\"/slash/ and \x7F\""},
  };
  for (const auto& c : cases) {
    auto stroke = MakeStroke(2, c.value, {});
    std::string text = WriteDrawingJson({stroke}, kTag);
    EXPECT_NE(text.find(std::string("\"BrushDrawer\":") + c.written + ","), std::string::npos)
        << text;
    CommandList read = ParseDrawingJson(text, kTag);
    EXPECT_EQ(As<StrokeCommand>(read.at(0)).BrushDrawer(), c.value);
  }
}

TEST_F(DrawingJsonTest,
       InvalidUtf8InAStringIsWrittenAsReplacementCharactersSoTheFileStaysReadable) {
  const std::string bad[] = {"a\xFFz", "a\xC3z", "a\xED\xA0\x80z", "a\xC0\xAFz",
                             "a\xF4\x90\x80\x80z"};
  for (const std::string& value : bad) {
    CommandList list{std::make_shared<PageCommand>(1, Color{}, "/pics/" + value)};
    CommandList read = ParseDrawingJson(WriteDrawingJson(list, kTag), kTag);
    const std::string& image = As<PageCommand>(read.at(0)).BackgroundImage().value();
    EXPECT_EQ(image.substr(0, 7), "/pics/a");
    EXPECT_EQ(image.back(), 'z');
    EXPECT_NE(image.find("\xEF\xBF\xBD"), std::string::npos);
  }
}

TEST_F(DrawingJsonTest, APointWhoseStrokeWasNotWrittenCarriesTheStrokeInFull) {
  auto stroke = MakeStroke(4, "Marker", {1, 2, 3});
  auto point = MakePoint(stroke, {5, 6, -0.4f}, 0.5f, 0.25f);
  CommandList list{point, MakePoint(stroke, {7, 8, -0.4f}, 0.5f, 0.25f), stroke};
  std::string text = WriteDrawingJson(list, kTag);
  EXPECT_NE(text.find(R"("Stroke":{"$id":"1","BrushDrawer":"Marker","StrokeColor":)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(R"("Stroke":{"$ref":"1"})"), std::string::npos);
  EXPECT_EQ(text.find("\"StrokeCommand, "), std::string::npos);   // no type tag inline
  EXPECT_NE(text.find(R"(,{"$ref":"1"}]})"), std::string::npos);  // the stroke itself, later

  CommandList read = ParseDrawingJson(text, kTag);
  ASSERT_EQ(read.size(), 3u);
  const auto& readStroke = As<ProccessPointCommand>(read[0]).Stroke();
  EXPECT_EQ(As<ProccessPointCommand>(read[1]).Stroke(), readStroke);
  EXPECT_EQ(read[2], readStroke);
  EXPECT_EQ(readStroke->BrushDrawer(), "Marker");
  EXPECT_EQ(readStroke->InputPoint(), (Vector3{1, 2, 3}));
}

TEST_F(DrawingJsonTest, APlainCommandIsWrittenWithTheBaseTypeTag) {
  CommandList list{std::make_shared<Command>(9)};
  EXPECT_EQ(WriteDrawingJson(list, kTag),
            R"({"CapturedCommands":[{"$type":"Command, Plimsy","Id":9}]})");
}

TEST_F(DrawingJsonTest, TheModuleTagIsWrittenEscapedIntoEveryTypeTag) {
  CommandList list{std::make_shared<Command>(1)};
  EXPECT_EQ(WriteDrawingJson(list, "Odd \"Tag\""),
            R"({"CapturedCommands":[{"$type":"Command, Odd \"Tag\"","Id":1}]})");
  EXPECT_EQ(ParseDrawingJson(WriteDrawingJson(list, "Odd \"Tag\""), "Odd \"Tag\"").size(), 1u);
}

TEST_F(DrawingJsonTest, WritingFailsOnWhatJsonCannotCarryAndSaysWhere) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  auto good = MakeStroke(2, "A", {});
  struct {
    const char* name;
    CommandList list;
    const char* message;
  } cases[] = {
      {"NaN in a point's speed",
       {good, MakePoint(good, {}, nan, 1)},
       "element 1: key \"Speed\" holds NaN"},
      {"infinity in a colour",
       {std::make_shared<PageCommand>(1, Color{0, 0, -inf, 1}, std::nullopt)},
       "element 0: key \"BackgroundColor.b\" holds an infinity"},
      {"NaN in an inline stroke",
       {MakePoint(MakeStroke(3, "B", {0, nan, 0}), {}, 0, 0)},
       "element 0: key \"Stroke.InputPoint.y\" holds NaN"},
      {"an empty slot", {good, nullptr}, "element 1: the list holds an empty slot"},
      {"a point without a stroke",
       {std::make_shared<ProccessPointCommand>(2, nullptr, Vector3{}, 0.0f, 0.0f)},
       "element 0: a ProccessPointCommand has no stroke"},
  };
  for (const auto& c : cases) {
    try {
      (void)WriteDrawingJson(c.list, kTag);
      ADD_FAILURE() << c.name << ": written";
    } catch (const DrawingFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.name << ": " << e.what();
    }
  }
  EXPECT_THROW((void)FormatDrawingFloat(nan), DrawingFileError);
  EXPECT_THROW((void)FormatDrawingFloat(-inf), DrawingFileError);
}

// ---- Reading ------------------------------------------------------------------------------

TEST_F(DrawingJsonTest, AWriteReadRoundTripKeepsEveryFieldAndEachPointsStrokeObject) {
  CommandList list;
  list.push_back(std::make_shared<PageCommand>(1, Color{0.1f, 0.2f, 0.3f, 1}, "/a/b c.png"));
  auto first = MakeStroke(2, "PolylineBrush", {-3.25f, 4.125f, 0}, {0.9f, 0.8f, 0.7f, 0.5f}, 0.75f);
  auto second = MakeStroke(3, "Dots \"x\"", {1e-5f, -7.77f, 2}, {0, 0, 0, 0}, 0.0f);
  second->SetIsUndone(true);
  list.push_back(first);
  list.push_back(MakePoint(first, {-3, 4, -0.2f}, 0.33f, 0.66f));
  list.push_back(second);
  list.push_back(MakePoint(second, {1, 1, -0.3f}, 1, 0.5f));
  list.push_back(MakePoint(first, {-2.5f, 4.5f, 9}, 0, 1));  // back to the first stroke
  list.push_back(std::make_shared<Command>(7));

  CommandList read = ParseDrawingJson(WriteDrawingJson(list, kTag), kTag);
  ASSERT_EQ(read.size(), list.size());

  const auto& page = As<PageCommand>(read[0]);
  EXPECT_EQ(page.Id(), 1);
  EXPECT_EQ(page.BackgroundColor(), (Color{0.1f, 0.2f, 0.3f, 1}));
  EXPECT_EQ(page.BackgroundImage(), std::optional<std::string>("/a/b c.png"));

  for (size_t i : {1u, 3u}) {
    const auto& want = As<StrokeCommand>(list[i]);
    const auto& got = As<StrokeCommand>(read[i]);
    EXPECT_EQ(got.Id(), want.Id());
    EXPECT_EQ(got.BrushDrawer(), want.BrushDrawer());
    EXPECT_EQ(got.Layer(), want.Layer());
    EXPECT_EQ(got.StrokeColor(), want.StrokeColor());
    EXPECT_EQ(got.InputPoint(), want.InputPoint());
    EXPECT_EQ(got.StartPressure(), want.StartPressure());
    EXPECT_EQ(got.IsUndone(), want.IsUndone());
    EXPECT_EQ(got.DrawnPoint(), Vector3{});  // not read back: the drawers recompute it
  }
  for (size_t i : {2u, 4u, 5u}) {
    const auto& want = As<ProccessPointCommand>(list[i]);
    const auto& got = As<ProccessPointCommand>(read[i]);
    EXPECT_EQ(got.Id(), want.Id());
    EXPECT_EQ(got.InputPoint(), want.InputPoint());
    EXPECT_EQ(got.Speed(), want.Speed());
    EXPECT_EQ(got.Pressure(), want.Pressure());
    EXPECT_EQ(got.PreviousDrawnPoint(), Vector3{});
  }
  // Identity: each point's stroke is the very stroke object of the list.
  EXPECT_EQ(As<ProccessPointCommand>(read[2]).Stroke(), read[1]);
  EXPECT_EQ(As<ProccessPointCommand>(read[4]).Stroke(), read[3]);
  EXPECT_EQ(As<ProccessPointCommand>(read[5]).Stroke(), read[1]);
  EXPECT_TRUE(As<ProccessPointCommand>(read[4]).Stroke()->IsUndone());

  const Command& plain = *read[6];
  EXPECT_EQ(typeid(plain), typeid(Command));
  EXPECT_EQ(plain.Id(), 7);
}

TEST_F(DrawingJsonTest, KeysAreMatchedWithoutRegardToCase) {
  const std::string exact = Element(
      R"({"$id":"1","$type":"StrokeCommand, Plimsy","BrushDrawer":"A",)"
      R"("StrokeColor":{"r":0.5,"g":0.25,"b":0.125,"a":1.0},"InputPoint":{"x":1.0,"y":2.0,"z":3.0},)"
      R"("Layer":5,"IsUndone":true,"StartPressure":0.5,"Id":5},)"
      R"({"$type":"ProccessPointCommand, Plimsy","Stroke":{"$ref":"1"},)"
      R"("InputPoint":{"x":4.0,"y":5.0,"z":6.0},"Speed":0.5,"Pressure":0.75,"Id":5},)"
      R"({"$type":"PageCommand, Plimsy","BackgroundColor":{"r":1.0,"g":0.0,"b":0.0,"a":1.0},)"
      R"("BackgroundImage":"/x.png","Id":1})");
  const std::string lower = Element(
      R"({"$id":"1","$type":"StrokeCommand, Plimsy","brushdrawer":"A",)"
      R"("strokecolor":{"r":0.5,"g":0.25,"b":0.125,"a":1.0},"inputpoint":{"x":1.0,"y":2.0,"z":3.0},)"
      R"("layer":5,"isundone":true,"startpressure":0.5,"id":5},)"
      R"({"$type":"ProccessPointCommand, Plimsy","stroke":{"$ref":"1"},)"
      R"("inputpoint":{"x":4.0,"y":5.0,"z":6.0},"speed":0.5,"pressure":0.75,"id":5},)"
      R"({"$TYPE":"PageCommand, Plimsy","BACKGROUNDCOLOR":{"R":1.0,"G":0.0,"B":0.0,"A":1.0},)"
      R"("backgroundimage":"/x.png","ID":1})");
  CommandList a = ParseDrawingJson(exact, kTag);
  CommandList b = ParseDrawingJson(lower, kTag);
  ASSERT_EQ(a.size(), 3u);
  ASSERT_EQ(b.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(a[i]->ToString(), b[i]->ToString()) << i;
  EXPECT_EQ(As<StrokeCommand>(b[0]).StartPressure(), 0.5f);
  EXPECT_EQ(As<StrokeCommand>(b[0]).StrokeColor(), (Color{0.5f, 0.25f, 0.125f, 1}));
  EXPECT_EQ(As<ProccessPointCommand>(b[1]).Pressure(), 0.75f);
  EXPECT_EQ(As<ProccessPointCommand>(b[1]).Stroke(), b[0]);
  EXPECT_EQ(As<PageCommand>(b[2]).BackgroundColor(), (Color{1, 0, 0, 1}));
}

TEST_F(DrawingJsonTest, DrawnPointValuesInAFileHaveNoEffect) {
  auto withDrawn = [](std::string_view drawn, std::string_view previous) {
    return Element(
        std::string(R"({"$id":"1","$type":"StrokeCommand, Plimsy","DrawnPoint":)") +
        std::string(drawn) +
        R"(,"Layer":2,"Id":2},{"$type":"ProccessPointCommand, Plimsy","Stroke":{"$ref":"1"},)"
        R"("PreviousDrawnPoint":)" +
        std::string(previous) + R"(,"DrawnPoint":)" + std::string(drawn) +
        R"(,"Speed":0.5,"Id":2})");
  };
  CommandList plain = ParseDrawingJson(withDrawn("{}", "{}"), kTag);
  CommandList full =
      ParseDrawingJson(withDrawn(R"({"x":9.0,"y":8.0,"z":7.0})",
                                 R"({"x":-1.0,"y":-2.0,"z":-3.0,"w":[1,{"q":null}]})"),
                       kTag);
  ASSERT_EQ(full.size(), 2u);
  EXPECT_EQ(As<StrokeCommand>(full[0]).DrawnPoint(), Vector3{});
  EXPECT_EQ(As<ProccessPointCommand>(full[1]).DrawnPoint(), Vector3{});
  EXPECT_EQ(As<ProccessPointCommand>(full[1]).PreviousDrawnPoint(), Vector3{});
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(plain[i]->ToString(), full[i]->ToString());
}

TEST_F(DrawingJsonTest, MissingKeysGiveZerosFalseAndNull) {
  CommandList read = ParseDrawingJson(
      Element(R"({"$type":"PageCommand, Plimsy"},{"$id":"a","$type":"StrokeCommand, Plimsy"},)"
              R"({"$type":"ProccessPointCommand, Plimsy","Stroke":{"$ref":"a"}},)"
              R"({"$type":"StrokeCommand, Plimsy","InputPoint":{"y":2.5},"BrushDrawer":null})"),
      kTag);
  ASSERT_EQ(read.size(), 4u);
  const auto& page = As<PageCommand>(read[0]);
  EXPECT_EQ(page.Id(), 0);
  EXPECT_EQ(page.BackgroundColor(), Color{});
  EXPECT_FALSE(page.BackgroundImage().has_value());
  const auto& stroke = As<StrokeCommand>(read[1]);
  EXPECT_EQ(stroke.Id(), 0);
  EXPECT_EQ(stroke.Layer(), 0);
  EXPECT_EQ(stroke.BrushDrawer(), "");
  EXPECT_FALSE(stroke.IsUndone());
  EXPECT_EQ(stroke.StartPressure(), 0.0f);
  const auto& point = As<ProccessPointCommand>(read[2]);
  EXPECT_EQ(point.Speed(), 0.0f);
  EXPECT_EQ(point.InputPoint(), Vector3{});
  EXPECT_EQ(point.Stroke(), read[1]);
  EXPECT_EQ(As<StrokeCommand>(read[3]).InputPoint(), (Vector3{0, 2.5f, 0}));
  EXPECT_TRUE(ParseDrawingJson("{}", kTag).empty());
  EXPECT_TRUE(ParseDrawingJson(R"({"CapturedCommands":[]})", kTag).empty());
}

TEST_F(DrawingJsonTest, AnElementWithoutTypeOrTypedAsTheBaseClassIsAPlainCommand) {
  CommandList read = ParseDrawingJson(
      Element(R"({"Id":4,"BrushDrawer":"x"},{"$type":"Command, Plimsy","Id":5,"Speed":"s"},{})"),
      kTag);
  ASSERT_EQ(read.size(), 3u);
  for (const auto& command : read) {
    const Command& plain = *command;
    EXPECT_EQ(typeid(plain), typeid(Command));
  }
  EXPECT_EQ(read[0]->Id(), 4);
  EXPECT_EQ(read[1]->Id(), 5);
  EXPECT_EQ(read[2]->Id(), 0);
}

TEST_F(DrawingJsonTest, AByteOrderMarkBlanksAndUnknownKeysAreAccepted) {
  CommandList list{std::make_shared<PageCommand>(1, Color{1, 0, 1, 1}, std::nullopt)};
  std::string text = WriteDrawingJson(list, kTag);
  std::string spaced =
      "\xEF\xBB\xBF \n{ \"Version\" : [1, -0, 2.5, 1.5e+10, -2E-3, 1e400, \"x\", true, null, {}] "
      ",\n" +
      text.substr(1) + "\n\t ";
  CommandList read = ParseDrawingJson(spaced, kTag);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(As<PageCommand>(read[0]).BackgroundColor(), (Color{1, 0, 1, 1}));
  // Blanks around the module tag do not matter either.
  EXPECT_EQ(ParseDrawingJson(Element(R"({"$type":"PageCommand,Plimsy "})"), kTag).size(), 1u);
}

TEST_F(DrawingJsonTest, AReaderUsedAgainReadsEachTextOnItsOwn) {
  auto stroke = MakeStroke(2, "A", {1, 2, 0});
  CommandList big{stroke};
  for (int i = 0; i < 200; ++i) big.push_back(MakePoint(stroke, {1.0f * i, 0, 0}, 0.5f, 1));
  const std::string bigText = WriteDrawingJson(big, kTag);
  const std::string smallText = Element(R"({"$type":"Command, Plimsy","Id":3})");

  DrawingJsonReader reader;
  EXPECT_EQ(reader.Read(bigText, kTag).size(), 201u);
  CommandList small = reader.Read(smallText, kTag);  // shorter than what the buffers hold
  ASSERT_EQ(small.size(), 1u);
  EXPECT_EQ(small[0]->Id(), 3);
  EXPECT_THROW((void)reader.Read(bigText.substr(0, bigText.size() / 2), kTag), DrawingFileError);
  // A stroke id of an earlier text means nothing in the next one.
  EXPECT_THROW((void)reader.Read(Element(R"({"$type":"ProccessPointCommand, Plimsy",)"
                                         R"("Stroke":{"$ref":"1"}})"),
                                 kTag),
               DrawingFileError);
  CommandList again = reader.ReadInPlace(bigText, kTag);
  ASSERT_EQ(again.size(), 201u);
  EXPECT_EQ(As<ProccessPointCommand>(again[200]).Stroke(), again[0]);

  // In place with and without spare room after the text.
  std::string roomy = smallText;
  roomy.reserve(roomy.size() + 4096);
  std::string tight(smallText.data(), smallText.size());
  tight.shrink_to_fit();
  EXPECT_EQ(reader.ReadInPlace(roomy, kTag).size(), 1u);
  EXPECT_EQ(reader.ReadInPlace(tight, kTag).size(), 1u);
  EXPECT_EQ(reader.ReadInPlace("\xEF\xBB\xBF" + roomy, kTag).size(), 1u);
}

TEST_F(DrawingJsonTest, ARepeatedKeyTakesItsLastValue) {
  CommandList read = ParseDrawingJson(
      Element(R"({"$type":"StrokeCommand, Plimsy","Id":1,"id":2,"InputPoint":{"x":1.0},)"
              R"("InputPoint":{"y":2.0},"BrushDrawer":"a","BrushDrawer":"b"})"),
      kTag);
  const auto& stroke = As<StrokeCommand>(read.at(0));
  EXPECT_EQ(stroke.Id(), 2);
  EXPECT_EQ(stroke.InputPoint(), (Vector3{0, 2, 0}));  // the whole point, not merged
  EXPECT_EQ(stroke.BrushDrawer(), "b");
}

TEST_F(DrawingJsonTest, AnIntegerFillsAFloatAndEscapedKeysAreUnderstood) {
  CommandList read = ParseDrawingJson(
      Element(R"({"$type":"StrokeCommand, Plimsy","StartPressure":2,"\u004cayer":-7})"), kTag);
  EXPECT_EQ(As<StrokeCommand>(read.at(0)).StartPressure(), 2.0f);
  EXPECT_EQ(As<StrokeCommand>(read.at(0)).Layer(), -7);
}

// ---- Bad input ----------------------------------------------------------------------------

struct BadInput {
  const char* name;
  std::string text;
  const char* message;  // a fragment the error must contain
};

std::string Page(std::string_view rest) {
  return Element(std::string(R"({"$type":"PageCommand, Plimsy")") + std::string(rest) + "}");
}
std::string Stroke(std::string_view rest) {
  return Element(std::string(R"({"$id":"1","$type":"StrokeCommand, Plimsy")") + std::string(rest) +
                 "}");
}
std::string PointOf(std::string_view rest) {
  return Element(std::string(R"({"$id":"1","$type":"StrokeCommand, Plimsy"},)"
                             R"({"$type":"ProccessPointCommand, Plimsy")") +
                 std::string(rest) + "}");
}

TEST_F(DrawingJsonTest, BadInputGivesAClearErrorAndNeverAHalfReadList) {
  const std::string deep = std::string(100, '[') + std::string(100, ']');
  const std::string veryDeep = std::string(200000, '[') + std::string(200000, ']');
  const BadInput cases[] = {
      {"empty text", "", "empty"},
      {"blank text", " \n ", "empty"},
      {"not JSON", "hello", "not valid JSON"},
      {"a root that is no object", "[]", "not a JSON object"},
      {"a root string", "\"CapturedCommands\"", "not a JSON object"},
      {"a list that is no array", R"({"CapturedCommands":{}})",
       "key \"CapturedCommands\": expected an array"},
      {"a null list", R"({"CapturedCommands":null})", "expected an array"},
      {"the list twice", R"({"CapturedCommands":[],"capturedcommands":[]})", "appears twice"},
      {"an element that is no object", Element("1"), "element 0, expected an object"},
      {"a second element that is no object", Element("{},\"x\""), "element 1, expected an object"},
      {"a string id", Page(R"(,"Id":"1")"),
       "element 0 (PageCommand), key \"Id\": expected an integer"},
      {"a fractional id", Page(R"(,"Id":1.5)"), "expected an integer"},
      {"an id above int32", Page(R"(,"Id":2147483648)"), "outside the 32-bit integer range"},
      {"an id below int32", Page(R"(,"Id":-2147483649)"), "outside the 32-bit integer range"},
      {"an id above int64", Page(R"(,"Id":99999999999999999999)"), "key \"Id\""},
      {"a layer above int32", Stroke(R"(,"Layer":4294967296)"), "outside the 32-bit integer range"},
      {"a string float", PointOf(R"(,"Speed":"0.5")"), "key \"Speed\": expected a number"},
      {"a null float", PointOf(R"(,"Pressure":null)"), "key \"Pressure\": expected a number"},
      {"a float above float range", PointOf(R"(,"Speed":1e39)"), "outside the 32-bit float range"},
      {"a float below float range", Stroke(R"(,"StartPressure":-3.5e38)"),
       "outside the 32-bit float range"},
      {"a float above double range", PointOf(R"(,"Speed":1e400)"), "key \"Speed\""},
      {"NaN", PointOf(R"(,"Speed":NaN)"), "not valid JSON"},
      {"Infinity", PointOf(R"(,"Speed":Infinity)"), "not valid JSON"},
      {"negative infinity", PointOf(R"(,"Speed":-Infinity)"), "key \"Speed\""},
      {"a number bool", Stroke(R"(,"IsUndone":1)"), "key \"IsUndone\": expected true or false"},
      {"a point as array", Stroke(R"(,"InputPoint":[1,2,3])"),
       "key \"InputPoint\": expected a point"},
      {"a point as null", PointOf(R"(,"InputPoint":null)"), "expected a point"},
      {"a coordinate as string", PointOf(R"(,"InputPoint":{"x":"1"})"),
       "key \"InputPoint.x\": expected a number"},
      {"a colour as number", Page(R"(,"BackgroundColor":1)"), "expected a colour"},
      {"a colour channel too large", Page(R"(,"BackgroundColor":{"a":1e300})"),
       "key \"BackgroundColor.a\""},
      {"a number image", Page(R"(,"BackgroundImage":5)"),
       "key \"BackgroundImage\": expected a string or null"},
      {"a number brush", Stroke(R"(,"BrushDrawer":true)"), "expected a string or null"},
      {"an unknown class", Element(R"({"$type":"BrushCommand, Plimsy"})"), "not a command class"},
      {"a class of another namespace", Element(R"({"$type":"System.Object, Plimsy"})"),
       "not a command class"},
      {"another module tag", Element(R"({"$type":"PageCommand, Other"})"),
       "module tag \"Other\", not \"Plimsy\""},
      {"the base class of another module", Element(R"({"$type":"Command, Other"})"),
       "module tag \"Other\""},
      {"no module tag", Element(R"({"$type":"PageCommand"})"), "carries no module tag"},
      {"a number type tag", Element(R"({"$type":5})"), "key \"$type\": expected a string"},
      {"two type tags", Element(R"({"$type":"PageCommand, Plimsy","$type":"PageCommand, Plimsy"})"),
       "appears twice"},
      {"a type tag after other keys", Element(R"({"Id":1,"$type":"PageCommand, Plimsy"})"),
       "metadata keys must come before"},
      {"a reference to no stroke", PointOf(R"(,"Stroke":{"$ref":"2"})"),
       "\"$ref\" \"2\" names no stroke written before it"},
      {"a reference to a later stroke",
       Element(
           R"({"$type":"ProccessPointCommand, Plimsy","Stroke":{"$ref":"1"}},{"$id":"1","$type":"StrokeCommand, Plimsy"})"),
       "element 0 (ProccessPointCommand), key \"Stroke\": \"$ref\" \"1\" names no stroke"},
      {"a reference to a page",
       Element(
           R"({"$id":"1","$type":"PageCommand, Plimsy"},{"$type":"ProccessPointCommand, Plimsy","Stroke":{"$ref":"1"}})"),
       "names no stroke"},
      {"a list element referring to no stroke", Element(R"({"$ref":"9"})"),
       "element 0, \"$ref\" \"9\" names no stroke"},
      {"a reference with more keys", PointOf(R"(,"Stroke":{"$ref":"1","Id":3})"),
       "must hold \"$ref\" and nothing else"},
      {"a typed reference",
       Element(
           R"({"$id":"1","$type":"StrokeCommand, Plimsy"},{"$type":"StrokeCommand, Plimsy","$ref":"1"})"),
       "nothing else"},
      {"a number reference", PointOf(R"(,"Stroke":{"$ref":1})"),
       "key \"Stroke.$ref\": expected a string"},
      {"a point without stroke", PointOf(R"(,"Speed":0.5)"), "the point has no \"Stroke\""},
      {"a null stroke", PointOf(R"(,"Stroke":null)"),
       "expected a stroke reference or a stroke object"},
      {"a stroke typed as a page", PointOf(R"(,"Stroke":{"$type":"PageCommand, Plimsy"})"),
       "must be a StrokeCommand"},
      {"one id for two strokes",
       Element(
           R"({"$id":"1","$type":"StrokeCommand, Plimsy"},{"$id":"1","$type":"StrokeCommand, Plimsy"})"),
       "\"$id\" \"1\" is given to two strokes"},
      {"deep nesting", Page(",\"Extra\":" + deep), "nested deeper than 64 levels"},
      {"very deep nesting", Page(",\"Extra\":" + veryDeep), "nested deeper than 64 levels"},
      {"very deep nesting of objects",
       Page(",\"Extra\":" +
            [] {
              std::string s;
              for (int i = 0; i < 100000; ++i) s += "{\"a\":";
              return s + "1" + std::string(100000, '}');
            }()),
       "nested deeper"},
      {"more text after the document", Page("") + " {}", "more text after the document"},
      {"a stray closing brace", Page("") + "}", "more text after the document's end (at byte "},
      {"a word after the document", Page("") + " x",
       "more text after the document's end (at byte "},
      {"a stray closing bracket", Page("") + "\n]", "more text after the document's end (at byte "},
      {"a comma after the document", Page("") + ",",
       "more text after the document's end (at byte "},
      {"a brace in a string, then text", "{\"CapturedCommands\":[\"a}\"]} ]",
       "more text after the document's end (at byte 28)"},
      {"a document cut short", "{\"CapturedCommands\":[", "the text ends before the document does"},
      {"a missing comma", Page(R"("Id":1)"), "not valid JSON"},
      {"a missing colon", Page(R"(,"Id" 1)"), "not valid JSON"},
      {"a trailing comma", Element(R"({"Id":1},)"), ""},
      {"single quotes", "{'CapturedCommands':[]}", "not valid JSON"},
      {"a comment", "{/* x */\"CapturedCommands\":[]}", "not valid JSON"},
      {"a bad escape", Stroke(R"(,"BrushDrawer":"a\qb")"), "not valid JSON"},
      {"a lone surrogate escape", Stroke(R"(,"BrushDrawer":"a\ud800b")"), "not valid JSON"},
      {"a bad escape in an ignored value", Page(R"(,"Extra":"\x")"), "not valid JSON"},
      {"a bad number in an ignored value", Page(R"(,"Extra":[01])"), "not valid JSON"},
      {"a bad literal in an ignored value", Page(R"(,"Extra":nul)"), "not valid JSON"},
      {"a bare minus in an ignored value", Page(R"(,"Extra":[-])"), "not valid JSON"},
      {"a number ending in a point", Page(R"(,"DrawnPoint":{"x":1.})"), "not valid JSON"},
      {"an exponent without digits", Page(R"(,"Extra":[1e+])"), "not valid JSON"},
      {"a leading zero after a minus", Page(R"(,"Extra":-01)"), "not valid JSON"},
      {"a leading plus", Page(R"(,"Extra":+1)"), "not valid JSON"},
      {"a fraction without a leading digit", Page(R"(,"Extra":.5)"), "not valid JSON"},
      {"a number run into a word", Page(R"(,"Extra":12abc)"), "not valid JSON"},
      {"an unclosed string", Page(R"(,"BackgroundImage":"abc)"), "not valid JSON"},
      {"a raw control character in a string", Stroke(",\"BrushDrawer\":\"a\nb\""),
       "not valid JSON"},
      {"invalid UTF-8", Stroke(",\"BrushDrawer\":\"a\xFF\""), "not valid UTF-8"},
      {"UTF-16 text", "\xFF\xFE{\0\"\0", "UTF-16"},
      {"a text above the size limit", Element(std::string(200, ' ')), "more than the limit of 100"},
      {"more commands than the limit", Element("{},{},{},{}"), "more than 3 commands"},
  };
  DrawingJson::Limits limits;
  for (const BadInput& c : cases) {
    DrawingJson::Limits use = limits;
    if (std::string_view(c.name) == "a text above the size limit") use.maxBytes = 100;
    if (std::string_view(c.name) == "more commands than the limit") use.maxCommands = 3;
    std::string error = ParseError(c.text, use);
    EXPECT_FALSE(error.empty()) << c.name << ": was read";
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
  }
}

TEST_F(DrawingJsonTest, EveryTruncationOfAValidFileIsAnError) {
  auto stroke = MakeStroke(2, "Brush", {1, 2, 0});
  CommandList list{std::make_shared<PageCommand>(1, Color{1, 1, 1, 1}, "/p.png"), stroke,
                   MakePoint(stroke, {1.5f, 2.5f, -0.2f}, 0.5f, 1), std::make_shared<Command>(3)};
  const std::string text = WriteDrawingJson(list, kTag);
  ASSERT_EQ(ParseDrawingJson(text, kTag).size(), 4u);
  for (size_t length = 0; length < text.size(); ++length)
    EXPECT_FALSE(ParseError(std::string_view(text).substr(0, length)).empty()) << length;
}

TEST_F(DrawingJsonTest, ErrorsNameTheByteWhereTheProblemLies) {
  std::string text = PointOf(R"(,"Speed":"fast")");
  std::string error = ParseError(text);
  size_t at = text.find("\"fast\"");
  EXPECT_NE(error.find("(at byte " + std::to_string(at) + ")"), std::string::npos) << error;
  // The byte counts from the start of the file, byte-order mark included.
  std::string withBom = ParseError("\xEF\xBB\xBF" + text);
  EXPECT_NE(withBom.find("(at byte " + std::to_string(at + 3) + ")"), std::string::npos) << withBom;
}

TEST_F(DrawingJsonTest, KeysInErrorsAreShortenedAndShowNoControlCharacters) {
  std::string longKey(500, 'k');
  std::string error = ParseError(Page(",\"" + longKey + "\\n\":" + std::string(70, '[')));
  EXPECT_NE(error.find(std::string(40, 'k') + "..."), std::string::npos) << error;
  EXPECT_EQ(error.find(std::string(41, 'k')), std::string::npos);
  EXPECT_EQ(error.find('\n'), std::string::npos);
}

TEST_F(DrawingJsonTest, ATextAboveTheDefaultSizeLimitIsRefusedBeforeItIsRead) {
  // An untouched anonymous mapping: no memory is used unless the reader looks at the bytes.
  const size_t size = DrawingJson::kMaxBytes + 1;
  void* memory =
      ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  std::string error = ParseError(std::string_view(static_cast<const char*>(memory), size));
  ::munmap(memory, size);
  EXPECT_NE(error.find("more than the limit of 268435456"), std::string::npos) << error;
}

// ---- One size limit for writing and reading ----------------------------------------------------

TEST_F(DrawingJsonTest, TheWriterRefusesAFileLongerThanTheReaderWouldRead) {
  CommandList list{std::make_shared<PageCommand>(1, Color{1, 1, 1, 1}, std::nullopt)};
  auto stroke = MakeStroke(2, "Marker", {1, 2, 0});
  list.push_back(stroke);
  for (int i = 0; i < 50; ++i) list.push_back(MakePoint(stroke, {0.1f * i, 0, -0.2f}, 0.5f, 1));
  std::string text = WriteDrawingJson(list, kTag);
  EXPECT_EQ(WriteDrawingJson(list, kTag, text.size()), text);  // exactly at the limit: fine
  try {
    (void)WriteDrawingJson(list, kTag, text.size() - 1);
    ADD_FAILURE() << "a text over the limit was written";
  } catch (const DrawingFileError& e) {
    EXPECT_NE(std::string(e.what()).find("more than " + std::to_string(text.size() - 1)),
              std::string::npos)
        << e.what();
  }
}

// The bound the recorder keeps a page within must hold for any values: the longest floats and
// integers, strings that escape every byte, strokes written inline or repeated.
TEST_F(DrawingJsonTest, TheSizeBoundIsNeverBelowTheWrittenTextWhateverTheValues) {
  std::string nasty;
  for (int c = 0; c < 32; ++c) nasty += static_cast<char>(c);
  nasty += "\"\\\xFF\xC3";
  const float floats[] = {-1.17549435e-38f, -3.40282347e+38f, 1.0f / 3, -16777216.0f, 1e-45f};
  const int32_t ints[] = {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
  auto f = [&](int i) { return floats[i % 5]; };
  for (int variant = 0; variant < 4; ++variant) {
    CommandList list;
    auto page = std::make_shared<PageCommand>(ints[variant % 2], Color{f(0), f(1), f(2), f(3)},
                                              variant % 2 ? std::optional(nasty) : std::nullopt);
    list.push_back(page);
    std::vector<std::shared_ptr<StrokeCommand>> strokes;
    for (int k = 0; k < 6; ++k) {
      auto s = std::make_shared<StrokeCommand>(ints[k % 2], k % 3 ? nasty : "Marker", ints[1],
                                               Color{f(k), f(k + 1), f(k + 2), f(k + 3)},
                                               Vector3{f(k), f(k + 4), f(k + 2)}, f(k));
      s->SetIsUndone(k % 2 == 1);
      strokes.push_back(s);
      if (variant != 3 || k % 2) list.push_back(s);  // variant 3: some strokes only inline
      for (int p = 0; p < 3; ++p) {
        auto point = std::make_shared<ProccessPointCommand>(
            ints[p % 2], s, Vector3{f(p), f(p + 1), f(p + 2)}, f(p + 3), f(p + 4));
        point->SetPreviousDrawnPoint({f(p + 1), f(p), 0});
        list.push_back(point);
      }
      if (variant == 2) list.push_back(strokes.front());  // repeated: a reference
      list.push_back(std::make_shared<Command>(ints[k % 2]));
    }
    std::string text = WriteDrawingJson(list, kTag);
    EXPECT_LE(text.size(), DrawingSizeBound::Of(list, kTag)) << "variant " << variant;
    DrawingSizeBound running{std::string(kTag)};
    for (auto& c : list) running.Add(*c);
    EXPECT_EQ(running.Bytes(), DrawingSizeBound::Of(list, kTag));
  }
  // A drawing as the board makes it costs little more than it is.
  CommandList plain{std::make_shared<PageCommand>(1, Color{1, 1, 1, 1}, std::nullopt)};
  auto stroke = MakeStroke(2, "Marker", {1, 2, 0});
  plain.push_back(stroke);
  for (int i = 0; i < 1000; ++i)
    plain.push_back(MakePoint(stroke, {0.013f * i, -0.7f * i, -0.2f}, 0.37f, 0.5f));
  size_t written = WriteDrawingJson(plain, kTag).size();
  EXPECT_LE(written, DrawingSizeBound::Of(plain, kTag));
  EXPECT_LT(DrawingSizeBound::Of(plain, kTag), written * 2);
}

}  // namespace
}  // namespace plimsy
