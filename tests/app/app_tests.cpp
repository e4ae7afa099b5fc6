// The application as a whole: the scene from the shipped designer data, drawing through the
// board, saving, and the command-line uses of the program.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "app/desktop_shortcuts.h"
#include "app/drawing_files.h"
#include "board/drawing_scene.h"
#include "brushes/polyline_brushes.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/images.h"
#include "platform/input.h"
#include "render/world_renderer.h"
#include "recording/drawing_json.h"
#include "recording/serializable_recorded_commands.h"
#include "support/test_support.h"
#include "util/ids.h"

namespace plimsy {
namespace {

using platform::HeadlessEngine;

struct ProgramRun {
  int status;
  std::string err;
};

// Runs the program with the given arguments; its standard error is returned.
ProgramRun Plimsy(const std::string& args, const testing::TempDir& dir) {
  std::string errFile = dir.File("stderr.txt");
  std::string command = std::string("SDL_VIDEODRIVER=dummy '") + PLIMSY_EXE + "' " + args + " 2>'" +
                        errFile + "' >/dev/null";
  int raw = std::system(command.c_str());
  std::ifstream in(errFile);
  std::stringstream ss;
  ss << in.rdbuf();
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ss.str()};
}

// A headless application scene with its own engine.
struct App {
  App(int w, int h, bool palette = true) : engine(w, h, true) {
    platform::WorldRenderer::Of(engine);
    auto options = DrawingScene::DefaultOptions();
    options.choosePaletteColours = palette;
    scene = DrawingScene::Build(options);
    auto page = scene->board->NewPageAsync();
    page.Start();
    engine.Step(1.0 / 60);
  }
  // A wave through the board, one move per frame.
  void Wave(float x, float y, float w, float h) {
    platform::Input& input = engine.input();
    input.PushFingerDown(1, {x, y}, 0.055f, 0);
    engine.Step(1.0 / 60);
    for (int i = 1; i <= 24; ++i) {
      float t = i / 24.0f;
      input.PushFingerMove(1, {x + w * t, y + h * std::sin(t * 6.283f)}, 0.055f, 0);
      engine.Step(1.0 / 60);
    }
    input.PushFingerUp(1, {x + w, y}, 0);
    engine.Step(1.0 / 60);
  }
  template <class T>
  T Await(platform::Task<T> t) {
    t.Start();
    for (int i = 0; i < 5000 && !t.IsDone(); ++i) {
      engine.Step(1.0 / 60);
      if (!t.IsDone()) SDL_Delay(1);
    }
    EXPECT_TRUE(t.IsDone());
    return t.Get();
  }
  platform::Image Capture() {
    engine.Step(1.0 / 60);
    platform::Image shot;
    EXPECT_TRUE(engine.mainCamera().CaptureScreen(shot));
    return shot;
  }

