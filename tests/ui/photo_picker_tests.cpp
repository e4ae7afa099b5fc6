// The picture gallery: the pictures folder, pictures by signature, listing, thumbnails, the
// picker panel driven through its controls, dropped files, and loading on the workers with the
// result back on the main thread.
#include "ui/photo_picker.h"

#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/camera.h"
#include "platform/files.h"
#include "ui/photo_picker/gallery_state.h"
#include "ui/photo_picker/picture_workers.h"
#include "platform/input.h"
#include "platform/sdl_engine.h"
#include "ui/ui.h"
#include "support/test_support.h"

namespace plimsy::platform {
namespace {

using testing::LogCapture;
using testing::TempDir;

// Environment variables belong to the whole process, so a test that changed one for good would
// leak into later tests. Instances for the same name may nest: each restores what it found, so an
// inner one that ends gives back the outer one's setting.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before setenv runs, because the pointer from getenv may not survive
    // a change to the variable. had_ keeps "was not set" apart from "was set to an empty string",
    // so the destructor knows whether to restore or to remove.
    if (const char* old = std::getenv(name)) {
      had_ = true;
      old_ = old;
    }
    // A null value removes the variable for the scope, so a setting on the machine that runs the
    // tests cannot sway the result.
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  // Both strings are copies, since callers pass the c_str() of temporaries that are gone by the
  // time the destructor needs the name.
  std::string name_, old_;
  bool had_ = false;
};

// The string is built from a range and not from a C string, so zero bytes inside a picture do not
// cut it short.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  testing::WriteRaw(path, std::string(bytes.begin(), bytes.end()));
}

void WritePng(const std::string& path, Color color, int w = 40, int h = 30) {
  WriteBytes(path, EncodePng(Image(w, h, color)));
}

// The encoder reads straight from the image's own pixels. Rows are w * 4 bytes apart, 160 for the
// default width of 40.
void WriteJpeg(const std::string& path, Color color, int w = 40, int h = 30) {
  Image image(w, h, color);
  // The surface borrows image.rgba and does not copy it, so the image has to outlive the surface.
  // SDL_FreeSurface later frees only the surface.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(image.rgba.data(), w, h, 32, w * 4,
                                                      SDL_PIXELFORMAT_RGBA32);
  // A failed ASSERT in a helper leaves the helper alone; the calling test carries on and fails at
  // its own checks.
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(IMG_SaveJPG(s, path.c_str(), 90), 0);
  SDL_FreeSurface(s);
}

