/*
 * Backs the test suites with log capture, image comparison, raw file access and temporary folders.
 * LogCapture and TempDir work through constructor and destructor, so a test just keeps the object
 * in scope. A capture puts back the sink it replaced, so nested captures must end in reverse
 * order. The raw file functions report no errors; a failed read shows up as an empty string.
 */
#include "support/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace plimsy::testing {

LogCapture::LogCapture() {
  // The sink holds `this`, so the object must keep its address while installed; the deleted copy
  // operations see to that.
  previous_ = platform::SetLogSink([this](platform::LogLevel level, std::string_view text) {
    lines_.push_back({level, std::string(text)});
  });
}

LogCapture::~LogCapture() {
  platform::SetLogSink(std::move(previous_));
}

int LogCapture::Count(platform::LogLevel level) const {
  int n = 0;
  for (auto& l : lines_) n += l.level == level;
  return n;
}

int LogCapture::CountContaining(const std::string& needle) const {
  int n = 0;
  for (auto& l : lines_) n += l.text.find(needle) != std::string::npos;
  return n;
}

::testing::AssertionResult ImagesEqual(const platform::Image& expected,
                                       const platform::Image& actual, int tolerance,
                                       bool compareAlpha) {
  // Both buffers are indexed with the expected width below, so unequal sizes must return first.
  if (expected.width != actual.width || expected.height != actual.height)
    return ::testing::AssertionFailure()
           << "size differs: expected " << expected.width << "x" << expected.height << ", got "
           << actual.width << "x" << actual.height;
  int differing = 0;
  std::ostringstream where;
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      size_t i = (static_cast<size_t>(y) * expected.width + x) * 4;
      bool same = true;
      for (int c = 0; c < (compareAlpha ? 4 : 3); ++c)
        same &= std::abs(int(expected.rgba[i + c]) - int(actual.rgba[i + c])) <= tolerance;
      if (!same) {
        // Five mismatches are spelled out at most, though all are counted; alpha is printed even
        // when it was not compared.
        if (differing < 5)
          where << " (" << x << "," << y << "): expected " << int(expected.rgba[i]) << ","
                << int(expected.rgba[i + 1]) << "," << int(expected.rgba[i + 2]) << ","
                << int(expected.rgba[i + 3]) << " got " << int(actual.rgba[i]) << ","
                << int(actual.rgba[i + 1]) << "," << int(actual.rgba[i + 2]) << ","
                << int(actual.rgba[i + 3]) << ";";
        ++differing;
      }
    }
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differing << " pixels differ, first at" << where.str();
}

std::string ReadRaw(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteRaw(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "plimsy-test-XXXXXX").string();
  // mkdtemp fills in the six X characters inside tmpl's own buffer and creates the folder.
  char* made = mkdtemp(tmpl.data());
  path_ = made ? made : tmpl;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace plimsy::testing
