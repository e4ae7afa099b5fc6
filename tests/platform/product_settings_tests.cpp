#include "platform/product_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "support/test_support.h"

namespace plimsy::platform {
namespace {

using plimsy::testing::LogCapture;
using plimsy::testing::TempDir;

// Points $PLIMSY_PRODUCT_SETTINGS at files of the test's own, and puts everything back after.
class ProductSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* v = std::getenv("PLIMSY_PRODUCT_SETTINGS")) saved = v;
    unsetenv("PLIMSY_PRODUCT_SETTINGS");
    ProductSettings::Reload();
  }
  void TearDown() override {
    if (saved)
      setenv("PLIMSY_PRODUCT_SETTINGS", saved->c_str(), 1);
    else
      unsetenv("PLIMSY_PRODUCT_SETTINGS");
    ProductSettings::ResetOverrides();
    ProductSettings::Reload();
  }
  void UseFile(const std::string& content) {
    std::ofstream(dir.File("product.json")) << content;
    setenv("PLIMSY_PRODUCT_SETTINGS", dir.File("product.json").c_str(), 1);
    ProductSettings::Reload();
  }

  std::optional<std::string> saved;
  TempDir dir;
};

TEST_F(ProductSettingsTest, TheRepositorysFileIsReadByDefaultAndIsClean) {
  LogCapture log;
  EXPECT_EQ(ProductSettings::SourcePath(), PLIMSY_SOURCE_DIR "/config/product.json");
  EXPECT_EQ(ProductSettings::GetString("probeAddress"), "https://www.example.com/");
  EXPECT_EQ(ProductSettings::GetString("drawingFileModuleTag"), "Plimsy");
  EXPECT_EQ(ProductSettings::GetString("dataFolder"), "");
  EXPECT_FALSE(ProductSettings::GetBool("developmentHost"));
  EXPECT_TRUE(log.lines().empty()) << "no unknown or mistyped key";
}

TEST_F(ProductSettingsTest, TheFileOverridesDefaultsAndBadEntriesAreLoggedOnceAndIgnored) {
  UseFile(R"({
    "_comment": "ignored quietly",
    "probeAddress": "https://probe.test/ok",
    "developmentHost": true,
    "drawingFileModuleTag": 7,
    "noSuchKey": "x"
  })");
  LogCapture log;
  EXPECT_EQ(ProductSettings::GetString("probeAddress"), "https://probe.test/ok");
  EXPECT_TRUE(ProductSettings::GetBool("developmentHost"));
  EXPECT_EQ(ProductSettings::GetString("drawingFileModuleTag"), "Plimsy") << "default kept";
  EXPECT_EQ(ProductSettings::GetString("drawingFileModuleTag"), "Plimsy");
  EXPECT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.CountContaining("drawingFileModuleTag"), 1);
  EXPECT_EQ(log.CountContaining("noSuchKey"), 1);
  EXPECT_EQ(ProductSettings::SourcePath(), dir.File("product.json"));
}

TEST_F(ProductSettingsTest, AMissingOrDamagedFileGivesTheDefaults) {
  for (const char* content : {"", "{", "[\"probeAddress\"]", "{\"probeAddress\":\"a\"} x"}) {
    SCOPED_TRACE(content);
    UseFile(content);
    LogCapture log;
    EXPECT_EQ(ProductSettings::GetString("probeAddress"), "https://www.example.com/");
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
  ProductSettings::Reload();
  EXPECT_EQ(ProductSettings::GetString("probeAddress"), "http://127.0.0.1:1/") << "kept on reload";
  ProductSettings::ResetOverrides();
  EXPECT_EQ(ProductSettings::GetString("probeAddress"), "https://from.file/");
  EXPECT_FALSE(ProductSettings::GetBool("developmentHost"));
}

TEST_F(ProductSettingsTest, MisuseIsAnErrorWithANeutralAnswer) {
  LogCapture log;
  EXPECT_FALSE(ProductSettings::Override("noSuchKey", "x"));
  EXPECT_FALSE(ProductSettings::Override("developmentHost", "true"));
  EXPECT_FALSE(ProductSettings::Override("probeAddress", false));
  EXPECT_FALSE(ProductSettings::Override("probeAddress", 3));
  EXPECT_EQ(log.Count(LogLevel::Error), 4);
  log.Clear();
  EXPECT_EQ(ProductSettings::GetString("noSuchKey"), "");
  EXPECT_FALSE(ProductSettings::GetBool("probeAddress"));
  EXPECT_EQ(ProductSettings::GetInt("developmentHost"), 0);
  EXPECT_EQ(ProductSettings::GetString("probeAddress"), "https://www.example.com/");
  EXPECT_EQ(log.Count(LogLevel::Error), 3);
}

}  // namespace
}  // namespace plimsy::platform