// Sets a file's modification time to `seconds` after the epoch, so listings have an order.
void SetTime(const std::string& path, int64_t seconds) {
  // The two entries are the access and modification times. Flag 0 follows symbolic links, so a
  // link's name would change the target's time.
  timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A PNG that claims to be `w` x `h` pixels but holds nothing else of use.
std::vector<uint8_t> PngHeaderOnly(uint32_t w, uint32_t h) {
  // This is the eight-byte PNG signature, then the length 13 as a big-endian number and the chunk
  // type IHDR.
  std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A,
                            0,    0,   0,   13,  'I',  'H',  'D',  'R'};
  // Width and height go out with the most significant byte first, as PNG wants them: 100000 is
  // 0x000186A0 and becomes 00 01 86 A0.
  for (uint32_t v : {w, h})
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
  // Bit depth 8 and colour type 6 (RGBA) come first, then zeros for compression, filter and
  // interlace, and four zeros where the checksum belongs. The total is 16 + 8 + 9 = 33 bytes, with
  // no pixel data.
  b.insert(b.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
  return b;
}

// ---- The folder -----------------------------------------------------------------------------

TEST(PicturesFolder, TheUserDirsFileIsReadAsXdgUserDirsWritesIt) {
  // An empty expected string means that the text names no usable folder. The accepted cases also
  // pin down that spaces round the line and a final slash are dropped, that \" inside the quotes
  // becomes a plain quote, and that the last of several assignments wins.
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/kid/Pictures"},
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
       "/home/kid/Bilder"},
      {"XDG_PICTURES_DIR=\"/media/photos/\"", "/media/photos"},
      {"XDG_PICTURES_DIR=\"$HOME/My \\\"Best\\\" Photos\"", "/home/kid/My \"Best\" Photos"},
      {"  XDG_PICTURES_DIR=\"$HOME/Pics\"  \r\n", "/home/kid/Pics"},
      {"XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", "/home/kid/B"},
      {"XDG_PICTURES_DIR=\"$HOME/\"\n", ""},  // switched off
      {"XDG_PICTURES_DIR=\"$HOME\"\n", ""},
      {"XDG_PICTURES_DIR=\"Pictures\"\n", ""},  // neither absolute nor under $HOME
      {"XDG_PICTURES_DIR=\"$HOMEWORK/x\"\n", ""},
      {"XDG_PICTURES_DIR=$HOME/Pictures\n", ""},  // not quoted
      {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", ""},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PicturesFolderFromUserDirs(c.text, "/home/kid"), c.expected) << c.text;
}

// Sources are added from the weakest to the strongest while the weaker ones stay in place, so each
// expectation shows that the new source outranks those before it.
TEST(PicturesFolder, OverrideThenEnvironmentThenUserDirsThenHomePictures) {
  TempDir home;
  std::filesystem::create_directories(home.File("config"));
  ScopedEnv homeEnv("HOME", home.path().c_str());
  ScopedEnv config("XDG_CONFIG_HOME", home.File("config").c_str());
  ScopedEnv plimsy("PLIMSY_PICTURES_DIR", nullptr);
  // An empty override means none. It is state shared by the whole process, so it is cleared first
  // in case something else left it set, and cleared again at the end.
  SetPicturesFolderOverride("");
  EXPECT_EQ(PicturesFolder(), home.File("Pictures"));
  // The file appears after the first call, so the next expectation also fails if the folder is
  // remembered from an earlier answer.
  testing::WriteRaw(home.File("config/user-dirs.dirs"), "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n");
  EXPECT_EQ(PicturesFolder(), home.File("Fotos"));
  {
    // The inner scope ends before the absolute path is set below, so the two settings of the same
    // variable do not overlap.
    ScopedEnv relative("PLIMSY_PICTURES_DIR", "relative/path");
    EXPECT_EQ(PicturesFolder(), home.File("Fotos")) << "only an absolute path counts";
  }
  // The final slash is there on purpose: the expected folder comes back without it.
  ScopedEnv env("PLIMSY_PICTURES_DIR", "/srv/kid-photos/");
  EXPECT_EQ(PicturesFolder(), "/srv/kid-photos");
  SetPicturesFolderOverride("/tmp/elsewhere");
  EXPECT_EQ(PicturesFolder(), "/tmp/elsewhere");
  SetPicturesFolderOverride("");
}

TEST(VideosFolder, IsFoundAsThePicturesFolderIsUnderItsOwnNames) {
  TempDir home;
  std::filesystem::create_directories(home.File("config"));
  ScopedEnv homeEnv("HOME", home.path().c_str());
  ScopedEnv config("XDG_CONFIG_HOME", home.File("config").c_str());
  ScopedEnv plimsy("PLIMSY_VIDEOS_DIR", nullptr);
  // The pictures variable is set throughout to show that the videos lookup pays no attention to
  // it.
  ScopedEnv pictures("PLIMSY_PICTURES_DIR", "/srv/photos");
  SetVideosFolderOverride("");
  EXPECT_EQ(VideosFolder(), home.File("Videos"));
  // The line with the longer key comes last. As the last matching assignment wins, a lookup that
  // compared only the start of the key would answer with Old and not Filme.
  testing::WriteRaw(home.File("config/user-dirs.dirs"),
                    "XDG_PICTURES_DIR=\"$HOME/Fotos\"\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\n"
                    "XDG_VIDEOS_DIR_OLD=\"$HOME/Old\"\n");
  EXPECT_EQ(VideosFolder(), home.File("Filme"));
  // Two near misses in one text: a key with one letter too many, and the right key at the very end
  // with no equals sign or value after it.
  EXPECT_EQ(UserFolderFromUserDirs("XDG_VIDEOS_DIRX=\"$HOME/x\"\nXDG_VIDEOS_DIR", "XDG_VIDEOS_DIR",
                                   "/home/kid"),
            "")
      << "a longer key or a key alone is not the key";
  ScopedEnv env("PLIMSY_VIDEOS_DIR", "/srv/kid-movies/");
  EXPECT_EQ(VideosFolder(), "/srv/kid-movies");
  SetVideosFolderOverride("/tmp/elsewhere");
  EXPECT_EQ(VideosFolder(), "/tmp/elsewhere");
  SetVideosFolderOverride("");
}

// ---- Pictures by signature ------------------------------------------------------------------

TEST(Pictures, TheFormatComesFromTheFirstBytesNotTheName) {
  // PNG needs all eight signature bytes, so seven of them give None. JPEG needs the three bytes FF
  // D8 FF, so FF D8 alone gives None. An empty head must be handled too, without reading past its
  // end.
  struct Case {
    std::vector<uint8_t> head;
    PictureFormat format;
  } cases[] = {
      {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0}, PictureFormat::Png},
      {{0xFF, 0xD8, 0xFF, 0xE0}, PictureFormat::Jpeg},
      {{0xFF, 0xD8, 0xFF}, PictureFormat::Jpeg},
      {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A}, PictureFormat::None},  // cut short
      {{'G', 'I', 'F', '8', '9', 'a'}, PictureFormat::None},
      {{'B', 'M', 0, 0}, PictureFormat::None},
      {{0xFF, 0xD8}, PictureFormat::None},
      {{}, PictureFormat::None},
  };
  for (const Case& c : cases) EXPECT_EQ(SniffPictureFormat(c.head), c.format);
}

// The folder holds four entries that count as pictures (two PNGs with different names, a JPEG and
// a link to a PNG) and six that must be left out, each for a different reason. The fixed times
// make the newest-first order predictable.
class PictureFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WritePng(dir.File("newest.png"), {1, 0, 0, 1});
    SetTime(dir.File("newest.png"), 3000);
    WriteJpeg(dir.File("middle.jpg"), {0, 1, 0, 1});
    SetTime(dir.File("middle.jpg"), 2000);
    WritePng(dir.File("really a png.txt"), {0, 0, 1, 1});  // a picture whatever its name
    SetTime(dir.File("really a png.txt"), 1000);
    // A picture's name with text inside: going by the extension would list it.
    testing::WriteRaw(dir.File("claims.png"), "this is a note, not a picture at all");
    // Two bytes are fewer than the shortest signature, so this covers a file that ends before the
    // check has enough to read.
    testing::WriteRaw(dir.File("tiny.jpg"), "\xFF\xD8");
    WritePng(dir.File(".hidden.png"), {1, 1, 0, 1});
    std::filesystem::create_directories(dir.File("folder.png"));
    std::filesystem::create_symlink(dir.File("newest.png"), dir.File("link.png"));
    SetTime(dir.File("newest.png"), 3000);
    // The target never exists, so following this link fails although the folder does have an entry
    // by that name.
    std::filesystem::create_symlink(dir.File("gone.png"), dir.File("dangling.png"));
    // Opening a pipe for reading normally blocks until someone writes to it, and nobody does here.
    // Code that opens it before looking at the file type would hang the test rather than fail it.
    ASSERT_EQ(mkfifo(dir.File("pipe.jpg").c_str(), 0600), 0);
  }
  // Keeps the order of the list, so a comparison checks the sorting as well as the contents.
  std::vector<std::string> Names(const std::vector<PictureEntry>& list) {
    std::vector<std::string> names;
    for (const PictureEntry& e : list) names.push_back(e.name);
    return names;
  }
  TempDir dir;
};

