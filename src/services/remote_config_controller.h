// services/remote_config_controller.h: the remote configuration of A/B tests. At start-up it
// fetches the configuration (services/online_services.h), parses the cross-promotion
// descriptor of the build's store flavour, and reports the user's exposure to the current
// "other" A/B event the first time each event name arrives. Main thread only.
//
// The application's start-up drives it (once per process, only when online and signed in),
// beside the main menu rather than before it, so nothing on screen waits for the network:
//   bool usable = co_await FetchValues(targetStore);
//   if (usable) co_await DownloadSkinsAndApply();
// FetchValues always completes (the service answers within its time-out, at worst with the
// default origin); with only built-in defaults it returns false and changes nothing.
//
// Remote keys, one family per store flavour:
//   GoogleStore: "google_crosspromo", "google_other_event"
//   AmazonStore: "amazon_crosspromo", "amazon_other_event"
//   AppStore:    "apple_crosspromo",  "apple_other_event"
//   None (a build that names no store): none; no descriptor, so no exposure event.
// Preference "other_event" (text): the last event name reported with its exposure event.
//
// Descriptors. A descriptor is a JSON object {"key":..., "link":..., "appUrl":...}; a missing
// member, or one that is not a text, reads as the empty text. A descriptor that is not a JSON
// object gives no record (one info line). With no record the exposure event is not sent and the
// event name is not stored, so it is reported once a run has a descriptor.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/engine.h"
#include "platform/tasks.h"
#include "services/our_analytics.h"

namespace plimsy {

enum class TargetStore { GoogleStore = 0, AmazonStore = 1, AppStore = 2, None = 3 };

// The store flavour named by a product setting ("GoogleStore", ...); None otherwise (the
// setting left empty: a build that is in no store, as the desktop's).
TargetStore TargetStoreFromName(std::string_view name);

struct AB_Request {
  std::string key;   // the A/B variant key; reported to analytics
  std::string link;  // address of the variant's picture (the promotion panel's)
};

struct CrossPromoRequest : AB_Request {
  std::string appUrl;  // address the promotion panel opens
};

class RemoteConfigController : public platform::Component {
 public:
  PLIMSY_COMPONENT(RemoteConfigController)

  static constexpr const char* crossPromo_Key = "crossPromo";
  static constexpr const char* kOtherEventPreference = "other_event";
  // The picture fetched by DownloadSkinsAndApply, in the cache folder (platform/files.h).
  static constexpr const char* kCrossPromoPictureFile = "cross-promo-picture";

  // Scene settings.
  TargetStore targetStore = TargetStore::GoogleStore;
  std::string defaultCrossPromoJson;  // from the product setting of the same name
  platform::Ref<OurAnalytics> ourAnalytics;

  // State.
  bool weAreUsingCashedValues = false;
  std::optional<CrossPromoRequest> crossPromo_Request;
  std::string other_event;

  platform::Task<bool> FetchValues(TargetStore store);
  // Fetches the picture named by the descriptor's link (http or https only, at most
  // kMaxCrossPromoPictureBytes, a PNG or JPEG) into the cache folder as
  // kCrossPromoPictureFile + ".png" or ".jpg", out of sight: it runs while the child plays, so
  // nothing shows or blocks meanwhile. A picture kept removes the other kind's copy and any
  // copy an earlier version left in the data folder, among the drawings. Nothing else depends on
  // it: every failure is one info line and leaves the previous picture (if any) as it was.
  platform::Task<void> DownloadSkinsAndApply();
  // The file the last DownloadSkinsAndApply wrote; empty when none.
  const std::string& CrossPromoPicturePath() const { return picturePath_; }

  void CreateReuqestsFromCashedJsons();
  void LogIfWeHaveReceivedEvents();
  static bool IsJsonNull(std::string_view json);
  // Parses a descriptor; none when it is not a JSON object.
  static std::optional<CrossPromoRequest> ParseCrossPromo(std::string_view json);

  static constexpr uint64_t kMaxCrossPromoPictureBytes = 4u << 20;

 private:
  void Log_We_Received_Other_Events();
  const char* CrossPromoKey() const;
  const char* OtherEventKey() const;

  std::string picturePath_;
};

}  // namespace plimsy