  HeadlessEngine engine;
  std::unique_ptr<DrawingScene> scene;
};

TEST(App, RenderingASavedDrawingGivesThePixelsTheApplicationShowedBeforeSaving) {
  testing::TempDir dir;
  platform::Image shown;
  {
    App app(640, 400);
    int i = 0;
    // One stroke of every visible brush, the random ones included, then a second colour.
    for (const DrawerData* d : app.scene->VisibleBrushes()) {
      app.scene->factory->SelectDrawerForDrawing(d->TemplateName());
      float x = 20.0f + 150.0f * (i % 4), y = 340.0f - 95.0f * (i / 4);
      app.Wave(x, y, 120, 25);
      ++i;
    }
    app.scene->factory->SelectDrawerForDrawing("Marker");
    app.scene->board->brushDrawerFactory->SelectedBrushDrawer()
        ->brushColorsAsset->SetPrefferedColor({0, 0, 1, 1});
    app.Wave(30, 30, 500, 20);
    app.scene->board->Undo();  // an undone stroke is saved but not shown
    app.Wave(30, 60, 500, 20);
    shown = app.Capture();
    ASSERT_TRUE(app.Await(app.scene->recorder->SerializeReplaysAsync(dir.File("d.json"))));
  }
  ProgramRun run = Plimsy(
      "render '" + dir.File("d.json") + "' '" + dir.File("out.png") + "' --size 640x400", dir);
  ASSERT_EQ(run.status, 0) << run.err;
  std::string error;
  auto rendered = platform::LoadImageFile(dir.File("out.png"), 0, &error);
  ASSERT_TRUE(rendered) << error;
  EXPECT_TRUE(testing::ImagesEqual(shown, *rendered, 0, false));
}

TEST(App, RenderAndConvertAnswerWithTheirExitStatus) {
  testing::TempDir dir;
  std::ofstream(dir.File("not.json")) << "not a drawing";
  struct Case {
    std::string args;
    int status;
    std::string message;  // part of the one line on standard error
  };
  const Case cases[] = {
      {"render", 2, "render needs"},
      {"render a.json", 2, "render needs"},
      {"render a.json b.png --size 0x10", 2, "size must be from 1 x 1 to 7680 x 4320"},
      {"render a.json b.png --size 16384x16384", 2, "size must be from 1 x 1 to 7680 x 4320"},
      {"render a.json b.png --size 4321x4321", 2, "size must be"},
      {"render a.json b.png --size 4320x7680", 1, "cannot read"},  // the size is fine
      {"render a.json b.png --size 10x10x10", 2, "--size needs"},
      {"render a.json b.png --sise 10x10", 2, "unknown option"},
      {"convert only-one.json", 2, "convert needs"},
      {"render '" + dir.File("not.json") + "' '" + dir.File("o.png") + "'", 1, "cannot read"},
      {"convert '" + dir.File("missing.json") + "' '" + dir.File("o.json") + "'", 1, "cannot read"},
      {"convert '" + dir.File("not.json") + "' '" + dir.File("o.json") + "'", 1, "cannot read"},
  };
  for (const Case& c : cases) {
    ProgramRun run = Plimsy(c.args, dir);
    EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << "\n" << run.err;
    EXPECT_EQ(run.err.find("plimsy: "), 0u) << run.err;
  }
  // A size too large to make is refused in one line, before anything is read.
  ProgramRun huge = Plimsy("render a.json b.png --size 16384x16384", dir);
  EXPECT_EQ(std::count(huge.err.begin(), huge.err.end(), '\n'), 1) << huge.err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("o.json")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("o.png")));
}

// The picture never replaces the drawing it is made from; a missing drawing or a folder is an
// error, not a blank picture; an error line is one short line whatever it quotes.
TEST(App, RenderRefusesToReplaceItsDrawingAndReadsOnlyARealFile) {
  testing::TempDir dir;
  {
    App app(320, 200);
    app.Wave(20, 100, 200, 30);
    ASSERT_TRUE(app.Await(app.scene->recorder->SerializeReplaysAsync(dir.File("d.json"))));
  }
  std::string drawing = testing::ReadRaw(dir.File("d.json"));
  std::filesystem::create_symlink(dir.File("d.json"), dir.File("link.png"));
  std::filesystem::create_directory(dir.File("folder.json"));
  ASSERT_EQ(mkfifo(dir.File("pipe.json").c_str(), 0600), 0);
  std::string longName(5000, 'x');
  struct Case {
    std::string args;
    std::string message;
  };
  const Case cases[] = {
      {"render '" + dir.File("d.json") + "' '" + dir.File("d.json") + "'", "replace the drawing"},
      {"render '" + dir.File("d.json") + "' '" +
           dir.File("../" + std::filesystem::path(dir.path()).filename().string() + "/d.json") +
           "'",
       "replace the drawing"},
      {"render '" + dir.File("d.json") + "' '" + dir.File("link.png") + "'", "replace the drawing"},
      {"render '" + dir.File("missing.json") + "' '" + dir.File("o.png") + "'", "no such file"},
      {"render '" + dir.File("folder.json") + "' '" + dir.File("o.png") + "'", "is a folder"},
      {"convert '" + dir.File("folder.json") + "' '" + dir.File("o.json") + "'", "is a folder"},
      {"render '" + dir.File("pipe.json") + "' '" + dir.File("o.png") + "'", "named pipe (FIFO)"},
      {"export '" + dir.File("pipe.json") + "' '" + dir.File("o.mp4") + "'", "named pipe (FIFO)"},
      {"render /dev/null '" + dir.File("o.png") + "'", "it is a device"},
      {"render '" + dir.File(longName) + "' '" + dir.File("o.png") + "'", "no such file"},
      {"render a b --" + longName + " 10x10", "unknown option"},
      {"--" + longName, "unknown option"},
  };
  for (const Case& c : cases) {
    ProgramRun run = Plimsy(c.args, dir);
    EXPECT_NE(run.status, 0) << c.args.substr(0, 200);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err.substr(0, 400);
    std::string first = run.err.substr(0, run.err.find('\n'));
    EXPECT_LT(first.size(), 400u) << first.substr(0, 400);
  }
  EXPECT_EQ(testing::ReadRaw(dir.File("d.json")), drawing);
  EXPECT_FALSE(std::filesystem::exists(dir.File("o.png")));
  // Another picture name works.
  ProgramRun ok = Plimsy("render '" + dir.File("d.json") + "' '" + dir.File("d.png") + "'", dir);
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(testing::ReadRaw(dir.File("d.json")), drawing);
}

