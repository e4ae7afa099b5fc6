/*
 * Exercises sign-in and the fetching of remote configuration against a local server whose status,
 * body and delay the tests set. A fetch reports where its values came from: the server, the cache
 * file when the server gives no usable answer, or the defaults. The services are process-wide, so
 * the fixture shuts them down before and after each test and points the data and cache folders at
 * a temporary one. Shutting down and signing in again stands for a new run. The tracking test at
 * the end uses none of this.
 */
#include "services/online_services.h"
#include "services/tracking.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>

#include "platform/engine.h"
#include "platform/files.h"
#include "services/product_settings.h"
#include "support/test_http_server.h"
#include "support/test_support.h"

namespace plimsy::platform {
namespace {

using plimsy::testing::ClosedLocalPort;
using plimsy::testing::LogCapture;
using plimsy::testing::ReadRaw;
using plimsy::testing::StepUntilDone;
using plimsy::testing::TempDir;
using plimsy::testing::TestHttpServer;
using plimsy::testing::WriteRaw;

// A configuration server on 127.0.0.1 whose answer each test sets.
class OnlineServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears whatever an earlier test in the same process left signed in or fetched, before the
    // folders change underneath it.
    OnlineServices::Shutdown();
    SetDataFolderOverride(dir.path());
    SetCacheFolderOverride(dir.File("cache"));
    server.server().Post("/config", [this](const httplib::Request& req, httplib::Response& res) {
      // The handler runs on a server thread. The lock is held through the delay as well, so a
      // second request would wait for the first to be answered.
      std::lock_guard lock(mutex);
      ++requests;
      lastBody = req.body;
      lastContentType = req.get_header_value("Content-Type");
      if (answerDelaySeconds > 0) server.HoldUntilReleased(answerDelaySeconds);
      res.status = answerStatus;
      res.set_content(answer, "application/json");
    });
    server.Start();
    ProductSettings::Override("remoteConfigAddress", server.Url("/config").c_str());
  }
  void TearDown() override {
    engine.reset();
    server.Stop();
    OnlineServices::Shutdown();
    ProductSettings::ResetOverrides();
    SetDataFolderOverride({});
    SetCacheFolderOverride({});
  }
  // The remote configuration's cache: in the cache folder, never among the drawings.
  std::string CacheFile() { return JoinPath(CacheFolder(), "remote-config.json"); }

  // No sign-in is needed first, and several tests fetch without one. A task that never finished
  // gives Default, but by then the expectation above has already failed the test, so the two
  // cannot be confused.
  ConfigOrigin Fetch() {
    Task<ConfigOrigin> task =
        RemoteConfigService::Instance().FetchConfigsAsync(UserAttributes{}, AppAttributes{});
    EXPECT_TRUE(StepUntilDone(*engine, task, 15)) << "the fetch must always complete";
    return task.IsDone() ? task.Get() : ConfigOrigin::Default;
  }
  // Initialising must be complete before the sign-in starts, or the sign-in fails. Get() returns
  // nothing useful here; it is called so that an error kept in the task is thrown.
  void SignIn() {
    InitializationOptions options;
    options.SetEnvironmentName("staging");
    Task<void> init = OnlineServices::InitializeAsync(options);
    ASSERT_TRUE(StepUntilDone(*engine, init));
    init.Get();
    Task<void> signIn = AuthenticationService::Instance().SignInAnonymouslyAsync();
    ASSERT_TRUE(StepUntilDone(*engine, signIn));
    signIn.Get();
  }
  RemoteConfigService& config() { return RemoteConfigService::Instance(); }

  TempDir dir;
  std::mutex mutex;
  int requests = 0;
  std::string lastBody, lastContentType;
  // One plain text and one nested object, so that GetString and GetJson each have something to
  // read.
  std::string answer = R"({"google_other_event":"E","google_crosspromo":{"key":"summer"}})";
  int answerStatus = 200;
  double answerDelaySeconds = 0;
  TestHttpServer server;
  // Ended before the server stops, which closes kept-alive connections so that it stops at once.
  std::unique_ptr<HeadlessEngine> engine = std::make_unique<HeadlessEngine>();
};

