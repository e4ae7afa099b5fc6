#include "services/our_analytics.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include "services/services_test_support.h"

namespace plimsy {
namespace {


using testing::AnalyticsServer;
using testing::LogCapture;
using testing::ReceivedEvent;

class OurAnalyticsTest : public testing::ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    server.Start();
    ProductSettings::Override("analyticsEndpoint", server.Url("").c_str());
    analytics = platform::GameObject::Create("analytics")->AddComponent<OurAnalytics>();
  }
  void TearDown() override {
    ServicesTest::TearDown();
    server.Stop();
  }
  // Sends one event and waits until the server has it.
  ReceivedEvent SendAndReceive(std::string_view name, const AnalyticsProperties& properties) {
    size_t before = server.Events().size();
    analytics->LogAnalytics(name, properties);
    EXPECT_TRUE(StepUntil([&] { return server.Events().size() > before; }));
    std::vector<ReceivedEvent> events = server.Events();
    return events.size() > before ? events.back() : ReceivedEvent{};
  }

  AnalyticsServer server;
  OurAnalytics* analytics = nullptr;
};

TEST_F(OurAnalyticsTest, AnEventArrivesAsExactlyItsNameAndProperties) {
  ReceivedEvent e = SendAndReceive("E_properties", {{"crossPromo", "summer"}});
  EXPECT_EQ(e.plaintext, R"({"eventName":"E_properties","custom_params":{"crossPromo":"summer"}})");
  simdjson::dom::parser parser;
  simdjson::dom::element json;
  ASSERT_EQ(parser.parse(e.plaintext).get(json), simdjson::SUCCESS);
  EXPECT_EQ(std::string_view(json["eventName"]), "E_properties");
  EXPECT_EQ(std::string_view(json["custom_params"]["crossPromo"]), "summer");
  EXPECT_EQ(json.get_object().size(), 2u);
  EXPECT_EQ(json["custom_params"].get_object().size(), 1u);
}

TEST_F(OurAnalyticsTest, PropertiesKeepTheirOrderAndLoseQuotesAndBackslashes) {
  struct Case {
    AnalyticsProperties properties;
    const char* customParams;
  };
  for (const Case& c : {
           Case{{{"zeta", "1"}, {"alpha", "2"}}, R"({"zeta":"1","alpha":"2"})"},
           Case{{{"name", "it's"}}, R"({"name":"its"})"},
           Case{{{"path", "a\\b\\\\c"}}, R"({"path":"abc"})"},
           Case{{{"say", "\"hi\""}}, R"({"say":"hi"})"},
           Case{{{"o'k", "x"}, {"w\\x", "y"}}, R"({"ok":"x","wx":"y"})"},
           Case{{{"emoji", "sun \xe2\x98\x80"}}, "{\"emoji\":\"sun \xe2\x98\x80\"}"},
       }) {
    ReceivedEvent e = SendAndReceive("Ev", c.properties);
    EXPECT_EQ(e.plaintext,
              std::string("{\"eventName\":\"Ev\",\"custom_params\":") + c.customParams + "}");
    simdjson::dom::parser parser;
    simdjson::dom::element json;
    EXPECT_EQ(parser.parse(e.plaintext).get(json), simdjson::SUCCESS) << e.plaintext;
  }
}

TEST_F(OurAnalyticsTest, TheBodyIsPrintableBase64TextWithTheOriginHeader) {
  ReceivedEvent e = SendAndReceive("E_properties", {{"crossPromo", std::string(100, 'v')}});
  EXPECT_EQ(e.contentType, "text/plain");
  EXPECT_EQ(e.origin, "test-runtime");
  ASSERT_FALSE(e.body.empty());
  EXPECT_EQ(e.body.size() % 4, 0u);
  for (char c : e.body) EXPECT_TRUE(c > 0x20 && c < 0x7f) << int(c);
  EXPECT_EQ(KelvarinAES::AesEncrypt(e.plaintext, testing::kTestPayloadKey), e.body)
      << "decrypting and encrypting again gives the same body";
}

