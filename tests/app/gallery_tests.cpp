// The gallery as the application builds it (the shipped designer data and pictures) over a
// data folder of its own: the order of the tiles (when each drawing was first made), the empty
// gallery, deleting with its dialog and its message when that fails, missing and damaged files,
// scrolling, rebuilding and reading the list again, the pictures read and drawn off the frame
// loop and the previews kept at the tiles' size, the trace's names, and the designer data's
// checks.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/drawing_files.h"
#include "app/gallery_page.h"
#include "app/gallery_previews.h"
#include "board/drawing_scene.h"
#include "board/texture_library.h"
#include "export/offscreen_drawing.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/images.h"
#include "platform/input.h"
#include "platform/tasks.h"
#include "ui/ui.h"
#include "render/world_renderer.h"
#include "support/test_support.h"
#include "util/json_reader.h"
#include "util/ids.h"

namespace plimsy {
namespace {

namespace ui = platform::ui;
using platform::GameObject;

// Birth times tell drawings apart. File times come from the kernel's coarse clock (a tick of
// up to 10 ms), so two writes a tick apart are sure to differ.
void Later() {
  std::this_thread::sleep_for(std::chrono::milliseconds(12));
}

std::string PngOf(Color colour, int width = 100, int height = 100) {
  std::vector<uint8_t> png = platform::EncodePng(platform::Image(width, height, colour));
  return std::string(png.begin(), png.end());
}

class GalleryTest : public ::testing::Test {
 protected:
  explicit GalleryTest(int width = 1280, int height = 800)
      : engine(width, height, false), pictures(TextureLibrary::DefaultFolder()) {
    source = [this](const std::string& name) { return pictures.Get(name); };
    design = InterfaceDesign::Load(PLIMSY_ASSETS_DIR, source);
    galleryDesign = GalleryDesign::Load(PLIMSY_ASSETS_DIR, source);
    builder = std::make_unique<InterfaceBuilder>(*design, source);
    canvas = ui::CreateCanvas("Interface");
    FitCanvasToScreen(*canvas, width, height);
    page = BuildGalleryPage(&canvas->gameObject(), *builder, galleryDesign);
    gallery = page.gallery;
    gallery->folder = data.path();
    gallery->previewFolder = previews.path();
    gallery->onItemSelected.AddListener([this](DrawingItem* item) {
      opened.push_back(item ? item->DrawingFileName() : std::string("(none)"));
    });
    Frame();
  }
  ~GalleryTest() override {
    platform::CancelAllFireAndForget();
    WaitForGalleryWorkers(30);
  }

  void Frame() { engine.Step(1.0 / 60); }
  void Frames(int n) { engine.StepFrames(n); }

  // A thumbnail (and by default its drawing file) written now.
  void Drawing(const std::string& stem, Color colour = {0.9f, 0.3f, 0.2f, 1},
               bool withDrawingFile = true) {
    testing::WriteRaw(data.File(stem + ".png"), PngOf(colour));
    if (withDrawingFile) testing::WriteRaw(data.File(stem + ".json"), "{}");
  }
  std::vector<std::string> Stems() const {
    std::vector<std::string> stems;
    for (const auto& child : gallery->children)
      if (DrawingItem* item = child.Get()) stems.push_back(item->Stem());
    return stems;
  }
  DrawingItem* Item(const std::string& stem) const {
    return gallery->ItemFor(data.File(stem + ".png"));
  }
  // Frames until every picture asked for has arrived (the workers are waited for in between);
  // the first frame lets the tiles that came near in the last one ask for theirs.
  void SettlePictures() {
    Frame();
    for (int i = 0; i < 200 && gallery->PicturesPending() > 0; ++i) {
      WaitForGalleryWorkers(10);
      Frame();
    }
    Frame();
  }

  Vector2 CentreOf(const GameObject& o) const {
    Rect r = o.GetComponent<ui::RectTransform>()->ScreenRect();
    return {r.x + r.w / 2, r.y + r.h / 2};
  }
  void Tap(const GameObject& o) {
    const Vector2 at = CentreOf(o);
    engine.input().PushFingerDown(1, at, 1, 0);
    engine.input().PushFingerUp(1, at, 0);
    Frame();
  }
  void Drag(Vector2 from, Vector2 to, int steps = 10) {
    engine.input().PushFingerDown(1, from, 1, 0);
    Frame();
    for (int i = 1; i <= steps; ++i) {
      engine.input().PushFingerMove(1, from + (to - from) * (static_cast<float>(i) / steps), 1, 0);
      Frame();
    }
    engine.input().PushFingerUp(1, to, 0);
    Frame();
  }
  // Taps the tile's delete control, then the dialog's button `answer`.
  void DeleteWith(const std::string& stem, int answer) {
    DrawingItem* item = Item(stem);
    ASSERT_NE(item, nullptr) << stem;
    Tap(item->deleteButton->gameObject());
    Frame();
    ASSERT_TRUE(page.deleteDialog->IsOpen());
    GameObject* button = engine.scene().Find("dialog:deleteDialog:" + std::to_string(answer));
    ASSERT_NE(button, nullptr);
    Tap(*button);
    Frames(3);
    EXPECT_FALSE(page.deleteDialog->IsOpen());
  }
  std::vector<std::string> Traced() {
    std::vector<std::string> names;
    for (const auto& c : ui::UiSystem::Of(engine).VisibleControls()) names.push_back(c.name);
    return names;
  }
  static bool Has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  }

