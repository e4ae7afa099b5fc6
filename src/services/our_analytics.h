// services/our_analytics.h: the A/B-test analytics sender. Each event becomes one HTTP POST of
// its JSON text, encrypted with AES-128-ECB under the payload key and Base64-encoded, sent
// fire-and-forget: no queue, no retry, no memory of what was sent, the answer ignored.
// Main thread only; sending routines advance in step 4 of the frame (platform/engine.h).
//
// Settings (services/product_settings.h): "analyticsEndpoint" (scheme and host; the path is
// kAnalyticsPath), "analyticsOrigin" (the "mainorigin" header), and the payload key from
// $PLIMSY_ANALYTICS_KEY when set, else "analyticsPayloadKey". Without an endpoint or without a
// key of exactly 16 printable ASCII characters the sender is off: one info line at the first event,
// nothing sent. On a development host ("developmentHost") nothing is sent either. The key is never
// logged, shown or written anywhere.
//
// The plaintext of one event, exactly: {"eventName":"<name>","custom_params":{"<p1>":"<v1>",...}}
// with the properties in the caller's order. Single quotes and backslashes never survive in a
// name or value, and neither do double quotes (they would break the JSON text).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine.h"
#include "platform/tasks.h"

namespace plimsy {

inline constexpr const char* kAnalyticsPath = "/api/v1/analytics/quenvora/event";

// The event as it is serialised: the members in this order.
struct AnalyticsRequest {
  std::string eventName;
  std::string custom_params;  // the properties as rendered by ConvertDictToString
};

// Properties in insertion order, each value already in its text form.
using AnalyticsProperties = std::vector<std::pair<std::string, std::string>>;

// The small encryption utility of the sender (no state).
class KelvarinAES {
 public:
  // Base64(AES-128-ECB-PKCS7(UTF-8 bytes of str)) under the bytes of key; none for an empty
  // text or a key that is not 16 bytes.
  static std::optional<std::string> AesEncrypt(std::string_view str, std::string_view key);
};

class OurAnalytics : public platform::Component {
 public:
  PLIMSY_COMPONENT(OurAnalytics)
  OurAnalytics() = default;
  OurAnalytics(const OurAnalytics& other);

  // Full URL of the collection endpoint (endpoint setting + kAnalyticsPath); empty when off.
  std::string link;

  // Builds the payload and starts sending it; returns at once. An empty property list is
  // refused (one line, nothing sent).
  void LogAnalytics(std::string_view EventName, const AnalyticsProperties& Properties);

  // The properties as the payload carries them: "{" then "\"name\":\"value\"," for each, with
  // the last two characters removed (the closing quote of the last value comes back when the
  // payload is built). Needs at least one property.
  static std::string ConvertDictToString(const AnalyticsProperties& Properties);
  // The plaintext JSON of one event (what the server decrypts).
  static std::string BuildPayload(std::string_view EventName,
                                  const AnalyticsProperties& Properties);

  // Whether events are sent at all (endpoint, key and not a development host), as decided at
  // the first use from the settings.
  bool IsEnabled();
  // Routines still in flight (tests).
  size_t InFlightCount() const;

 protected:
  void Update() override;
  void OnDisable() override;

 private:
  // The sending routine of one event.
  platform::Task<void> SendData(std::string finaldata);
  void Configure();

  bool configured_ = false;
  bool enabled_ = false;
  std::string key_;  // never logged
  std::string origin_;
  std::vector<platform::Task<void>> inFlight_;
};

}  // namespace plimsy