// A drawing whose thumbnail was never written (a full disk, a kill at that moment) would be
// missing from the gallery: the listing names it (drawing nothing, so it is quick), and its
// thumbnail is drawn again on another thread, without disturbing the page on screen.
TEST(App, ADrawingWithoutItsThumbnailIsListedAndItsThumbnailDrawnOnAnotherThread) {
  testing::TempDir data;
  {
    App app(320, 200);
    app.scene->factory->SelectDrawerForDrawing("Confetti");
    app.Wave(20, 100, 280, 60);
    ASSERT_TRUE(app.Await(app.scene->recorder->SerializeReplaysAsync(data.File("lost.json"))));
  }
  testing::WriteRaw(data.File("broken.json"), "not a drawing");
  SDL_Delay(20);
  testing::WriteRaw(data.File("newer.json"), testing::ReadRaw(data.File("lost.json")));
  testing::WriteRaw(data.File("newer.png"), "a thumbnail");
  App app(320, 200);
  app.Wave(20, 60, 100, 20);
  int32_t next = Utilities::GetNextInteger();
  Utilities::ResetIntegerGenerator(next - 1);

  std::vector<DrawingFiles::DrawingEntry> entries = DrawingFiles::ListDrawingEntries(data.path());
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].stem, "newer");
  EXPECT_TRUE(entries[0].hasThumbnail);
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_TRUE(entries[i].stem == "lost" || entries[i].stem == "broken") << entries[i].stem;
    EXPECT_FALSE(entries[i].hasThumbnail);
    EXPECT_TRUE(entries[i].hasDrawing);
    EXPECT_EQ(entries[i].thumbnail, data.File(entries[i].stem + ".png"));
  }
  std::vector<platform::FileInfo> listed = DrawingFiles::ListDrawings(data.path());
  ASSERT_EQ(listed.size(), 1u);  // only thumbnails that exist, and none was drawn
  EXPECT_FALSE(std::filesystem::exists(data.File("lost.png")));

  std::string brokenError;
  platform::Image drawn;
  std::thread worker([&] {
    drawn = DrawingFiles::DrawThumbnail(data.File("lost.json"), data.File("lost.png"), 320, 200);
    try {
      DrawingFiles::DrawThumbnail(data.File("broken.json"), data.File("broken.png"));
    } catch (const std::exception& e) {
      brokenError = e.what();
    }
  });
  worker.join();
  EXPECT_FALSE(brokenError.empty());
  EXPECT_FALSE(std::filesystem::exists(data.File("broken.png")));
  listed = DrawingFiles::ListDrawings(data.path());
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].name, "newer.png");  // the repaired one keeps its drawing's place
  EXPECT_EQ(listed[1].name, "lost.png");
  auto thumbnail = platform::LoadImageFile(data.File("lost.png"), 0);
  ASSERT_TRUE(thumbnail);
  EXPECT_EQ(thumbnail->width, 100);
  EXPECT_EQ(thumbnail->height, 100);
  EXPECT_TRUE(testing::ImagesEqual(drawn, *thumbnail, 1));
  std::set<uint32_t> colours;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      Color c = thumbnail->GetPixel(x, y);
      colours.insert(static_cast<uint32_t>(c.r * 255) << 16 |
                     static_cast<uint32_t>(c.g * 255) << 8 | static_cast<uint32_t>(c.b * 255));
    }
  EXPECT_GT(colours.size(), 5u);                 // the confetti, not a blank page
  EXPECT_EQ(Utilities::GetNextInteger(), next);  // the page's numbering goes on undisturbed
  // The page on screen still draws.
  app.Wave(20, 30, 100, 20);
  EXPECT_EQ(app.scene->board->LastStrokeCommand()->Id(), next + 1);
}