TEST_F(OnlineServicesTest, AFetchPostsTheEnvironmentAndInstallationIdAndReadsTheValues) {
  SignIn();
  ASSERT_EQ(Fetch(), ConfigOrigin::Remote);
  EXPECT_EQ(lastContentType, "application/json");
  // The parser owns the memory that the parsed element points into, so it must live as long as
  // body is used.
  simdjson::dom::parser parser;
  simdjson::dom::element body;
  ASSERT_EQ(parser.parse(lastBody).get(body), simdjson::SUCCESS) << lastBody;
  EXPECT_EQ(std::string_view(body["environment"]), "staging");
  EXPECT_EQ(std::string_view(body["installationId"]), AuthenticationService::Instance().PlayerId());
  // Minifying first makes the comparison independent of any spacing in the posted body.
  EXPECT_EQ(simdjson::minify(body["userAttributes"]), "{}");
  EXPECT_EQ(simdjson::minify(body["appAttributes"]), "{}");
  EXPECT_EQ(config().GetString("google_other_event", "none"), "E");
  EXPECT_EQ(config().GetJson("google_crosspromo", "{}"), R"({"key":"summer"})");
  EXPECT_EQ(config().GetString("missing", "none"), "none");
}

TEST_F(OnlineServicesTest, TheInstallationIdIsMadeOnceAndKeptAcrossRuns) {
  SignIn();
  std::string id = AuthenticationService::Instance().PlayerId();
  EXPECT_EQ(id.size(), 32u);
  // The file holds the 32 characters followed by one line break, and nothing else.
  EXPECT_EQ(ReadRaw(dir.File("installation-id")), id + "\n");
  OnlineServices::Shutdown();  // the next run
  EXPECT_FALSE(AuthenticationService::Instance().IsSignedIn());
  SignIn();
  EXPECT_EQ(AuthenticationService::Instance().PlayerId(), id);
}

TEST_F(OnlineServicesTest, ADamagedInstallationIdIsReplacedWithOneWarning) {
  // The third entry has the right length of 32 but capital letters, and the last has valid digits
  // but 33 of them, so both the letter case and the exact length have to be checked.
  for (const char* damaged : {"", "not an id", "0123456789ABCDEF0123456789ABCDEF",
                              "\xff\xfe\x00garbage", "0123456789abcdef0123456789abcdef0"}) {
    SCOPED_TRACE(damaged);
    // Without this the id of the round before would still be signed in, and the damaged file might
    // not be read.
    OnlineServices::Shutdown();
    WriteRaw(dir.File("installation-id"), damaged);
    LogCapture log;
    SignIn();
    std::string id = AuthenticationService::Instance().PlayerId();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_NE(id, damaged);
    EXPECT_EQ(log.lines().size(), 1u);
  }
}

TEST_F(OnlineServicesTest, SigningInBeforeInitialisingFails) {
  // SetUp has shut the services down, so nothing is initialised at this point.
  Task<void> signIn = AuthenticationService::Instance().SignInAnonymouslyAsync();
  ASSERT_TRUE(StepUntilDone(*engine, signIn));
  EXPECT_THROW(signIn.Get(), std::runtime_error);
  InitializationOptions blank;
  // A single space is not empty, so a check for an empty name alone would let it through.
  blank.SetEnvironmentName(" ");
  Task<void> init = OnlineServices::InitializeAsync(blank);
  ASSERT_TRUE(StepUntilDone(*engine, init));
  EXPECT_THROW(init.Get(), std::invalid_argument);
}

TEST_F(OnlineServicesTest, WithTheServerDownAfterOneGoodAnswerTheCacheAnswers) {
  SignIn();
  ASSERT_EQ(Fetch(), ConfigOrigin::Remote);
  // A new run, so that the value found below has to come from the cache file and not from the
  // fetch just made.
  OnlineServices::Shutdown();
  SignIn();
  ProductSettings::Override(
      "remoteConfigAddress",
      ("http://127.0.0.1:" + std::to_string(ClosedLocalPort()) + "/").c_str());
  EXPECT_EQ(Fetch(), ConfigOrigin::Cached);
  EXPECT_EQ(config().GetString("google_other_event", "none"), "E");
  EXPECT_EQ(config().LastOrigin(), ConfigOrigin::Cached);
}