  testing::TempDir data;
  testing::TempDir previews;
  platform::HeadlessEngine engine;
  TextureLibrary pictures;
  TextureSource source;
  std::unique_ptr<InterfaceDesign> design;
  GalleryDesign galleryDesign;
  std::unique_ptr<InterfaceBuilder> builder;
  ui::Canvas* canvas = nullptr;
  GalleryPage page;
  GalleryController* gallery = nullptr;
  std::vector<std::string> opened;
};

// ---- Listing and showing ----------------------------------------------------------------------

TEST_F(GalleryTest, TilesAreNewestDrawingFirstAndNamedForTheTrace) {
  Drawing("Drawing-01");
  Later();
  Drawing("Drawing-02");
  Later();
  Drawing("Drawing-03");
  Later();
  // Drawn again later, the thumbnail of the oldest drawing keeps its drawing's place.
  testing::WriteRaw(data.File("Drawing-01.png"), PngOf({0, 0, 1, 1}));
  gallery->Show();
  Frame();
  EXPECT_EQ(Stems(), (std::vector<std::string>{"Drawing-03", "Drawing-02", "Drawing-01"}));
  EXPECT_EQ(gallery->SelectedItem(), nullptr);
  EXPECT_TRUE(gallery->IsShown());
  EXPECT_FALSE(gallery->onEmptyGalleryPanel->activeSelf());
  EXPECT_TRUE(gallery->backButton->activeSelf());
  const std::vector<std::string> traced = Traced();
  for (const char* name : {"drawing:Drawing-03", "delete:Drawing-03", "drawing:Drawing-01",
                           "delete:Drawing-01", "backFromMyCreationButton"})
    EXPECT_TRUE(Has(traced, name)) << name;
  EXPECT_FALSE(Has(traced, "backFromEmptyMyCreation"));
  EXPECT_FALSE(Has(traced, "dialog:deleteDialog:0")) << "the dialog is closed";

  gallery->Hide();
  Frame();
  EXPECT_FALSE(gallery->IsShown());
  EXPECT_FALSE(gallery->backButton->activeSelf());
  EXPECT_TRUE(Traced().empty());
}

TEST_F(GalleryTest, ADrawingSavedAgainCopiedOrRestoredKeepsThePlaceOfWhenItWasFirstMade) {
  // Made in this order; their files are then all written again, oldest drawing last, the way
  // a save (an atomic replace), a copy or a restore makes new files with new times.
  const std::vector<std::string> made = {
      "Drawing-12-31-2023 23-59-59", "Drawing-01-02-2024 10-00-00", "Drawing-01-02-2024 10-00-00 2",
      "Drawing-01-02-2024 10-00-00 10", "Drawing-11-05-2024 08-30-00"};
  for (auto it = made.rbegin(); it != made.rend(); ++it) {
    Drawing(*it);
    Later();
  }
  // A drawing of another name has only its files' times: the earlier of the two.
  Drawing("from a friend");
  Later();
  testing::WriteRaw(data.File("from a friend.png"), PngOf({0, 0, 1, 1}));
  for (const std::string& stem : made) {
    ASSERT_TRUE(platform::WriteFileAtomic(data.File(stem + ".json"), std::string_view("{}")));
    ASSERT_TRUE(platform::WriteFileAtomic(data.File(stem + ".png"), PngOf({0, 1, 0, 1})));
  }
  gallery->Show();
  Frame();
  EXPECT_EQ(Stems(), (std::vector<std::string>{
                         "from a friend", "Drawing-11-05-2024 08-30-00",
                         "Drawing-01-02-2024 10-00-00 10", "Drawing-01-02-2024 10-00-00 2",
                         "Drawing-01-02-2024 10-00-00", "Drawing-12-31-2023 23-59-59"}));
  EXPECT_EQ(DrawingFiles::NewestDrawing(data.path()), data.File("from a friend.json"));
}

TEST(GalleryOrder, AStemTellsWhenItsDrawingWasFirstMadeAndOtherNamesTellNothing) {
  for (std::time_t when : {std::time_t{0}, std::time_t{1709647629}, std::time_t{1735689599},
                           std::time_t{2000000000}}) {
    SCOPED_TRACE(when);
    const std::string stem = DrawingFiles::NewStem(when);
    std::optional<DrawingFiles::StemTime> made = DrawingFiles::TimeFromStem(stem);
    ASSERT_TRUE(made);
    EXPECT_EQ(std::chrono::system_clock::to_time_t(made->time), when);
    EXPECT_EQ(made->order, 1);
    made = DrawingFiles::TimeFromStem(stem + " 7");
    ASSERT_TRUE(made);
    EXPECT_EQ(std::chrono::system_clock::to_time_t(made->time), when);
    EXPECT_EQ(made->order, 7);
  }
  for (const char* stem :
       {"", "Drawing-", "cat", "Drawing-01", "Drawing-13-01-2024 10-00-00",
        "Drawing-02-30-2024 10-00-00", "Drawing-01-01-2024 24-00-00", "Drawing-01-01-2024 10-60-00",
        "Drawing-01-01-2024 10-00-61", "Drawing-1-01-2024 10-00-00", "Drawing-01-01-2024 10-00-00 ",
        "Drawing-01-01-2024 10-00-00 1", "Drawing-01-01-2024 10-00-00 02",
        "Drawing-01-01-2024 10-00-00 2b", "Drawing-01-01-2024 10-00-00x",
        "drawing-01-01-2024 10-00-00", "Drawing-01-01-2024 10-00-00 99999999999"}) {
    EXPECT_FALSE(DrawingFiles::TimeFromStem(stem)) << stem;
  }
}

TEST_F(GalleryTest, AnEmptyFolderShowsOnlyTheEmptyGalleryPanel) {
  gallery->Show();
  Frame();
  EXPECT_TRUE(gallery->children.empty());
  EXPECT_TRUE(gallery->onEmptyGalleryPanel->activeSelf());
  const std::vector<std::string> traced = Traced();
  EXPECT_TRUE(Has(traced, "backFromEmptyMyCreation"));
  for (const std::string& name : traced) EXPECT_EQ(name.rfind("drawing:", 0), std::string::npos);
  // Its back button is in front: a tap there reaches it.
  int clicks = 0;
  page.backFromEmptyMyCreation->onClick.AddListener([&] { ++clicks; });
  Tap(page.backFromEmptyMyCreation->gameObject());
  EXPECT_EQ(clicks, 1);
  gallery->Hide();
  EXPECT_FALSE(gallery->onEmptyGalleryPanel->activeSelf());
}

TEST_F(GalleryTest, EveryShowRebuildsTheTilesAndDestroysTheEarlierOnes) {
  Drawing("a");
  Later();
  Drawing("b");
  gallery->Show();
  Frame();
  std::vector<platform::Ref<DrawingItem>> first = gallery->children;
  ASSERT_EQ(first.size(), 2u);
  Later();
  Drawing("c");
  gallery->Hide();
  gallery->Show();
  Frame();
  for (const auto& old : first) EXPECT_FALSE(old) << "an item of the earlier showing survived";
  EXPECT_EQ(Stems(), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_EQ(gallery->itemsContentRoot->ChildCount(), 3u);
}

TEST_F(GalleryTest, ThumbnailsArriveFromOffTheFrameLoopAndFillTheirTile) {
  gallery->sharpPictures = false;  // the thumbnail alone (previews: below)
  Drawing("red", {1, 0, 0, 1});
  gallery->Show();
  DrawingItem* item = Item("red");
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(item->HasPicture()) << "Show reads no picture on the frame loop";
  EXPECT_TRUE(item->placeholder->activeSelf());
  SettlePictures();
  ASSERT_TRUE(item->HasPicture());
  EXPECT_EQ(item->pictureState, DrawingItem::PictureState::Shown);
  EXPECT_FALSE(item->placeholder->activeSelf());
  ui::Image* image = item->drawingImage.Get();
  EXPECT_TRUE(image->enabled());
  EXPECT_FALSE(image->preserveAspect);
  EXPECT_FLOAT_EQ(image->color.a, 1);
  EXPECT_EQ(image->texture->image().width, 100);
}

TEST_F(GalleryTest, TheFirstScreenRisesIntoPlaceAndPicturesArriveAFewAFrame) {
  for (int i = 0; i < 9; ++i) Drawing("d" + std::to_string(i));
  gallery->Show();
  ui::RectTransform* card = gallery->children.front()->card.Get();
  ASSERT_NE(card, nullptr);
  EXPECT_LT(card->anchoredPosition.y, 0) << "the card starts below its place";
  WaitForGalleryWorkers(10);  // every picture is ready; they still come a few a frame
  size_t before = 0;
  for (int frame = 0; frame < 30; ++frame) {
    Frame();
    size_t shown = 0;
    for (const auto& child : gallery->children) shown += child->HasPicture();
    EXPECT_LE(shown - before, static_cast<size_t>(gallery->picturesPerFrame));
    before = shown;
  }
  EXPECT_EQ(before, 9u);
  Frames(40);
  for (const auto& child : gallery->children) EXPECT_FLOAT_EQ(child->card->anchoredPosition.y, 0);
}

// The thumbnail squeezed the screen into 100 x 100; its tile gives it the screen's shape back.
class GalleryShapeTest : public GalleryTest,
                         public ::testing::WithParamInterface<std::pair<int, int>> {
 protected:
  GalleryShapeTest() : GalleryTest(GetParam().first, GetParam().second) {}
};

TEST_P(GalleryShapeTest, TilePicturesHaveTheScreensShapeAndStayBigEnoughToTouch) {
  for (int i = 0; i < 7; ++i) Drawing("d" + std::to_string(i));
  gallery->Show();
  Frames(60);  // the tiles have popped in
  const float screenAspect =
      static_cast<float>(GetParam().first) / static_cast<float>(GetParam().second);
  const float scale = canvas->ScaleFactorFor(GetParam().first, GetParam().second);
  for (const auto& child : gallery->children) {
    if (!child->gameObject().activeSelf()) continue;
    Rect r = child->drawingImage->gameObject().GetComponent<ui::RectTransform>()->ScreenRect();
    EXPECT_NEAR(r.w / r.h, screenAspect, 0.02f) << child->Stem();
    Rect d = child->deleteButton->gameObject().GetComponent<ui::RectTransform>()->ScreenRect();
    EXPECT_GE(d.w / scale, kMinTouchTarget - 0.5f);
    EXPECT_GE(d.h / scale, kMinTouchTarget - 0.5f);
  }
}
INSTANTIATE_TEST_SUITE_P(Screens, GalleryShapeTest,
                         ::testing::Values(std::pair{1280, 800}, std::pair{844, 390},
                                           std::pair{390, 844}));

// ---- Opening and scrolling ----------------------------------------------------------------------

TEST_F(GalleryTest, ATapOpensItsDrawingButAScrollDragNeverDoes) {
  for (int i = 0; i < 12; ++i) Drawing("d" + std::to_string(i));
  gallery->Show();
  Frames(30);
  DrawingItem* top = gallery->children.front().Get();
  const Vector2 start = CentreOf(top->gameObject());
  const float before = gallery->scrollView->VerticalNormalizedPosition();
  Drag(start, start + Vector2{0, 300});
  Frames(40);
  EXPECT_TRUE(opened.empty()) << "a drag opened " << opened.front();
  EXPECT_LT(gallery->scrollView->VerticalNormalizedPosition(), before) << "it scrolled down";

  gallery->scrollView->SetVerticalNormalizedPosition(1);
  Frames(2);
  Tap(gallery->children.front()->gameObject());
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], gallery->children.front()->DrawingFileName());
  EXPECT_EQ(gallery->SelectedItem(), gallery->children.front().Get());
}