TEST_F(PictureFolderTest, OnlyRealPicturesAreListedNewestFirst) {
  std::vector<PictureEntry> list = ListPictures(dir.path());
  // The link shares its target's time; equal times go by name.
  EXPECT_EQ(Names(list),
            (std::vector<std::string>{"link.png", "newest.png", "middle.jpg", "really a png.txt"}));
  // This has to be fatal, because the lines after it index into the list.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[1].path, dir.File("newest.png"));
  EXPECT_EQ(list[1].format, PictureFormat::Png);
  EXPECT_EQ(list[2].format, PictureFormat::Jpeg);
  // The limit keeps the newest entries, not the first two that the directory happens to return.
  EXPECT_EQ(Names(ListPictures(dir.path(), 2)),
            (std::vector<std::string>{"link.png", "newest.png"}));
  EXPECT_TRUE(ListPictures(dir.File("missing")).empty());
  EXPECT_TRUE(ListPictures(dir.File("newest.png")).empty()) << "a file is not a folder";
}

TEST_F(PictureFolderTest, EachPictureIsSeenAsItIsFoundAndACancelStopsTheListing) {
  // Comparing the names seen with the final list, order included, shows that entries are reported
  // newest first and that none is reported and then left out.
  std::vector<std::string> seen;
  std::vector<PictureEntry> list =
      ListPictures(dir.path(), kMaxPickerPictures, nullptr,
                   [&](const PictureEntry& e) { seen.push_back(e.name); });
  EXPECT_EQ(seen, Names(list));
  // The flag is already set when the listing starts, so the expected result is an empty list even
  // though the folder has four pictures.
  std::atomic<bool> cancelled{true};
  EXPECT_TRUE(ListPictures(dir.path(), kMaxPickerPictures, &cancelled).empty());
}

TEST_F(PictureFolderTest, APipeOrAFolderIsNeverOpenedAsAPicture) {
  // The type of the file has to be known before it is opened, for the reason given where the pipe
  // is made.
  EXPECT_EQ(SniffPictureFile(dir.File("pipe.jpg")), PictureFormat::None);  // does not block
  EXPECT_EQ(SniffPictureFile(dir.File("folder.png")), PictureFormat::None);
  EXPECT_EQ(SniffPictureFile(dir.File("dangling.png")), PictureFormat::None);
  EXPECT_EQ(SniffPictureFile(dir.File("really a png.txt")), PictureFormat::Png);
}

TEST_F(PictureFolderTest, AnUnreadablePictureIsLeftOut) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser reads every file";
  // With mode 0 the file can still be seen in the folder, but opening it for its first bytes
  // fails. That must drop this one entry without spoiling the rest of the listing.
  ASSERT_EQ(chmod(dir.File("middle.jpg").c_str(), 0), 0);
  std::vector<std::string> names = Names(ListPictures(dir.path()));
  EXPECT_EQ(std::count(names.begin(), names.end(), "middle.jpg"), 0);
}

// ---- Thumbnails -----------------------------------------------------------------------------

TEST(PictureThumbnail, TheCentreSquareWithRoundedCorners) {
  TempDir dir;
  // A wide picture: red | green | blue thirds. The square is the green middle.
  Image wide(90, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 90; ++x)
      wide.SetPixel(x, y,
                    x < 30   ? Color{1, 0, 0, 1}
                    : x < 60 ? Color{0, 1, 0, 1}
                             : Color{0, 0, 1, 1});
  WriteBytes(dir.File("wide.png"), EncodePng(wide));
  std::string error;
  // A side of 24 pixels with a corner radius of 6. The crop takes the 30 x 30 square from x = 30
  // to 59, which is all green, and scales it down; squeezing the whole width in would bring red
  // and blue to the edges.
  std::optional<Image> thumb = MakePictureThumbnail(dir.File("wide.png"), 24, 6, &error);
  ASSERT_TRUE(thumb) << error;
  ASSERT_EQ(thumb->width, 24);
  ASSERT_EQ(thumb->height, 24);
  Color centre = thumb->GetPixel(12, 12);
  EXPECT_GT(centre.g, 0.95f);
  EXPECT_LT(centre.r, 0.05f);
  // Each pixel is four bytes with alpha last, so index 3 is the alpha of the first pixel, in the
  // top-left corner.
  EXPECT_EQ(thumb->rgba[3], 0) << "the corner is cut away";
  // Row 12, column 0: (12 * 24 + 0) * 4 + 3 = 1155, the alpha halfway down the left edge, where
  // the rounding must not reach.
  EXPECT_EQ(thumb->rgba[(12 * 24 + 0) * 4 + 3], 255) << "the middle of an edge is whole";
  EXPECT_EQ(thumb->rgba[(12 * 24 + 12) * 4 + 3], 255);
}

TEST(PictureThumbnail, BadPicturesAreRefusedWithAReasonAndNothingHuge) {
  TempDir dir;
  WriteBytes(dir.File("huge.png"), PngHeaderOnly(100000, 100000));  // 10 gigapixels, 33 bytes
  WriteBytes(dir.File("big.png"), PngHeaderOnly(9000, 9000));       // 81 MP: above the limit
  // Half of a real PNG keeps its signature and its modest size, so it passes the early checks and
  // fails only when the pixels are decoded.
  std::vector<uint8_t> damaged = EncodePng(Image(50, 50, {1, 0, 0, 1}));
  damaged.resize(damaged.size() / 2);
  WriteBytes(dir.File("damaged.png"), damaged);
  testing::WriteRaw(dir.File("claims.jpg"), "not a picture, just a name");
  // The reason is a part of the message, not all of it, so the wording around it may change
  // freely.
  struct Case {
    std::string file;
    std::string reason;
  } cases[] = {
      {"huge.png", "more than the limit"},
      {"big.png", "more than the limit"},
      {"damaged.png", "decode"},
      {"claims.jpg", "not a PNG or JPEG"},
      {"missing.png", "gone"},
      {".", "not a regular file"},
  };
  for (const Case& c : cases) {
    // A fresh string for each case, so a message left by the one before cannot satisfy the check.
    std::string error;
    EXPECT_FALSE(MakePictureThumbnail(dir.File(c.file), 64, 8, &error)) << c.file;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.file << ": " << error;
  }
}

// ---- The picker -----------------------------------------------------------------------------