TEST(App, ConvertWritesADrawingBackWithEverythingItReads) {
  testing::TempDir dir;
  {
    App app(320, 200);
    app.Wave(20, 100, 200, 30);
    app.scene->factory->SelectDrawerForDrawing("Confetti");
    app.Wave(20, 50, 200, 30);
    ASSERT_TRUE(app.Await(app.scene->recorder->SerializeReplaysAsync(dir.File("a.json"))));
  }
  ProgramRun run = Plimsy("convert '" + dir.File("a.json") + "' '" + dir.File("b.json") + "'", dir);
  ASSERT_EQ(run.status, 0) << run.err;
  run = Plimsy("convert '" + dir.File("b.json") + "' '" + dir.File("c.json") + "'", dir);
  ASSERT_EQ(run.status, 0) << run.err;
  // The drawn points are not read (replay computes them again), so they are written as zeros;
  // everything read comes back, and a second conversion changes nothing.
  std::string a = platform::ReadText(dir.File("a.json")).data;
  std::string b = platform::ReadText(dir.File("b.json")).data;
  EXPECT_EQ(b, platform::ReadText(dir.File("c.json")).data);
  auto fromA = ParseDrawingJson(a, "Plimsy");
  auto fromB = ParseDrawingJson(b, "Plimsy");
  ASSERT_EQ(fromA.size(), fromB.size());
  for (size_t i = 0; i < fromA.size(); ++i) {
    EXPECT_EQ(fromA[i]->Id(), fromB[i]->Id());
    if (auto* p = dynamic_cast<ProccessPointCommand*>(fromA[i].get())) {
      auto* q = dynamic_cast<ProccessPointCommand*>(fromB[i].get());
      ASSERT_NE(q, nullptr);
      EXPECT_EQ(p->InputPoint(), q->InputPoint());
      EXPECT_EQ(p->Speed(), q->Speed());
      EXPECT_EQ(p->Pressure(), q->Pressure());
      EXPECT_EQ(p->Stroke()->Id(), q->Stroke()->Id());
    }
  }
}

TEST(App, AColourMatchingNoPaletteEntryOnBrushesWithNoPreferredColourDrawsInThatColour) {
  // As on the command line: nothing has chosen any brush's colour.
  App app(320, 200, /*palette=*/false);
  Color odd{0.3f, 0.6f, 0.9f, 1};
  auto* board = app.scene->board;
  for (const DrawerData& d : app.scene->catalog->drawers->drawersData) {
    SCOPED_TRACE(d.TemplateName());
    auto stroke = std::make_shared<StrokeCommand>(Utilities::GetNextInteger(), d.TemplateName(), 50,
                                                  odd, Vector3{-1, 0, -5}, 0.5f);
    board->ReplayStrokeCommand(stroke, true, false);
    for (int i = 1; i <= 8; ++i) {
      ProccessPointCommand p(stroke->Id(), stroke, Vector3{-1 + 0.3f * i, 0.2f * (i % 2), -5}, 0.5f,
                             0.5f);
      board->ReplayProccessPointCommand(p);
    }
    EXPECT_EQ(stroke->StrokeColor(), odd);  // the recorded colour is never replaced
    app.engine.Step(1.0 / 60);
  }
  // The plain colour brushes drew in the recorded colour.
  auto* marker =
      dynamic_cast<ColoredPolylineAtEachStroke*>(app.scene->factory->GetDrawer("Marker"));
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->CurrentStroke()->Element()->Vertex(3).color, odd);
}

// The preferences of a family that accepted the terms and gave a rating on an earlier run.
void SeedEarlierRun(const std::string& dataFolder) {
  std::filesystem::create_directories(dataFolder);
  testing::WriteRaw(dataFolder + "/prefs.json",
                    R"({"ints":{"WasAcceptedAgreement":1,"WasRatedBefore":1},"floats":{},)"
                    R"("strings":{}})");
}

