/*
 * Checks where a product setting's value comes from: an override first, then the JSON file, then
 * the default. The file is the one named by the environment variable, or the repository's own when
 * the variable is unset. UseFile writes a file, points the variable at it and calls Reload; the
 * file is then read at the next lookup, which is why a LogCapture created after UseFile still sees
 * the messages about it. Overrides outlive a reload and have to be reset separately.
 */
#include "services/product_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "util/json_text.h"
#include "support/test_support.h"

namespace plimsy::platform {
namespace {

using plimsy::testing::LogCapture;
using plimsy::testing::TempDir;

// Points $PLIMSY_PRODUCT_SETTINGS at files of the test's own, and puts everything back after.
class ProductSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied into a string because the pointer from getenv may no longer be valid
    // once the variable is changed.
    if (const char* v = std::getenv("PLIMSY_PRODUCT_SETTINGS")) saved = v;
    unsetenv("PLIMSY_PRODUCT_SETTINGS");
    ProductSettings::Reload();
  }
  void TearDown() override {
    if (saved)
      setenv("PLIMSY_PRODUCT_SETTINGS", saved->c_str(), 1);
    else
      unsetenv("PLIMSY_PRODUCT_SETTINGS");
    // Reload alone would leave this test's overrides in force for the next one. The variable is
    // restored before the reload, so the next lookup goes to the right file.
    ProductSettings::ResetOverrides();
    ProductSettings::Reload();
  }
  void UseFile(const std::string& content) {
    // The stream is a temporary that closes at the end of this statement, so the content is
    // written out before the reload. Each call replaces the previous content.
    std::ofstream(dir.File("product.json")) << content;
    setenv("PLIMSY_PRODUCT_SETTINGS", dir.File("product.json").c_str(), 1);
    ProductSettings::Reload();
  }

  // Empty means the variable was not set, which TearDown restores differently from a variable set
  // to an empty text.
  std::optional<std::string> saved;
  TempDir dir;
};

TEST_F(ProductSettingsTest, TheRepositorysFileIsReadByDefaultAndIsClean) {
  // Capturing starts before the first lookup, so messages from reading the file are included.
  LogCapture log;
  EXPECT_EQ(ProductSettings::SourcePath(), PLIMSY_SOURCE_DIR "/config/product.json");
  EXPECT_EQ(ProductSettings::GetString("drawingFileModuleTag"), "Plimsy");
  EXPECT_EQ(ProductSettings::GetString("dataFolder"), "");
  EXPECT_FALSE(ProductSettings::GetBool("developmentHost"));
  EXPECT_TRUE(log.lines().empty()) << "no unknown or mistyped key";
}

// The desktop build is sold in no store, so a family is never asked for a rating, and nothing
// is sent to a host that only stands in for a real one.
TEST_F(ProductSettingsTest, TheShippedFileNamesNoStoreAndNoPlaceholderHost) {
  EXPECT_EQ(ProductSettings::SourcePath(), PLIMSY_SOURCE_DIR "/config/product.json");
  EXPECT_EQ(ProductSettings::GetString("targetStore"), "");
  EXPECT_EQ(ProductSettings::GetString("ratingAddress"), "");
  EXPECT_EQ(ProductSettings::GetString("probeAddress"), "");
  for (const char* key :
       {"probeAddress", "analyticsEndpoint", "remoteConfigAddress", "ratingAddress"})
    EXPECT_EQ(ProductSettings::GetString(key).find("example."), std::string::npos) << key;
}

TEST_F(ProductSettingsTest, TheFileOverridesDefaultsAndBadEntriesAreLoggedOnceAndIgnored) {
  UseFile(R"({
    "_comment": "ignored quietly",
    "probeAddress": "https://probe.test/ok",
    "developmentHost": true,
    "drawingFileModuleTag": 7,
    "noSuchKey": "x"
  })");
  // Two lines are expected from this file: one for the number given to a text key and one for the
  // unknown key. The key that starts with an underscore is passed over without a message.
  LogCapture log;
  EXPECT_EQ(ProductSettings::GetString("probeAddress"), "https://probe.test/ok");
  EXPECT_TRUE(ProductSettings::GetBool("developmentHost"));
  EXPECT_EQ(ProductSettings::GetString("drawingFileModuleTag"), "Plimsy") << "default kept";
  // The repeated lookup shows that a bad entry is logged when the file is read and not each time
  // its key is asked for.
  EXPECT_EQ(ProductSettings::GetString("drawingFileModuleTag"), "Plimsy");
  EXPECT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.CountContaining("drawingFileModuleTag"), 1);
  EXPECT_EQ(log.CountContaining("noSuchKey"), 1);
  EXPECT_EQ(ProductSettings::SourcePath(), dir.File("product.json"));
}