// Holds both picture workers until released, to show what happens while they are busy.
class WorkerGate {
 public:
  // Returns only when both tasks are running inside the gate. From then on anything else that is
  // posted has to queue until the gate opens.
  WorkerGate() {
    for (int i = 0; i < 2; ++i) {
      PictureWorkers::Instance().Post(PictureWorkers::Lane::Urgent,
                                      [this](const std::atomic<bool>&) {
                                        std::unique_lock lock(mutex_);
                                        ++held_;
                                        changed_.notify_all();
                                        // Waiting releases the mutex, which lets the second worker
                                        // come in and lets the constructor see the count. The
                                        // predicate also covers a gate that was opened before this
                                        // worker began to wait.
                                        changed_.wait(lock, [this] { return open_; });
                                        --held_;
                                        // The notification is sent while the lock is still held.
                                        // The destructor cannot finish its wait until the lock is
                                        // released, so the condition variable is sure to exist
                                        // during this call.
                                        changed_.notify_all();
                                      });
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return held_ == 2; });
  }
  // Waits until both workers have left the gate, so that they never touch it once it is gone.
  ~WorkerGate() {
    // A test may leave the gate closed; opening it here keeps the wait below from lasting for
    // ever. Opening it twice does no harm.
    Open();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return held_ == 0; });
  }
  // One condition variable serves three conditions: both workers held, gate open, and all workers
  // gone. That is why every change wakes all waiters, who each check their own predicate again.
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  // Both this count and open_ are read and written only with mutex_ held.
  int held_ = 0;
  bool open_ = false;
};

// Gives each test an empty folder of its own and an engine without a window. Tests fill the folder
// before they open the picker, then step frames by hand, since nothing moves on between steps.
class PickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPicturesFolderOverride(dir.path());
    engine = std::make_unique<HeadlessEngine>(1280, 800);
  }
  // The engine goes first, while the folder and the override still stand. A test may already have
  // reset it, and a second reset does nothing.
  void TearDown() override {
    engine.reset();
    SetPicturesFolderOverride("");
  }

  // Steps frames (giving the workers time) until `done` holds; false if it never does.
  template <class F>
  bool StepUntil(F done, int frames = 4000) {
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      engine->Step(1.0 / 60);
      // The second check skips the sleep once the step has brought the result. Without the sleep
      // the frames could run out before a worker had done anything.
      if (!done()) SDL_Delay(1);
    }
    return done();
  }

  // The active object named `name`, or null.
  GameObject* Find(const std::string& name) {
    std::vector<ui::RectTransform*> all;
    for (size_t i = 0; i < engine->scene().RootCount(); ++i)
      engine->scene().Root(i)->GetComponentsInChildren(all, false);
    for (ui::RectTransform* rt : all)
      if (rt->gameObject().name() == name && !rt->gameObject().IsDestroyed())
        return &rt->gameObject();
    return nullptr;
  }
  std::set<std::string> PickerTiles() {
    std::set<std::string> names;
    std::vector<ui::RectTransform*> all;
    for (size_t i = 0; i < engine->scene().RootCount(); ++i)
      engine->scene().Root(i)->GetComponentsInChildren(all, false);
    for (ui::RectTransform* rt : all) {
      const std::string& n = rt->gameObject().name();
      // Searching backwards from position 0 tests the start of the name only. The prefix is seven
      // characters long, so "picker:cat.png" gives "cat.png", while "pickerCancel" and
      // "pickerPictures" have no colon there and are left out.
      if (n.rfind("picker:", 0) == 0 && !rt->gameObject().IsDestroyed()) names.insert(n.substr(7));
    }
    return names;
  }
  // A finger tap on the middle of an object, as a child would press it.
  void Tap(GameObject* object) {
    ASSERT_NE(object, nullptr);
    // The rectangle is read straight afterwards, so the layout is brought up to date first;
    // otherwise the tap could land where the object used to be.
    ui::UiSystem::Of(*engine).LayoutNow();
    Rect r = object->GetComponent<ui::RectTransform>()->ScreenRect();
    Vector2 at{r.x + r.w / 2, r.y + r.h / 2};
    // Press and release go into separate frames with the same finger number, which makes them one
    // touch. An answer caused by the tap is expected by the time this method returns.
    engine->input().PushFingerDown(5, at, 1, 0);
    engine->Step(1.0 / 60);
    engine->input().PushFingerUp(5, at, 0);
    engine->Step(1.0 / 60);
  }
  void Open() {
    Gallery::Of(*engine).PickImage("Import Image", "image/*",
                                   [this](std::optional<std::string> p) { answers.push_back(p); });
  }

  TempDir dir;
  std::unique_ptr<HeadlessEngine> engine;
  // One element for each time the callback ran, so the size shows whether it was called once,
  // twice or not at all. An element without a value is a pick that ended with nothing.
  std::vector<std::optional<std::string>> answers;
};

TEST_F(PickerTest, ThePanelShowsTheFoldersPicturesByNameWithTitleAndCancel) {
  WritePng(dir.File("cat.png"), {1, 0.5f, 0, 1});
  WriteJpeg(dir.File("dog.jpeg"), {0, 0.5f, 1, 1});
  WritePng(dir.File("no extension"), {0, 1, 0, 1});
  testing::WriteRaw(dir.File("fake.jpg"), "just words");
  Open();
  EXPECT_TRUE(Gallery::Of(*engine).IsPickerOpen());
  // Four files were written, but the one holding only words must not get a tile, so three is the
  // full count.
  ASSERT_TRUE(StepUntil([&] { return PickerTiles().size() == 3; }));
  EXPECT_EQ(PickerTiles(), (std::set<std::string>{"cat.png", "dog.jpeg", "no extension"}));
  EXPECT_NE(Find("pickerCancel"), nullptr);
  GameObject* title = Find("Title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->GetComponent<ui::Text>()->text, "Import Image");
  EXPECT_TRUE(answers.empty());
  // The interface trace lists them by those names, as journeys find them.
  std::set<std::string> traced;
  for (const auto& c : ui::UiSystem::Of(*engine).VisibleControls()) traced.insert(c.name);
  for (const char* name : {"pickerCancel", "pickerPictures", "picker:cat.png", "picker:dog.jpeg",
                           "picker:no extension"})
    EXPECT_TRUE(traced.count(name)) << name;
}

TEST_F(PickerTest, TappingAThumbnailAnswersWithItsPathOnceAndCloses) {
  WritePng(dir.File("cat.png"), {1, 0.5f, 0, 1});
  Open();
  ASSERT_TRUE(StepUntil([&] { return Find("picker:cat.png") != nullptr; }));
  Tap(Find("picker:cat.png"));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], dir.File("cat.png"));
  EXPECT_FALSE(Gallery::Of(*engine).IsPickerOpen());
  // Some extra frames let the panel disappear and would bring to light a second answer.
  engine->StepFrames(3);
  EXPECT_EQ(Find("pickerCancel"), nullptr);
  EXPECT_EQ(answers.size(), 1u);
}

