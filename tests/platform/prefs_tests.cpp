#include "platform/prefs.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <bit>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "platform/files.h"
#include "support/test_support.h"

namespace plimsy::platform {
namespace {

namespace fs = std::filesystem;
using plimsy::testing::LogCapture;
using plimsy::testing::TempDir;
using namespace std::string_literals;

using plimsy::testing::ReadRaw;
using plimsy::testing::WriteRaw;

std::string Numbered(std::string prefix, size_t i) {
  prefix += std::to_string(i);
  return prefix;
}

class PrefsTest : public ::testing::Test {
 protected:
  // A store that reads what `store` saved, as the next run of the program would.
  PreferenceStore Reopened() { return PreferenceStore(dir.path()); }
  std::string FilePath() const { return dir.File("prefs.json"); }

  TempDir dir;
  PreferenceStore store{dir.path()};
};

TEST_F(PrefsTest, IntsFloatsAndTextsSurviveSavingExactly) {
  const float floats[] = {0.1f,
                          -2.5f,
                          1e-30f,
                          std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::denorm_min(),
                          -0.0f,
                          16777217.0f};
  const std::string texts[] = {"",
                               "plain",
                               "quote \" backslash \\ slash /",
                               "line\nbreak\ttab\r\b\f",
                               "control \x01\x1f and zero \0 byte"s,
                               "unicode: \xC3\xA9 \xF0\x9F\x98\x80"};
  LogCapture log;
  store.SetInt("IsMuted", 1);
  store.SetInt("min", std::numeric_limits<int32_t>::min());
  store.SetInt("max", std::numeric_limits<int32_t>::max());
  for (size_t i = 0; i < std::size(floats); ++i) store.SetFloat(Numbered("f", i), floats[i]);
  for (size_t i = 0; i < std::size(texts); ++i) store.SetString(Numbered("s", i), texts[i]);
  store.SetString("key with \"quotes\" and \\", "v");
  ASSERT_TRUE(store.Save());

  PreferenceStore again = Reopened();
  EXPECT_EQ(again.GetInt("IsMuted"), 1);
  EXPECT_EQ(again.GetInt("min"), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(again.GetInt("max"), std::numeric_limits<int32_t>::max());
  for (size_t i = 0; i < std::size(floats); ++i) {
    float back = again.GetFloat(Numbered("f", i), 12345.0f);
    EXPECT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(floats[i])) << floats[i];
  }
  for (size_t i = 0; i < std::size(texts); ++i)
    EXPECT_EQ(again.GetString(Numbered("s", i), "missing"), texts[i]);
  EXPECT_EQ(again.GetString("key with \"quotes\" and \\"), "v");
  EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

TEST_F(PrefsTest, AKeyHoldsOneTypeAndOtherTypesReadAsTheDefault) {
  store.SetString("k", "text");
  EXPECT_EQ(store.GetInt("k", 7), 7);
  EXPECT_EQ(store.GetFloat("k", 1.5f), 1.5f);
  store.SetInt("k", 3);
  EXPECT_EQ(store.GetInt("k", 7), 3);
  EXPECT_EQ(store.GetString("k", "default"), "default");
  EXPECT_EQ(store.GetInt("absent", -4), -4);
  EXPECT_EQ(store.GetString("absent"), "");
  EXPECT_EQ(store.GetFloat("absent"), 0.0f);
}

TEST_F(PrefsTest, HasKeyAndDeleteKeyAlsoAfterSaving) {
  EXPECT_FALSE(store.HasKey("WasRatedBefore"));
  store.SetInt("WasRatedBefore", 1);
  store.SetInt("other", 0);
  EXPECT_TRUE(store.HasKey("WasRatedBefore"));
  ASSERT_TRUE(store.Save());
  store.DeleteKey("WasRatedBefore");
  store.DeleteKey("never-there");
  EXPECT_FALSE(store.HasKey("WasRatedBefore"));
  EXPECT_TRUE(Reopened().HasKey("WasRatedBefore")) << "not saved yet";
  ASSERT_TRUE(store.Save());
  PreferenceStore again = Reopened();
  EXPECT_FALSE(again.HasKey("WasRatedBefore"));
  EXPECT_TRUE(again.HasKey("other"));
}

TEST_F(PrefsTest, RefusesWhatJsonCannotCarry) {
  LogCapture log;
  store.SetFloat("volume", 0.5f);
  store.SetFloat("volume", std::numeric_limits<float>::infinity());
  store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
  store.SetString("name", "\xC3\x28 not UTF-8");
  store.SetInt("\xff", 1);
  EXPECT_EQ(log.Count(LogLevel::Warning), 4);
  EXPECT_EQ(store.GetFloat("volume"), 0.5f);
  EXPECT_FALSE(store.HasKey("nan"));
  EXPECT_FALSE(store.HasKey("name"));
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(Reopened().GetFloat("volume"), 0.5f) << "the saved file still loads";
}

TEST_F(PrefsTest, LoadsLazilyAtTheFirstUse) {
  PreferenceStore late(dir.path());
  WriteRaw(FilePath(), R"({"ints":{"IsMuted":1},"floats":{},"strings":{}})");
  EXPECT_EQ(late.GetInt("IsMuted"), 1);
}

TEST_F(PrefsTest, AcceptsMissingSectionsAndBlankSpace) {
  WriteRaw(FilePath(), " \n{ \"strings\" : { \"other_event\" : \"x\" } }\n\n");
  LogCapture log;
  EXPECT_EQ(store.GetString("other_event"), "x");
  EXPECT_EQ(log.lines().size(), 0u);
}

TEST_F(PrefsTest, ADamagedFileIsKeptAsideAndTheStoreStartsEmptyWithOneLogLine) {
  const std::string damaged[] = {
      "",
      "{",
      "not json at all",
      "[1, 2]",
      R"({"ints":{"a":1})",
      R"({"ints":{"a":1}} trailing)",
      R"({"ints":{"a":1}}{})",
      R"({"ints":{"a":"one"}})",
      R"({"ints":{"a":1.5}})",
      R"({"ints":{"a":4294967296}})",
      R"({"floats":{"a":"x"}})",
      R"({"floats":{"a":1e999}})",
      R"({"strings":{"a":1}})",
      R"({"ints":[]})",
      R"({"bools":{"a":true}})",
      R"({"ints":{"a":1},"strings":{"a":"again"}})",
      "{\"strings\":{\"a\":\"\xC3\x28\"}}",
  };
  for (const std::string& content : damaged) {
    SCOPED_TRACE("content: " + content);
    fs::remove(dir.File("prefs.json.damaged"));
    WriteRaw(FilePath(), content);
    store.UseFolder(dir.path());
    LogCapture log;
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_FALSE(fs::exists(FilePath())) << "moved aside";
    EXPECT_EQ(ReadRaw(dir.File("prefs.json.damaged")), content);
    store.SetInt("fresh", 1);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(ReadRaw(dir.File("prefs.json.damaged")), content) << "Save did not touch it";
    EXPECT_EQ(Reopened().GetInt("fresh"), 1);
  }
}

TEST_F(PrefsTest, AMissingFileOrFolderStartsEmptyAndSavingCreatesThem) {
  store.UseFolder(dir.File("not/yet/there"));
  LogCapture log;
  EXPECT_FALSE(store.HasKey("IsMuted"));
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.Count(LogLevel::Info), 1);
  store.SetInt("IsMuted", 1);
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(PreferenceStore(dir.File("not/yet/there")).GetInt("IsMuted"), 1);
}

TEST_F(PrefsTest, AFailedSaveReportsFalseAndLeavesThePreviousFile) {
  store.SetInt("IsMuted", 1);
  ASSERT_TRUE(store.Save());
  const std::string before = ReadRaw(FilePath());
  store.SetString("big", std::string(100000, 'x'));
  LogCapture log;
  {
    // Writes past 64 bytes fail, like a full disk (and for root too).
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous;
    limit.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &limit);
    EXPECT_FALSE(store.Save());
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousSignal);
  }
  EXPECT_EQ(ReadRaw(FilePath()), before);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_TRUE(store.Save()) << "the values are still in memory";
}

