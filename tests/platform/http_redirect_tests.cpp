// Redirects followed by platform/http.h: each hop is checked (scheme, downgrade, host) against
// real local servers, one plain and one over TLS with a certificate made for the test.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "platform/engine.h"
#include "platform/http.h"
#include "support/test_http_server.h"
#include "support/test_support.h"

namespace plimsy::platform {
namespace {

using plimsy::testing::LogCapture;
using plimsy::testing::StepUntilDone;
using plimsy::testing::TempDir;
using plimsy::testing::TestHttpServer;

// A self-signed certificate for 127.0.0.1, written as PEM so that a request can trust it.
class TestCertificate {
 public:
  explicit TestCertificate(const std::string& pemPath) {
    key_ = EVP_EC_gen("P-256");
    cert_ = X509_new();
    X509_set_version(cert_, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert_), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert_), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert_), 3600);
    X509_set_pubkey(cert_, key_);
    X509_NAME* name = X509_get_subject_name(cert_);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert_, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert_, cert_, nullptr, nullptr, 0);
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
      X509_add_ext(cert_, extension, -1);
      X509_EXTENSION_free(extension);
    }
    X509_sign(cert_, key_, EVP_sha256());
    FILE* file = std::fopen(pemPath.c_str(), "w");
    PEM_write_X509(file, cert_);
    std::fclose(file);
  }
  ~TestCertificate() {
    X509_free(cert_);
    EVP_PKEY_free(key_);
  }
  X509* cert() const { return cert_; }
  EVP_PKEY* key() const { return key_; }

 private:
  EVP_PKEY* key_ = nullptr;
  X509* cert_ = nullptr;
};

class HttpRedirectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plain.server().Get("/headers", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      ++plainHits;
      secretSeen = req.get_header_value("X-Secret");
      res.set_content("seen", "text/plain");
    });
    plain.server().Post("/headers", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      ++plainHits;
      postedBody = req.body;
      res.set_content("posted", "text/plain");
    });
    plain.server().Get("/to-other-host", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("http://localhost:" + std::to_string(plain.port()) + "/headers", 302);
    });
    plain.server().Get("/to-same-host", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/headers", 302);
    });
    plain.server().Get("/to-ftp", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("ftp://127.0.0.1/file", 302);
    });
    for (int status : {303, 307}) {
      plain.server().Post("/post-" + std::to_string(status),
                          [status](const httplib::Request&, httplib::Response& res) {
                            res.set_redirect("/headers", status);
                          });
    }
    plain.Start();

    certificate = std::make_unique<TestCertificate>(dir.File("ca.pem"));
    tls = std::make_unique<httplib::SSLServer>(certificate->cert(), certificate->key());
    tls->Get("/to-http", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(plain.Url("/headers"), 302);
    });
    tls->Get("/to-https", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/hello", 302);
    });
    tls->Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("secure hello", "text/plain");
    });
    tls->set_keep_alive_timeout(1);
    tlsPort = tls->bind_to_any_port("127.0.0.1");
    tlsThread = std::thread([this] { tls->listen_after_bind(); });
    // stop() before the listener runs does nothing, and join() would then hang.
    while (!tls->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void TearDown() override {
    engine.reset();  // closes kept-alive connections, so the servers stop at once
    tls->stop();
    tlsThread.join();
  }

  HttpResponse Send(HttpRequest request) {
    Task<HttpResponse> task = SendAsync(std::move(request));
    EXPECT_TRUE(StepUntilDone(*engine, task)) << "the request did not finish";
    return task.IsDone() ? task.Get() : HttpResponse{};
  }
  HttpRequest Following(HttpRequest request) {
    request.SetMaxRedirects(5);
    request.SetTrustedCertificates(dir.File("ca.pem"));
    request.AddHeader("X-Secret", "key-for-the-first-host");
    return request;
  }
  std::string TlsUrl(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(tlsPort) + path;
  }

  TempDir dir;
  std::mutex mutex;
  int plainHits = 0;
  std::string secretSeen, postedBody;
  TestHttpServer plain;
  std::unique_ptr<TestCertificate> certificate;
  std::unique_ptr<httplib::SSLServer> tls;
  int tlsPort = 0;
  std::thread tlsThread;
  std::unique_ptr<HeadlessEngine> engine = std::make_unique<HeadlessEngine>();
};

TEST_F(HttpRedirectTest, CustomHeadersFollowARedirectOnlyOnTheSameHost) {
  HttpResponse same = Send(Following(HttpRequest::Get(plain.Url("/to-same-host"))));
  EXPECT_EQ(same.outcome, HttpOutcome::Success);
  EXPECT_EQ(same.body, "seen");
  EXPECT_EQ(secretSeen, "key-for-the-first-host");

  HttpResponse other = Send(Following(HttpRequest::Get(plain.Url("/to-other-host"))));
  EXPECT_EQ(other.outcome, HttpOutcome::Success);
  EXPECT_EQ(other.body, "seen");
  EXPECT_EQ(secretSeen, "") << "the header must not reach another host";
  EXPECT_EQ(plainHits, 2);
}

TEST_F(HttpRedirectTest, HttpsIsNeverRedirectedDownToHttp) {
  LogCapture log;
  HttpResponse up = Send(Following(HttpRequest::Get(TlsUrl("/to-https"))));
  EXPECT_EQ(up.outcome, HttpOutcome::Success) << up.error;
  EXPECT_EQ(up.body, "secure hello");

  HttpResponse down = Send(Following(HttpRequest::Get(TlsUrl("/to-http"))));
  EXPECT_EQ(down.outcome, HttpOutcome::ConnectionError);
  EXPECT_EQ(down.body, "");
  EXPECT_EQ(plainHits, 0) << "nothing may be sent over plain http";
  EXPECT_EQ(log.CountContaining("https to http"), 1);
}

TEST_F(HttpRedirectTest, ARedirectToAnotherSchemeIsAConnectionError) {
  LogCapture log;
  HttpResponse r = Send(Following(HttpRequest::Get(plain.Url("/to-ftp"))));
  EXPECT_EQ(r.outcome, HttpOutcome::ConnectionError);
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(HttpRedirectTest, SeeOtherTurnsAPostIntoAGetAndTemporaryRedirectKeepsIt) {
  HttpResponse seeOther =
      Send(Following(HttpRequest::Post(plain.Url("/post-303"), "payload", "text/plain")));
  EXPECT_EQ(seeOther.body, "seen");
  HttpResponse temporary =
      Send(Following(HttpRequest::Post(plain.Url("/post-307"), "payload", "text/plain")));
  EXPECT_EQ(temporary.body, "posted");
  EXPECT_EQ(postedBody, "payload");
}

}  // namespace
}  // namespace plimsy::platform