TEST_F(PickerTest, CancelAndEscapeAnswerWithNothing) {
  Open();
  engine->Step(1.0 / 60);
  Tap(Find("pickerCancel"));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0].has_value());
  EXPECT_FALSE(Gallery::Of(*engine).IsPickerOpen());

  Open();
  // A key handler of the application sees the picker still open in the frame of the key, so it
  // can leave Escape to the picker instead of going back as well.
  std::vector<bool> openWhenPressed;
  // The handler's note of the picker's state is compared with exactly one true: one key press,
  // seen while the picker was still open. The answer must nevertheless have come by the end of the
  // same frame.
  engine->input().OnKeyDown(
      [&](const KeyPress&) { openWhenPressed.push_back(Gallery::Of(*engine).IsPickerOpen()); });
  KeyPress escape;
  escape.key = KeyPress::kEscape;
  engine->input().PushKeyDown(escape);
  engine->Step(1.0 / 60);
  EXPECT_EQ(openWhenPressed, (std::vector<bool>{true}));
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_FALSE(answers[1].has_value());
  EXPECT_FALSE(Gallery::Of(*engine).IsPickerOpen());
}

TEST_F(PickerTest, ASecondPickWhileOneIsOpenGetsNothingAndTheFirstStays) {
  WritePng(dir.File("cat.png"), {1, 0.5f, 0, 1});
  Open();
  std::vector<std::optional<std::string>> second;
  Gallery::Of(*engine).PickImage("Import Image", "image/*",
                                 [&](std::optional<std::string> p) { second.push_back(p); });
  // The refusal must not arrive from inside PickImage itself, where the caller may not be ready
  // for it. One step later it is there, without a value.
  EXPECT_TRUE(second.empty()) << "answered later, on the frame loop";
  engine->Step(1.0 / 60);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_FALSE(second[0].has_value());
  EXPECT_TRUE(Gallery::Of(*engine).IsPickerOpen());
  // The refused request must not have disturbed the first one, which still lists, takes the tap
  // and answers through its own callback.
  ASSERT_TRUE(StepUntil([&] { return Find("picker:cat.png") != nullptr; }));
  Tap(Find("picker:cat.png"));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], dir.File("cat.png"));
}

TEST_F(PickerTest, TheMimeFilterNarrowsTheFormats) {
  WritePng(dir.File("cat.png"), {1, 0.5f, 0, 1});
  WriteJpeg(dir.File("dog.jpg"), {0, 0.5f, 1, 1});
  Gallery::Of(*engine).PickImage("Import Image", "image/png", [](std::optional<std::string>) {});
  ASSERT_TRUE(StepUntil([&] { return !PickerTiles().empty(); }));
  // More frames after the first tile give a wrongly accepted JPEG the chance to show up before the
  // set is compared.
  engine->StepFrames(5);
  EXPECT_EQ(PickerTiles(), (std::set<std::string>{"cat.png"}));
}

TEST_F(PickerTest, APictureThatCannotBeShownIsAQuietTileThatCannotBePicked) {
  // Both files begin with a proper PNG signature, so the listing accepts them and they get tiles.
  // Only making the thumbnail fails, for one while decoding and for the other because of its size.
  std::vector<uint8_t> damaged = EncodePng(Image(50, 50, {1, 0, 0, 1}));
  damaged.resize(damaged.size() / 2);
  WriteBytes(dir.File("damaged.png"), damaged);
  WriteBytes(dir.File("huge.png"), PngHeaderOnly(100000, 100000));
  Open();
  ASSERT_TRUE(StepUntil([&] {
    GameObject* a = Find("picker:damaged.png");
    GameObject* b = Find("picker:huge.png");
    // Existing tiles are not enough: the buttons are switched off only once the failure is known,
    // so the wait covers both steps for both files.
    return a && b && !a->GetComponent<ui::Button>()->interactable &&
           !b->GetComponent<ui::Button>()->interactable;
  }));
  Tap(Find("picker:damaged.png"));
  EXPECT_TRUE(answers.empty());
  EXPECT_TRUE(Gallery::Of(*engine).IsPickerOpen());
}

TEST_F(PickerTest, ThePickerOpensAndTheFramesRunWhileTheWorkersAreBusy) {
  WritePng(dir.File("cat.png"), {1, 0.5f, 0, 1});
  {
    WorkerGate gate;  // both workers stuck in other work
    Open();
    // Steps a fixed number of frames instead of waiting for a condition, as the point is that
    // nothing arrives. Leaving the block opens the gate, and the listing can then run.
    engine->StepFrames(30);
    EXPECT_TRUE(Gallery::Of(*engine).IsPickerOpen());
    EXPECT_NE(Find("pickerCancel"), nullptr);
    EXPECT_TRUE(PickerTiles().empty()) << "the listing waits for a worker, not the frame loop";
  }
  ASSERT_TRUE(StepUntil([&] { return Find("picker:cat.png") != nullptr; }));
}

