#include "platform/http.h"

#include <curl/curl.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <coroutine>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/url.h"

namespace plimsy::platform {

// ---- Requests --------------------------------------------------------------------------------

HttpRequest::HttpRequest(HttpMethod method, std::string url)
    : method_(method), url_(std::move(url)) {}

HttpRequest HttpRequest::Head(std::string url, double timeoutSeconds) {
  HttpRequest r(HttpMethod::Head, std::move(url));
  r.timeoutSeconds_ = timeoutSeconds;
  return r;
}

HttpRequest HttpRequest::Get(std::string url) {
  return HttpRequest(HttpMethod::Get, std::move(url));
}

HttpRequest HttpRequest::Post(std::string url, std::string body, std::string contentType) {
  HttpRequest r(HttpMethod::Post, std::move(url));
  r.body_ = std::move(body);
  r.contentType_ = std::move(contentType);
  return r;
}

HttpRequest& HttpRequest::SetTimeout(double seconds) {
  timeoutSeconds_ = seconds;
  return *this;
}

HttpRequest& HttpRequest::AddHeader(std::string name, std::string value) {
  headers_.emplace_back(std::move(name), std::move(value));
  return *this;
}

HttpRequest& HttpRequest::SetMaxRedirects(int count) {
  maxRedirects_ = count < 0 ? 0 : count;
  return *this;
}

HttpRequest& HttpRequest::SetTrustedCertificates(std::string pemFile) {
  trustedCertificates_ = std::move(pemFile);
  return *this;
}

HttpRequest& HttpRequest::SetMaxResponseBytes(uint64_t bytes) {
  maxResponseBytes_ = bytes;
  return *this;
}

namespace {

const char* MethodName(HttpMethod m) {
  switch (m) {
    case HttpMethod::Head:
      return "HEAD";
    case HttpMethod::Get:
      return "GET";
    case HttpMethod::Post:
      return "POST";
  }
  return "?";
}

// The address as it may appear in a log: scheme, host, port and path. The user name,
// password, query and fragment can carry secrets and are left out.
std::string LoggableAddress(const std::string& url) {
  CURLU* u = curl_url();
  if (!u) return "<address>";
  std::string out = "<malformed address>";
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    char* path = nullptr;
    curl_url_get(u, CURLUPART_SCHEME, &scheme, 0);
    curl_url_get(u, CURLUPART_HOST, &host, 0);
    curl_url_get(u, CURLUPART_PORT, &port, 0);
    curl_url_get(u, CURLUPART_PATH, &path, 0);
    out = AddressForLog(std::string(scheme ? scheme : "?") + "://" + (host ? host : "?") +
                        (port ? std::string(":") + port : std::string()) + (path ? path : ""));
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    curl_free(path);
  }
  curl_url_cleanup(u);
  return out;
}

// The lower-case scheme and host of an absolute address (empty parts when it does not parse).
struct AddressParts {
  std::string scheme, host;
};
AddressParts PartsOf(const std::string& url) {
  AddressParts parts;
  CURLU* u = curl_url();
  if (!u) return parts;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && scheme) parts.scheme = scheme;
    if (curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK && host) parts.host = host;
    curl_free(scheme);
    curl_free(host);
  }
  curl_url_cleanup(u);
  for (char& c : parts.scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : parts.host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return parts;
}

