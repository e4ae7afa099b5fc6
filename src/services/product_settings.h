// services/product_settings.h: the settings fixed when the product is built (the probe address,
// the data folder, the drawing file's module tag, ...), read once from a JSON file and
// overridable in code for tests. Main thread only (loaded lazily, unsynchronised).
// Backends: [x] JSON file  [x] code defaults (no file, or a damaged one)
//
// Where the values come from, first match wins:
//   1. an override set in code (Override; tests);
//   2. the settings file: $PLIMSY_PRODUCT_SETTINGS when set and not empty, else the file the
//      build names (config/product.json of the source tree unless the build says otherwise);
//   3. the default written beside the key in the table in product_settings.cpp.
// The file is one flat JSON object. A key whose value has the wrong type or breaks the key's
// rule (an address that is not http(s), a module tag with a blank at either end, ...) is
// logged in one line naming the file and the key and keeps its default; a key the table does
// not know is logged and ignored; keys beginning with "_" are comments. A missing or
// damaged file is logged and every key keeps its default. Each problem is logged once per
// reading of the file (the first Get after start or after Reload). The file holds no secrets:
// nothing read here is ever logged by value.
//
// Adding a key is one line in the table in product_settings.cpp (name, typed default, rule).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plimsy {

class ProductSettings {
 public:
  // The value of a key. An unknown key, or asking with the wrong type, logs an error (once per
  // reading of the file) and gives the neutral value ("", false, 0).
  static std::string GetString(std::string_view key);
  static bool GetBool(std::string_view key);
  static int64_t GetInt(std::string_view key);

  // Replaces a key's value for the rest of the run (or until ResetOverrides). False, with an
  // error logged, for an unknown key or a value of the wrong type.
  static bool Override(std::string_view key, std::string_view value);
  static bool Override(std::string_view key, const char* value);
  static bool Override(std::string_view key, bool value);
  static bool Override(std::string_view key, int value);
  static bool Override(std::string_view key, int64_t value);
  // Forgets every override.
  static void ResetOverrides();

  // Reads the settings file again at the next Get (after a test changed
  // $PLIMSY_PRODUCT_SETTINGS). Overrides are kept.
  static void Reload();
  // The file the values were read from; empty when only the defaults apply.
  static std::string SourcePath();
};

}  // namespace plimsy
