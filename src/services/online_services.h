// services/online_services.h: the online-services platform: core initialisation with an
// environment name, anonymous sign-in, and the remote-configuration service.
// Main thread only (completions resume in step 4 of the frame, platform/engine.h).
// Backends: [x] our own small service: an installation id in the data folder, and one HTTP POST
//               of a JSON request to the product setting "remoteConfigAddress", whose answer
//               is cached in the cache folder (platform/files.h), never among the drawings
//           [x] none (no address set): every fetch answers with the default origin
//
// Installation id. Anonymous sign-in makes 128 random bits once, kept as 32 lower-case hex
// digits in "<data folder>/installation-id" (written atomically), and reuses them on every later
// run. A file that does not hold exactly that is replaced by a new id (one warning). The id is
// the only thing that identifies the device; it is sent only to the configuration address.
//
// Fetch. FetchConfigs POSTs, as "application/json",
//   {"environment":"<name>","installationId":"<id>","userAttributes":{},"appAttributes":{}}
// with a time-out of at most 10 seconds (redirects checked as in platform/http.h, at most 3),
// and expects a JSON object of named values, at most kMaxRemoteConfigBytes. A usable answer
// (status 200, a JSON object) replaces the values and the cache ("<cache folder>/remote-
// config.json", written atomically; a copy an earlier version left in the data folder is
// removed) and completes with Remote. Otherwise the cache is read: a
// usable cache completes with Cached, else Default with no values. A damaged cache is ignored
// (one warning). Whatever happens, the fetch completes, never in the call that started it
// (at the earliest in step 4 of the next frame), and logs at most one line of its own.
//
// Readers. GetJson(key, fallback): an object or array value as compact JSON text, or a string
// value holding JSON text (returned as it is); anything else gives the fallback. GetString(key,
// fallback): a string value; anything else (numbers, objects, a missing key) gives the
// fallback. No value is ever logged.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "util/event.h"
#include "platform/tasks.h"

namespace plimsy {

inline constexpr uint64_t kMaxRemoteConfigBytes = 256 * 1024;
inline constexpr double kMaxRemoteConfigSeconds = 10.0;

// The origin of the values after a fetch (numbered as the callers store them).
enum class ConfigOrigin { Default = 0, Cached = 1, Remote = 2 };

class InitializationOptions {
 public:
  InitializationOptions& SetEnvironmentName(std::string name);
  const std::string& environmentName() const { return environmentName_; }

 private:
  std::string environmentName_ = "production";
};

// Attribute records sent with a fetch; this product's carry no fields.
struct UserAttributes {};
struct AppAttributes {};

class OnlineServices {
 public:
  // Initialises the core with the options' environment name (not empty, no blank at an end,
  // no control character; otherwise it fails with std::invalid_argument). Completes at once;
  // calling it again replaces the environment name.
  static platform::Task<void> InitializeAsync(InitializationOptions options);
  static bool IsInitialized();
  static std::string EnvironmentName();
  // Forgets everything of this run (tests): not initialised, signed out, no values.
  static void Shutdown();
};

class AuthenticationService {
 public:
  static AuthenticationService& Instance();

  bool IsSignedIn() const { return signedIn_; }
  // Signs in with the installation id (made on first use). Fails with std::runtime_error when
  // the core is not initialised or the id could not be kept in the data folder. Signed in for
  // the rest of the run afterwards.
  platform::Task<void> SignInAnonymouslyAsync();
  // The installation id while signed in; empty otherwise.
  const std::string& PlayerId() const { return playerId_; }

 private:
  friend class OnlineServices;
  bool signedIn_ = false;
  std::string playerId_;
};

class RemoteConfigService {
 public:
  static RemoteConfigService& Instance();

  // Starts a fetch (see the top of this header); onFetchCompleted is raised when it ends.
  void FetchConfigs(UserAttributes user, AppAttributes app);
  // The same fetch, awaited; it raises onFetchCompleted too.
  platform::Task<ConfigOrigin> FetchConfigsAsync(UserAttributes user, AppAttributes app);
  platform::Event<ConfigOrigin> onFetchCompleted;

  std::string GetJson(std::string_view key, std::string_view fallback) const;
  std::string GetString(std::string_view key, std::string_view fallback) const;
  bool HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }
  // The origin of the last completed fetch (Default before any).
  ConfigOrigin LastOrigin() const { return lastOrigin_; }

  // A shorter time-out than the 10-second limit (tests); values above it are clamped.
  void SetFetchTimeout(double seconds);

 private:
  friend class OnlineServices;
  enum class Kind { String, Json, Other };
  struct Value {
    Kind kind;
    std::string text;  // the string, or compact JSON text
  };
  // Replaces the values with those of a JSON object text; false (values unchanged) otherwise.
  bool Adopt(std::string_view objectText);

  std::map<std::string, Value, std::less<>> values_;
  ConfigOrigin lastOrigin_ = ConfigOrigin::Default;
  double timeoutSeconds_ = kMaxRemoteConfigSeconds;
};

}  // namespace plimsy
