// Helpers shared by the test suites.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/images.h"
#include "platform/log.h"
#include "platform/texture.h"

namespace plimsy::testing {

// Captures every log line while alive (and keeps them off standard error).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  struct Line {
    platform::LogLevel level;
    std::string text;
  };
  const std::vector<Line>& lines() const { return lines_; }
  int Count(platform::LogLevel level) const;
  // Number of lines containing `needle`.
  int CountContaining(const std::string& needle) const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<Line> lines_;
  platform::LogSink previous_;
};

// Compares two images pixel by pixel (each channel within `tolerance`); on a mismatch says how
// many pixels differ and where the first ones are.
::testing::AssertionResult ImagesEqual(const platform::Image& expected,
                                       const platform::Image& actual, int tolerance = 0,
                                       bool compareAlpha = true);

// The bytes of a file (empty when it cannot be read), and writing bytes to one, without the
// platform's file facility (the tests of that facility use these too).
std::string ReadRaw(const std::string& path);
void WriteRaw(const std::string& path, const std::string& bytes);

// Writes a width x height PNG of one colour row by row (so a picture of 16384 x 16384 pixels costs
// a row of memory and a small file), optionally interlaced. False when it cannot be written.
bool WriteSolidPng(const std::string& path, int width, int height, Color colour,
                   bool interlaced = false);
// How far the process's peak resident memory has risen, in bytes, since the last call (or
// since the start): a measure of what a step in between cost at its worst.
uint64_t PeakMemoryGrowth();

// A fresh temporary folder, removed when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

#ifdef PLIMSY_GENERATED_DIR
// A picture the build generated, as the application loads it (once per name and test program);
// null for a name without a file.
inline std::shared_ptr<platform::Texture> GeneratedPicture(const std::string& name) {
  static std::map<std::string, std::shared_ptr<platform::Texture>> cache;
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  std::optional<platform::Image> image =
      platform::LoadImageFile(std::string(PLIMSY_GENERATED_DIR) + "/" + name + ".png", 0);
  auto texture = image ? platform::Texture::Create(std::move(*image), name) : nullptr;
  cache[name] = texture;
  return texture;
}
#endif

}  // namespace plimsy::testing