TEST_F(GalleryTest, AThumbnailWithoutItsDrawingFileIsListedAndOpensByItsPath) {
  Drawing("Drawing-alone", {0, 1, 0, 1}, /*withDrawingFile=*/false);
  gallery->Show();
  SettlePictures();
  DrawingItem* item = Item("Drawing-alone");
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->HasPicture());
  Tap(item->gameObject());
  EXPECT_EQ(opened, std::vector<std::string>{data.File("Drawing-alone.png")});
  DeleteWith("Drawing-alone", 0);
  EXPECT_FALSE(std::filesystem::exists(data.File("Drawing-alone.png")));
  EXPECT_TRUE(gallery->onEmptyGalleryPanel->activeSelf());
}

// A picture beside the drawings that is neither a drawing file's thumbnail nor named as
// drawings are named (a download, a photo put there) is no tile.
TEST_F(GalleryTest, APictureThatIsNoDrawingsIsNoTile) {
  for (const char* stem : {"alone", "cross-promo-picture", "drawing-lowercase"})
    Drawing(stem, {0, 1, 0, 1}, /*withDrawingFile=*/false);
  Later();
  Drawing("kept");
  gallery->Show();
  SettlePictures();
  EXPECT_EQ(Stems(), std::vector<std::string>{"kept"});
  EXPECT_EQ(Item("alone"), nullptr);
  EXPECT_TRUE(std::filesystem::exists(data.File("alone.png"))) << "left alone";
}

