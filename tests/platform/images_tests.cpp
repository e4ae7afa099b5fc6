// Decoding, encoding, resampling and loading images (platform/images.h).
#include "platform/images.h"

#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "platform/engine.h"
#include "platform/log.h"
#include "support/test_support.h"

namespace plimsy::platform {
namespace {

using plimsy::testing::ImagesEqual;
using plimsy::testing::LogCapture;
using plimsy::testing::TempDir;

// A picture with a different colour in every pixel, some of them translucent.
Image Gradient(int w, int h) {
  Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.SetPixel(x, y, {x / float(w), y / float(h), 0.5f, (x + y) % 3 == 0 ? 0.5f : 1.0f});
  return img;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A print shop's JPEG: four inks, stored inverted with an Adobe marker as Photoshop writes them.
std::vector<uint8_t> EncodeCmykJpeg(const Image& image) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(image.width);
  info.image_height = static_cast<JDIMENSION>(image.height);
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  info.write_Adobe_marker = TRUE;
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(image.width) * 4);
  while (info.next_scanline < info.image_height) {
    const uint8_t* in = &image.rgba[static_cast<size_t>(info.next_scanline) * image.width * 4];
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = in + static_cast<size_t>(x) * 4;
      const int k = std::max({p[0], p[1], p[2]});  // inverted: 255 - black ink
      uint8_t* q = &row[static_cast<size_t>(x) * 4];
      for (int i = 0; i < 3; ++i) q[i] = static_cast<uint8_t>(k ? p[i] * 255 / k : 0);
      q[3] = static_cast<uint8_t>(k);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

std::vector<uint8_t> EncodeJpeg(const Image& image) {
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgba.data()), image.width,
                                         image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
  std::string path = std::filesystem::temp_directory_path() / "plimsy-images-test.jpg";
  std::vector<uint8_t> bytes;
  if (s && IMG_SaveJPG(s, path.c_str(), 95) == 0) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    std::ifstream in(path, std::ios::binary);
    if (!ec && in) {
      bytes.resize(static_cast<size_t>(size));
      in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
      if (!in) bytes.clear();
    }
  }
  SDL_FreeSurface(s);
  std::filesystem::remove(path);
  return bytes;
}

// ---- Decoding and encoding ----

TEST(ImageCodec, APngRoundTripKeepsEveryPixelAndItsAlpha) {
  Image original = Gradient(37, 23);
  std::vector<uint8_t> png = EncodePng(original);
  ASSERT_FALSE(png.empty());
  std::string error;
  std::optional<Image> decoded = DecodeImage(png, &error);
  ASSERT_TRUE(decoded) << error;
  EXPECT_TRUE(ImagesEqual(original, *decoded));
}

TEST(ImageCodec, AJpegDecodesToItsPicture) {
  Image original(16, 8, {0.2f, 0.6f, 0.9f, 1});
  std::vector<uint8_t> jpeg = EncodeJpeg(original);
  ASSERT_FALSE(jpeg.empty()) << IMG_GetError();
  std::string error;
  std::optional<Image> decoded = DecodeImage(jpeg, &error);
  ASSERT_TRUE(decoded) << error;
  EXPECT_TRUE(ImagesEqual(original, *decoded, 6));
}

TEST(ImageCodec, EncodingAnEmptyOrInconsistentImageGivesNothing) {
  EXPECT_TRUE(EncodePng(Image()).empty());
  Image broken(4, 4);
  broken.rgba.resize(10);
  EXPECT_TRUE(EncodePng(broken).empty());
}

std::vector<uint8_t> PngClaiming(uint32_t w, uint32_t h) {
  std::vector<uint8_t> png = EncodePng(Image(2, 2, Color::White()));
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<uint8_t>(w >> (24 - 8 * i));
    png[20 + i] = static_cast<uint8_t>(h >> (24 - 8 * i));
  }
  return png;
}

std::vector<uint8_t> JpegClaiming(uint16_t w, uint16_t h) {
  // SOI, an APP0 segment, then a baseline frame header with the claimed size.
  return {0xFF,
          0xD8,
          0xFF,
          0xE0,
          0x00,
          0x04,
          0x00,
          0x00,
          0xFF,
          0xC0,
          0x00,
          0x0B,
          0x08,
          static_cast<uint8_t>(h >> 8),
          static_cast<uint8_t>(h),
          static_cast<uint8_t>(w >> 8),
          static_cast<uint8_t>(w),
          0x01,
          0x01,
          0x11,
          0x00,
          0xFF,
          0xD9};
}