// Product settings whose probe answers at once without the network (a development host).
std::string OfflineSettings(const testing::TempDir& dir) {
  std::string path = dir.File("product.json");
  testing::WriteRaw(path, R"({"developmentHost": true})");
  return path;
}

platform::Image Crop(const platform::Image& image, int x, int y, int w, int h) {
  platform::Image out(w, h, Color::Clear());
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) out.SetPixel(col, row, image.GetPixel(x + col, y + row));
  return out;
}

TEST(App, ADrawingNamedOnTheCommandLineIsOpenedAtStartAndFramesAreTraced) {
  testing::TempDir dir;
  {
    App app(1280, 800);
    app.Wave(200, 400, 800, 120);
    ASSERT_TRUE(app.Await(app.scene->recorder->SerializeReplaysAsync(dir.File("d.json"))));
  }
  ASSERT_EQ(
      Plimsy("render '" + dir.File("d.json") + "' '" + dir.File("rendered.png") + "'", dir).status,
      0);
  // The window (SDL's dummy driver), 150 frames at 60 a second, for a family that accepted the
  // terms before; offline at once.
  SeedEarlierRun(dir.File("data"));
  std::string out = dir.File("stdout.txt");
  std::string command = std::string("PLIMSY_PRODUCT_SETTINGS='") + OfflineSettings(dir) +
                        "' SDL_VIDEODRIVER=dummy '" + PLIMSY_EXE + "' --data-dir '" +
                        dir.File("data") + "' --frames 150 --trace-frames --screenshot '" +
                        dir.File("shown.png") + "' '" + dir.File("d.json") + "' >'" + out +
                        "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  auto shown = platform::LoadImageFile(dir.File("shown.png"), 0);
  auto rendered = platform::LoadImageFile(dir.File("rendered.png"), 0);
  ASSERT_TRUE(shown && rendered);
  // The drawing screen's controls lie along the top and the right edge.
  EXPECT_TRUE(testing::ImagesEqual(Crop(*rendered, 0, 160, 1020, 640),
                                   Crop(*shown, 0, 160, 1020, 640), 2, false))
      << "the drawing is on the board";
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  int frames = 0;
  double median = -1, p99 = -1;
  ASSERT_EQ(std::sscanf(text.str().c_str(), "frames: %d, median %lf ms, p99 %lf ms", &frames,
                        &median, &p99),
            3)
      << text.str();
  EXPECT_GT(frames, 0);
  EXPECT_LT(frames, 150) << "the first two seconds are left out";
  EXPECT_GE(p99, median);
  EXPECT_GE(median, 0);
}

TEST(App, ADrawingThatCannotBeOpenedAtStartLeavesTheEmptyPageAndSaysSo) {
  testing::TempDir dir;
  std::string err = dir.File("stderr.txt");
  SeedEarlierRun(dir.File("data"));
  std::string command = std::string("PLIMSY_PRODUCT_SETTINGS='") + OfflineSettings(dir) +
                        "' SDL_VIDEODRIVER=dummy '" + PLIMSY_EXE + "' --data-dir '" +
                        dir.File("data") + "' --frames 120 '" + dir.File("missing.json") + "' 2>'" +
                        err + "' >/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(err);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("could not be opened"), std::string::npos) << text.str();
  ProgramRun two = Plimsy("a.json b.json", dir);
  EXPECT_EQ(two.status, 2);
  EXPECT_NE(two.err.find("only one drawing"), std::string::npos) << two.err;
}

// A band scrubbed thoroughly with the eraser: every pixel in it lies under many stamps.
void Scrub(App& app, float x0, float x1, float y0, float y1) {
  platform::Input& input = app.engine.input();
  input.PushFingerDown(2, {x0, y0}, 0.055f, 0);
  app.engine.Step(1.0 / 60);
  bool right = true;
  for (float y = y0; y <= y1; y += 4) {
    for (int i = 1; i <= 12; ++i) {
      float t = i / 12.0f;
      input.PushFingerMove(2, {right ? x0 + (x1 - x0) * t : x1 - (x1 - x0) * t, y}, 0.055f, 0);
      app.engine.Step(1.0 / 60);
    }
    right = !right;
  }
  input.PushFingerUp(2, {x0, y1}, 0);
  app.engine.Step(1.0 / 60);
}