TEST_F(PickerTest, AFolderOfThousandsOfFilesHasTilesOnlyWhereTheViewIs) {
  // 3,000 entries: 2,940 files that only claim to be pictures, 60 small real ones.
  for (int i = 0; i < 3000; ++i) {
    const std::string name = "file" + std::to_string(i) + (i % 2 ? ".png" : ".jpg");
    // Every fiftieth file is real: 0, 50, up to 2950, which makes 60. These numbers are even, so
    // the real ones hold PNG data under a .jpg name.
    if (i % 50 == 0)
      WritePng(dir.File(name), {i / 3000.0f, 0.5f, 0.5f, 1}, 8, 8);
    else
      testing::WriteRaw(dir.File(name), "nothing to see");
    // A higher number means a newer file, so file2950.jpg (time 12950) is the first picture and
    // file0.jpg (time 10000) the last.
    SetTime(dir.File(name), 10000 + i);
  }
  Open();
  PickerPanel* panel = engine->scene().FindObjectOfType<PickerPanel>();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(StepUntil([&] { return panel->ListingFinished(); }));
  EXPECT_EQ(panel->PictureCount(), 60u);
  engine->Step(1.0 / 60);
  // Newest first; only the rows in view and one more have tiles.
  EXPECT_TRUE(PickerTiles().count("file2950.jpg"));
  EXPECT_FALSE(PickerTiles().count("file0.jpg"));
  EXPECT_LE(PickerTiles().size(), 20u);
  // The end of the grid, as a long drag would bring it.
  panel->Scroll()->SetVerticalNormalizedPosition(0);
  // The scroll position runs from 1 at the top to 0 at the bottom. The frames after the jump let
  // the tiles follow the view: those at the top must go as those at the end appear, which keeps
  // the number small.
  engine->StepFrames(2);
  EXPECT_TRUE(PickerTiles().count("file0.jpg")) << "the oldest picture, last";
  EXPECT_FALSE(PickerTiles().count("file2950.jpg"));
  EXPECT_LE(PickerTiles().size(), 20u);
}

TEST_F(PickerTest, TheWheelAndADragScrollTheGridAndADragIsNoTap) {
  for (int i = 0; i < 40; ++i) {
    const std::string name = "p" + std::to_string(i) + ".png";
    WritePng(dir.File(name), {0, 0, 1, 1}, 8, 8);
    // p39.png is the newest and comes first in the grid; p32.png is the eighth.
    SetTime(dir.File(name), 100 + i);
  }
  Open();
  PickerPanel* panel = engine->scene().FindObjectOfType<PickerPanel>();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(StepUntil([&] { return panel->ListingFinished() && PickerTiles().size() > 5; }));
  engine->Step(1.0 / 60);
  ui::ScrollRect* scroll = panel->Scroll();
  ASSERT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 1) << "at the top";

  ui::UiSystem::Of(*engine).LayoutNow();
  // Taken after the layout call so that the wheel event lands in the middle of the grid as it now
  // stands.
  Rect view = Find("pickerPictures")->GetComponent<ui::RectTransform>()->ScreenRect();
  Vector2 middle{view.x + view.w / 2, view.y + view.h / 2};
  engine->input().PushWheel(middle, {0, -2}, 0);  // towards the user: further down the grid
  engine->Step(1.0 / 60);
  const float afterWheel = scroll->VerticalNormalizedPosition();
  EXPECT_LT(afterWheel, 1);

  // A drag that starts on a tile moves the grid up and picks nothing.
  ui::UiSystem::Of(*engine).LayoutNow();
  // The wheel has moved the tiles, hence the new layout before this rectangle is read. The tile
  // must still be in view, or there would be nothing to find.
  Rect r = Find("picker:p32.png")->GetComponent<ui::RectTransform>()->ScreenRect();
  Vector2 from{r.x + r.w / 2, r.y + r.h / 2};
  engine->input().PushFingerDown(5, from, 1, 0);
  engine->Step(1.0 / 60);
  // Ten moves of 20 add up to 200 upwards, one move per frame, so the grid sees a drag and not a
  // single jump. Screen y grows upwards, and pulling the content up brings later rows into view.
  for (int i = 1; i <= 10; ++i) {
    engine->input().PushFingerMove(5, {from.x, from.y + 20.0f * i}, 1, 0);
    engine->Step(1.0 / 60);
  }
  engine->input().PushFingerUp(5, {from.x, from.y + 200}, 0);
  // The release happens over the grid, where a tap would have picked something. The further frames
  // give a late answer time to show itself.
  engine->StepFrames(30);
  EXPECT_TRUE(answers.empty()) << "a drag is no tap";
  EXPECT_LT(scroll->VerticalNormalizedPosition(), afterWheel);
  EXPECT_FALSE(PickerTiles().count("p39.png")) << "the first row went out of view";
}