bool IsRedirectStatus(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool HasControlCharacter(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

bool ValidHeaderName(const std::string& name) {
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (c <= 0x20 || c >= 0x7f || c == ':') return false;
  return true;
}

bool ValidHeaderValue(const std::string& value) {
  for (unsigned char c : value)
    if (c == '\r' || c == '\n' || c == '\0') return false;
  return true;
}

// Errors in which a response arrived but was not acceptable HTTP.
bool IsProtocolFailure(CURLcode code) {
  switch (code) {
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_RANGE_ERROR:
      return true;
    default:
      return false;
  }
}

struct Core;

// One transfer, owned by the awaiter in the SendAsync frame (so it dies with the task).
struct Transfer {
  uint64_t id = 0;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  HttpRequest request;
  HttpResponse response;
  uint64_t maxBody = 0;
  bool bodyTooLarge = false;
  // Redirects are followed here, one hop at a time, so that each hop is checked (see Redirect).
  int redirectsLeft = 0;
  bool startedOverHttps = false;
  std::chrono::steady_clock::time_point deadline{};  // only with a time-out
  bool done = false;
  std::coroutine_handle<> waiter;
  char errorText[CURL_ERROR_SIZE] = {};

  explicit Transfer(HttpRequest r) : request(std::move(r)) {}
  ~Transfer() { Release(); }
  void Release() {
    if (easy) curl_easy_cleanup(easy);
    easy = nullptr;
    if (headers) curl_slist_free_all(headers);
    headers = nullptr;
  }
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t bytes = size * count;
  if (t->response.body.size() + bytes > t->maxBody) {
    t->bodyTooLarge = true;
    return 0;  // ends the transfer with CURLE_WRITE_ERROR
  }
  t->response.body.append(data, bytes);
  return bytes;
}

// The curl multi handle of one engine and the transfers in flight on it.
struct Core {
  CURLM* multi = nullptr;
  uint64_t nextId = 1;
  // Every transfer that has not resumed its task yet (in flight, or finished this frame).
  std::unordered_map<uint64_t, Transfer*> transfers;

  Core() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi = curl_multi_init();
  }
  ~Core() {
    // The engine is going away: cancel what is still in flight. The tasks that wait for these
    // transfers never resume; whoever owns them destroys them later.
    for (auto& [id, t] : transfers) {
      if (t->easy && multi) curl_multi_remove_handle(multi, t->easy);
      t->Release();
    }
    transfers.clear();
    if (multi) curl_multi_cleanup(multi);
  }

  void Finish(Transfer& t, CURLcode code) {
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    HttpResponse& r = t.response;
    r.status = static_cast<int>(status);
    if (code == CURLE_OK) {
      if (status >= 400) {
        r.outcome = HttpOutcome::ProtocolError;
        r.error = "the server answered with status " + std::to_string(status);
      } else if (status < 100) {
        r.outcome = HttpOutcome::ProtocolError;
        r.error = "the answer carried no HTTP status";
      } else {
        r.outcome = HttpOutcome::Success;
      }
    } else if (code == CURLE_WRITE_ERROR && t.bodyTooLarge) {
      r.outcome = HttpOutcome::ProtocolError;
      r.error = "the answer is larger than " + std::to_string(t.maxBody) + " bytes";
      r.body.clear();
    } else {
      r.outcome =
          IsProtocolFailure(code) ? HttpOutcome::ProtocolError : HttpOutcome::ConnectionError;
      r.error = t.errorText[0] ? std::string(t.errorText) : curl_easy_strerror(code);
      r.body.clear();
    }
    if (r.outcome != HttpOutcome::Success) {
      LogInfo(std::string("HTTP ") + MethodName(t.request.method()) + " " +
              LoggableAddress(t.request.url()) + ": " + r.error);
    }
    curl_multi_remove_handle(multi, t.easy);
    t.Release();
    t.done = true;
  }

  // When the finished hop is a redirect that is to be followed: checks the target and starts
  // the next hop on the same transfer (true). A target on another scheme than http or https,
  // and any step down from https to http, ends the transfer as a ConnectionError instead.
  // Custom headers go only to the host they were meant for: a hop to another host drops them.
  // 303 turns any method but HEAD into GET, and so do 301 and 302 for POST (as browsers do);
  // 307 and 308 keep the method and the body.
  bool Redirect(Transfer& t, CURLcode code) {
    if (code != CURLE_OK || t.redirectsLeft <= 0 || !t.easy) return false;
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    if (!IsRedirectStatus(status)) return false;
    char* location = nullptr;
    curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &location);
    if (!location || !*location) return false;
    std::string target = location;
    const HttpRequest& q = t.request;
    AddressParts from = PartsOf(q.url()), to = PartsOf(target);
    auto refuse = [&](std::string why) {
      HttpResponse& r = t.response;
      r.outcome = HttpOutcome::ConnectionError;
      r.status = static_cast<int>(status);
      r.body.clear();
      r.error = std::move(why);
      LogInfo(std::string("HTTP ") + MethodName(q.method()) + " " + LoggableAddress(q.url()) +
              ": " + r.error);
      curl_multi_remove_handle(multi, t.easy);
      t.Release();
      t.done = true;
      return true;
    };
    if (to.scheme != "http" && to.scheme != "https")
      return refuse("refused a redirect to an address that is not http or https");
    if (t.startedOverHttps && to.scheme == "http")
      return refuse("refused a redirect from https to http");

    HttpMethod method = q.method();
    bool keepBody = method == HttpMethod::Post;
    if ((status == 303 && method != HttpMethod::Head) ||
        ((status == 301 || status == 302) && method == HttpMethod::Post)) {
      method = HttpMethod::Get;
      keepBody = false;
    }
    HttpRequest next = method == HttpMethod::Head ? HttpRequest::Head(target, 0)
                       : keepBody ? HttpRequest::Post(target, q.body(), q.contentType())
                                  : HttpRequest::Get(target);
    if (to.host == from.host)
      for (auto& [name, value] : q.headers()) next.AddHeader(name, value);
    next.SetMaxResponseBytes(q.maxResponseBytes());
    next.SetTrustedCertificates(q.trustedCertificates());
    next.SetTimeout(0);
    if (q.timeoutSeconds() > 0) {
      double left =
          std::chrono::duration<double>(t.deadline - std::chrono::steady_clock::now()).count();
      next.SetTimeout(left > 0.001 ? left : 0.001);
    }
    int redirectsLeft = t.redirectsLeft - 1;
    curl_multi_remove_handle(multi, t.easy);
    t.Release();
    t.response = HttpResponse{};
    t.bodyTooLarge = false;
    t.errorText[0] = '\0';
    t.request = std::move(next);
    Start(t, /*firstHop=*/false);
    t.redirectsLeft = redirectsLeft;
    return true;
  }

  // Step 4: advance every transfer, then resume the tasks whose transfers finished.
  void Poll() {
    if (transfers.empty() || !multi) return;
    int running = 0;
    curl_multi_perform(multi, &running);
    std::vector<uint64_t> finished;
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
      if (msg->msg != CURLMSG_DONE) continue;
      char* privateData = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &privateData);
      auto* t = reinterpret_cast<Transfer*>(privateData);
      CURLcode code = msg->data.result;
      if (!t) continue;
      if (Redirect(*t, code)) {
        if (t->done) finished.push_back(t->id);
        continue;
      }
      Finish(*t, code);
      finished.push_back(t->id);
    }
    // Resuming one task may destroy another (its transfer then leaves `transfers`), or start
    // new transfers: look each one up again just before resuming it.
    for (uint64_t id : finished) {
      auto it = transfers.find(id);
      if (it == transfers.end()) continue;
      Transfer* t = it->second;
      transfers.erase(it);
      if (t->waiter) t->waiter.resume();
    }
  }

  // Builds the easy handle and starts the transfer; on a refused request the transfer is
  // finished at once with the reason.
  void Start(Transfer& t, bool firstHop = true) {
    const HttpRequest& q = t.request;
    if (firstHop) {
      t.redirectsLeft = q.maxRedirects();
      t.startedOverHttps = PartsOf(q.url()).scheme == "https";
      if (q.timeoutSeconds() > 0)
        t.deadline = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(q.timeoutSeconds()));
    }
    HttpResponse& r = t.response;
    auto refuse = [&](std::string why) {
      r.outcome = HttpOutcome::ConnectionError;
      r.error = std::move(why);
      LogInfo(std::string("HTTP ") + MethodName(q.method()) + " " + LoggableAddress(q.url()) +
              ": " + r.error);
      t.Release();
      t.done = true;
    };
    if (q.url().empty() || HasControlCharacter(q.url()) || q.url().find(' ') != std::string::npos)
      return refuse("the address is malformed");
    for (auto& [name, value] : q.headers()) {
      if (!ValidHeaderName(name) || !ValidHeaderValue(value))
        return refuse("a request header is malformed");
    }
    if (!ValidHeaderValue(q.contentType()) || q.contentType().find(':') != std::string::npos)
      return refuse("the content type is malformed");
    if (!multi) return refuse("the HTTP client could not be created");

    t.easy = curl_easy_init();
    if (!t.easy) return refuse("the HTTP client could not be created");
    t.maxBody = q.maxResponseBytes();
    CURL* e = t.easy;
    curl_easy_setopt(e, CURLOPT_URL, q.url().c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(e, CURLOPT_PRIVATE, static_cast<void*>(&t));
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_USERAGENT, "Plimsy/1");
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    if (q.timeoutSeconds() > 0) {
      long ms = static_cast<long>(std::ceil(q.timeoutSeconds() * 1000.0));
      curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, ms < 1 ? 1L : ms);
    }
    if (!q.trustedCertificates().empty())
      curl_easy_setopt(e, CURLOPT_CAINFO, q.trustedCertificates().c_str());
    switch (q.method()) {
      case HttpMethod::Head:
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        break;
      case HttpMethod::Get:
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        break;
      case HttpMethod::Post:
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, q.body().data());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(q.body().size()));
        // No "Expect: 100-continue" round trip before larger bodies.
        t.headers = curl_slist_append(t.headers, "Expect:");
        // An empty content type sends none, instead of curl's form default.
        t.headers = curl_slist_append(
            t.headers,
            ("Content-Type:" + (q.contentType().empty() ? "" : " " + q.contentType())).c_str());
        break;
    }
    for (auto& [name, value] : q.headers()) {
      // "Name;" is how curl sends a header with an empty value ("Name:" would remove it).
      std::string line = value.empty() ? name + ";" : name + ": " + value;
      t.headers = curl_slist_append(t.headers, line.c_str());
    }
    if (t.headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
    if (curl_multi_add_handle(multi, e) != CURLM_OK) return refuse("the transfer could not start");
  }
};