TEST(ImageCodec, BytesThatAreNoImageAreAnErrorWithAReason) {
  std::vector<uint8_t> png = EncodePng(Image(8, 8, Color::White()));
  std::vector<uint8_t> truncated(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
  std::vector<uint8_t> bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"nothing", {}, "not a PNG or JPEG"},
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "not a PNG or JPEG"},
      {"another format", bmp, "not a PNG or JPEG"},
      {"a truncated PNG", truncated, "cannot decode"},
      {"a PNG signature alone", std::vector<uint8_t>(png.begin(), png.begin() + 8), "no header"},
      {"a PNG claiming a huge picture", PngClaiming(100000, 100000), "16384-pixel limit"},
      {"a PNG claiming no pixels", PngClaiming(0, 5), "no pixels"},
      {"a JPEG claiming a huge picture", JpegClaiming(30000, 20), "16384-pixel limit"},
      {"a JPEG without a frame", {0xFF, 0xD8, 0xFF, 0xD9, 0, 0}, "no frame header"},
      {"a JPEG with a broken segment",
       {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0, 0x12, 0x34, 0, 0},
       "damaged"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(DecodeImage(c.bytes, &error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    error.clear();
    EXPECT_FALSE(DecodeImageWithin(c.bytes, 64, &error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
}

// The row-by-row decoder gives what decoding whole and then resampling gives: exactly for PNG
// (the same area filter over the same rows), closely for JPEG (libjpeg's own reduction first).
TEST(ImageCodec, DecodingRowByRowMatchesDecodingWholeThenResampling) {
  TempDir dir;
  Image gradient = Gradient(75, 41);
  ASSERT_TRUE(plimsy::testing::WriteSolidPng(dir.File("laced.png"), 90, 30,
                                             {0.1f, 0.8f, 0.3f, 0.6f},
                                             /*interlaced=*/true));
  const std::string lacedText = plimsy::testing::ReadRaw(dir.File("laced.png"));
  const std::vector<uint8_t> laced(lacedText.begin(), lacedText.end());
  Image photo(400, 240);
  for (int y = 0; y < photo.height; ++y)
    for (int x = 0; x < photo.width; ++x)
      photo.SetPixel(x, y, {0.5f + 0.4f * std::sin(x / 30.0f), y / 240.0f, 0.4f, 1});
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int maxSize;
    int tolerance;
  };
  const Case cases[] = {
      {"a PNG kept at its size", EncodePng(gradient), 0, 0},
      {"a PNG reduced", EncodePng(gradient), 20, 0},
      {"a PNG that already fits", EncodePng(gradient), 200, 0},
      {"an interlaced PNG reduced", laced, 16, 0},
      {"a JPEG kept at its size", EncodeJpeg(photo), 0, 0},
      {"a JPEG reduced by the library and the filter", EncodeJpeg(photo), 45, 6},
  };
  for (const Case& c : cases) {
    std::string error;
    std::optional<Image> whole = DecodeImage(c.bytes, &error);
    ASSERT_TRUE(whole) << c.name << ": " << error;
    int w = whole->width, h = whole->height;
    FitWithin(w, h, c.maxSize);
    std::optional<Image> rows = DecodeImageWithin(c.bytes, c.maxSize, &error);
    ASSERT_TRUE(rows) << c.name << ": " << error;
    EXPECT_TRUE(ImagesEqual(ResampleImage(*whole, w, h), *rows, c.tolerance)) << c.name;
  }
}

// A print shop's JPEG (CMYK, as Photoshop writes it) comes out in the colours it shows, whole
// and reduced. (SDL_image's own decoder reads its inks as red, green, blue and alpha.)
TEST(ImageCodec, ACmykJpegIsDecodedInItsColours) {
  Image photo(160, 96);
  for (int y = 0; y < photo.height; ++y)
    for (int x = 0; x < photo.width; ++x)
      photo.SetPixel(x, y, {0.5f + 0.4f * std::sin(x / 30.0f), y / 96.0f, 0.4f, 1});
  const std::vector<uint8_t> jpeg = EncodeCmykJpeg(photo);
  ASSERT_FALSE(jpeg.empty());
  for (int maxSize : {0, 40}) {
    std::string error;
    std::optional<Image> decoded = DecodeImageWithin(jpeg, maxSize, &error);
    ASSERT_TRUE(decoded) << maxSize << ": " << error;
    int w = photo.width, h = photo.height;
    FitWithin(w, h, maxSize);
    EXPECT_TRUE(ImagesEqual(ResampleImage(photo, w, h), *decoded, 8)) << maxSize;
  }
}

// A small file may hold a huge picture: the largest accepted side costs the size it is loaded
// at, not the picture's own gigabyte.
TEST(ImageCodec, TheLargestPictureLoadsToItsFittedSizeInBoundedMemory) {
  TempDir dir;
  const Color colour{0.2f, 0.6f, 0.8f, 1};
  ASSERT_TRUE(
      plimsy::testing::WriteSolidPng(dir.File("huge.png"), kMaxImageSide, kMaxImageSide, colour));
  plimsy::testing::PeakMemoryGrowth();
  std::string error;
  std::optional<Image> loaded = LoadImageFile(dir.File("huge.png"), 1024, &error);
  const uint64_t growth = plimsy::testing::PeakMemoryGrowth();
  ASSERT_TRUE(loaded) << error;
  EXPECT_EQ(loaded->width, 1024);
  EXPECT_EQ(loaded->height, 1024);
  EXPECT_TRUE(ImagesEqual(Image(1024, 1024, colour), *loaded, 1));
  // The result is 4 MB; the file is read whole (about 1 MB) and decoded a row at a time.
  EXPECT_LT(growth, 64ull << 20) << "peak memory rose by " << (growth >> 20) << " MB";
}

// Pictures that would have to be held whole (interlaced ones) are refused above a bound.
TEST(ImageCodec, AnInterlacedPictureTooLargeToHoldIsRefusedWithItsReason) {
  TempDir dir;
  ASSERT_TRUE(plimsy::testing::WriteSolidPng(dir.File("laced.png"), 4097, 4096, Color::White(),
                                             /*interlaced=*/true));
  std::string error;
  EXPECT_FALSE(LoadImageFile(dir.File("laced.png"), 1024, &error));
  EXPECT_NE(error.find("interlac"), std::string::npos) << error;
}

// ---- Resampling ----

TEST(ImageResample, AnAreaFilterAveragesWhatEachPixelCovers) {
  Image checker(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      checker.SetPixel(x, y, (x + y) % 2 ? Color::White() : Color::Black());
  Image half = ResampleImage(checker, 2, 2);
  ASSERT_EQ(half.width, 2);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(half.GetPixel(i % 2, i / 2).r, 0.5f, 0.003f);
  // Three source pixels onto two: the middle one is shared half and half.
  Image row(3, 1);
  row.SetPixel(0, 0, Color::Black());
  row.SetPixel(1, 0, Color::White());
  row.SetPixel(2, 0, Color::Black());
  Image two = ResampleImage(row, 2, 1);
  EXPECT_NEAR(two.GetPixel(0, 0).r, 1 / 3.0f, 0.003f);
  EXPECT_NEAR(two.GetPixel(1, 0).r, 1 / 3.0f, 0.003f);
}

TEST(ImageResample, TransparentPixelsLendNoColour) {
  Image img(2, 1);
  img.SetPixel(0, 0, {1, 0, 0, 0});  // invisible red
  img.SetPixel(1, 0, {0, 0, 1, 1});  // blue
  Image one = ResampleImage(img, 1, 1);
  Color c = one.GetPixel(0, 0);
  EXPECT_NEAR(c.r, 0, 0.003f);
  EXPECT_NEAR(c.b, 1, 0.003f);
  EXPECT_NEAR(c.a, 0.5f, 0.003f);
}

TEST(ImageResample, FittingKeepsTheAspectRatioAndAtLeastOnePixel) {
  struct Case {
    int w, h, max, ew, eh;
  };
  const Case cases[] = {{4000, 2000, 1024, 1024, 512}, {2000, 4000, 1024, 512, 1024},
                        {800, 600, 1024, 800, 600},    {5000, 3, 1000, 1000, 1},
                        {3000, 3000, 0, 3000, 3000},   {1025, 1024, 1024, 1024, 1023}};
  for (const Case& c : cases) {
    int w = c.w, h = c.h;
    FitWithin(w, h, c.max);
    EXPECT_EQ(w, c.ew) << c.w << "x" << c.h << " in " << c.max;
    EXPECT_EQ(h, c.eh) << c.w << "x" << c.h << " in " << c.max;
  }
  EXPECT_TRUE(ResampleImage(Gradient(4, 4), 0, 3).Empty());
}

// ---- Loading files ----

TEST(ImageResample, APrefilterReducesToTwiceTheTargetAndLeavesSmallPicturesAlone) {
  struct Case {
    int w, h, tw, th, expectW, expectH;
  } cases[] = {
      {1280, 800, 100, 100, 200, 200},  // a screen for a thumbnail
      {150, 800, 100, 100, 150, 200},   // only the axis more than twice as large
      {200, 200, 100, 100, 200, 200},   // exactly twice: bilinear copes already
      {60, 40, 100, 100, 60, 40},       // smaller than the target
      {64, 64, 0, 10, 64, 64},          // no target
  };
  for (const Case& c : cases) {
    Image picture = Gradient(c.w, c.h);
    Image& same = PrefilterForResize(picture, c.tw, c.th);
    EXPECT_EQ(&same, &picture);
    EXPECT_EQ(picture.width, c.expectW) << c.w << "x" << c.h;
    EXPECT_EQ(picture.height, c.expectH) << c.w << "x" << c.h;
  }
  Image empty;
  EXPECT_TRUE(PrefilterForResize(empty, 100, 100).Empty());
}

class ImageLoadTest : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(ImageLoadTest, ALargePictureIsScaledDownKeepingItsShapeAndColour) {
  WriteFile(dir.File("big.png"), EncodePng(Image(400, 200, {0.2f, 0.4f, 0.6f, 1})));
  WriteFile(dir.File("small.png"), EncodePng(Gradient(30, 20)));
  std::string error;
  std::optional<Image> big = LoadImageFile(dir.File("big.png"), 100, &error);
  ASSERT_TRUE(big) << error;
  EXPECT_EQ(big->width, 100);
  EXPECT_EQ(big->height, 50);
  EXPECT_TRUE(ImagesEqual(Image(100, 50, {0.2f, 0.4f, 0.6f, 1}), *big, 1));
  std::optional<Image> small = LoadImageFile(dir.File("small.png"), 100, &error);
  ASSERT_TRUE(small) << error;
  EXPECT_TRUE(ImagesEqual(Gradient(30, 20), *small));
}

TEST_F(ImageLoadTest, WhatIsNotARegularFileOrIsTooLargeIsRefusedBeforeReading) {
  std::filesystem::create_directory(dir.File("folder"));
  ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0600), 0);  // reading it would block forever
  {
    // A sparse file just over the limit: refusing it must not need to read it.
    int fd = ::open(dir.File("huge.png").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(kMaxImageFileBytes + 1)), 0);
    ::close(fd);
  }
  WriteFile(dir.File("broken.png"), {0x89, 'P', 'N', 'G', 1, 2, 3});
  struct Case {
    std::string path;
    const char* reason;
  };
  const Case cases[] = {{dir.File("folder"), "it is a folder"},
                        {dir.File("pipe"), "it is a named pipe (FIFO)"},
                        {"/dev/zero", "it is a device"},
                        {dir.File("huge.png"), "byte limit"},
                        {dir.File("missing.png"), "cannot open"},
                        {"", "no file name"},
                        {dir.File("broken.png"), "not a PNG or JPEG"}};
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(LoadImageFile(c.path, 1024, &error)) << c.path;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
  }
}

