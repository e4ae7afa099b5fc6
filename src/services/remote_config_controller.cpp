#include "services/remote_config_controller.h"

#include <simdjson.h>

#include <memory>

#include "platform/files.h"
#include "platform/http.h"
#include "platform/images.h"
#include "platform/log.h"
#include "services/online_services.h"
#include "platform/prefs.h"
#include "platform/url.h"

namespace plimsy {
namespace {

constexpr double kPictureTimeoutSeconds = 10.0;

std::string MemberText(simdjson::dom::object object, std::string_view name) {
  std::string_view text;
  if (object[name].get(text) == simdjson::SUCCESS) return std::string(text);
  return {};
}

}  // namespace

TargetStore TargetStoreFromName(std::string_view name) {
  if (name == "GoogleStore") return TargetStore::GoogleStore;
  if (name == "AmazonStore") return TargetStore::AmazonStore;
  if (name == "AppStore") return TargetStore::AppStore;
  return TargetStore::None;
}

const char* RemoteConfigController::CrossPromoKey() const {
  switch (targetStore) {
    case TargetStore::AmazonStore:
      return "amazon_crosspromo";
    case TargetStore::AppStore:
      return "apple_crosspromo";
    case TargetStore::None:
      return nullptr;
    case TargetStore::GoogleStore:
      break;
  }
  return "google_crosspromo";
}

const char* RemoteConfigController::OtherEventKey() const {
  switch (targetStore) {
    case TargetStore::AmazonStore:
      return "amazon_other_event";
    case TargetStore::AppStore:
      return "apple_other_event";
    case TargetStore::None:
      return nullptr;
    case TargetStore::GoogleStore:
      break;
  }
  return "google_other_event";
}

bool RemoteConfigController::IsJsonNull(std::string_view json) {
  return json.empty() || json == "null" || json == "{}";
}

std::optional<CrossPromoRequest> RemoteConfigController::ParseCrossPromo(std::string_view json) {
  simdjson::dom::parser parser;
  simdjson::dom::object object;
  if (parser.parse(json.data(), json.size()).get(object) != simdjson::SUCCESS) return std::nullopt;
  CrossPromoRequest request;
  request.key = MemberText(object, "key");
  request.link = MemberText(object, "link");
  request.appUrl = MemberText(object, "appUrl");
  return request;
}

platform::Task<bool> RemoteConfigController::FetchValues(TargetStore store) {
  auto completed = std::make_shared<bool>(false);
  targetStore = store;
  RemoteConfigService& service = RemoteConfigService::Instance();
  service.FetchConfigs(UserAttributes{}, AppAttributes{});
  platform::Ref<RemoteConfigController> self(this);
  // Removed however this routine ends (also when it is destroyed while waiting).
  struct Subscription {
    platform::Event<ConfigOrigin>& event;
    uint64_t id;
    ~Subscription() { event.RemoveListener(id); }
  } subscription{service.onFetchCompleted,
                 service.onFetchCompleted.AddListener([self, completed](ConfigOrigin o) {
                   if (RemoteConfigController* c = self.Get())
                     c->weAreUsingCashedValues = o != ConfigOrigin::Default;
                   *completed = true;
                 })};
  // The service always answers (services/online_services.h), at worst with the default origin.
  // Built in its own statement: g++ 12 miscompiles a capturing lambda inside co_await.
  platform::ConditionAwaiter answered = platform::WaitUntil([completed] { return *completed; });
  co_await answered;
  CreateReuqestsFromCashedJsons();
  LogIfWeHaveReceivedEvents();
  co_return weAreUsingCashedValues;
}

void RemoteConfigController::CreateReuqestsFromCashedJsons() {
  if (!weAreUsingCashedValues || targetStore == TargetStore::None) return;
  std::string json = RemoteConfigService::Instance().GetJson(CrossPromoKey(), "{}");
  if (IsJsonNull(json)) json = defaultCrossPromoJson;
  crossPromo_Request = ParseCrossPromo(json);
  if (!crossPromo_Request && !json.empty())
    platform::LogInfo("The cross-promotion descriptor is not a JSON object; it is not used");
}

void RemoteConfigController::LogIfWeHaveReceivedEvents() {
  if (!weAreUsingCashedValues || targetStore == TargetStore::None) return;
  other_event = RemoteConfigService::Instance().GetString(OtherEventKey(), "");
  platform::PreferenceStore& prefs = platform::Prefs();
  if (prefs.HasKey(kOtherEventPreference) && prefs.GetString(kOtherEventPreference) == other_event)
    return;
  // Without a descriptor there is no variant to report; the name stays unreported until a run
  // has one.
  if (!crossPromo_Request) return;
  Log_We_Received_Other_Events();
  prefs.SetString(kOtherEventPreference, other_event);
  prefs.Save();
}

void RemoteConfigController::Log_We_Received_Other_Events() {
  if (!weAreUsingCashedValues || !crossPromo_Request) return;
  if (OurAnalytics* analytics = ourAnalytics.Get())
    analytics->LogAnalytics(other_event + "_properties",
                            {{crossPromo_Key, crossPromo_Request->key}});
}

platform::Task<void> RemoteConfigController::DownloadSkinsAndApply() {
  if (!crossPromo_Request || crossPromo_Request->link.empty()) co_return;
  std::string link = crossPromo_Request->link;
  if (!platform::IsWebAddress(link)) {
    platform::LogInfo("The cross-promotion picture's address is not http or https; not fetched");
    co_return;
  }
  platform::HttpRequest request = platform::HttpRequest::Get(link);
  request.SetTimeout(kPictureTimeoutSeconds)
      .SetMaxRedirects(3)
      .SetMaxResponseBytes(kMaxCrossPromoPictureBytes);
  platform::Task<platform::HttpResponse> send = platform::SendAsync(std::move(request));
  platform::HttpResponse response = co_await std::move(send);
  if (response.outcome != platform::HttpOutcome::Success || response.status != 200) co_return;
  const auto* bytes = reinterpret_cast<const uint8_t*>(response.body.data());
  bool png = response.body.size() > 8 && bytes[0] == 0x89 && bytes[1] == 'P';
  bool jpeg = response.body.size() > 3 && bytes[0] == 0xFF && bytes[1] == 0xD8;
  // Only a picture that decodes is kept: the panel shows it without asking again.
  if (!(png || jpeg) || !platform::DecodeImage({bytes, response.body.size()})) {
    platform::LogInfo("The cross-promotion picture is not a PNG or JPEG picture; not kept");
    co_return;
  }
  std::string path = platform::JoinPath(
      platform::CacheFolder(), std::string(kCrossPromoPictureFile) + (png ? ".png" : ".jpg"));
  platform::Task<bool> write = platform::WriteFileAsync(path, std::move(response.body));
  if (!co_await std::move(write)) co_return;
  picturePath_ = path;
  // The other kind's older copy, and the copies earlier versions left among the drawings, go.
  const std::string stale = std::string(kCrossPromoPictureFile) + (png ? ".jpg" : ".png");
  for (const std::string& old :
       {platform::JoinPath(platform::CacheFolder(), stale),
        platform::JoinPath(platform::DataFolder(), std::string(kCrossPromoPictureFile) + ".png"),
        platform::JoinPath(platform::DataFolder(), std::string(kCrossPromoPictureFile) + ".jpg")})
    if (old != path && platform::Exists(old)) platform::DeleteFile(old);
}

}  // namespace plimsy