TEST(App, AnErasedStrokeLeavesExactlyThePageAndPicturesAreOpaque) {
  testing::TempDir dir;
  platform::Image shown;
  {
    App app(640, 400);
    app.scene->factory->SelectDrawerForDrawing("Marker");
    app.Wave(120, 200, 400, 30);
    app.scene->factory->SelectDrawerForDrawing("Eraser");
    Scrub(app, 80, 560, 150, 250);
    shown = app.Capture();
    ASSERT_TRUE(app.Await(app.scene->recorder->SerializeReplaysAsync(dir.File("d.json"))));
    // The same page with nothing drawn on it.
    const auto& list = app.scene->recorder->recordedCommands().CapturedCommands();
    testing::WriteRaw(dir.File("page.json"),
                      WriteDrawingJson({list.front()}, SerializableRecordedCommands::ModuleTag()));
  }
  for (const char* name : {"d", "page"}) {
    ProgramRun run = Plimsy("render '" + dir.File(std::string(name) + ".json") + "' '" +
                                dir.File(std::string(name) + ".png") + "' --size 640x400",
                            dir);
    ASSERT_EQ(run.status, 0) << run.err;
  }
  auto rendered = platform::LoadImageFile(dir.File("d.png"), 0);
  auto page = platform::LoadImageFile(dir.File("page.png"), 0);
  ASSERT_TRUE(rendered && page);
  for (const platform::Image* picture : {&shown, &*rendered}) {
    int translucent = 0, ghost = 0;
    for (int y = 0; y < picture->height; ++y)
      for (int x = 0; x < picture->width; ++x) {
        translucent += picture->rgba[(static_cast<size_t>(y) * picture->width + x) * 4 + 3] != 255;
        // Well inside the scrubbed band (screen y up, image rows down).
        if (x >= 130 && x < 510 && y >= 400 - 235 && y < 400 - 165)
          ghost += !(picture->GetPixel(x, y) == page->GetPixel(x, y));
      }
    EXPECT_EQ(translucent, 0) << "every pixel of a picture is opaque";
    EXPECT_EQ(ghost, 0) << "the erased stroke shows through at " << ghost << " pixels";
  }
}

TEST(App, EveryDateAndTimeGivesAZeroPaddedDrawingName) {
  std::tm when{};
  when.tm_year = 2024 - 1900;
  when.tm_mon = 2;
  when.tm_mday = 5;
  when.tm_hour = 14;
  when.tm_min = 7;
  when.tm_sec = 9;
  when.tm_isdst = -1;
  EXPECT_EQ(DrawingFiles::NewStem(std::mktime(&when)), "Drawing-03-05-2024 14-07-09");
}

// Two drawings first saved in the same second: the later one gets a free stem of its own.
TEST(App, DrawingsFirstSavedInTheSameSecondEachKeepTheirOwnFiles) {
  testing::TempDir dir;
  std::time_t now = std::time(nullptr);
  std::string first = DrawingFiles::FreeStem(dir.path(), now);
  EXPECT_EQ(first, DrawingFiles::NewStem(now));
  std::string second = DrawingFiles::FreeStem(dir.path(), now);  // first's files not written yet
  EXPECT_EQ(second, DrawingFiles::NewStem(now) + " 2");
  testing::WriteRaw(dir.File(DrawingFiles::NewStem(now + 5) + ".png"), "x");  // a lone thumbnail
  EXPECT_EQ(DrawingFiles::FreeStem(dir.path(), now + 5), DrawingFiles::NewStem(now + 5) + " 2");
  testing::WriteRaw(dir.File(DrawingFiles::NewStem(now + 9) + " 2.json"), "x");
  EXPECT_EQ(DrawingFiles::FreeStem(dir.path(), now + 9), DrawingFiles::NewStem(now + 9));
  EXPECT_EQ(DrawingFiles::FreeStem(dir.path(), now + 9), DrawingFiles::NewStem(now + 9) + " 3");
}

}  // namespace
}  // namespace plimsy