TEST_F(PrefsTest, AFolderInTheFilesPlaceStartsEmptyAndSavingFails) {
  fs::create_directory(FilePath());
  LogCapture log;
  EXPECT_FALSE(store.HasKey("x"));
  EXPECT_GE(log.Count(LogLevel::Warning), 1);
  EXPECT_FALSE(store.Save());
  EXPECT_TRUE(fs::is_directory(FilePath()));
}

TEST_F(PrefsTest, ADataFolderThatIsAFileMakesSavingFail) {
  WriteRaw(dir.File("file"), "x");
  store.UseFolder(dir.File("file"));
  LogCapture log;
  store.SetInt("a", 1);
  EXPECT_EQ(store.GetInt("a"), 1);
  EXPECT_FALSE(store.Save());
  EXPECT_EQ(ReadRaw(dir.File("file")), "x");
}

TEST_F(PrefsTest, TheProcessWideStoreCanBePointedAtAFolder) {
  Prefs().UseFolder(dir.path());
  EXPECT_EQ(Prefs().FilePath(), FilePath());
  Prefs().SetInt("WasAcceptedAgreement", 1);
  ASSERT_TRUE(Prefs().Save());
  EXPECT_EQ(Reopened().GetInt("WasAcceptedAgreement"), 1);
  Prefs().UseFolder(dir.File("elsewhere"));
  EXPECT_FALSE(Prefs().HasKey("WasAcceptedAgreement")) << "unsaved state is dropped on re-pointing";
  Prefs().UseFolder("");
}

TEST_F(PrefsTest, WritesTheDocumentedShape) {
  store.SetInt("IsMuted", 1);
  store.SetFloat("volume", 0.5f);
  store.SetString("other_event", "x");
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(ReadRaw(FilePath()),
            "{\"ints\":{\"IsMuted\":1},\"floats\":{\"volume\":0.5},\"strings\":{\"other_event\":"
            "\"x\"}}\n");
}

}  // namespace
}  // namespace plimsy::platform
