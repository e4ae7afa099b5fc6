#include "services/online_services.h"

#include <openssl/rand.h>
#include <simdjson.h>

#include <stdexcept>

#include "platform/files.h"
#include "platform/http.h"
#include "util/json_text.h"
#include "platform/log.h"
#include "services/product_settings.h"

namespace plimsy {

using namespace platform;
namespace {

constexpr const char* kInstallationIdFile = "installation-id";
constexpr const char* kCacheFile = "remote-config.json";
constexpr int kMaxRedirects = 3;

struct CoreState {
  bool initialized = false;
  std::string environment;
};

CoreState& Core() {
  static CoreState state;
  return state;
}

bool ValidEnvironmentName(const std::string& name) {
  if (name.empty() || name.front() == ' ' || name.back() == ' ') return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

bool IsInstallationId(std::string_view text) {
  if (text.size() != 32) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string NewInstallationId() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
  static const char* digits = "0123456789abcdef";
  std::string id;
  for (unsigned char b : bytes) {
    id += digits[b >> 4];
    id += digits[b & 15];
  }
  return id;
}

// The installation id kept in the data folder, made when there is none (or the file is
// damaged). Empty when no id could be kept.
std::string LoadOrMakeInstallationId() {
  std::string path = JoinPath(DataFolder(), kInstallationIdFile);
  TextReadResult read = ReadText(path, 256);
  if (read) {
    std::string_view text = read.data;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    if (IsInstallationId(text)) return std::string(text);
  }
  if (read.status != ReadStatus::NotFound)
    LogWarning("The installation id file is damaged; a new installation id replaces it");
  std::string id = NewInstallationId();
  if (id.empty() || !WriteFileAtomic(path, id + "\n")) return {};
  return id;
}

std::string RequestBody(const std::string& environment, const std::string& installationId) {
  std::string body = "{\"environment\":";
  AppendJsonString(body, environment);
  body += ",\"installationId\":";
  AppendJsonString(body, installationId);
  body += ",\"userAttributes\":{},\"appAttributes\":{}}";
  return body;
}

}  // namespace

// ---- Core -----------------------------------------------------------------------------------

InitializationOptions& InitializationOptions::SetEnvironmentName(std::string name) {
  environmentName_ = std::move(name);
  return *this;
}

Task<void> OnlineServices::InitializeAsync(InitializationOptions options) {
  if (!ValidEnvironmentName(options.environmentName()))
    throw std::invalid_argument("the online services need an environment name");
  Core().initialized = true;
  Core().environment = options.environmentName();
  co_return;
}

bool OnlineServices::IsInitialized() {
  return Core().initialized;
}

std::string OnlineServices::EnvironmentName() {
  return Core().environment;
}

void OnlineServices::Shutdown() {
  Core() = CoreState{};
  AuthenticationService& auth = AuthenticationService::Instance();
  auth.signedIn_ = false;
  auth.playerId_.clear();
  RemoteConfigService& config = RemoteConfigService::Instance();
  config.values_.clear();
  config.lastOrigin_ = ConfigOrigin::Default;
  config.timeoutSeconds_ = kMaxRemoteConfigSeconds;
  config.onFetchCompleted.RemoveAllListeners();
}

// ---- Anonymous sign-in ----------------------------------------------------------------------

AuthenticationService& AuthenticationService::Instance() {
  static AuthenticationService service;
  return service;
}

Task<void> AuthenticationService::SignInAnonymouslyAsync() {
  if (signedIn_) co_return;
  if (!OnlineServices::IsInitialized())
    throw std::runtime_error("the online services are not initialised");
  std::string id = LoadOrMakeInstallationId();
  if (id.empty()) throw std::runtime_error("no installation id could be kept in the data folder");
  playerId_ = std::move(id);
  signedIn_ = true;
}

// ---- Remote configuration -------------------------------------------------------------------

RemoteConfigService& RemoteConfigService::Instance() {
  static RemoteConfigService service;
  return service;
}

void RemoteConfigService::SetFetchTimeout(double seconds) {
  timeoutSeconds_ =
      seconds > 0 && seconds < kMaxRemoteConfigSeconds ? seconds : kMaxRemoteConfigSeconds;
}

bool RemoteConfigService::Adopt(std::string_view objectText) {
  simdjson::dom::parser parser;
  simdjson::dom::object object;
  if (parser.parse(objectText.data(), objectText.size()).get(object) != simdjson::SUCCESS)
    return false;
  std::map<std::string, Value, std::less<>> values;
  for (auto field : object) {
    simdjson::dom::element element = field.value;
    Value value;
    std::string_view text;
    if (element.get(text) == simdjson::SUCCESS) {
      value = {Kind::String, std::string(text)};
    } else if (element.is_object() || element.is_array()) {
      value = {Kind::Json, simdjson::minify(element)};
    } else {
      value = {Kind::Other, simdjson::minify(element)};
    }
    values.insert_or_assign(std::string(field.key), std::move(value));
  }
  values_ = std::move(values);
  return true;
}

void RemoteConfigService::FetchConfigs(UserAttributes user, AppAttributes app) {
  FireAndForget(FetchConfigsAsync(user, app), "remote configuration fetch");
}

Task<ConfigOrigin> RemoteConfigService::FetchConfigsAsync(UserAttributes, AppAttributes) {
  // The completion never arrives inside the call that started the fetch, so a listener added
  // right after FetchConfigs always hears it.
  co_await NextFrame();
  std::string address = ProductSettings::GetString("remoteConfigAddress");
  std::string cachePath = JoinPath(CacheFolder(), kCacheFile);
  // Earlier versions kept the cache among the drawings; it is fetched again, not moved.
  if (std::string old = JoinPath(DataFolder(), kCacheFile); old != cachePath && Exists(old))
    DeleteFile(old);
  ConfigOrigin origin = ConfigOrigin::Default;
  if (!address.empty()) {
    AuthenticationService& auth = AuthenticationService::Instance();
    std::string id = auth.IsSignedIn() ? auth.PlayerId() : LoadOrMakeInstallationId();
    std::string environment =
        OnlineServices::IsInitialized() ? OnlineServices::EnvironmentName() : "production";
    HttpRequest request =
        HttpRequest::Post(address, RequestBody(environment, id), "application/json");
    request.SetTimeout(timeoutSeconds_)
        .SetMaxRedirects(kMaxRedirects)
        .SetMaxResponseBytes(kMaxRemoteConfigBytes);
    Task<HttpResponse> send = SendAsync(std::move(request));
    HttpResponse response = co_await std::move(send);
    if (response.outcome == HttpOutcome::Success && response.status == 200) {
      if (Adopt(response.body)) {
        origin = ConfigOrigin::Remote;
        Task<bool> write = WriteFileAsync(cachePath, response.body);
        (void)co_await std::move(write);  // a failed write logs its own line
      } else {
        LogInfo("The remote configuration's answer is not a JSON object; it is not used");
      }
    }
    // A failed request has already logged its one line (platform/http.h).
  }
  if (address.empty()) {
    values_.clear();
  } else if (origin == ConfigOrigin::Default) {
    values_.clear();
    TextReadResult cache = ReadText(cachePath, kMaxRemoteConfigBytes);
    if (cache && Adopt(cache.data)) {
      origin = ConfigOrigin::Cached;
    } else if (cache.status == ReadStatus::Ok) {  // the reader logs its own failures
      LogWarning("The cached remote configuration is damaged; the built-in defaults apply");
    }
  }
  lastOrigin_ = origin;
  onFetchCompleted.Invoke(origin);
  co_return origin;
}

std::string RemoteConfigService::GetJson(std::string_view key, std::string_view fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(fallback);
  const Value& value = it->second;
  if (value.kind == Kind::Json) return value.text;
  if (value.kind == Kind::String) {
    simdjson::dom::parser parser;
    simdjson::dom::element element;
    if (parser.parse(value.text).get(element) == simdjson::SUCCESS &&
        (element.is_object() || element.is_array()))
      return value.text;
  }
  return std::string(fallback);
}

std::string RemoteConfigService::GetString(std::string_view key, std::string_view fallback) const {
  auto it = values_.find(key);
  if (it == values_.end() || it->second.kind != Kind::String) return std::string(fallback);
  return it->second.text;
}

}  // namespace plimsy