TEST_F(GalleryTest, ReadingTheListAgainKeepsThePlaceAndShowsWhatIsThere) {
  for (int i = 0; i < 40; ++i) {
    char stem[16];
    std::snprintf(stem, sizeof stem, "d%02d", i);
    Drawing(stem, {0.5f, 0.2f, 0.8f, 1});
  }
  gallery->Show();
  SettlePictures();
  gallery->scrollView->SetVerticalNormalizedPosition(0.5f);
  Frames(2);
  const Vector2 at = gallery->scrollView->content->anchoredPosition;
  ASSERT_GT(at.y, 100) << "it did not scroll";
  std::filesystem::remove(data.File("d07.png"));
  std::filesystem::remove(data.File("d07.json"));
  platform::Ref<DrawingItem> before(Item("d00"));
  gallery->Reload();
  Frames(2);
  EXPECT_FALSE(before) << "the list was not read again";
  EXPECT_EQ(Item("d07"), nullptr);
  EXPECT_EQ(gallery->children.size(), 39u);
  EXPECT_FLOAT_EQ(gallery->scrollView->content->anchoredPosition.y, at.y);
  // Hidden, the gallery reads nothing.
  gallery->Hide();
  platform::Ref<DrawingItem> hidden(Item("d00"));
  gallery->Reload();
  EXPECT_TRUE(hidden);
}

// ---- Deleting
// --------------------------------------------------------------------------------------

TEST_F(GalleryTest, TheKeepButtonKeepsTheDrawingAndTheOtherDeletesBothFiles) {
  Drawing("old");
  Later();
  Drawing("new");
  gallery->Show();
  Frame();
  DeleteWith("new", 1);  // keep
  EXPECT_TRUE(std::filesystem::exists(data.File("new.png")));
  EXPECT_TRUE(std::filesystem::exists(data.File("new.json")));
  EXPECT_EQ(Stems(), (std::vector<std::string>{"new", "old"}));

  GameObject* tile = &Item("new")->gameObject();
  platform::Ref<DrawingItem> item(Item("new"));
  DeleteWith("new", 0);
  EXPECT_FALSE(std::filesystem::exists(data.File("new.png")));
  EXPECT_FALSE(std::filesystem::exists(data.File("new.json")));
  EXPECT_FALSE(item) << "the tile was destroyed";
  (void)tile;
  EXPECT_EQ(Stems(), std::vector<std::string>{"old"});
  EXPECT_TRUE(std::filesystem::exists(data.File("old.png")));
  EXPECT_FALSE(gallery->onEmptyGalleryPanel->activeSelf());
  EXPECT_TRUE(opened.empty()) << "deleting opens nothing";
  // The next showing agrees.
  gallery->Show();
  EXPECT_EQ(Stems(), std::vector<std::string>{"old"});
}

TEST_F(GalleryTest, AFileAlreadyGoneStopsNeitherTheOtherNorTheTilesRemoval) {
  struct Case {
    const char* gone;  // the file removed behind the gallery's back
    const char* other;
  };
  for (const Case& c : {Case{".png", ".json"}, Case{".json", ".png"}}) {
    SCOPED_TRACE(c.gone);
    Drawing("keep");
    Drawing("gone");
    gallery->Show();
    Frame();
    std::filesystem::remove(data.File(std::string("gone") + c.gone));
    DeleteWith("gone", 0);
    EXPECT_FALSE(std::filesystem::exists(data.File(std::string("gone") + c.other)));
    EXPECT_EQ(Item("gone"), nullptr);
    EXPECT_EQ(Stems(), std::vector<std::string>{"keep"});
  }
}

