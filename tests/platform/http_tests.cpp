#include "platform/http.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/engine.h"
#include "support/test_http_server.h"
#include "support/test_support.h"

namespace plimsy::platform {
namespace {

using plimsy::testing::ClosedLocalPort;
using plimsy::testing::LogCapture;
using plimsy::testing::StepUntil;
using plimsy::testing::StepUntilDone;
using plimsy::testing::TestHttpServer;
using namespace std::string_literals;

// Sends one request on a fresh headless engine and returns the response.
HttpResponse Send(HeadlessEngine& engine, HttpRequest request) {
  Task<HttpResponse> task = SendAsync(std::move(request));
  EXPECT_TRUE(StepUntilDone(engine, task)) << "the request did not finish";
  return task.IsDone() ? task.Get() : HttpResponse{};
}

class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.server().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello there", "text/plain");
    });
    server.server().Get(R"(/status/(\d+))",
                        [](const httplib::Request& req, httplib::Response& res) {
                          res.status = std::stoi(req.matches[1]);
                          if (res.status == 301) res.set_header("Location", "/hello");
                        });
    server.server().Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      postedBody = req.body;
      postedContentType = req.get_header_value("Content-Type");
      postedHeader = req.get_header_value("X-Plimsy-Key");
      res.status = 201;
      res.set_content("made", "text/plain");
    });
    server.server().Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      ++slowRequests;
      server.HoldUntilReleased(10);
      res.set_content("late", "text/plain");
    });
    server.server().Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(4096, 'x'), "text/plain");
    });
    server.server().set_logger(
        [this](const httplib::Request&, const httplib::Response&) { ++requests; });
    server.Start();
  }

  // What the handlers record; declared before the server, which stops (and so ends its
  // handlers) first.
  std::mutex mutex;
  std::string postedBody, postedContentType, postedHeader;
  std::atomic<int> slowRequests{0};
  std::atomic<int> requests{0};
  TestHttpServer server;
};

TEST_F(HttpTest, HeadAnswersWithTheStatusAndNoBody) {
  HeadlessEngine engine;
  HttpResponse r = Send(engine, HttpRequest::Head(server.Url("/hello"), 5));
  EXPECT_EQ(r.outcome, HttpOutcome::Success);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "");
  EXPECT_EQ(r.error, "");
}

TEST_F(HttpTest, GetAnswersWithTheBody) {
  HeadlessEngine engine;
  HttpResponse r = Send(engine, HttpRequest::Get(server.Url("/hello")));
  EXPECT_EQ(r.outcome, HttpOutcome::Success);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "hello there");
}

TEST_F(HttpTest, PostSendsItsBodyContentTypeAndHeaders) {
  HeadlessEngine engine;
  std::string body = "payload with \0 a zero byte"s;
  body += std::string(3000, 'b');  // large enough that curl would ask "Expect: 100-continue"
  HttpRequest request = HttpRequest::Post(server.Url("/echo"), body, "text/plain");
  request.AddHeader("X-Plimsy-Key", "value-1");
  HttpResponse r = Send(engine, std::move(request));
  EXPECT_EQ(r.outcome, HttpOutcome::Success);
  EXPECT_EQ(r.status, 201);
  EXPECT_EQ(r.body, "made");
  std::lock_guard lock(mutex);
  EXPECT_EQ(postedBody, body);
  EXPECT_EQ(postedContentType, "text/plain");
  EXPECT_EQ(postedHeader, "value-1");
}

TEST_F(HttpTest, TheStatusDecidesBetweenSuccessAndProtocolError) {
  struct Case {
    int status;
    HttpOutcome outcome;
  };
  const Case cases[] = {
      {200, HttpOutcome::Success},       {204, HttpOutcome::Success},
      {301, HttpOutcome::Success},       {399, HttpOutcome::Success},
      {400, HttpOutcome::ProtocolError}, {404, HttpOutcome::ProtocolError},
      {500, HttpOutcome::ProtocolError}, {503, HttpOutcome::ProtocolError},
  };
  HeadlessEngine engine;
  LogCapture log;
  for (const Case& c : cases) {
    HttpResponse r =
        Send(engine, HttpRequest::Get(server.Url("/status/" + std::to_string(c.status))));
    EXPECT_EQ(r.outcome, c.outcome) << "status " << c.status;
    EXPECT_EQ(r.status, c.status);
  }
}

