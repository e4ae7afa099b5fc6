// platform/http.h: HTTP requests (HEAD, GET, POST with a raw body, content type and headers)
// awaited on the main thread. Main thread only.
// Backends: [x] libcurl multi interface, advanced once per frame in step 4 (platform/engine.h)
//           [ ] none other (a request with no engine running throws std::logic_error)
//
// SendAsync(request) starts the transfer when the task starts and resumes the awaiting task in
// step 4 of the frame in which libcurl reports it finished. Destroying the awaiting task (or
// the engine) cancels the transfer at once: its connection is closed and nothing resumes.
//
// The outcome:
//   Success          a complete HTTP response arrived with a status below 400 (any of 1xx to
//                    3xx; redirects are not followed unless asked for);
//   ConnectionError  no response: the address is malformed or not http/https, the name did not
//                    resolve, the connection was refused or broken, TLS failed, or the time-out
//                    passed (time-outs are connection errors);
//   ProtocolError    the server answered with a status of 400 or more, or with something that
//                    is not valid HTTP, or with a body larger than the request's limit.
// `status` is the HTTP status whenever one arrived (also with ProtocolError), else 0.
//
// Requests go directly to the host (no proxy from the environment: CURLOPT_NOPROXY "*"), only
// over http and https. Header values may carry secrets: no header value, request body or query
// string is ever logged; a failure is logged as one info line with the method, the address
// without its query, and the reason.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/tasks.h"

namespace plimsy::platform {

enum class HttpMethod { Head, Get, Post };
enum class HttpOutcome { Success, ConnectionError, ProtocolError };

inline constexpr double kDefaultHttpTimeoutSeconds = 30.0;
inline constexpr uint64_t kDefaultMaxResponseBytes = 16ull << 20;

// One request. Not an aggregate on purpose (see the g++ 12 note in platform/tasks.h): build it
// with Head/Get/Post and the chained setters, then pass it to SendAsync.
class HttpRequest {
 public:
  static HttpRequest Head(std::string url, double timeoutSeconds);
  static HttpRequest Get(std::string url);
  static HttpRequest Post(std::string url, std::string body, std::string contentType);

  // The whole transfer must finish within this many seconds (0 or less: no limit).
  HttpRequest& SetTimeout(double seconds);
  // An extra request header. A name or value holding a line break (or a name holding ':') is
  // refused when the request is sent: it fails as a ConnectionError.
  HttpRequest& AddHeader(std::string name, std::string value);
  // Follow up to this many redirects (0, the default: report the 3xx answer itself). Each hop
  // is checked: only http and https targets, never from https down to http (both end as a
  // ConnectionError), and the headers added with AddHeader go only to the first address's
  // host (a hop to another host drops them). The time-out covers all hops together.
  HttpRequest& SetMaxRedirects(int count);
  // Trust only the certificate authorities in this PEM file for https (default: the system's).
  HttpRequest& SetTrustedCertificates(std::string pemFile);
  // A response body longer than this ends the transfer as a ProtocolError.
  HttpRequest& SetMaxResponseBytes(uint64_t bytes);

  HttpMethod method() const { return method_; }
  const std::string& url() const { return url_; }
  const std::string& body() const { return body_; }
  const std::string& contentType() const { return contentType_; }
  const std::vector<std::pair<std::string, std::string>>& headers() const { return headers_; }
  double timeoutSeconds() const { return timeoutSeconds_; }
  int maxRedirects() const { return maxRedirects_; }
  uint64_t maxResponseBytes() const { return maxResponseBytes_; }
  const std::string& trustedCertificates() const { return trustedCertificates_; }

 private:
  HttpRequest(HttpMethod method, std::string url);

  HttpMethod method_;
  std::string url_;
  std::string body_;
  std::string contentType_;
  std::vector<std::pair<std::string, std::string>> headers_;
  double timeoutSeconds_ = kDefaultHttpTimeoutSeconds;
  int maxRedirects_ = 0;
  uint64_t maxResponseBytes_ = kDefaultMaxResponseBytes;
  std::string trustedCertificates_;
};

struct HttpResponse {
  HttpOutcome outcome = HttpOutcome::ConnectionError;
  int status = 0;     // the HTTP status, 0 when none arrived
  std::string body;   // empty for HEAD
  std::string error;  // why it failed, for logs; empty on Success
};

// Sends the request when the task starts; see the top of this header. Starting it with no
// engine running throws std::logic_error.
Task<HttpResponse> SendAsync(HttpRequest request);

// Transfers in flight on the current engine (0 without an engine).
int ActiveHttpTransferCount();

}  // namespace plimsy::platform