TEST_F(GalleryTest, DeletingTheLastDrawingShowsTheEmptyGalleryPanel) {
  Drawing("only");
  gallery->Show();
  Frame();
  EXPECT_FALSE(gallery->onEmptyGalleryPanel->activeSelf());
  DeleteWith("only", 0);
  EXPECT_TRUE(gallery->children.empty());
  EXPECT_TRUE(gallery->onEmptyGalleryPanel->activeSelf());
  EXPECT_TRUE(Has(Traced(), "backFromEmptyMyCreation"));
}

TEST_F(GalleryTest, AFileThatCannotBeRemovedIsToldAndTheListIsReadAgain) {
  struct Case {
    const char* stuck;               // a folder where this file was: it cannot be deleted as one
    bool drawingStays;               // the drawing file is still there afterwards
    std::vector<std::string> after;  // the tiles once the list was read again
  };
  for (const Case& c : {Case{".png", true, {"stuck", "other"}}, Case{".json", false, {"other"}}}) {
    SCOPED_TRACE(c.stuck);
    Drawing("other");
    Later();
    Drawing("stuck");
    gallery->Show();
    Frame();
    const std::string path = data.File(std::string("stuck") + c.stuck);
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    testing::WriteRaw(path + "/inside", "x");
    testing::LogCapture log;
    platform::Ref<DrawingItem> before(Item("stuck"));
    DeleteWith("stuck", 0);
    EXPECT_EQ(log.CountContaining("could not be deleted"), 1);
    ASSERT_TRUE(page.cannotDeleteDialog->IsOpen()) << "the child was not told";
    EXPECT_TRUE(Has(Traced(), "dialog:cannotDeleteDialog:0"));
    Tap(*engine.scene().Find("dialog:cannotDeleteDialog:0"));
    Frames(3);
    EXPECT_FALSE(page.cannotDeleteDialog->IsOpen());
    EXPECT_FALSE(before) << "the list was not read again";
    EXPECT_EQ(Stems(), c.after);
    EXPECT_EQ(platform::Exists(data.File("stuck.json")), c.drawingStays);
    EXPECT_FALSE(gallery->onEmptyGalleryPanel->activeSelf());
    std::filesystem::remove_all(path);
    std::filesystem::remove(data.File("stuck.json"));
    std::filesystem::remove(data.File("stuck.png"));
  }
}

TEST_F(GalleryTest, ADoubleTapOnDeleteAsksOnce) {
  Drawing("twice");
  gallery->Show();
  Frame();
  DrawingItem* item = Item("twice");
  item->OnDelete();
  item->OnDelete();
  Frame();
  ASSERT_TRUE(page.deleteDialog->IsOpen());
  Tap(*engine.scene().Find("dialog:deleteDialog:0"));
  Frames(3);
  EXPECT_FALSE(page.deleteDialog->IsOpen()) << "a second question was left open";
  EXPECT_FALSE(std::filesystem::exists(data.File("twice.json")));
}

TEST_F(GalleryTest, ADialogThatGoesAwayWhileOpenDeletesNothing) {
  Drawing("safe");
  gallery->Show();
  Frame();
  Item("safe")->OnDelete();
  Frame();
  ASSERT_TRUE(page.deleteDialog->IsOpen());
  GameObject::Destroy(&page.deleteDialog->gameObject());
  Frames(3);
  EXPECT_TRUE(std::filesystem::exists(data.File("safe.png")));
  EXPECT_TRUE(std::filesystem::exists(data.File("safe.json")));
  EXPECT_NE(Item("safe"), nullptr);
}

// ---- Damaged, foreign and missing thumbnails
// -------------------------------------------------------

TEST_F(GalleryTest, ADamagedOrForeignPngGetsAQuietPlaceholderAndStaysUsable) {
  // Each beside a drawing file of its own (a picture alone with such a name is no drawing), none
  // of which can be drawn, so the tiles show the pictures themselves (no sharper preview).
  testing::WriteRaw(data.File("damaged.png"), "\x89PNG\r\n\x1a\n and then nothing useful");
  testing::WriteRaw(data.File("damaged.json"), "not a drawing");
  Later();
  testing::WriteRaw(data.File("huge.png"), PngOf({0.2f, 0.4f, 1, 1}, 1200, 900));
  testing::WriteRaw(data.File("huge.json"), "not a drawing");
  Later();
  testing::WriteRaw(data.File("wide.png"), PngOf({0.2f, 0.8f, 0.4f, 1}, 1000, 300));
  testing::WriteRaw(data.File("wide.json"), "not a drawing");
  testing::LogCapture log;
  gallery->Show();
  SettlePictures();
  DrawingItem* damaged = Item("damaged");
  ASSERT_NE(damaged, nullptr);
  EXPECT_EQ(damaged->pictureState, DrawingItem::PictureState::Unreadable);
  EXPECT_FALSE(damaged->HasPicture());
  EXPECT_TRUE(damaged->placeholder->activeSelf());
  EXPECT_EQ(log.CountContaining("damaged.png"), 1);
  // A foreign picture is shown, but never kept at its full size.
  for (const char* stem : {"huge", "wide"}) {
    DrawingItem* item = Item(stem);
    ASSERT_TRUE(item->HasPicture()) << stem;
    const platform::Image& picture = item->drawingImage->texture->image();
    EXPECT_LE(std::max(picture.width, picture.height), kMaxTilePictureSide) << stem;
  }
  // The damaged one still opens and deletes like any other.
  Tap(damaged->gameObject());
  EXPECT_EQ(opened, std::vector<std::string>{data.File("damaged.png")});
  DeleteWith("damaged", 0);
  EXPECT_FALSE(std::filesystem::exists(data.File("damaged.png")));
  EXPECT_EQ(Stems(), (std::vector<std::string>{"wide", "huge"}));
}

