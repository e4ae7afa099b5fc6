#include "services/our_analytics.h"

#include <algorithm>
#include <cstdlib>

#include "platform/crypto.h"
#include "platform/http.h"
#include "util/json_text.h"
#include "platform/log.h"
#include "services/product_settings.h"

namespace plimsy {
namespace {

constexpr double kSendTimeoutSeconds = 30.0;
constexpr uint64_t kMaxAnswerBytes = 64 * 1024;  // read and thrown away

// Names and values lose the characters that the payload's quirky building cannot carry.
std::string Plain(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '"') out += c;
  return out;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

std::optional<std::string> KelvarinAES::AesEncrypt(std::string_view str, std::string_view key) {
  if (str.empty()) return std::nullopt;
  std::optional<std::string> cipher = platform::Aes128EcbEncrypt(str, key);
  if (!cipher) return std::nullopt;
  return platform::Base64Encode(*cipher);
}

OurAnalytics::OurAnalytics(const OurAnalytics& other) : Component(other), link(other.link) {}

std::string OurAnalytics::ConvertDictToString(const AnalyticsProperties& Properties) {
  std::string text = "{";
  for (const auto& [name, value] : Properties)
    text += "\"" + Plain(name) + "\":\"" + Plain(value) + "\",";
  // Drops the final comma and the closing quote of the last value (see BuildPayload).
  text.resize(text.size() >= 2 ? text.size() - 2 : 0);
  return text;
}

std::string OurAnalytics::BuildPayload(std::string_view EventName,
                                       const AnalyticsProperties& Properties) {
  AnalyticsRequest request{Plain(EventName), ConvertDictToString(Properties)};
  std::string text = "{\"eventName\":";
  platform::AppendJsonString(text, request.eventName);
  text += ",\"custom_params\":";
  platform::AppendJsonString(text, request.custom_params);
  text += "}";
  std::erase(text, '\'');
  // Turns the escaped quotes of custom_params back into plain ones.
  std::erase(text, '\\');
  // custom_params now opens an object instead of a string; the serializer's closing quote of
  // the string closes the last value, and one more brace closes the event.
  ReplaceAll(text, "custom_params\":\"", "custom_params\":");
  text += "}";
  return text;
}

void OurAnalytics::Configure() {
  if (configured_) return;
  configured_ = true;
  std::string endpoint = ProductSettings::GetString("analyticsEndpoint");
  while (!endpoint.empty() && endpoint.back() == '/') endpoint.pop_back();
  const char* fromEnvironment = std::getenv("PLIMSY_ANALYTICS_KEY");
  key_ = fromEnvironment && *fromEnvironment ? fromEnvironment
                                             : ProductSettings::GetString("analyticsPayloadKey");
  origin_ = ProductSettings::GetString("analyticsOrigin");
  if (ProductSettings::GetBool("developmentHost")) {
    platform::LogInfo("Analytics is off on a development host; no events are sent");
  } else if (endpoint.empty()) {
    platform::LogInfo("Analytics is off: no analytics endpoint is set");
  } else if (key_.size() != platform::kAes128KeyBytes ||
             !std::all_of(key_.begin(), key_.end(), [](char c) { return c > 0x20 && c < 0x7f; })) {
    platform::LogInfo("Analytics is off: the payload key must be 16 ASCII characters");
  } else {
    enabled_ = true;
    link = endpoint + kAnalyticsPath;
    return;
  }
  key_.clear();
  link.clear();
}

bool OurAnalytics::IsEnabled() {
  Configure();
  return enabled_;
}

void OurAnalytics::LogAnalytics(std::string_view EventName, const AnalyticsProperties& Properties) {
  if (!IsEnabled()) return;
  if (Properties.empty()) {
    platform::LogWarning("Analytics: an event needs at least one property; \"" +
                         Plain(EventName).substr(0, 40) + "\" was not sent");
    return;
  }
  std::erase_if(inFlight_, [](const platform::Task<void>& t) { return t.IsDone(); });
  platform::Task<void> routine = SendData(BuildPayload(EventName, Properties));
  routine.Start();
  if (!routine.IsDone()) inFlight_.push_back(std::move(routine));
}

platform::Task<void> OurAnalytics::SendData(std::string finaldata) {
  std::optional<std::string> body = KelvarinAES::AesEncrypt(finaldata, key_);
  if (!body) co_return;
  platform::HttpRequest request = platform::HttpRequest::Post(link, *body, "text/plain");
  request.AddHeader("mainorigin", origin_)
      .SetTimeout(kSendTimeoutSeconds)
      .SetMaxResponseBytes(kMaxAnswerBytes);
  platform::Task<platform::HttpResponse> send = platform::SendAsync(std::move(request));
  // The outcome is read and ignored: a lost event is not an error of the application.
  (void)co_await std::move(send);
}

size_t OurAnalytics::InFlightCount() const {
  return static_cast<size_t>(
      std::count_if(inFlight_.begin(), inFlight_.end(), [](const auto& t) { return !t.IsDone(); }));
}

void OurAnalytics::Update() {
  std::erase_if(inFlight_, [](const platform::Task<void>& t) { return t.IsDone(); });
}

void OurAnalytics::OnDisable() {
  // Routines stop with their sender.
  inFlight_.clear();
}

}  // namespace plimsy