TEST(PickerLook, TheCardTheRoundCancelAndTheThumbnailAreDrawn) {
  TempDir dir;
  SetPicturesFolderOverride(dir.path());
  WritePng(dir.File("red.png"), {0.9f, 0.1f, 0.1f, 1}, 64, 64);
  HeadlessEngine engine(1280, 800, true);
  Gallery::Of(engine).PickImage("Import Image", "image/*", [](std::optional<std::string>) {});
  // The same search by name as in the fixture, written out here because this test makes its own
  // engine, with the third argument set so that the screen can be captured.
  auto find = [&](const std::string& name) -> GameObject* {
    std::vector<ui::RectTransform*> all;
    for (size_t i = 0; i < engine.scene().RootCount(); ++i)
      engine.scene().Root(i)->GetComponentsInChildren(all, false);
    for (ui::RectTransform* rt : all)
      if (rt->gameObject().name() == name) return &rt->gameObject();
    return nullptr;
  };
  ui::Image* picture = nullptr;
  // The tile appears before its thumbnail does, so the loop waits for the texture on the tile's
  // first child, for at most 3000 frames.
  for (int i = 0; i < 3000 && !(picture && picture->texture); ++i) {
    engine.Step(1.0 / 60);
    SDL_Delay(1);
    if (GameObject* tile = find("picker:red.png"))
      picture = tile->Child(0)->GetComponent<ui::Image>();
  }
  ASSERT_TRUE(picture && picture->texture) << "the thumbnail arrived";
  // One more frame draws the texture that has just arrived; the capture then shows it.
  engine.Step(1.0 / 60);
  Image shot;
  ASSERT_TRUE(engine.mainCamera().CaptureScreen(shot));
  // Reads the pixel in the middle of an object. With a height of 800, a screen y of 700 is row 800
  // - 1 - 700 = 99 of the capture.
  auto at = [&](GameObject* o) {
    Rect r = o->GetComponent<ui::RectTransform>()->ScreenRect();
    // Screen positions are y up; the captured rows run from the top.
    return shot.GetPixel(static_cast<int>(r.x + r.w / 2),
                         shot.height - 1 - static_cast<int>(r.y + r.h / 2));
  };
  Color cancel = at(find("pickerCancel")->Child(0));  // the white cross in the middle
  EXPECT_GT(cancel.r, 0.95f);
  EXPECT_GT(cancel.g, 0.95f);
  Rect c = find("pickerCancel")->GetComponent<ui::RectTransform>()->ScreenRect();
  // At 15% of the width and half the height the point lies inside the circle but to the left of
  // the cross.
  Color ring = shot.GetPixel(static_cast<int>(c.x + c.w * 0.15f),
                             shot.height - 1 - static_cast<int>(c.y + c.h / 2));
  EXPECT_GT(ring.r, 0.9f);  // coral round the cross
  EXPECT_LT(ring.g, 0.6f);
  Color corner =
      shot.GetPixel(static_cast<int>(c.x + 2), shot.height - 1 - static_cast<int>(c.y + 2));
  EXPECT_GT(corner.g, 0.8f) << "outside the circle: the card shows";
  // The small tolerance allows for rounding to 8 bits and for scaling; the colour is the one
  // written to red.png.
  Color thumb = at(find("picker:red.png"));
  EXPECT_NEAR(thumb.r, 0.9f, 0.03f);
  EXPECT_NEAR(thumb.g, 0.1f, 0.03f);
  Color card = shot.GetPixel(640, 700);
  EXPECT_GT(card.r, 0.95f);
  // Close to the left edge and so outside the card. The sum of the three channels could be at most
  // 3, and a dimmed picture must stay under half of that.
  Color backdrop = shot.GetPixel(5, 400);
  EXPECT_LT(backdrop.r + backdrop.g + backdrop.b, 1.5f) << "dimmed around the card";
  SetPicturesFolderOverride("");
}

TEST(PickerLook, APickerOpenedFromATaskIsLaidOutInTheFirstFrameItIsDrawn) {
  TempDir dir;
  SetPicturesFolderOverride(dir.path());
  HeadlessEngine engine(1280, 800, true);
  // A coroutine lambda reads its captures from the lambda object and not from its own frame.
  // Keeping it in a named variable makes it outlive the task.
  auto open = [&]() -> Task<void> {
    co_await NextFrame();  // resumed in step 4, after every update of the frame
    Gallery::Of(engine).PickImage("Import Image", "image/*", [](std::optional<std::string>) {});
  };
  Task<void> task = open();
  task.Start();
  // Just one step is taken before the capture. A second one would hide a panel that is laid out a
  // frame late.
  engine.Step(1.0 / 60);  // opens in step 4 and is drawn in step 6 of this frame
  ASSERT_TRUE(task.IsDone());
  Image shot;
  ASSERT_TRUE(engine.mainCamera().CaptureScreen(shot));
  // The cancel control sits in the card's top-right corner: coral there, not the card's white.
  std::vector<ui::Button*> buttons;
  for (size_t i = 0; i < engine.scene().RootCount(); ++i)
    engine.scene().Root(i)->GetComponentsInChildren(buttons, false);
  GameObject* cancel = nullptr;
  for (ui::Button* b : buttons)
    if (b->gameObject().name() == "pickerCancel") cancel = &b->gameObject();
  ASSERT_NE(cancel, nullptr);
  Rect r = cancel->GetComponent<ui::RectTransform>()->ScreenRect();
  // On a 1280 x 800 screen with y upwards, these bounds mean the top-right part. A control that
  // had not been laid out yet would be elsewhere.
  EXPECT_GT(r.x, 1000);
  EXPECT_GT(r.y, 600);
  Color ring = shot.GetPixel(static_cast<int>(r.x + r.w * 0.15f),
                             shot.height - 1 - static_cast<int>(r.y + r.h / 2));
  EXPECT_GT(ring.r, 0.9f);
  EXPECT_LT(ring.g, 0.6f);
  SetPicturesFolderOverride("");
}

// ---- Dropping -------------------------------------------------------------------------------

TEST_F(PickerTest, APictureDroppedOnTheOpenPickerIsPickedAtOnce) {
  // A second folder, so the dropped picture cannot already have a tile in the picker: the answer
  // has to come from the drop itself.
  TempDir elsewhere;
  WritePng(elsewhere.File("dropped.png"), {1, 0, 1, 1});
  testing::WriteRaw(elsewhere.File("notes.png"), "a shopping list");
  Open();
  // The capture starts before the drops, as the messages are what shows that both were looked at
  // and turned down: one for the text file, one for the folder.
  LogCapture log;
  Gallery::Of(*engine).DropFile(elsewhere.File("notes.png"));
  Gallery::Of(*engine).DropFile(elsewhere.path());
  ASSERT_TRUE(StepUntil([&] { return log.CountContaining("not a picture") == 2; }));
  EXPECT_TRUE(Gallery::Of(*engine).IsPickerOpen()) << "anything else is ignored";
  EXPECT_TRUE(answers.empty());
  Gallery::Of(*engine).DropFile(elsewhere.File("dropped.png"));
  ASSERT_TRUE(StepUntil([&] { return !answers.empty(); }));
  EXPECT_EQ(answers[0], elsewhere.File("dropped.png"));
  EXPECT_FALSE(Gallery::Of(*engine).IsPickerOpen());
}

