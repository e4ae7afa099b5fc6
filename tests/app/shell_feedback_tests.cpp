// What the screens tell a child about what happens: the click of every control that does
// something, the resting look of undo and redo, the brush in use on the brushes button and in
// the panel, the brush in use again after a replay, the keep moment, the delete question's
// picture and the empty gallery's way to a fresh page.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/shell_support.h"
#include "platform/files.h"
#include "platform/images.h"

namespace plimsy {
namespace {

using testing::ShellApp;
namespace ui = platform::ui;

// A screen and how to get there from the start.
struct Screen {
  const char* name;
  std::function<void(ShellApp&)> reach;
};

void Draw(ShellApp& s) {
  ASSERT_TRUE(s.Tap("playBtn"));
  ASSERT_TRUE(s.Settle());
  s.Stroke();
}

void GalleryWithOneDrawing(ShellApp& s) {
  Draw(s);
  ASSERT_TRUE(s.Tap("saveBtn"));
  ASSERT_TRUE(s.Settle());
  ASSERT_TRUE(s.Tap("backButton"));
  ASSERT_TRUE(s.Settle());
  ASSERT_TRUE(s.Tap("myDrawingsBtn"));
  ASSERT_TRUE(s.Settle());
}

std::string FirstNamed(ShellApp& s, const std::string& prefix) {
  for (const auto& c : s.Controls())
    if (c.name.rfind(prefix, 0) == 0) return c.name;
  return {};
}

const std::vector<Screen>& Screens() {
  static const std::vector<Screen> screens = {
      {"main menu", [](ShellApp&) {}},
      {"drawing, brushes open, undo and redo live",
       [](ShellApp& s) {
         Draw(s);
         s.Stroke(100);
         ASSERT_TRUE(s.Tap("undoBtn"));
         ASSERT_TRUE(s.Tap("brushesBtn"));
         s.Step(40);
       }},
      {"keep question",
       [](ShellApp& s) {
         Draw(s);
         ASSERT_TRUE(s.Tap("backButton"));
         s.Step(40);
       }},
      {"replay",
       [](ShellApp& s) {
         Draw(s);
         ASSERT_TRUE(s.Tap("replayBtn"));
         s.Step(40);
       }},
      {"gallery", GalleryWithOneDrawing},
      {"delete question",
       [](ShellApp& s) {
         GalleryWithOneDrawing(s);
         ASSERT_TRUE(s.Tap(FirstNamed(s, "delete:")));
         s.Step(40);
       }},
      {"empty gallery",
       [](ShellApp& s) {
         ASSERT_TRUE(s.Tap("myDrawingsBtn"));
         ASSERT_TRUE(s.Settle());
       }},
      {"photo picker",
       [](ShellApp& s) {
         const std::string pictures = s.File("no-pictures");
         std::filesystem::create_directories(pictures);
         ASSERT_TRUE(platform::WriteFileAtomic(
             pictures + "/sun.png",
             platform::EncodePng(platform::Image(64, 48, {1, 0.8f, 0.1f, 1}))));
         ASSERT_TRUE(s.Tap("galleryBtn"));
         ASSERT_TRUE(s.StepUntil([&] { return s.Visible("picker:sun.png"); }));
         s.Step(30);
       }},
  };
  return screens;
}

// The pressable control (a button or a switch) of that name, or null for the other controls
// (scroll views, the layers behind dialogs).
ui::Selectable* PressableNamed(ShellApp& s, const std::string& name) {
  for (ui::Selectable* control : s.engine->scene().FindObjectsOfType<ui::Selectable>())
    if (control->gameObject().name() == name &&
        (dynamic_cast<ui::Button*>(control) || dynamic_cast<ui::Toggle*>(control)))
      return control;
  return nullptr;
}

// Whether a finger at the middle of the control reaches it (nothing in front of it there,
// such as the layer behind an open dialog).
bool Reachable(ShellApp& s, const ui::UiSystem::TracedControl& c) {
  const Vector2 at{static_cast<float>(c.x) + c.w / 2.0f,
                   static_cast<float>(s.engine->ScreenHeight()) - (c.y + c.h / 2.0f)};
  std::vector<ui::UiRaycastHit> hits = ui::UiSystem::Of(*s.engine).RaycastAll(at);
  if (hits.empty()) return false;
  for (platform::GameObject* o = hits.front().gameObject; o; o = o->parent())
    if (o->name() == c.name) return true;
  return false;
}

// A control's name with the part that changes from run to run (a drawing's stem) left out.
std::string Kind(const std::string& name) {
  for (const char* prefix : {"drawing:", "delete:"})
    if (name.rfind(prefix, 0) == 0) return prefix;
  return name;
}

std::vector<std::string> Kinds(ShellApp& s) {
  std::vector<std::string> kinds;
  for (const auto& c : s.Controls()) kinds.push_back(Kind(c.name));
  return kinds;
}

// Walks every control of every screen: a finger's tap on each button and switch sounds one
// click, and every other control is one that a tap does nothing on (a scroll view, a layer
// behind a dialog, the busy guard). A screen is reached again after a tap that left it.
TEST(ShellClicks, EveryControlOfEveryScreenClicksWhenTapped) {
  for (const Screen& screen : Screens()) {
    SCOPED_TRACE(screen.name);
    auto s = std::make_unique<ShellApp>();
    screen.reach(*s);
    const std::vector<std::string> kinds = Kinds(*s);
    ASSERT_FALSE(kinds.empty());
    size_t pressables = 0;
    for (size_t i = 0; i < kinds.size(); ++i) {
      SCOPED_TRACE(kinds[i]);
      // A tap that left the screen, or switched the sound off, needs a fresh start.
      if (Kinds(*s) != kinds || s->app->IsMuted()) {
        s.reset();  // its data folder goes before the next one is made
        s = std::make_unique<ShellApp>();
        screen.reach(*s);
        ASSERT_EQ(Kinds(*s), kinds);
      }
      const ui::UiSystem::TracedControl control = s->Controls()[i];
      if (!PressableNamed(*s, control.name)) {
        platform::GameObject* o = s->engine->scene().Find(control.name);
        ASSERT_NE(o, nullptr);
        EXPECT_TRUE(o->GetComponent<ui::ScrollRect>() || o->GetComponent<ui::BlockingPanel>())
            << "a control that is neither pressable nor a scroll view or a layer";
        continue;
      }
      if (!Reachable(*s, control)) continue;  // behind a dialog: a tap there is no press
      ++pressables;
      const uint64_t before = s->app->ClicksPlayed();
      ASSERT_TRUE(s->Tap(control.name));
      EXPECT_EQ(s->app->ClicksPlayed(), before + 1);
      // A flow it started ends, or asks something (a dialog: the screen is not this one).
      s->StepUntil([&] { return !s->app->IsBusy() || Kinds(*s) != kinds; });
    }
    EXPECT_GT(pressables, 0u);
  }
}

TEST(ShellClicks, MutedNothingClicksAndAControlThatRestsDoesNotClick) {
  testing::ShellAppOptions muted;
  muted.muted = 1;
  ShellApp quiet(muted);
  ASSERT_TRUE(quiet.Tap("playBtn"));
  ASSERT_TRUE(quiet.Settle());
  ASSERT_TRUE(quiet.Tap("color:1"));
  EXPECT_EQ(quiet.app->ClicksPlayed(), 0u);

  ShellApp s;
  ASSERT_TRUE(s.Tap("playBtn"));
  ASSERT_TRUE(s.Settle());
  // Nothing to undo: the button rests, and a press on it is no click.
  const uint64_t before = s.app->ClicksPlayed();
  EXPECT_FALSE(s.shell->Press("undoBtn"));
  EXPECT_EQ(s.app->ClicksPlayed(), before);
}

// ---- Undo and redo rest while there is nothing to undo or redo --------------------------

TEST(ShellUndoRedo, RestWhileThereIsNothingToUndoOrRedo) {
  ShellApp s;
  ASSERT_TRUE(s.Tap("playBtn"));
  ASSERT_TRUE(s.Settle());
  ui::Button* undo = s.shell->Button("undoBtn");
  ui::Button* redo = s.shell->Button("redoBtn");
  struct Step {
    const char* what;
    std::function<void()> act;
    bool undoLive, redoLive;
  };
  const std::vector<Step> steps = {
      {"a fresh page", [] {}, false, false},
      {"a stroke", [&] { s.Stroke(); }, true, false},
      {"undone", [&] { ASSERT_TRUE(s.Tap("undoBtn")); }, false, true},
      {"redone", [&] { ASSERT_TRUE(s.Tap("redoBtn")); }, true, false},
      {"a new page",
       [&] {
         ASSERT_TRUE(s.Tap("newPageBtn"));
         ASSERT_TRUE(s.Tap("dialog:saveDialog:1"));  // throw the drawing away
         ASSERT_TRUE(s.Settle());
       },
       false, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    s.Step(20);  // the look glides to its state over a quarter of a second
    EXPECT_EQ(undo->IsInteractable(), step.undoLive);
    EXPECT_EQ(redo->IsInteractable(), step.redoLive);
    // Resting is seen: the picture is faded, not gone.
    const float alpha = undo->targetGraphic->stateTint.a;
    if (step.undoLive)
      EXPECT_GT(alpha, 0.9f);
    else
      EXPECT_LT(alpha, 0.5f);
    EXPECT_GT(alpha, 0.2f);
    EXPECT_TRUE(undo->gameObject().activeInHierarchy());
  }
}

// ---- The brush in use comes back after a replay -----------------------------------------

TEST(ShellReplay, TheBrushInUseBeforeAReplayIsInUseAfterIt) {
  for (const char* brush : {"Eraser", "Chalk", "Marker"}) {
    SCOPED_TRACE(brush);
    ShellApp s;
    ASSERT_TRUE(s.Tap("playBtn"));
    ASSERT_TRUE(s.Settle());
    s.Key('3');  // another brush first, so the one chosen last is not the only one
    s.Stroke(120);
    s.shell->scene->factory->SelectDrawerForDrawing(brush);
    s.Stroke();
    ASSERT_TRUE(s.Tap("replayBtn"));
    ASSERT_TRUE(s.StepUntil([&] { return s.shell->scene->recorder->IsReplaying(); }));
    ASSERT_TRUE(s.StepUntil([&] { return !s.shell->scene->recorder->IsReplaying(); }));
    ASSERT_TRUE(s.Tap("replayStop"));
    ASSERT_TRUE(s.Settle());
    ASSERT_NE(s.shell->scene->factory->SelectedBrushDrawer(), nullptr);
    EXPECT_EQ(s.shell->scene->factory->SelectedBrushDrawer()->name(), brush);
  }
}

// ---- The brush in use, on the brushes button and in the panel ---------------------------

// The image on the brushes button that shows the brush in use.
const ui::Image* BrushInUseIcon(ShellApp& s) {
  platform::GameObject* button = s.shell->Element("brushesBtn");
  for (ui::Image* image : s.engine->scene().FindObjectsOfType<ui::Image>())
    if (image->gameObject().name() == "Brush In Use")
      for (platform::GameObject* o = &image->gameObject(); o; o = o->parent())
        if (o == button) return image;
  return nullptr;
}

TEST(ShellBrushes, TheButtonAndThePanelMarkAndFollowTheBrushInUseHoweverItIsChosen) {
  for (auto [width, height] : {std::pair{640, 400}, std::pair{400, 640}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    testing::ShellAppOptions o;
    o.width = width;
    o.height = height;
    ShellApp s(o);
    ASSERT_TRUE(s.Tap("playBtn"));
    ASSERT_TRUE(s.Settle());
    BrushesPanelController& panel = *s.shell->brushesPanel;
    const auto brushes = s.shell->scene->VisibleBrushes();
    ASSERT_GT(brushes.size(), 9u);
    s.Key('4');  // chosen before the panel was ever open
    ASSERT_TRUE(s.Tap("brushesBtn"));
    s.Step(40);
    for (size_t i : {3, 8, 12, 0, 10, 1}) {
      const std::string name = brushes[i]->TemplateName();
      SCOPED_TRACE(name);
      if (i != 3) s.Key(static_cast<int>('1' + i % 9), false, i >= 9);
      ASSERT_TRUE(s.StepUntil([&] { return !panel.GlideTarget(); }));
      s.Step(2);
      ASSERT_NE(panel.MarkedItem(), nullptr);
      EXPECT_EQ(panel.MarkedItem()->drawerName, name);
      size_t marks = 0;
      for (const auto& child : panel.children)
        if (child && child->selectedMark && child->selectedMark->enabled()) ++marks;
      EXPECT_EQ(marks, 1u);
      // The marked button is wholly in view, clear of the edge hints.
      auto button = s.Control("brush:" + name);
      ASSERT_TRUE(button);
      const float buttonSide = static_cast<float>(button->h);
      EXPECT_NEAR(button->w, buttonSide, 2.0f);
      for (const char* hint : {"brushesMoreLeft", "brushesMoreRight"}) {
        if (auto h = s.Control(hint)) {
          EXPECT_TRUE(h->x + h->w <= button->x + 1 || button->x + button->w <= h->x + 1) << hint;
        }
      }
      // The brushes button shows it too.
      const ui::Image* icon = BrushInUseIcon(s);
      ASSERT_NE(icon, nullptr);
      EXPECT_EQ(icon->sprite, brushes[i]->drawerIcon);
    }
    // Reopened, it is still marked and in view at once.
    ASSERT_TRUE(s.Tap("brushesBtn"));
    s.Step(2);
    ASSERT_TRUE(s.Tap("brushesBtn"));
    s.Step(40);
    EXPECT_EQ(panel.MarkedItem()->drawerName, brushes[1]->TemplateName());
    EXPECT_TRUE(s.Visible("brush:" + brushes[1]->TemplateName()));
  }
}

TEST(ShellBrushes, TheEdgeHintsShowWhereMoreBrushesLieAndGlideTheRowThere) {
  ShellApp s;
  ASSERT_TRUE(s.Tap("playBtn"));
  ASSERT_TRUE(s.Settle());
  ASSERT_TRUE(s.Tap("brushesBtn"));
  s.Step(40);
  auto* scroll = s.shell->brushesPanel->gameObject().GetComponent<ui::ScrollRect>();
  EXPECT_FALSE(s.Visible("brushesMoreLeft"));
  ASSERT_TRUE(s.Visible("brushesMoreRight"));
  float before = scroll->HorizontalNormalizedPosition();
  for (int tap = 0; tap < 10 && s.Visible("brushesMoreRight"); ++tap) {
    ASSERT_TRUE(s.Tap("brushesMoreRight"));
    ASSERT_TRUE(s.StepUntil([&] { return !s.shell->brushesPanel->GlideTarget(); }));
    s.Step(2);
    EXPECT_GT(scroll->HorizontalNormalizedPosition(), before);
    before = scroll->HorizontalNormalizedPosition();
  }
  EXPECT_FALSE(s.Visible("brushesMoreRight"));
  EXPECT_NEAR(scroll->HorizontalNormalizedPosition(), 1.0f, 0.01f);
  ASSERT_TRUE(s.Visible("brushesMoreLeft"));
  ASSERT_TRUE(s.Tap("brushesMoreLeft"));
  ASSERT_TRUE(s.StepUntil([&] { return !s.shell->brushesPanel->GlideTarget(); }));
  s.Step(2);
  EXPECT_LT(scroll->HorizontalNormalizedPosition(), 1.0f);
  EXPECT_TRUE(s.Visible("brushesMoreRight"));
  // The panel stays open: the hints move the row, they choose nothing.
  EXPECT_TRUE(s.shell->brushesPanel->gameObject().activeSelf());
}

// ---- The keep moment ----------------------------------------------------------------------

TEST(ShellKeep, KeepingADrawingFliesItsSnapshotIntoTheKeepButtonWithASound) {
  ShellApp s;
  Draw(s);
  KeepFlight* flight = s.app->keepFlight.Get();
  ASSERT_NE(flight, nullptr);
  platform::GameObject* target = s.shell->Element("saveBtn");
  ASSERT_EQ(s.app->keepTarget.Get(), target);
  ASSERT_TRUE(s.Tap("saveBtn"));
  ASSERT_TRUE(s.StepUntil([&] { return flight->IsFlying(); }));
  EXPECT_EQ(s.app->KeepMomentsPlayed(), 1u);
  EXPECT_TRUE(s.app->clickAudio->isPlaying());
  ASSERT_NE(flight->snapshot->texture, nullptr);
  ui::UiSystem& interface = ui::UiSystem::Of(*s.engine);
  const Rect start = interface.PlacementOf(*flight->card.Get()).ScreenBounds();
  const Rect goal =
      interface.PlacementOf(*target->GetComponent<ui::RectTransform>()).ScreenBounds();
  // It starts as big as most of the screen, and shrinks on its way to the keep button.
  EXPECT_GT(start.w, s.engine->ScreenWidth() * 0.7f);
  float lastWidth = start.w;
  bool hopped = false;
  while (flight->IsFlying()) {
    s.Step();
    if (!flight->IsFlying()) break;
    const Rect now = interface.PlacementOf(*flight->card.Get()).ScreenBounds();
    EXPECT_LE(now.w, lastWidth + 0.5f);
    lastWidth = now.w;
  }
  EXPECT_LT(lastWidth, goal.w * 1.2f);
  // Landed: the card is gone and the keep button hops, then rests at its own size.
  EXPECT_FALSE(flight->card->gameObject().activeSelf());
  for (int frame = 0; frame < 30; ++frame) {
    s.Step();
    hopped = hopped || target->localScale().x > 1.05f;
  }
  EXPECT_TRUE(hopped);
  EXPECT_FLOAT_EQ(target->localScale().x, 1.0f);
  ASSERT_TRUE(s.Settle());
}

// ---- The questions --------------------------------------------------------------------------

// The colour a button's picture mostly has (the mean of its opaque pixels).
Color FaceColour(const ui::Button& button) {
  const auto* image = dynamic_cast<const ui::Image*>(button.targetGraphic.Get());
  if (!image || !image->sprite || !image->sprite->texture) return {};
  const platform::Image& pixels = image->sprite->texture->image();
  double r = 0, g = 0, b = 0, n = 0;
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < pixels.width; ++x) {
      const Color c = pixels.GetPixel(x, y);
      if (c.a < 0.9f) continue;
      r += c.r, g += c.g, b += c.b, n += 1;
    }
  if (n == 0) return {};
  return {static_cast<float>(r / n), static_cast<float>(g / n), static_cast<float>(b / n), 1};
}

TEST(ShellQuestions, TheAnswersOfAQuestionEachLookTheirOwn) {
  ShellApp s;
  for (const std::string prefix : {"dialog:saveDialog:", "dialog:deleteDialog:"}) {
    SCOPED_TRACE(prefix);
    std::vector<ui::Button*> answers;
    for (ui::Button* b : s.engine->scene().FindObjectsOfType<ui::Button>(true))
      if (b->gameObject().name().rfind(prefix, 0) == 0) answers.push_back(b);
    ASSERT_GE(answers.size(), 2u);
    for (size_t i = 0; i < answers.size(); ++i)
      for (size_t j = i + 1; j < answers.size(); ++j) {
        const Color a = FaceColour(*answers[i]), b = FaceColour(*answers[j]);
        const float distance = std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
        EXPECT_GT(distance, 0.3f) << answers[i]->gameObject().name() << " and "
                                  << answers[j]->gameObject().name() << " look alike";
      }
  }
}

TEST(ShellQuestions, TheDeleteQuestionShowsTheDrawingItIsAbout) {
  ShellApp s;
  GalleryWithOneDrawing(s);
  const std::string tile = FirstNamed(s, "drawing:");
  ASSERT_FALSE(tile.empty());
  DrawingItem* item = nullptr;
  for (DrawingItem* d : s.engine->scene().FindObjectsOfType<DrawingItem>())
    if (d->gameObject().name() == tile) item = d;
  ASSERT_NE(item, nullptr);
  // Its picture settled (a sharper one may follow the first).
  ASSERT_TRUE(s.StepUntil([&] {
    return item->HasPicture() && s.shell->gallery->PicturesPending() == 0;
  }));
  s.Step(10);
  ASSERT_TRUE(s.Tap("delete:" + tile.substr(std::string("drawing:").size())));
  s.Step(30);
  DialogController* dialog = s.shell->gallery->deleteDialogController.Get();
  ASSERT_TRUE(dialog->IsOpen());
  ASSERT_NE(dialog->subjectPicture.Get(), nullptr);
  EXPECT_TRUE(dialog->subjectPicture->enabled());
  EXPECT_TRUE(dialog->subjectPicture->gameObject().activeInHierarchy());
  EXPECT_EQ(dialog->subjectPicture->texture, item->Picture());
  // In the screen's shape, inside the dialog's panel.
  ui::UiSystem& interface = ui::UiSystem::Of(*s.engine);
  const Rect card = interface.PlacementOf(*dialog->subjectCard.Get()).ScreenBounds();
  EXPECT_NEAR(card.w / card.h, 640.0f / 400.0f, 0.05f);
  const Rect panel =
      interface.PlacementOf(*dialog->mainPanel->GetComponent<ui::RectTransform>()).ScreenBounds();
  EXPECT_GE(card.x, panel.x);
  EXPECT_LE(card.x + card.w, panel.x + panel.w);
  ASSERT_TRUE(s.Tap("dialog:deleteDialog:1"));  // keep it
}

TEST(ShellGallery, TheEmptyGalleryStartsAFreshPage) {
  ShellApp s;
  ASSERT_TRUE(s.Tap("myDrawingsBtn"));
  ASSERT_TRUE(s.Settle());
  const uint64_t pages = s.shell->scene->board->PageGeneration();
  ASSERT_TRUE(s.Tap("emptyGalleryNewPage"));
  ASSERT_TRUE(s.Settle());
  EXPECT_TRUE(s.InDrawingMode());
  EXPECT_EQ(s.shell->scene->board->PageGeneration(), pages + 1);
  EXPECT_FALSE(s.Visible("emptyGalleryNewPage"));
  EXPECT_TRUE(s.Visible("brushesBtn"));
}

}  // namespace
}  // namespace plimsy
