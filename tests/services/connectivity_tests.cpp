/*
 * Checks how a connectivity probe turns an HTTP outcome into a yes or a no. A test server counts
 * the requests that reach it, while a headless engine is stepped until the probe's task completes.
 * Some tests give the probe an address and a time-out directly; others go through the product
 * settings, whose overrides the fixture resets after each test. The last test stands outside the
 * fixture because it needs a process with no engine.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include "platform/engine.h"
#include "platform/http.h"
#include "services/product_settings.h"
#include "support/test_http_server.h"
#include "support/test_support.h"
#include "services/connectivity.h"

namespace plimsy::Utilities {
namespace {

using platform::HeadlessEngine;

using platform::Task;
using plimsy::testing::ClosedLocalPort;
using plimsy::testing::LogCapture;
using plimsy::testing::StepUntilDone;
using plimsy::testing::TestHttpServer;

class ConnectivityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.server().Get(R"(/status/(\d+))",
                        [this](const httplib::Request& req, httplib::Response& res) {
                          ++requests;
                          // httplib sends HEAD requests to the handlers registered with Get, so
                          // the method has to be told apart in here.
                          if (req.method == "HEAD") ++headRequests;
                          res.status = std::stoi(req.matches[1]);
                        });
    server.server().Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      // Counted before the hold, so a test can see that the request arrived even though its probe
      // has given up by then.
      ++requests;
      server.HoldUntilReleased(10);
      res.status = 200;
    });
    server.Start();
  }
  void TearDown() override { ProductSettings::ResetOverrides(); }

  bool Probe(const std::string& url, double timeoutSeconds) {
    Task<bool> probe = ProbeAsync(url, timeoutSeconds);
    // EXPECT is used because ASSERT cannot appear in a function that returns a value. The IsDone()
    // check below then keeps Get() away from an unfinished task, and the helper answers false.
    EXPECT_TRUE(StepUntilDone(engine, probe)) << "the probe did not finish";
    return probe.IsDone() && probe.Get();
  }
  bool ProbeThroughTheSettings() {
    Task<bool> probe = IsConnectedToInternetAsync();
    EXPECT_TRUE(StepUntilDone(engine, probe)) << "the probe did not finish";
    return probe.IsDone() && probe.Get();
  }

  // Destroyed from the bottom up: the engine closes its connections before the server stops.
  std::atomic<int> requests{0};
  // Atomic like the counter above, because httplib runs the handlers on its own threads while the
  // test reads from another.
  std::atomic<int> headRequests{0};
  TestHttpServer server;
  LogCapture log;
  HeadlessEngine engine;
};

TEST_F(ConnectivityTest, OnlyStatus200CountsAsConnected) {
  struct Case {
    int status;
    bool connected;
  };
  // 201 and 204 are successes in HTTP, so a check that accepted the whole 2xx range would fail
  // here.
  const Case cases[] = {{200, true},  {201, false}, {204, false}, {301, false},
                        {404, false}, {500, false}, {503, false}};
  for (const Case& c : cases)
    EXPECT_EQ(Probe(server.Url("/status/" + std::to_string(c.status)), 5), c.connected)
        << "status " << c.status;
  EXPECT_EQ(headRequests.load(), static_cast<int>(std::size(cases))) << "each probe is a HEAD";
}

TEST_F(ConnectivityTest, ARefusedConnectionOrASlowAnswerIsNotConnected) {
  // A refused connection never reaches the server, so the count of 1 below belongs to the slow
  // request alone.
  EXPECT_FALSE(Probe("http://127.0.0.1:" + std::to_string(ClosedLocalPort()) + "/", 5));
  EXPECT_FALSE(Probe(server.Url("/slow"), 0.3));
  EXPECT_EQ(requests.load(), 1);
  server.Release();
}

TEST_F(ConnectivityTest, TheAsyncCheckProbesTheProductsAddress) {
  ASSERT_TRUE(ProductSettings::Override("probeAddress", server.Url("/status/200")));
  EXPECT_TRUE(ProbeThroughTheSettings());
  // Only the address changes between the two calls, so the second answer shows that neither the
  // address nor the first result is held over.
  ASSERT_TRUE(ProductSettings::Override("probeAddress", server.Url("/status/204")));
  EXPECT_FALSE(ProbeThroughTheSettings());
  EXPECT_EQ(headRequests.load(), 2);
  EXPECT_EQ(platform::ActiveHttpTransferCount(), 0) << "the request is released";
}

// A development host, and a build with no probe address (the desktop's shipped settings),
// answer from the interfaces and send nothing anywhere.
TEST_F(ConnectivityTest, ADevelopmentHostOrNoProbeAddressAnswersFromTheInterfaces) {
  struct Case {
    const char* what;
    std::string address;
    bool developmentHost;
  };
  // The first address would answer 500 and be counted, so a probe sent by mistake shows up in the
  // request count at the end.
  for (const Case& c : {Case{"a development host", server.Url("/status/500"), true},
                        Case{"no probe address", "", false}}) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(ProductSettings::Override("probeAddress", c.address));
    ASSERT_TRUE(ProductSettings::Override("developmentHost", c.developmentHost));
    Task<bool> probe = IsConnectedToInternetAsync();
    probe.Start();
    ASSERT_TRUE(probe.IsDone()) << "answers without waiting for a frame";
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // The expected value is asked for at run time, because it depends on the network interfaces of
    // the machine running the test.
    EXPECT_EQ(probe.Get(), IsConnectedToInternet());
#pragma GCC diagnostic pop
    EXPECT_EQ(platform::ActiveHttpTransferCount(), 0);
  }
  EXPECT_EQ(requests.load(), 0);
}

TEST(Connectivity, AProbeWithNoEngineRunningFailsToTheCaller) {
  // A precondition: an engine left alive by another test would let the probe start normally.
  ASSERT_EQ(platform::Engine::CurrentOrNull(), nullptr);
  Task<bool> probe = ProbeAsync("http://127.0.0.1:1/", 1);
  probe.Start();
  ASSERT_TRUE(probe.IsDone());
  // The error is kept in the task and thrown by Get(). Start() stands outside the check, so an
  // exception from there would fail the test.
  EXPECT_THROW(probe.Get(), std::logic_error);
}

}  // namespace
}  // namespace plimsy::Utilities