TEST_F(HttpTest, RedirectsAreFollowedOnlyWhenAskedFor) {
  HeadlessEngine engine;
  HttpResponse plain = Send(engine, HttpRequest::Get(server.Url("/status/301")));
  EXPECT_EQ(plain.status, 301);
  HttpRequest follow = HttpRequest::Get(server.Url("/status/301"));
  follow.SetMaxRedirects(3);
  HttpResponse followed = Send(engine, std::move(follow));
  EXPECT_EQ(followed.outcome, HttpOutcome::Success);
  EXPECT_EQ(followed.status, 200);
  EXPECT_EQ(followed.body, "hello there");
}

TEST_F(HttpTest, ARefusedConnectionIsAConnectionError) {
  HeadlessEngine engine;
  LogCapture log;
  std::string url = "http://127.0.0.1:" + std::to_string(ClosedLocalPort()) + "/";
  HttpResponse r = Send(engine, HttpRequest::Head(url, 5));
  EXPECT_EQ(r.outcome, HttpOutcome::ConnectionError);
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.error.empty());
  EXPECT_EQ(log.CountContaining("HTTP HEAD"), 1);
}

TEST_F(HttpTest, AnAnswerSlowerThanTheTimeOutIsAConnectionError) {
  HeadlessEngine engine;
  LogCapture log;
  auto started = std::chrono::steady_clock::now();
  HttpResponse r = Send(engine, HttpRequest::Head(server.Url("/slow"), 0.3));
  EXPECT_EQ(r.outcome, HttpOutcome::ConnectionError);
  EXPECT_EQ(r.status, 0);
  // The transfer ended on its time-out, long before the handler would have answered.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
}

TEST_F(HttpTest, ABodyLargerThanTheLimitIsAProtocolError) {
  HeadlessEngine engine;
  LogCapture log;
  HttpRequest request = HttpRequest::Get(server.Url("/big"));
  request.SetMaxResponseBytes(1000);
  HttpResponse r = Send(engine, std::move(request));
  EXPECT_EQ(r.outcome, HttpOutcome::ProtocolError);
  EXPECT_EQ(r.body, "");
  HttpRequest roomy = HttpRequest::Get(server.Url("/big"));
  roomy.SetMaxResponseBytes(4096);
  EXPECT_EQ(Send(engine, std::move(roomy)).body.size(), 4096u);
}

TEST_F(HttpTest, MalformedRequestsAreRefusedWithoutReachingTheServer) {
  struct Case {
    const char* what;
    HttpRequest request;
  };
  HttpRequest headerWithLineBreak = HttpRequest::Get(server.Url("/hello"));
  headerWithLineBreak.AddHeader("X-A", "one\r\nX-Injected: two");
  HttpRequest headerNameWithColon = HttpRequest::Get(server.Url("/hello"));
  headerNameWithColon.AddHeader("X:A", "one");
  Case cases[] = {
      {"header value with a line break", std::move(headerWithLineBreak)},
      {"header name with a colon", std::move(headerNameWithColon)},
      {"content type with a line break",
       HttpRequest::Post(server.Url("/echo"), "x", "text/plain\r\nX-Injected: 1")},
      {"address with a line break", HttpRequest::Get(server.Url("/hello\r\nX: 1"))},
      {"a file address", HttpRequest::Get("file:///etc/hostname")},
      {"an empty address", HttpRequest::Get("")},
  };
  HeadlessEngine engine;
  LogCapture log;
  for (Case& c : cases) {
    HttpResponse r = Send(engine, std::move(c.request));
    EXPECT_EQ(r.outcome, HttpOutcome::ConnectionError) << c.what;
    EXPECT_EQ(r.body, "") << c.what;
  }
  EXPECT_EQ(requests.load(), 0);
}