TEST_F(ImageLoadTest, TheAwaitableLoadDecodesOnTheWorkerAndReportsFailures) {
  HeadlessEngine engine;
  WriteFile(dir.File("ok.png"), EncodePng(Gradient(64, 32)));
  std::optional<Image> loaded;
  std::optional<Image> failed = Image(1, 1);
  std::string okError, badError;
  auto body = [&]() -> Task<void> {
    loaded = co_await LoadImageAsync(dir.File("ok.png"), 16, &okError);
    failed = co_await LoadImageAsync(dir.File("nope.png"), 16, &badError);
  };
  LogCapture log;
  Task<void> task = body();
  task.Start();
  // The picture is decoded on the worker thread: the result comes in a later frame.
  EXPECT_FALSE(task.IsDone());
  for (int i = 0; i < 2000 && !task.IsDone(); ++i) {
    engine.Step(1.0 / 60);
    if (!task.IsDone()) SDL_Delay(1);
  }
  ASSERT_TRUE(task.IsDone());
  ASSERT_TRUE(loaded) << okError;
  EXPECT_EQ(loaded->width, 16);
  EXPECT_EQ(loaded->height, 8);
  EXPECT_FALSE(failed);
  EXPECT_NE(badError.find("cannot open"), std::string::npos) << badError;
  EXPECT_EQ(log.CountContaining("nope.png"), 1);
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

}  // namespace
}  // namespace plimsy::platform
