#include "platform/prefs.h"

#include "util/json_text.h"

#include <simdjson.h>
#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>

#include "platform/files.h"
#include "platform/log.h"

namespace plimsy::platform {
namespace {

constexpr std::string_view kFileName = "prefs.json";
constexpr std::string_view kDamagedSuffix = ".damaged";
// Far more than any real store; a larger file is treated as damaged rather than read.
constexpr uint64_t kMaxFileBytes = 4u << 20;

bool ValidUtf8(std::string_view text) {
  return simdjson::validate_utf8(text.data(), text.size());
}

template <class N>
void AppendNumber(std::string& out, N value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

// Why a file could not be loaded; empty when it loaded.
using LoadError = std::optional<std::string>;

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\n' || s.back() == '\r' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

PreferenceStore::PreferenceStore(std::string folder) : folder_(std::move(folder)) {}

void PreferenceStore::UseFolder(std::string folder) {
  folder_ = std::move(folder);
  resolvedFolder_.clear();
  values_.clear();
  loaded_ = false;
}

std::string PreferenceStore::FilePath() {
  EnsureLoaded();
  return resolvedFolder_.empty() ? std::string() : JoinPath(resolvedFolder_, kFileName);
}

void PreferenceStore::EnsureLoaded() {
  if (loaded_) return;
  loaded_ = true;
  resolvedFolder_ = folder_.empty() ? DataFolder() : folder_;
  Load();
}

void PreferenceStore::Load() {
  values_.clear();
  if (resolvedFolder_.empty()) {
    LogInfo("Preferences: there is no data folder; preferences last for this run only");
    return;
  }
  const std::string path = JoinPath(resolvedFolder_, kFileName);
  TextReadResult text = ReadText(path, kMaxFileBytes);
  switch (text.status) {
    case ReadStatus::Ok:
      break;
    case ReadStatus::NotFound:
      LogInfo("Preferences: none saved yet in " + resolvedFolder_);
      return;
    case ReadStatus::NotRegularFile:
      // Something else is in the file's place; Save will fail and say so. Nothing to keep.
      LogWarning("Preferences: " + path + " is not a file; starting with no preferences");
      return;
    case ReadStatus::TooLarge:
    case ReadStatus::Failed:
      text.data.clear();
      break;
  }

  // Parse into a separate map, so that a file damaged half-way leaves nothing behind.
  std::map<std::string, Value, std::less<>> parsed;
  auto parse = [&]() -> LoadError {
    if (!text.Ok()) return "it could not be read";
    simdjson::padded_string json(text.data);
    simdjson::ondemand::parser parser;
    simdjson::ondemand::document doc;
    if (parser.iterate(json).get(doc) != simdjson::SUCCESS) return "it is not JSON";
    simdjson::ondemand::object root;
    if (doc.get_object().get(root) != simdjson::SUCCESS) return "it is not a JSON object";
    for (auto section : root) {
      std::string_view sectionName;
      if (section.unescaped_key().get(sectionName) != simdjson::SUCCESS) return "a key is broken";
      int kind = sectionName == "ints"      ? 0
                 : sectionName == "floats"  ? 1
                 : sectionName == "strings" ? 2
                                            : -1;
      if (kind < 0) return "it has an unknown section \"" + std::string(sectionName) + "\"";
      simdjson::ondemand::object entries;
      if (section.value().get_object().get(entries) != simdjson::SUCCESS)
        return "a section is not an object";
      for (auto entry : entries) {
        std::string_view keyView;
        if (entry.unescaped_key().get(keyView) != simdjson::SUCCESS) return "a key is broken";
        std::string key(keyView);
        if (parsed.contains(key)) return "the key \"" + key + "\" appears twice";
        simdjson::ondemand::value value;
        if (entry.value().get(value) != simdjson::SUCCESS) return "a value is broken";
        if (kind == 0) {
          int64_t i = 0;
          if (value.get_int64().get(i) != simdjson::SUCCESS ||
              i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
            return "\"" + key + "\" is not a 32-bit integer";
          parsed.emplace(std::move(key), Value(static_cast<int32_t>(i)));
        } else if (kind == 1) {
          // Parsed from the number's own text, so that the float comes back bit for bit.
          simdjson::ondemand::json_type type;
          std::string_view raw;
          if (value.type().get(type) != simdjson::SUCCESS ||
              type != simdjson::ondemand::json_type::number)
            return "\"" + key + "\" is not a number";
          raw = TrimRight(value.raw_json_token());
          float f = 0;
          auto r = std::from_chars(raw.data(), raw.data() + raw.size(), f);
          if (r.ec != std::errc() || r.ptr != raw.data() + raw.size() || !std::isfinite(f))
            return "\"" + key + "\" is not a finite float";
          parsed.emplace(std::move(key), Value(f));
        } else {
          std::string_view s;
          if (value.get_string().get(s) != simdjson::SUCCESS)
            return "\"" + key + "\" is not a text";
          parsed.emplace(std::move(key), Value(std::string(s)));
        }
      }
    }
    // The iterator stands past the last token only when nothing follows the object.
    if (doc.current_location().error() != simdjson::OUT_OF_BOUNDS)
      return "there is more after the JSON object";
    return std::nullopt;
  };

  if (LoadError error = parse(); error) {
    // Keep the damaged file for whoever wants to look at it; the next Save writes a new one.
    const std::string aside = path + std::string(kDamagedSuffix);
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    if (ec) {
      LogWarning("Preferences: " + path + " is damaged (" + *error +
                 ") and could not be moved aside (" + ec.message() +
                 "); starting with no preferences");
    } else {
      LogWarning("Preferences: " + path + " is damaged (" + *error + "); kept as " + aside +
                 ", starting with no preferences");
    }
    return;
  }
  values_ = std::move(parsed);
}

const PreferenceStore::Value* PreferenceStore::Find(std::string_view key) {
  EnsureLoaded();
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

void PreferenceStore::Put(std::string_view key, Value value) {
  EnsureLoaded();
  if (!ValidUtf8(key)) {
    LogWarning("Preferences: refused a key that is not valid UTF-8");
    return;
  }
  if (auto it = values_.find(key); it != values_.end()) {
    it->second = std::move(value);
  } else {
    values_.emplace(std::string(key), std::move(value));
  }
}

void PreferenceStore::SetInt(std::string_view key, int32_t value) {
  Put(key, Value(value));
}

int32_t PreferenceStore::GetInt(std::string_view key, int32_t defaultValue) {
  const Value* v = Find(key);
  const int32_t* typed = v ? std::get_if<int32_t>(v) : nullptr;
  return typed ? *typed : defaultValue;
}

void PreferenceStore::SetFloat(std::string_view key, float value) {
  if (!std::isfinite(value)) {
    LogWarning("Preferences: refused a float that is not finite for \"" + std::string(key) + "\"");
    return;
  }
  Put(key, Value(value));
}

float PreferenceStore::GetFloat(std::string_view key, float defaultValue) {
  const Value* v = Find(key);
  const float* typed = v ? std::get_if<float>(v) : nullptr;
  return typed ? *typed : defaultValue;
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
  if (!ValidUtf8(value)) {
    LogWarning("Preferences: refused a text that is not valid UTF-8 for a key");
    return;
  }
  Put(key, Value(std::string(value)));
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) {
  const Value* v = Find(key);
  const std::string* typed = v ? std::get_if<std::string>(v) : nullptr;
  return typed ? *typed : std::string(defaultValue);
}

bool PreferenceStore::HasKey(std::string_view key) {
  return Find(key) != nullptr;
}

void PreferenceStore::DeleteKey(std::string_view key) {
  EnsureLoaded();
  if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
}

bool PreferenceStore::Save() {
  EnsureLoaded();
  if (resolvedFolder_.empty()) {
    LogWarning("Preferences: not saved, there is no data folder");
    return false;
  }
  std::string out = "{";
  const char* names[] = {"ints", "floats", "strings"};
  for (size_t kind = 0; kind < 3; ++kind) {
    if (kind > 0) out += ',';
    AppendJsonString(out, names[kind]);
    out += ":{";
    bool first = true;
    for (const auto& [key, value] : values_) {
      if (value.index() != kind) continue;
      if (!first) out += ',';
      first = false;
      AppendJsonString(out, key);
      out += ':';
      if (const int32_t* i = std::get_if<int32_t>(&value)) {
        AppendNumber(out, *i);
      } else if (const float* f = std::get_if<float>(&value)) {
        AppendNumber(out, *f);
      } else {
        AppendJsonString(out, std::get<std::string>(value));
      }
    }
    out += '}';
  }
  out += "}\n";
  // The data folder may have been removed while the program ran: make it again.
  struct stat st {};
  if (stat(resolvedFolder_.c_str(), &st) != 0) {
    std::error_code ec;
    std::filesystem::create_directories(resolvedFolder_, ec);
  }
  return WriteFileAtomic(JoinPath(resolvedFolder_, kFileName), out);
}

PreferenceStore& Prefs() {
  static PreferenceStore store;
  return store;
}

}  // namespace plimsy::platform