TEST_F(ProductSettingsTest, AMissingOrDamagedFileGivesTheDefaults) {
  // In turn: an empty file, an object cut short, an array in place of an object, and a whole
  // object followed by stray text. The empty SourcePath shows that the file is refused as a whole
  // and not used up to the point of damage.
  for (const char* content : {"", "{", "[\"probeAddress\"]", "{\"probeAddress\":\"a\"} x"}) {
    SCOPED_TRACE(content);
    UseFile(content);
    LogCapture log;
    EXPECT_EQ(ProductSettings::GetString("probeAddress"), "");
    EXPECT_EQ(ProductSettings::SourcePath(), "");
  }
  setenv("PLIMSY_PRODUCT_SETTINGS", dir.File("missing.json").c_str(), 1);
  ProductSettings::Reload();
  LogCapture log;
  EXPECT_EQ(ProductSettings::GetString("drawingFileModuleTag"), "Plimsy");
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

TEST_F(ProductSettingsTest, OverridesWinUntilReset) {
  UseFile(R"({"probeAddress": "https://from.file/"})");
  // A string literal must select the text overload, not the bool one.
  EXPECT_TRUE(ProductSettings::Override("probeAddress", "http://127.0.0.1:1/"));
  EXPECT_TRUE(ProductSettings::Override("developmentHost", true));
  EXPECT_EQ(ProductSettings::GetString("probeAddress"), "http://127.0.0.1:1/");
  EXPECT_TRUE(ProductSettings::GetBool("developmentHost"));
  // Reading the file again does not bring its address back, because the override still stands in
  // front of it.
  ProductSettings::Reload();
  EXPECT_EQ(ProductSettings::GetString("probeAddress"), "http://127.0.0.1:1/") << "kept on reload";
  ProductSettings::ResetOverrides();
  EXPECT_EQ(ProductSettings::GetString("probeAddress"), "https://from.file/");
  // The file has no entry for this key, so without the override the default answers.
  EXPECT_FALSE(ProductSettings::GetBool("developmentHost"));
}

TEST_F(ProductSettingsTest, MisuseIsAnErrorWithANeutralAnswer) {
  LogCapture log;
  // The refusals are an unknown key, a text for a bool key, a bool for a text key and a number for
  // a text key. The text "true" is not converted to a bool.
  EXPECT_FALSE(ProductSettings::Override("noSuchKey", "x"));
  EXPECT_FALSE(ProductSettings::Override("developmentHost", "true"));
  EXPECT_FALSE(ProductSettings::Override("probeAddress", false));
  EXPECT_FALSE(ProductSettings::Override("probeAddress", 3));
  EXPECT_EQ(log.Count(LogLevel::Error), 4);
  // Cleared so that the next count covers lookups only. Three of them misuse a key; the fourth is
  // correct, logs no error and shows that the refused overrides left no value behind.
  log.Clear();
  EXPECT_EQ(ProductSettings::GetString("noSuchKey"), "");
  EXPECT_FALSE(ProductSettings::GetBool("probeAddress"));
  EXPECT_EQ(ProductSettings::GetInt("developmentHost"), 0);
  EXPECT_EQ(ProductSettings::GetString("probeAddress"), "");
  EXPECT_EQ(log.Count(LogLevel::Error), 3);
}

// A value of the right type that breaks its key's rule keeps the default, with one line that
// names the file and the key (a module tag with a blank at either end used to reach the
// drawing-file writer, which refuses it by throwing, at the start of every mode).
TEST_F(ProductSettingsTest, AValueThatBreaksItsKeysRuleKeepsTheDefaultWithOneLine) {
  struct Case {
    const char* key;
    const char* value;
    const char* expected;
  };
  for (const Case& c : {
           Case{"drawingFileModuleTag", " Plimsy", "Plimsy"},
           Case{"drawingFileModuleTag", "Plimsy ", "Plimsy"},
           Case{"drawingFileModuleTag", "\tPlimsy", "Plimsy"},
           Case{"drawingFileModuleTag", "", "Plimsy"},
           Case{"probeAddress", "ftp://probe.test/", ""},
           Case{"ratingAddress", "javascript:alert(1)", ""},
           Case{"remoteConfigAddress", "file:///etc/passwd", ""},
           Case{"analyticsEndpoint", "https://", ""},
           Case{"targetStore", "SomeStore", ""},
           Case{"environment", " production", "production"},
       }) {
    SCOPED_TRACE(std::string(c.key) + " = \"" + c.value + "\"");
    std::string file = std::string("{\"") + c.key + "\": ";
    // The value is escaped because a raw tab inside a JSON string is invalid: the whole file would
    // then be refused, and the rule for the one key would go untested.
    AppendJsonString(file, c.value);
    UseFile(file + "}");
    LogCapture log;
    EXPECT_EQ(ProductSettings::GetString(c.key), c.expected);
    EXPECT_EQ(ProductSettings::GetString(c.key), c.expected);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].text.find(dir.File("product.json")), std::string::npos);
    EXPECT_NE(log.lines()[0].text.find(c.key), std::string::npos);
    // Tried after the line count, so nothing it logs can be mistaken for the message about the
    // file.
    EXPECT_FALSE(ProductSettings::Override(c.key, c.value)) << "an override obeys the rule too";
  }
}

TEST_F(ProductSettingsTest, TheServicesSettingsHaveSafeDefaults) {
  // An empty object rather than the repository's file, so the answers below can only be the
  // defaults. The parental gate is on unless a file or an override turns it off.
  UseFile("{}");
  EXPECT_EQ(ProductSettings::GetString("analyticsEndpoint"), "");
  EXPECT_EQ(ProductSettings::GetString("analyticsPayloadKey"), "") << "no key is built in";
  EXPECT_EQ(ProductSettings::GetString("remoteConfigAddress"), "");
  EXPECT_EQ(ProductSettings::GetString("environment"), "production");
  EXPECT_EQ(ProductSettings::GetString("targetStore"), "") << "in no store";
  EXPECT_EQ(ProductSettings::GetString("probeAddress"), "") << "no probe";
  EXPECT_TRUE(ProductSettings::GetBool("parentalGate"));
}

}  // namespace
}  // namespace plimsy::platform