// What was fetched is kept in the cache folder, so it never lies among the drawings; the copy
// an earlier version kept in the data folder goes.
TEST_F(OnlineServicesTest, TheAnswerIsCachedOutsideTheDataFolder) {
  WriteRaw(dir.File("remote-config.json"), R"({"google_other_event":"left by an older run"})");
  answer = R"({"google_other_event":"E"})";
  SignIn();
  EXPECT_EQ(Fetch(), ConfigOrigin::Remote);
  // The cache must hold the server's bytes unchanged; a copy that was parsed and written out again
  // could differ in spacing or order.
  EXPECT_EQ(ReadRaw(CacheFile()), answer);
  EXPECT_EQ(CacheFile(), dir.File("cache/remote-config.json"));
  EXPECT_FALSE(std::filesystem::exists(dir.File("remote-config.json")));
}

TEST_F(OnlineServicesTest, NoAddressAnswersDefaultWithoutARequest) {
  ProductSettings::Override("remoteConfigAddress", "");
  // A usable cache is laid out on purpose: with no address even that must be left alone, so "old"
  // may not come back.
  WriteRaw(CacheFile(), R"({"google_other_event":"old"})");
  LogCapture log;
  EXPECT_EQ(Fetch(), ConfigOrigin::Default);
  EXPECT_EQ(requests, 0);
  EXPECT_EQ(config().GetString("google_other_event", "none"), "none");
  EXPECT_TRUE(log.lines().empty());
}

// Bad answers: not used, no crash, at most one line, and the cache (when there is one) or the
// defaults answer instead.
TEST_F(OnlineServicesTest, ABadAnswerGivesTheCachedOrDefaultOriginWithAtMostOneLine) {
  struct Case {
    const char* what;
    std::string body;
    int status;
  };
  // Some rows are wrong in one respect only. The large body is well-formed JSON and fails for its
  // size, with 300 * 1024 = 307200 characters in its text, and the body sent with status 500 would
  // be accepted with 200.
  for (const Case& c : {Case{"not JSON", "<html>hello</html>", 200},
                        Case{"a JSON array", "[1,2,3]", 200}, Case{"a JSON text", "\"value\"", 200},
                        Case{"cut short", R"({"google_other_event":"E)", 200},
                        Case{"too large", "{\"k\":\"" + std::string(300 * 1024, 'x') + "\"}", 200},
                        Case{"a server error", R"({"google_other_event":"E"})", 500},
                        Case{"no content", "", 204}}) {
    SCOPED_TRACE(c.what);
    for (bool withCache : {false, true}) {
      // Removes the file the row before wrote for its second pass, so that the pass without a
      // cache really has none.
      DeleteFile(CacheFile());
      if (withCache) WriteRaw(CacheFile(), R"({"google_other_event":"C"})");
      answer = c.body;
      answerStatus = c.status;
      LogCapture log;
      EXPECT_EQ(Fetch(), withCache ? ConfigOrigin::Cached : ConfigOrigin::Default);
      // The cache says "C" where the refused bodies say "E", so the value shows which source was
      // used.
      EXPECT_EQ(config().GetString("google_other_event", "none"), withCache ? "C" : "none");
      EXPECT_LE(log.lines().size(), 1u);
      if (withCache) {
        EXPECT_EQ(ReadRaw(CacheFile()), R"({"google_other_event":"C"})")
            << "a bad answer never replaces the cache";
      }
    }
  }
}

