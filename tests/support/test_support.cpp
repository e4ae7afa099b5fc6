/*
 * Gives tests a readable log, a picture comparison, raw file access, a temporary folder, a PNG
 * writer and a memory gauge. LogCapture and TempDir tie their effect to an object's life: the
 * constructor sets it up and the destructor takes it back, so nested captures have to end in
 * reverse order. WriteSolidPng prepares one row and owns the file and the libpng structures, while
 * WritePngRows makes the calls that may jump out on an error. PeakMemoryGrowth keeps its last
 * reading between calls.
 */
#include "support/test_support.h"

#include <png.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace plimsy::testing {

LogCapture::LogCapture() {
  // The sink holds a pointer to this object, so the object must stay in place until the destructor
  // puts the previous sink back.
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
  // Sizes are compared first because the loops index both pictures with the expected width and
  // height.
  if (expected.width != actual.width || expected.height != actual.height)
    return ::testing::AssertionFailure()
           << "size differs: expected " << expected.width << "x" << expected.height << ", got "
           << actual.width << "x" << actual.height;
  int differing = 0;
  std::ostringstream where;
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      // Byte offset of the pixel at four bytes each: in a picture 10 wide, x 3 and y 2 give (2 *
      // 10 + 3) * 4 = 92.
      size_t i = (static_cast<size_t>(y) * expected.width + x) * 4;
      bool same = true;
      for (int c = 0; c < (compareAlpha ? 4 : 3); ++c)
        same &= std::abs(int(expected.rgba[i + c]) - int(actual.rgba[i + c])) <= tolerance;
      if (!same) {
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
  // mkdtemp replaces the six X's in place, so it needs a writable string.
  char* made = mkdtemp(tmpl.data());
  path_ = made ? made : tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

namespace {

// The libpng calls under their error jump, apart from everything with a destructor or a value
// changed after the jump is set (which a longjmp could leave clobbered).
bool WritePngRows(png_structp png, png_infop info, std::FILE* file, const uint8_t* row,
                  png_uint_32 width, png_uint_32 height, int interlace) {
  // setjmp returns 0 at first. An error inside libpng jumps back here with a non-zero value, which
  // becomes false.
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, file);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, interlace,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Seven passes with Adam7, one without. libpng takes every row in each pass and picks the pixels
  // it needs, so the same row can be sent throughout.
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y) png_write_row(png, row);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool WriteSolidPng(const std::string& path, int width, int height, Color colour, bool interlaced) {
  std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
  const float parts[4] = {colour.r, colour.g, colour.b, colour.a};
  // The row repeats the four channels, picked by i % 4. A part of 0.5 gives 127.5, which lround
  // makes 128.
  for (size_t i = 0; i < row.size(); ++i)
    row[i] = static_cast<uint8_t>(std::lround(std::clamp(parts[i % 4], 0.0f, 1.0f) * 255));
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const bool ok = info != nullptr &&
                  WritePngRows(png, info, file, row.data(), static_cast<png_uint_32>(width),
                               static_cast<png_uint_32>(height),
                               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE);
  png_destroy_write_struct(&png, &info);
  // fclose comes first so that the file is closed even when writing failed, and an error while
  // flushing also gives false.
  return std::fclose(file) == 0 && ok;
}

uint64_t PeakMemoryGrowth() {
  static uint64_t last = 0;
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  uint64_t peak = static_cast<uint64_t>(usage.ru_maxrss) * 1024;  // kilobytes on Linux
  // The first call returns the whole peak, since last starts at 0. The test for a rise keeps the
  // unsigned subtraction from wrapping.
  uint64_t growth = peak > last ? peak - last : 0;
  last = peak;
  return growth;
}

}  // namespace plimsy::testing