TEST_F(OurAnalyticsTest, TheKeyFromTheEnvironmentWinsAndIsNeverLogged) {
  setenv("PLIMSY_ANALYTICS_KEY", testing::kTestPayloadKey, 1);
  ProductSettings::Override("analyticsPayloadKey", "another-16-chars");
  LogCapture log;
  OurAnalytics* fresh = platform::GameObject::Create("a2")->AddComponent<OurAnalytics>();
  fresh->LogAnalytics("Ev", {{"p", "v"}});
  ASSERT_TRUE(StepUntil([&] { return !server.Events().empty(); }));
  EXPECT_EQ(server.Events()[0].plaintext, R"({"eventName":"Ev","custom_params":{"p":"v"}})");
  for (const auto& line : log.lines()) {
    EXPECT_EQ(line.text.find(testing::kTestPayloadKey), std::string::npos);
    EXPECT_EQ(line.text.find("another-16-chars"), std::string::npos);
  }
}

TEST_F(OurAnalyticsTest, AKeyOfTheWrongLengthTurnsAnalyticsOffWithOneLine) {
  for (const char* key : {"", "short", "0123456789abcdef0",
                          "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
                          "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"}) {
    SCOPED_TRACE(key);
    ProductSettings::Override("analyticsPayloadKey", key);
    LogCapture log;
    OurAnalytics* off = platform::GameObject::Create("off")->AddComponent<OurAnalytics>();
    off->LogAnalytics("Ev", {{"p", "v"}});
    off->LogAnalytics("Ev", {{"p", "v"}});
    EXPECT_FALSE(off->IsEnabled());
    EXPECT_EQ(off->InFlightCount(), 0u);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, platform::LogLevel::Info);
    if (*key) {
      EXPECT_EQ(log.lines()[0].text.find(key), std::string::npos);
    }
  }
  engine->StepFrames(5);
  EXPECT_TRUE(server.Events().empty());
}

TEST_F(OurAnalyticsTest, NoEndpointOrADevelopmentHostSendsNothing) {
  ProductSettings::Override("analyticsEndpoint", "");
  OurAnalytics* noEndpoint = platform::GameObject::Create("n")->AddComponent<OurAnalytics>();
  EXPECT_FALSE(noEndpoint->IsEnabled());
  ProductSettings::Override("analyticsEndpoint", server.Url("").c_str());
  ProductSettings::Override("developmentHost", true);
  OurAnalytics* development = platform::GameObject::Create("d")->AddComponent<OurAnalytics>();
  development->LogAnalytics("Ev", {{"p", "v"}});
  EXPECT_FALSE(development->IsEnabled());
  engine->StepFrames(5);
  EXPECT_TRUE(server.Events().empty());
}

TEST_F(OurAnalyticsTest, AnUnreachableEndpointChangesNothing) {
  ProductSettings::Override(
      "analyticsEndpoint",
      ("http://127.0.0.1:" + std::to_string(testing::ClosedLocalPort())).c_str());
  OurAnalytics* lost = platform::GameObject::Create("lost")->AddComponent<OurAnalytics>();
  LogCapture log;
  lost->LogAnalytics("Ev", {{"p", "v"}});
  lost->LogAnalytics("Ev2", {{"p", "v"}});
  EXPECT_TRUE(StepUntil([&] { return lost->InFlightCount() == 0; }));
  EXPECT_EQ(log.Count(platform::LogLevel::Error), 0);
  EXPECT_EQ(platform::ActiveHttpTransferCount(), 0);
}

TEST_F(OurAnalyticsTest, SeveralEventsAreInFlightAtOnceAndStopWithTheirSender) {
  analytics->LogAnalytics("A", {{"p", "1"}});
  analytics->LogAnalytics("B", {{"p", "2"}});
  EXPECT_EQ(analytics->InFlightCount(), 2u);
  ASSERT_TRUE(StepUntil([&] { return server.Events().size() == 2; }));
  analytics->LogAnalytics("C", {{"p", "3"}});
  analytics->gameObject().SetActive(false);
  EXPECT_EQ(analytics->InFlightCount(), 0u);
  EXPECT_EQ(platform::ActiveHttpTransferCount(), 0) << "the request was cancelled";
}

TEST_F(OurAnalyticsTest, AnEventWithoutPropertiesIsRefused) {
  LogCapture log;
  analytics->LogAnalytics("Ev", {});
  EXPECT_EQ(analytics->InFlightCount(), 0u);
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(OurAnalytics::ConvertDictToString({{"a", "b"}}), "{\"a\":\"b");
}

}  // namespace
}  // namespace plimsy