// The per-engine service: owns the Core and advances it from a frame poller.
class HttpService {
 public:
  explicit HttpService(Engine& engine) : engine_(engine), core_(std::make_shared<Core>()) {
    Core* core = core_.get();
    pollerId_ = engine_.scheduler().AddFramePoller([core] { core->Poll(); });
  }
  ~HttpService() { engine_.scheduler().RemoveFramePoller(pollerId_); }
  HttpService(const HttpService&) = delete;
  HttpService& operator=(const HttpService&) = delete;
  const std::shared_ptr<Core>& core() const { return core_; }

 private:
  Engine& engine_;
  std::shared_ptr<Core> core_;
  uint64_t pollerId_ = 0;
};

// Lives in the SendAsync frame: starts the transfer, suspends until the Core resumes it, and
// cancels the transfer when the frame is destroyed first.
class TransferAwaiter {
 public:
  TransferAwaiter(std::shared_ptr<Core> core, HttpRequest request)
      : core_(core), transfer_(std::make_unique<Transfer>(std::move(request))) {
    transfer_->id = core->nextId++;
    core->Start(*transfer_);
    if (!transfer_->done) core->transfers.emplace(transfer_->id, transfer_.get());
  }
  ~TransferAwaiter() {
    if (auto core = core_.lock()) {
      core->transfers.erase(transfer_->id);
      if (transfer_->easy && core->multi) curl_multi_remove_handle(core->multi, transfer_->easy);
    }
    // The easy handle may be cleaned up only after it left the multi handle (above), or after
    // the Core itself released it.
    transfer_->Release();
  }
  TransferAwaiter(const TransferAwaiter&) = delete;
  TransferAwaiter& operator=(const TransferAwaiter&) = delete;

  bool await_ready() const noexcept { return transfer_->done; }
  void await_suspend(std::coroutine_handle<> h) noexcept { transfer_->waiter = h; }
  HttpResponse await_resume() { return std::move(transfer_->response); }

 private:
  std::weak_ptr<Core> core_;
  std::unique_ptr<Transfer> transfer_;
};

}  // namespace

Task<HttpResponse> SendAsync(HttpRequest request) {
  Engine* engine = Engine::CurrentOrNull();
  if (!engine) throw std::logic_error("an HTTP request needs a running engine");
  TransferAwaiter transfer(engine->Service<HttpService>().core(), std::move(request));
  HttpResponse response = co_await transfer;
  co_return response;
}

int ActiveHttpTransferCount() {
  Engine* engine = Engine::CurrentOrNull();
  if (!engine) return 0;
  return static_cast<int>(engine->Service<HttpService>().core()->transfers.size());
}

}  // namespace plimsy::platform