TEST(GalleryPictures, DecodingRefusesWhatIsNoThumbnail) {
  testing::TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"empty.png", ""},
      {"text.png", "hello"},
      {"cut.png", PngOf({1, 0, 0, 1}).substr(0, 60)},
      {"giant.png", PngOf({1, 0, 0, 1}, kMaxThumbnailDecodeSide + 1, 2)},
  };
  for (const Case& c : cases) {
    testing::WriteRaw(dir.File(c.name), c.bytes);
    std::string error;
    EXPECT_FALSE(DecodeThumbnailFile(dir.File(c.name), &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
  std::string error;
  EXPECT_FALSE(DecodeThumbnailFile(dir.File("missing.png"), &error));
  EXPECT_EQ(error, "there is no such file");
  std::filesystem::create_directory(dir.File("folder.png"));
  EXPECT_FALSE(DecodeThumbnailFile(dir.File("folder.png"), &error));
}

// A drawing whose thumbnail was never written gets one drawn from its file, on a worker: the
// gallery opens at once with a placeholder, the frames go on, and the picture arrives.
class GalleryDrawingTest : public GalleryTest {
 protected:
  // A real drawing file (a wave of confetti), written through the recorder.
  void RealDrawing(const std::string& stem) {
    platform::WorldRenderer::Of(engine);
    if (!scene) scene = DrawingScene::Build(DrawingScene::DefaultOptions());
    auto newPage = scene->board->NewPageAsync();
    newPage.Start();
    Frame();
    scene->factory->SelectDrawerForDrawing("Confetti");
    platform::Input& input = engine.input();
    input.PushFingerDown(7, {300, 400}, 0.055f, 0);
    Frame();
    for (int i = 1; i <= 20; ++i) {
      input.PushFingerMove(7, {300 + 30.0f * i, 400 + 8.0f * (i % 5)}, 0.055f, 0);
      Frame();
    }
    input.PushFingerUp(7, {900, 400}, 0);
    Frame();
    auto write = scene->recorder->SerializeReplaysAsync(data.File(stem + ".json"));
    write.Start();
    // The file is written on the file worker: real time passes between the frames.
    ASSERT_TRUE(StepUntil(
        engine, [&] { return write.IsDone(); }, 1.0 / 60));
    ASSERT_TRUE(write.Get());
  }
  std::unique_ptr<DrawingScene> scene;
};

TEST_F(GalleryDrawingTest, AMissingThumbnailIsDrawnOffTheFrameLoopAndShownWhenReady) {
  RealDrawing("lost");
  Later();
  Drawing("present");
  const int32_t next = Utilities::GetNextInteger();
  Utilities::ResetIntegerGenerator(next - 1);
  testing::LogCapture log;
  gallery->Show();
  EXPECT_FALSE(std::filesystem::exists(data.File("lost.png"))) << "drawn on the frame loop";
  EXPECT_EQ(Stems(), (std::vector<std::string>{"present", "lost"}));
  DrawingItem* lost = Item("lost");
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(lost->DrawingFileName(), data.File("lost.png"));
  EXPECT_EQ(lost->pictureState, DrawingItem::PictureState::Loading);
  EXPECT_TRUE(lost->placeholder->activeSelf());
  const int64_t frames = engine.FrameCount();
  SettlePictures();
  EXPECT_GT(engine.FrameCount(), frames);
  ASSERT_TRUE(std::filesystem::exists(data.File("lost.png")));
  EXPECT_TRUE(lost->HasPicture());
  std::optional<platform::Image> written = DecodeThumbnailFile(data.File("lost.png"));
  ASSERT_TRUE(written);
  EXPECT_EQ(written->width, 100);
  EXPECT_EQ(written->height, 100);
  EXPECT_EQ(log.CountContaining("drew the missing thumbnail of \"lost.json\""), 1);
  EXPECT_EQ(Utilities::GetNextInteger(), next) << "the page's numbering was disturbed";
  // The next visit finds it like any other.
  gallery->Show();
  EXPECT_TRUE(DrawingFiles::ListDrawingEntries(data.path())[1].hasThumbnail);
}

TEST_F(GalleryDrawingTest, ADrawingDeletedWhileItsThumbnailIsDrawnLeavesNothingBehind) {
  RealDrawing("brief");
  gallery->Show();
  ASSERT_EQ(Item("brief")->pictureState, DrawingItem::PictureState::Loading);
  DeleteWith("brief", 0);
  SettlePictures();
  WaitForGalleryWorkers(10);
  Frames(2);
  EXPECT_FALSE(std::filesystem::exists(data.File("brief.json")));
  EXPECT_FALSE(std::filesystem::exists(data.File("brief.png"))) << "an orphaned thumbnail";
  EXPECT_TRUE(gallery->onEmptyGalleryPanel->activeSelf());
}

TEST_F(GalleryDrawingTest, ADamagedThumbnailOfAGoodDrawingIsDrawnAgainAndAnUnreadableOneOnce) {
  RealDrawing("good");
  testing::WriteRaw(data.File("good.png"), "not a picture");
  testing::WriteRaw(data.File("bad.json"), "not a drawing");
  testing::LogCapture log;
  gallery->Show();
  SettlePictures();
  EXPECT_TRUE(Item("good")->HasPicture());
  ASSERT_TRUE(platform::DecodeImage(platform::ReadBytes(data.File("good.png"), 1 << 20).data));
  DrawingItem* bad = Item("bad");
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(bad->pictureState, DrawingItem::PictureState::Unreadable);
  EXPECT_TRUE(bad->placeholder->activeSelf());
  EXPECT_EQ(log.CountContaining("no thumbnail for \"bad.json\""), 1);
  // Not tried again on the next visit in this run.
  gallery->Show();
  SettlePictures();
  EXPECT_EQ(log.CountContaining("no thumbnail for \"bad.json\""), 1);
  EXPECT_EQ(Item("bad")->pictureState, DrawingItem::PictureState::Unreadable);
}

// The picture's detail: the mean difference between neighbouring pixels.
double Detail(const platform::Image& image) {
  double sum = 0;
  int64_t n = 0;
  for (int y = 0; y + 1 < image.height; ++y)
    for (int x = 0; x + 1 < image.width; ++x) {
      const Color a = image.GetPixel(x, y), right = image.GetPixel(x + 1, y),
                  below = image.GetPixel(x, y + 1);
      sum += std::fabs(a.r - right.r) + std::fabs(a.g - right.g) + std::fabs(a.b - right.b) +
             std::fabs(a.r - below.r) + std::fabs(a.g - below.g) + std::fabs(a.b - below.b);
      ++n;
    }
  return n ? sum / static_cast<double>(n) : 0;
}

std::vector<std::string> FilesUnder(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ec))
    if (e.is_regular_file()) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

TEST_F(GalleryDrawingTest, ATileLargerThanItsThumbnailGetsAKeptPreviewOfItsOwnSize) {
  RealDrawing("wave");
  DrawingFiles::DrawThumbnail(data.File("wave.json"), data.File("wave.png"));
  const std::string thumbnailBytes = testing::ReadRaw(data.File("wave.png"));
  gallery->Show();
  DrawingItem* item = Item("wave");
  ASSERT_NE(item, nullptr);
  const Rect shown =
      item->drawingImage->gameObject().GetComponent<ui::RectTransform>()->ScreenRect();
  const int width = static_cast<int>(std::lround(shown.w));
  const int height = static_cast<int>(std::lround(shown.h));
  ASSERT_GT(width, 200);
  SettlePictures();
  ASSERT_TRUE(item->HasPicture());
  const platform::Image& sharp = item->drawingImage->texture->image();
  EXPECT_EQ(sharp.width, width);
  EXPECT_EQ(sharp.height, height);
  // Sharper than the thumbnail stretched over the same pixels.
  platform::Image stretched = *DecodeThumbnailFile(data.File("wave.png"));
  platform::ScaleTo(stretched, width, height);
  EXPECT_GT(Detail(sharp), 1.5 * Detail(stretched));
  // Kept outside the data folder, which still lists one drawing with its thumbnail as it was.
  const std::vector<std::string> kept = FilesUnder(previews.path());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0],
            GalleryPreviews::PathFor(previews.path(), data.File("wave.json"), width, height));
  EXPECT_EQ(testing::ReadRaw(data.File("wave.png")), thumbnailBytes);
  EXPECT_EQ(DrawingFiles::ListDrawingEntries(data.path()).size(), 1u);
  EXPECT_EQ(FilesUnder(data.path()).size(), 2u);

  // The next visit reads the kept preview at once, drawing nothing.
  gallery->Show();
  Frame();
  WaitForGalleryWorkers(10);
  Frame();
  item = Item("wave");
  ASSERT_TRUE(item->HasPicture());
  EXPECT_EQ(item->drawingImage->texture->image().width, width);
  EXPECT_FALSE(gallery->PicturesPending() > 0) << "the preview was drawn again";

  // Saved again: the old preview is not shown, and the new one replaces it.
  Later();
  ASSERT_TRUE(
      platform::WriteFileAtomic(data.File("wave.json"), testing::ReadRaw(data.File("wave.json"))));
  gallery->Show();
  SettlePictures();
  const std::vector<std::string> renewed = FilesUnder(previews.path());
  ASSERT_EQ(renewed.size(), 1u);
  EXPECT_NE(renewed[0], kept[0]);
  EXPECT_EQ(renewed[0],
            GalleryPreviews::PathFor(previews.path(), data.File("wave.json"), width, height));

  // Deleting the drawing removes its previews.
  DeleteWith("wave", 0);
  EXPECT_TRUE(FilesUnder(previews.path()).empty());
}