TEST_F(OnlineServicesTest, ADamagedCacheCountsAsNoCache) {
  // The second entry gives its length of 2 because it begins with a zero byte, at which a plain
  // literal would end. The third is 300 * 1024 opening braces, both very long and never closed.
  for (std::string damaged : {std::string("{\"google_other_event\":"), std::string("\x00\x01", 2),
                              std::string(300 * 1024, '{')}) {
    WriteRaw(CacheFile(), damaged);
    ProductSettings::Override(
        "remoteConfigAddress",
        ("http://127.0.0.1:" + std::to_string(ClosedLocalPort()) + "/").c_str());
    LogCapture log;
    EXPECT_EQ(Fetch(), ConfigOrigin::Default);
    EXPECT_LE(log.Count(LogLevel::Warning), 1);
  }
}

TEST_F(OnlineServicesTest, ASlowServerEndsInTheTimeOutWhileFramesGoOn) {
  // The three times work together: the fetch gives up after 0.3 seconds, the server holds its
  // answer for 5, and the stepping below allows 3. A fetch that waited for the server would
  // therefore fail the test.
  config().SetFetchTimeout(0.3);
  answerDelaySeconds = 5;
  Task<ConfigOrigin> task = config().FetchConfigsAsync(UserAttributes{}, AppAttributes{});
  int64_t framesBefore = engine->FrameCount();
  ASSERT_TRUE(StepUntilDone(*engine, task, 3));
  EXPECT_EQ(task.Get(), ConfigOrigin::Default);
  EXPECT_GT(engine->FrameCount() - framesBefore, 10) << "the frame loop kept running";
  // Lets the held handler go, so that stopping the server need not wait for the rest of the delay.
  server.Release();
}

TEST_F(OnlineServicesTest, ValuesOfTheWrongTypeGiveTheFallback) {
  // In jsonInText the value is a text whose content is itself JSON; brokenJsonInText is the same
  // but cut off before its value.
  answer = R"({"text":"plain","number":7,"flag":true,"nothing":null,"object":{"a":[1,2]},
              "array":[1],"jsonInText":"{\"key\":\"k\"}","brokenJsonInText":"{\"key\":"})";
  ASSERT_EQ(Fetch(), ConfigOrigin::Remote);
  EXPECT_EQ(config().GetString("text", "fb"), "plain");
  for (const char* key : {"number", "flag", "nothing", "object", "array"})
    EXPECT_EQ(config().GetString(key, "fb"), "fb") << key;
  EXPECT_EQ(config().GetJson("object", "fb"), R"({"a":[1,2]})");
  EXPECT_EQ(config().GetJson("array", "fb"), "[1]");
  // The text is unwrapped and the object inside it is returned, as if it had been sent directly.
  EXPECT_EQ(config().GetJson("jsonInText", "fb"), R"({"key":"k"})");
  // A number and a flag are valid JSON too, yet they give the fallback: what GetJson passes on
  // here is an object or an array, sent directly or inside a text.
  for (const char* key : {"text", "number", "flag", "nothing", "brokenJsonInText", "missing"})
    EXPECT_EQ(config().GetJson(key, "fb"), "fb") << key;
}

TEST_F(OnlineServicesTest, TheCompletionIsRaisedAfterTheCallThatStartedIt) {
  std::vector<ConfigOrigin> heard;
  ProductSettings::Override("remoteConfigAddress", "");
  config().FetchConfigs(UserAttributes{}, AppAttributes{});
  // The listener is added after the fetch was started. With no address there is nothing to wait
  // for, so an event raised within the call itself would be missed and the stepping below would
  // wait in vain.
  config().onFetchCompleted.AddListener([&](ConfigOrigin o) { heard.push_back(o); });
  EXPECT_TRUE(heard.empty());
  plimsy::testing::StepUntil(*engine, [&] { return !heard.empty(); });
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0], ConfigOrigin::Default);
}

TEST(Tracking, TheRequestOnlyWarnsOffIos) {
  // Set up before the call, so that the single line counted is the one the request itself writes.
  LogCapture log;
  RequestTrackingAuthorization();
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].level, LogLevel::Warning);
  EXPECT_NE(log.lines()[0].text.find("not iOS"), std::string::npos);
}


}  // namespace
}  // namespace plimsy::platform
