#include "platform/url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace plimsy::platform {
namespace {

using plimsy::testing::LogCapture;

TEST(Url, OnlyAbsoluteWebAddressesWithAHostAreOpened) {
  std::vector<std::string> opened;
  UrlOpener previous = SetUrlOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  for (const char* good :
       {"https://store.example/app?id=1", "http://example.com", "HTTPS://Example.com/Path",
        "https://[::1]:8443/x", "http://127.0.0.1:8080/"}) {
    EXPECT_TRUE(IsWebAddress(good)) << good;
    EXPECT_TRUE(OpenURL(good)) << good;
  }
  EXPECT_EQ(opened.size(), 5u);
  opened.clear();
  LogCapture log;
  for (const char* bad :
       {"", "file:///etc/passwd", "javascript:alert(1)", "market://details", "https://",
        "http:///path", "https://a b.example/", "//example.com", "https://user@example.com/",
        "https://example.com/\n", "ftp://example.com/", "www.example.com"}) {
    EXPECT_FALSE(IsWebAddress(bad)) << bad;
    EXPECT_FALSE(OpenURL(bad)) << bad;
  }
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(log.lines().size(), 12u) << "one line per refused address";
  SetUrlOpener(previous);
}

TEST(Url, TheLogLineNamesOnlyTheScheme) {
  LogCapture log;
  EXPECT_FALSE(OpenURL("mailto:someone@example.com?subject=private"));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].text.find("\"mailto\""), std::string::npos);
  EXPECT_EQ(log.lines()[0].text.find("someone"), std::string::npos);
}

// A huge address is cut short in its log line, and says how long it was.
TEST(Url, AHugeAddressIsCutShortInTheLogLine) {
  const std::string huge = std::string(100000, 'a') + ":rest";
  {
    LogCapture log;
    EXPECT_FALSE(OpenURL(huge));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_LT(log.lines()[0].text.size(), 300u);
    EXPECT_NE(log.lines()[0].text.find("... (100000 characters)"), std::string::npos);
  }
  const std::string host = "https://" + std::string(100000, 'h') + ".example/";
  std::string line = AddressForLog(host);
  EXPECT_EQ(line.substr(0, 20), host.substr(0, 20));
  EXPECT_EQ(line.size(), kMaxLoggedAddress + std::string("... (100017 characters)").size());
  EXPECT_EQ(AddressForLog("https://a b.example/\n"), "https://a?b.example/?");
}

}  // namespace
}  // namespace plimsy::platform