TEST_F(GalleryDrawingTest, PreviewsOfDrawingsRemovedByAnotherProgramAreTidiedAway) {
  RealDrawing("kept");
  RealDrawing("removed");
  gallery->Show();
  SettlePictures();
  ASSERT_EQ(FilesUnder(previews.path()).size(), 2u);
  std::filesystem::remove(data.File("removed.json"));
  std::filesystem::remove(data.File("removed.png"));
  gallery->Show();
  SettlePictures();
  WaitForGalleryWorkers(10);
  const std::vector<std::string> left = FilesUnder(previews.path());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_NE(left[0].find("/d-kept/"), std::string::npos) << left[0];
}

TEST(GalleryPreviews, PreviewsLiveInACacheFolderOfTheirOwnPerDataFolder) {
  GalleryPreviews::SetRootOverride("");
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const std::string saved = cache ? cache : "";
  setenv("XDG_CACHE_HOME", "/somewhere/cache", 1);
  EXPECT_EQ(GalleryPreviews::Root(), "/somewhere/cache/Plimsy/previews");
  const std::string a = GalleryPreviews::FolderFor("/data/one");
  EXPECT_EQ(a.rfind("/somewhere/cache/Plimsy/previews/", 0), 0u) << a;
  EXPECT_EQ(a, GalleryPreviews::FolderFor("/data/one/"));
  EXPECT_NE(a, GalleryPreviews::FolderFor("/data/two"));
  setenv("XDG_CACHE_HOME", "relative", 1);
  EXPECT_EQ(GalleryPreviews::Root().find("relative"), std::string::npos);
  GalleryPreviews::SetRootOverride("/elsewhere");
  EXPECT_EQ(GalleryPreviews::Root(), "/elsewhere");
  GalleryPreviews::SetRootOverride("");
  if (cache)
    setenv("XDG_CACHE_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CACHE_HOME");
  // Stems that are no ordinary folder names stay inside the previews' folder.
  testing::TempDir data;
  testing::WriteRaw(data.File("...json"), "{}");
  const std::string odd = GalleryPreviews::PathFor("/p", data.File("...json"), 10, 10);
  EXPECT_EQ(odd.rfind("/p/d-../10x10-", 0), 0u) << odd;
  EXPECT_TRUE(GalleryPreviews::PathFor("/p", data.File("none.json"), 10, 10).empty());
}

