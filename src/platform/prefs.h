// platform/prefs.h: the key/value preference store: integers, floats and texts under text
// keys, kept in memory and written to one JSON file ("prefs.json" in the data folder) on Save.
// Main thread only. Backends: [x] JSON file in the data folder (platform/files.h)
//
// A key holds one value of one type; setting it with another type replaces it, and reading it
// as another type gives the default. Persistent flags are integers 0 or 1.
//
// Loading happens once, at the first call that needs the values. Bad input never crashes and
// never loses a file silently:
//   - no file yet (first run), or no data folder: the store starts empty (one info line);
//   - a damaged file (not the JSON this store writes, too large, unreadable): the store starts
//     empty, one warning is logged, and the file is moved aside to "prefs.json.damaged"
//     (replacing an older damaged copy) so that the next Save does not overwrite it.
// Save writes the whole store atomically (platform/files.h): when it fails it returns false
// and the previous file is left as it was. The file looks like
//   {"ints":{"IsMuted":1},"floats":{"volume":0.5},"strings":{"other_event":"x"}}
// Floats are written in their shortest exact form and read back bit for bit.
//
// Refused (one warning each, the store unchanged): keys or texts that are not valid UTF-8
// (JSON cannot carry them) and floats that are not finite.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace plimsy::platform {

class PreferenceStore {
 public:
  // A store kept in `folder`; an empty folder means the data folder (platform/files.h) as it
  // is when the store first loads.
  explicit PreferenceStore(std::string folder = {});

  void SetInt(std::string_view key, int32_t value);
  int32_t GetInt(std::string_view key, int32_t defaultValue = 0);
  void SetFloat(std::string_view key, float value);
  float GetFloat(std::string_view key, float defaultValue = 0.0f);
  void SetString(std::string_view key, std::string_view value);
  std::string GetString(std::string_view key, std::string_view defaultValue = {});
  bool HasKey(std::string_view key);
  // Removes the key (nothing happens when there is none).
  void DeleteKey(std::string_view key);

  // Writes every value to the file now. False when the file could not be written.
  bool Save();

  // Points the store at another folder: what is in memory is dropped unsaved and the file in
  // `folder` is loaded at the next call (tests). Empty means the data folder.
  void UseFolder(std::string folder);
  // The file this store reads and writes.
  std::string FilePath();

 private:
  using Value = std::variant<int32_t, float, std::string>;
  void EnsureLoaded();
  void Load();
  const Value* Find(std::string_view key);
  void Put(std::string_view key, Value value);

  std::string folder_;
  std::string resolvedFolder_;
  bool loaded_ = false;
  std::map<std::string, Value, std::less<>> values_;
};

// The process-wide store, in the data folder. Tests point it elsewhere with UseFolder.
PreferenceStore& Prefs();

}  // namespace plimsy::platform
