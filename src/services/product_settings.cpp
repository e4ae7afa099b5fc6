#include "services/product_settings.h"

#include <simdjson.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/url.h"

namespace plimsy {

using namespace platform;
namespace {

using Value = std::variant<bool, int64_t, std::string>;

// What a value must be beyond its type: nullptr when it is acceptable, else the rule it breaks
// (for the log line).
using Check = const char* (*)(const Value&);

struct Definition {
  std::string_view key;
  Value defaultValue;
  Check check = nullptr;
};

const std::string& Text(const Value& v) {
  return std::get<std::string>(v);
}

const char* WebAddressOrEmpty(const Value& v) {
  const std::string& s = Text(v);
  return s.empty() || IsWebAddress(s) ? nullptr : "empty or an http or https address";
}

const char* Trimmed(const Value& v) {
  const std::string& s = Text(v);
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  if (s.empty() || blank(s.front()) || blank(s.back()))
    return "a text that is not empty and has no blank at either end";
  return nullptr;
}

const char* StoreName(const Value& v) {
  const std::string& s = Text(v);
  return s.empty() || s == "GoogleStore" || s == "AmazonStore" || s == "AppStore"
             ? nullptr
             : "empty or one of \"GoogleStore\", \"AmazonStore\" or \"AppStore\"";
}

// Every product setting with its type and default. Adding a setting is one line here.
const std::vector<Definition>& Definitions() {
  static const std::vector<Definition> table = {
      // HTTPS address that answers HEAD with status 200 while the device is online; empty: no
      // probe is sent, and the network interfaces answer (services/connectivity.h).
      {"probeAddress", std::string(), WebAddressOrEmpty},
      // The data folder; empty means the platform's default (platform/files.h).
      {"dataFolder", std::string()},
      // The module tag written into drawing files.
      {"drawingFileModuleTag", std::string("Plimsy"), Trimmed},
      // True on a development machine: the connectivity probe answers from the network
      // interfaces without sending a request.
      {"developmentHost", false},
      // The analytics server's scheme and host ("https://stats.example"); empty: no analytics.
      {"analyticsEndpoint", std::string(), WebAddressOrEmpty},
      // The 16-character payload key shared with the analytics server. Better left empty here
      // and given in $PLIMSY_ANALYTICS_KEY: this file is committed and installed as it is.
      {"analyticsPayloadKey", std::string()},
      // The value of the "mainorigin" header of analytics requests: the kind of client runtime.
      {"analyticsOrigin", std::string("desktop")},
      // Where the remote configuration is fetched from; empty: built-in defaults only.
      {"remoteConfigAddress", std::string(), WebAddressOrEmpty},
      // The store's rating page of the application; empty: no page to open. The rating question
      // is asked only with a page here and a store named below.
      {"ratingAddress", std::string(), WebAddressOrEmpty},
      // The cross-promotion descriptor used when the remote one is missing or empty (JSON text).
      {"defaultCrossPromoJson", std::string()},
      // The store the build is sold in, and so the family of remote keys it reads; empty: in no
      // store (the desktop's build): no rating question and no store's remote keys.
      {"targetStore", std::string(), StoreName},
      // The environment name given to the online services.
      {"environment", std::string("production"), Trimmed},
      // A grown-up check before the application opens anything outside itself.
      {"parentalGate", true},
      // The product's web page for grown-ups (help, privacy), opened from the grown-ups' page,
      // which is behind the grown-up check; empty: no such button, nothing outside is opened.
      {"grownUpsAddress", std::string(), WebAddressOrEmpty},
      // Whether the board's debug window shows in drawing mode (also: plimsy --debug-window).
      {"showDebugWindow", false},
  };
  return table;
}

const Definition* Find(std::string_view key) {
  for (const Definition& d : Definitions())
    if (d.key == key) return &d;
  return nullptr;
}

const char* TypeName(const Value& v) {
  switch (v.index()) {
    case 0:
      return "true or false";
    case 1:
      return "an integer";
    default:
      return "a text";
  }
}

struct State {
  bool loaded = false;
  std::string sourcePath;
  std::map<std::string, Value, std::less<>> fromFile;
  std::map<std::string, Value, std::less<>> overrides;
  // What was already reported since the file was last read: each problem is logged once per
  // reading, not once per Get (which may run every frame).
  std::set<std::string, std::less<>> reported;
};

State& GetState() {
  static State state;
  return state;
}

std::string SettingsFilePath() {
  if (const char* env = std::getenv("PLIMSY_PRODUCT_SETTINGS"); env && *env) return env;
#ifdef PLIMSY_PRODUCT_SETTINGS_FILE
  return PLIMSY_PRODUCT_SETTINGS_FILE;
#else
  return {};
#endif
}

// A value from the file, converted to the type of the key's default; empty when it has another
// type.
std::optional<Value> Convert(simdjson::dom::element element, const Value& like) {
  switch (like.index()) {
    case 0: {
      bool b = false;
      if (element.get(b) == simdjson::SUCCESS) return Value(b);
      return std::nullopt;
    }
    case 1: {
      int64_t i = 0;
      if (element.get(i) == simdjson::SUCCESS) return Value(i);
      return std::nullopt;
    }
    default: {
      std::string_view s;
      if (element.get(s) == simdjson::SUCCESS) return Value(std::string(s));
      return std::nullopt;
    }
  }
}

void ReportOnce(LogLevel level, std::string key, const std::string& line) {
  if (GetState().reported.insert(std::move(key)).second) Log(level, line);
}

void Load(State& state) {
  state.loaded = true;
  state.reported.clear();
  state.fromFile.clear();
  state.sourcePath.clear();
  std::string path = SettingsFilePath();
  if (path.empty()) return;
  TextReadResult text = ReadText(path, 1 << 20);
  if (!text) {
    ReportOnce(LogLevel::Warning, "file:" + path,
               "Product settings " + path + " could not be read; the built-in defaults apply");
    return;
  }
  simdjson::dom::parser parser;
  simdjson::dom::object object;
  if (parser.parse(text.data).get(object) != simdjson::SUCCESS) {
    ReportOnce(LogLevel::Warning, "file:" + path,
               "Product settings " + path + " is not a JSON object; the built-in defaults apply");
    return;
  }
  state.sourcePath = path;
  for (auto field : object) {
    std::string_view key = field.key;
    if (key.starts_with("_")) continue;  // a comment
    const Definition* definition = Find(key);
    if (!definition) {
      ReportOnce(LogLevel::Warning, "unknown-in-file:" + std::string(key),
                 "Product settings " + path + ": unknown key \"" + std::string(key) + "\" ignored");
      continue;
    }
    std::optional<Value> value = Convert(field.value, definition->defaultValue);
    if (!value) {
      ReportOnce(LogLevel::Warning, "type-in-file:" + std::string(key),
                 "Product settings " + path + ": \"" + std::string(key) + "\" must be " +
                     TypeName(definition->defaultValue) + "; its default applies");
      continue;
    }
    if (const char* rule = definition->check ? definition->check(*value) : nullptr) {
      ReportOnce(LogLevel::Warning, "value-in-file:" + std::string(key),
                 "Product settings " + path + ": \"" + std::string(key) + "\" must be " + rule +
                     "; its default applies");
      continue;
    }
    state.fromFile.insert_or_assign(std::string(key), std::move(*value));
  }
}

// The effective value of a key, or null for an unknown key (logged once).
const Value* Lookup(std::string_view key) {
  State& state = GetState();
  if (!state.loaded) Load(state);
  if (auto it = state.overrides.find(key); it != state.overrides.end()) return &it->second;
  if (auto it = state.fromFile.find(key); it != state.fromFile.end()) return &it->second;
  if (const Definition* d = Find(key)) return &d->defaultValue;
  ReportOnce(LogLevel::Error, "unknown:" + std::string(key),
             "Product settings: no setting named \"" + std::string(key) + "\"");
  return nullptr;
}

template <class T>
T Get(std::string_view key) {
  const Value* value = Lookup(key);
  if (!value) return T{};
  if (const T* typed = std::get_if<T>(value)) return *typed;
  ReportOnce(LogLevel::Error, "type:" + std::string(key),
             "Product settings: \"" + std::string(key) + "\" is " + TypeName(*value));
  return T{};
}

bool SetOverride(std::string_view key, Value value) {
  const Definition* definition = Find(key);
  if (!definition) {
    LogError("Product settings: cannot override unknown key \"" + std::string(key) + "\"");
    return false;
  }
  if (definition->defaultValue.index() != value.index()) {
    LogError("Product settings: an override of \"" + std::string(key) + "\" must be " +
             TypeName(definition->defaultValue));
    return false;
  }
  if (const char* rule = definition->check ? definition->check(value) : nullptr) {
    LogError("Product settings: an override of \"" + std::string(key) + "\" must be " + rule);
    return false;
  }
  GetState().overrides.insert_or_assign(std::string(key), std::move(value));
  return true;
}

}  // namespace

std::string ProductSettings::GetString(std::string_view key) {
  return Get<std::string>(key);
}
bool ProductSettings::GetBool(std::string_view key) {
  return Get<bool>(key);
}
int64_t ProductSettings::GetInt(std::string_view key) {
  return Get<int64_t>(key);
}

bool ProductSettings::Override(std::string_view key, std::string_view value) {
  return SetOverride(key, Value(std::string(value)));
}
bool ProductSettings::Override(std::string_view key, const char* value) {
  return SetOverride(key, Value(std::string(value ? value : "")));
}
bool ProductSettings::Override(std::string_view key, bool value) {
  return SetOverride(key, Value(value));
}
bool ProductSettings::Override(std::string_view key, int value) {
  return SetOverride(key, Value(static_cast<int64_t>(value)));
}
bool ProductSettings::Override(std::string_view key, int64_t value) {
  return SetOverride(key, Value(value));
}

void ProductSettings::ResetOverrides() {
  GetState().overrides.clear();
}

void ProductSettings::Reload() {
  GetState().loaded = false;
}

std::string ProductSettings::SourcePath() {
  State& state = GetState();
  if (!state.loaded) Load(state);
  return state.sourcePath;
}

}  // namespace plimsy