// ---- Many drawings
// --------------------------------------------------------------------------------

TEST_F(GalleryTest, ThousandsOfDrawingsKeepOnlyTheTilesNearTheViewAlive) {
  const std::string png = PngOf({0.5f, 0.2f, 0.8f, 1});
  constexpr int kDrawings = 1500;
  for (int i = 0; i < kDrawings; ++i) {
    char stem[32];
    std::snprintf(stem, sizeof stem, "Drawing-%04d", i);
    testing::WriteRaw(data.File(std::string(stem) + ".png"), png);
  }
  gallery->Show();
  SettlePictures();
  ASSERT_EQ(gallery->children.size(), static_cast<size_t>(kDrawings));
  auto alive = [&] {
    size_t active = 0, withPicture = 0;
    for (const auto& child : gallery->children) {
      active += child->gameObject().activeSelf();
      withPicture += child->HasPicture();
    }
    return std::pair{active, withPicture};
  };
  auto [active, withPicture] = alive();
  EXPECT_GT(active, 3u);
  EXPECT_LE(active, 40u);
  EXPECT_LE(withPicture, active);
  // Every listed tile that is traced is visible; far ones are not.
  for (const std::string& name : Traced()) {
    if (name.rfind("drawing:", 0) == 0) {
      EXPECT_TRUE(Item(name.substr(8))->gameObject().activeSelf());
    }
  }

  // Shown again at the same place, the new tiles are culled as the first ones were, and no
  // more of them ask for pictures.
  gallery->Show();
  EXPECT_LE(gallery->PicturesPending(), 40u);
  std::tie(active, withPicture) = alive();
  EXPECT_LE(active, 40u);
  SettlePictures();
  EXPECT_TRUE(gallery->children.front()->HasPicture());

  // At the bottom, the last tiles live and have their pictures; the first gave theirs back.
  gallery->scrollView->SetVerticalNormalizedPosition(0);
  Frame();
  SettlePictures();
  DrawingItem* last = gallery->children.back().Get();
  DrawingItem* first = gallery->children.front().Get();
  EXPECT_TRUE(last->gameObject().activeSelf());
  EXPECT_TRUE(last->HasPicture());
  EXPECT_FALSE(first->gameObject().activeSelf());
  EXPECT_FALSE(first->HasPicture());
  std::tie(active, withPicture) = alive();
  EXPECT_LE(active, 40u);
  EXPECT_TRUE(Has(Traced(), "drawing:" + last->Stem()));
}

// ---- Designer data
// --------------------------------------------------------------------------------

TEST_F(GalleryTest, DesignerDataIsCheckedWithTheFileAndTheField) {
  const std::string good = testing::ReadRaw(std::string(PLIMSY_ASSETS_DIR) + "/gallery.json");
  ASSERT_FALSE(good.empty());
  struct Case {
    std::string from, to, message;
  };
  const std::vector<Case> cases = {
      {"\"size\": 96", "\"size\": 60",
       "gallery.json: tile.children[0].children[2].size: a touch target must be at least 96 "
       "units"},
      {"\"tileWidth\": 360", "\"tileWidht\": 360",
       "gallery.json: grid.tileWidht: is not a setting of this record"},
      {"\"icon\": \"ui/gallery_empty\"", "\"icon\": \"ui/nothing\"",
       "gallery.json: empty.children[0].children[0].children[0].icon: no picture named "
       "\"ui/nothing\""},
      {"\"riseEase\": \"OutBack\"", "\"riseEase\": \"Wobbly\"", "gallery.json: grid.riseEase: "},
      {"\"name\": \"Drawings\"", "\"name\": \"Drawing list\"",
       "gallery.json: page: has no element named \"Drawings\""},
      {"\"kind\": \"slot\"", "\"kind\": \"frame\"",
       "gallery.json: tile: \"Picture\" is not of the kind the gallery needs"},
      {"\"kind\": \"pictureButton\"", "\"kind\": \"pictureButon\"",
       "gallery.json: back.children[0].kind: unknown kind \"pictureButon\""},
      {"\"spacing\": 40", "\"spacing\": -4", "gallery.json: grid.spacing: "},
  };
  for (const Case& c : cases) {
    std::string json = good;
    const size_t at = json.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    json.replace(at, c.from.size(), c.to);
    try {
      GalleryDesign::Parse(json, "gallery.json", source);
      ADD_FAILURE() << "accepted " << c.to;
    } catch (const AssetError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
  EXPECT_NO_THROW(GalleryDesign::Parse(good, "gallery.json", source));
}

}  // namespace
}  // namespace plimsy