TEST_F(HttpTest, NoHeaderValueQueryOrBodyIsEverLogged) {
  HeadlessEngine engine;
  LogCapture log;
  const std::string secret = "s3cr3t-k3y";
  std::string refused = "http://user:" + secret +
                        "@127.0.0.1:" + std::to_string(ClosedLocalPort()) + "/path?token=" + secret;
  HttpRequest toRefused = HttpRequest::Post(refused, secret, "text/plain");
  toRefused.AddHeader("mainorigin", secret);
  HttpRequest toError = HttpRequest::Get(server.Url("/status/500?token=" + secret));
  toError.AddHeader("X-Plimsy-Key", secret);
  HttpRequest malformed = HttpRequest::Get(server.Url("/hello"));
  malformed.AddHeader("X-Plimsy-Key", secret + "\n");
  EXPECT_EQ(Send(engine, std::move(toRefused)).outcome, HttpOutcome::ConnectionError);
  EXPECT_EQ(Send(engine, std::move(toError)).outcome, HttpOutcome::ProtocolError);
  EXPECT_EQ(Send(engine, std::move(malformed)).outcome, HttpOutcome::ConnectionError);
  ASSERT_EQ(log.lines().size(), 3u) << "each failure is logged";
  EXPECT_EQ(log.CountContaining(secret), 0);
  EXPECT_EQ(log.CountContaining("/path"), 1) << "the path still names the address";
}

TEST_F(HttpTest, DestroyingTheAwaitingTaskCancelsItsTransfer) {
  HeadlessEngine engine;
  auto task =
      std::make_unique<Task<HttpResponse>>(SendAsync(HttpRequest::Get(server.Url("/slow"))));
  task->Start();
  ASSERT_TRUE(StepUntil(engine, [&] { return slowRequests.load() == 1; }));
  EXPECT_EQ(ActiveHttpTransferCount(), 1);
  task.reset();
  EXPECT_EQ(ActiveHttpTransferCount(), 0);
  server.Release();
  engine.StepFrames(5);
  // A new request still works after the cancelled one.
  EXPECT_EQ(Send(engine, HttpRequest::Get(server.Url("/hello"))).body, "hello there");
}

TEST_F(HttpTest, ATaskThatOutlivesItsEngineCanStillBeDestroyed) {
  Task<HttpResponse> task;
  {
    HeadlessEngine engine;
    task = SendAsync(HttpRequest::Get(server.Url("/slow")));
    task.Start();
    ASSERT_TRUE(StepUntil(engine, [&] { return slowRequests.load() == 1; }));
  }
  EXPECT_FALSE(task.IsDone());
  task = Task<HttpResponse>();  // must not touch the engine's freed transfer state
  server.Release();
}

TEST_F(HttpTest, ConcurrentRequestsFinishIndependentlyAndCanChain) {
  HeadlessEngine engine;
  auto chain = [&]() -> Task<std::string> {
    Task<HttpResponse> first = SendAsync(HttpRequest::Head(server.Url("/hello"), 5));
    HttpResponse head = co_await std::move(first);
    // A request started from inside the step that resumed this task.
    Task<HttpResponse> second = SendAsync(HttpRequest::Get(server.Url("/hello")));
    HttpResponse get = co_await std::move(second);
    co_return std::to_string(head.status) + " " + get.body;
  };
  Task<std::string> a = chain();
  Task<HttpResponse> slow = SendAsync(HttpRequest::Get(server.Url("/slow")));
  slow.Start();
  ASSERT_TRUE(StepUntilDone(engine, a));
  EXPECT_EQ(a.Get(), "200 hello there");
  EXPECT_FALSE(slow.IsDone());
  server.Release();
  ASSERT_TRUE(StepUntil(engine, [&] { return slow.IsDone(); }));
  EXPECT_EQ(slow.Get().body, "late");
}

TEST(Http, SendingWithNoEngineRunningThrowsToTheCaller) {
  ASSERT_EQ(Engine::CurrentOrNull(), nullptr);
  Task<HttpResponse> task = SendAsync(HttpRequest::Get("http://127.0.0.1:1/"));
  task.Start();
  ASSERT_TRUE(task.IsDone());
  EXPECT_THROW(task.Get(), std::logic_error);
}

}  // namespace
}  // namespace plimsy::platform