TEST_F(PickerTest, APictureDroppedWithNoPickerOpenIsOffered) {
  TempDir elsewhere;
  WriteJpeg(elsewhere.File("photo.jpg"), {1, 1, 0, 1});
  testing::WriteRaw(elsewhere.File("photo.txt"), "words");
  std::vector<std::string> offered;
  // The listener writes to a local of this test, which works because no frames run after the test
  // body ends.
  Gallery::Of(*engine).onPictureDropped.AddListener(
      [&](std::string path) { offered.push_back(path); });
  LogCapture log;
  Gallery::Of(*engine).DropFile(elsewhere.File("photo.txt"));
  // The text file was dropped first, and the picture must still be offered after that refusal. The
  // comparison below shows that the picture alone was offered.
  Gallery::Of(*engine).DropFile(elsewhere.File("photo.jpg"));
  ASSERT_TRUE(StepUntil([&] { return !offered.empty(); }));
  EXPECT_EQ(offered, (std::vector<std::string>{elsewhere.File("photo.jpg")}));
  EXPECT_EQ(log.CountContaining("not a picture"), 1);
}

TEST(PickerSdl, AFileDroppedOnTheWindowIsPicked) {
  // SDL picks its video driver when video starts, so this comes before the engine is created. The
  // dummy driver needs no display.
  ScopedEnv video("SDL_VIDEODRIVER", "dummy");
  TempDir dir;
  SetPicturesFolderOverride(dir.path());
  WritePng(dir.File("drop.png"), {0, 1, 1, 1});
  EngineOptions options;
  options.width = 640;
  options.height = 400;
  options.targetFrameRate = 0;
  std::string why;
  std::unique_ptr<Engine> engine = CreateSdlEngine(options, &why);
  ASSERT_TRUE(engine) << why;
  std::vector<std::optional<std::string>> answers;
  Gallery::Of(*engine).PickImage("Import Image", "image/*",
                                 [&](std::optional<std::string> p) { answers.push_back(p); });
  SDL_Event drop{};
  drop.type = SDL_DROPFILE;
  drop.drop.file = SDL_strdup(dir.File("drop.png").c_str());  // the pump frees it
  // SDL_PushEvent returns 1 when the event was queued; 0 means filtered and a negative number an
  // error.
  ASSERT_EQ(SDL_PushEvent(&drop), 1);
  for (int i = 0; i < 3000 && answers.empty(); ++i) {
    engine->RunFrame(1.0 / 60);
    SDL_Delay(1);
  }
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], dir.File("drop.png"));
  // The engine is destroyed here, before the override is cleared and before the driver variable
  // goes back to its old value at the end of the scope.
  engine.reset();
  SetPicturesFolderOverride("");
}

// ---- Loading on the workers -----------------------------------------------------------------

TEST_F(PickerTest, LoadingRunsOnAWorkerAndResumesOnTheMainThreadInStepFour) {
  WritePng(dir.File("big.png"), {0.2f, 0.4f, 0.6f, 1}, 400, 200);
  const std::thread::id main = std::this_thread::get_id();
  std::optional<Image> loaded;
  // A default thread id equals that of no running thread, so the comparison below also fails if
  // the body never gets past its wait.
  std::thread::id resumedOn;
  int resumedInStep = 0;
  std::string error;
  auto body = [&]() -> Task<void> {
    // The limit of 100 applies to the longer side: 400 x 200 becomes 100 x 50, with the
    // proportions kept.
    auto load = Gallery::Of(*engine).LoadImageAsync(dir.File("big.png"), 100, &error);
    loaded = co_await load;
    resumedOn = std::this_thread::get_id();
    resumedInStep = engine->CurrentStep();
  };
  Task<void> task = body();
  {
    // With both workers held, the load cannot finish in these ten frames. It would be done early
    // only if it ran on the main thread.
    WorkerGate gate;
    task.Start();
    engine->StepFrames(10);
    EXPECT_FALSE(task.IsDone()) << "the load waits for a worker; the frames go on";
  }
  ASSERT_TRUE(StepUntil([&] { return task.IsDone(); }));
  task.Get();
  ASSERT_TRUE(loaded) << error;
  EXPECT_EQ(loaded->width, 100);
  EXPECT_EQ(loaded->height, 50);
  EXPECT_EQ(resumedOn, main);
  EXPECT_EQ(resumedInStep, 4);
}

TEST_F(PickerTest, AFailedLoadWarnsOnceAndSaysWhy) {
  WriteBytes(dir.File("huge.png"), PngHeaderOnly(100000, 100000));
  LogCapture log;
  std::string error;
  // Starts out holding an image, so that finding it empty at the end proves the failed load
  // assigned its result.
  std::optional<Image> loaded = Image(1, 1);
  auto body = [&]() -> Task<void> {
    auto load = Gallery::Of(*engine).LoadImageAsync(dir.File("huge.png"), 0, &error);
    loaded = co_await load;
  };
  Task<void> task = body();
  task.Start();
  ASSERT_TRUE(StepUntil([&] { return task.IsDone(); }));
  EXPECT_FALSE(loaded);
  EXPECT_NE(error.find("more than the limit"), std::string::npos) << error;
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(PickerTest, ShuttingDownWithThePickerOpenAndWorkPendingIsQuiet) {
  // Enough pictures that, after only two frames, work is likely to be still under way when the
  // engine goes.
  for (int i = 0; i < 30; ++i) WritePng(dir.File("p" + std::to_string(i) + ".png"), {1, 0, 0, 1});
  Open();
  // The task is started without being awaited and belongs to the test, so it outlives the engine
  // and is destroyed after it.
  auto load = Gallery::Of(*engine).LoadImageAsync(dir.File("p1.png"), 0);
  load.Start();
  engine->StepFrames(2);
  engine.reset();  // the workers' answers find nobody; nothing is called or touched
  // Closing down is not a cancel: the picker's callback does not even get an answer without a
  // value.
  EXPECT_TRUE(answers.empty());
}

TEST(GalleryPermission, TheDesktopAlwaysGrants) {
  HeadlessEngine engine;
  Gallery& gallery = Gallery::Of(engine);
  EXPECT_EQ(gallery.CheckPermission(GalleryMediaType::ImageAndVideo), GalleryPermission::Granted);
  auto ask = gallery.RequestPermissionAsync(GalleryMediaType::Image);
  ask.Start();
  // No frame is stepped between the start and this check, so the request has to finish at once,
  // without waiting for the frame loop.
  ASSERT_TRUE(ask.IsDone());
  EXPECT_EQ(ask.Get(), GalleryPermission::Granted);
}

}  // namespace
}  // namespace plimsy::platform
