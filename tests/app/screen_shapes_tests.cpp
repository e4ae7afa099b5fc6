// Every screen of the application at every window shape, headless: each control that shows lies
// wholly inside the window and no two controls that can be pressed lie on one another (a
// control and what it holds, a scroll view and its tiles, are one), so a finger always hits
// the control it sees. PLIMSY_SHAPES_SHOTS=DIR keeps a picture of every screen at every shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell_support.h"
#include "platform/camera.h"
#include "ui/photo_picker.h"
#include "platform/images.h"
#include "recording/drawing_json.h"

namespace plimsy {
namespace {

using platform::GameObject;
using testing::ShellApp;
using testing::ShellAppOptions;
namespace ui = platform::ui;

struct Shape {
  int width, height;
};
// Wide, full HD, a phone upright, 4:3, a small 4:3 and a large nearly square tablet.
constexpr Shape kShapes[] = {{1280, 800}, {1920, 1080}, {800, 1280},
                             {1024, 768}, {800, 600},   {1366, 1024}};

// A control as the interface trace sees it, in screen pixels (y up): its rectangle clipped by
// the masks it lies in (not by the window), in drawing order.
struct PlacedControl {
  const GameObject* object;
  std::string name;
  Rect rect;
  bool covers = false;  // it takes every touch on the whole window (a blocking layer)
};

Rect Intersection(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool CoversWindow(const Rect& r, const Rect& window) {
  return r.x <= window.x + 0.5f && r.y <= window.y + 0.5f &&
         r.x + r.w >= window.x + window.w - 0.5f && r.y + r.h >= window.y + window.h - 0.5f;
}

bool IsControl(const GameObject& o) {
  for (size_t i = 0; i < o.ComponentCount(); ++i) {
    const platform::Component* c = o.ComponentAt(i);
    if (!c->isActiveAndEnabled()) continue;
    auto* handler = dynamic_cast<const ui::PointerHandler*>(c);
    if (!handler ||
        !(handler->HandlesPress() || handler->HandlesDrag() || handler->HandlesScroll()))
      continue;
    if (auto* s = dynamic_cast<const ui::Selectable*>(c); s && !s->IsInteractable()) continue;
    return true;
  }
  return false;
}

// Whether something on `o` takes the touches of its whole rectangle (a hit picture or a layer).
bool TakesTouches(const GameObject& o) {
  for (size_t i = 0; i < o.ComponentCount(); ++i) {
    auto* g = dynamic_cast<const ui::Graphic*>(o.ComponentAt(i));
    if (g && g->isActiveAndEnabled() && g->raycastTarget) return true;
  }
  return false;
}

// The controls a finger can reach: those drawn after the last element that takes the touches
// of the whole window (a page's background, a dialog's layer), which hides everything behind.
std::vector<PlacedControl> ReachableControls(ShellApp& s) {
  ui::UiSystem& system = ui::UiSystem::Of(*s.engine);
  system.LayoutNow();
  const Rect window{0, 0, static_cast<float>(s.engine->ScreenWidth()),
                    static_cast<float>(s.engine->ScreenHeight())};
  std::vector<PlacedControl> out;
  std::function<void(const GameObject&, std::optional<Rect>)> walk = [&](const GameObject& o,
                                                                         std::optional<Rect> clip) {
    if (!o.activeSelf() || o.IsDestroyed()) return;
    const auto* rt = o.GetComponent<ui::RectTransform>();
    if (!rt) return;
    Rect r = system.PlacementOf(*rt).ScreenBounds();
    if (clip) r = Intersection(r, *clip);
    const bool visible =
        r.w > 0 && r.h > 0 && Intersection(r, window).w > 0 && Intersection(r, window).h > 0;
    if (visible && TakesTouches(o) && !clip && CoversWindow(r, window)) out.clear();
    if (visible && IsControl(o)) out.push_back({&o, o.name(), r, !clip && CoversWindow(r, window)});
    if (o.GetComponent<ui::RectMask>()) clip = clip ? Intersection(*clip, r) : r;
    for (size_t i = 0; i < o.ChildCount(); ++i) walk(*o.Child(i), clip);
  };
  for (ui::Canvas* canvas : system.RootCanvases()) walk(canvas->gameObject(), std::nullopt);
  return out;
}

bool Holds(const GameObject* outer, const GameObject* inner) {
  for (const GameObject* p = inner; p; p = p->parent())
    if (p == outer) return true;
  return false;
}

std::string Describe(const PlacedControl& c, float windowHeight) {
  std::ostringstream out;
  // As the trace writes it: window pixels from the top-left.
  out << c.name << " at " << c.rect.x << "," << windowHeight - (c.rect.y + c.rect.h) << " "
      << c.rect.w << "x" << c.rect.h;
  return out.str();
}

// What is wrong with the controls reachable now: one line per fault.
std::vector<std::string> LayoutFaults(ShellApp& s) {
  const float w = static_cast<float>(s.engine->ScreenWidth());
  const float h = static_cast<float>(s.engine->ScreenHeight());
  std::vector<PlacedControl> controls = ReachableControls(s);
  std::vector<std::string> faults;
  constexpr float kSlack = 1;  // rounding to whole pixels
  // The walk sees what the interface trace prints: each control is there, its part inside the
  // window the rectangle the trace gives.
  const auto traced = s.Controls();
  for (const PlacedControl& c : controls) {
    const Rect in = Intersection(c.rect, {0, 0, w, h});
    const bool same = std::any_of(traced.begin(), traced.end(), [&](const auto& t) {
      return t.name == c.name && std::fabs(t.x - in.x) <= kSlack &&
             std::fabs(t.y - (h - in.y - in.h)) <= kSlack && std::fabs(t.w - in.w) <= kSlack &&
             std::fabs(t.h - in.h) <= kSlack;
    });
    if (!same) faults.push_back(Describe(c, h) + " is not in the interface trace so");
  }
  for (const PlacedControl& c : controls) {
    const Rect& r = c.rect;
    if (r.x < -kSlack || r.y < -kSlack || r.x + r.w > w + kSlack || r.y + r.h > h + kSlack)
      faults.push_back(Describe(c, h) + " is not wholly inside the window");
  }
  for (size_t i = 0; i < controls.size(); ++i) {
    for (size_t j = i + 1; j < controls.size(); ++j) {
      const PlacedControl &a = controls[i], &b = controls[j];
      if (a.covers || b.covers || Holds(a.object, b.object) || Holds(b.object, a.object)) continue;
      const Rect both = Intersection(a.rect, b.rect);
      if (both.w > kSlack && both.h > kSlack)
        faults.push_back(Describe(a, h) + " overlaps " + Describe(b, h));
    }
  }
  return faults;
}

// A drawing of one page only, with a thumbnail, as the gallery lists it.
void WriteDrawing(const std::string& folder, const std::string& stem) {
  std::vector<std::shared_ptr<Command>> list{
      std::make_shared<PageCommand>(1, Color{1, 1, 1, 1}, std::nullopt)};
  testing::WriteRaw(folder + "/" + stem + ".json", WriteDrawingJson(list, "Plimsy"));
  ASSERT_TRUE(platform::WriteFileAtomic(
      folder + "/" + stem + ".png", platform::EncodePng(platform::Image(4, 4, Color::White()))));
}

bool Play(ShellApp& s) {
  return s.Tap("playBtn") && s.Settle() && s.StepUntil([&] { return s.Visible("Palette"); });
}

// Keeps a dialog open for as long as the screen is looked at.
bool OpenDialog(ShellApp& s, DialogController* dialog, std::optional<platform::Task<int32_t>>& held,
                const std::string& control) {
  held.emplace(dialog->ShowDialogAsync());
  held->Start();
  return s.StepUntil([&] { return s.Visible(control); });
}

struct ScreenCase {
  const char* name;
  std::function<void(ShellAppOptions&)> options;  // before the start
  // Opens the screen; returns whether `control` of it shows.
  std::function<bool(ShellApp&, std::optional<platform::Task<int32_t>>&)> open;
};

const ScreenCase kScreens[] = {
    {"Terms", [](ShellAppOptions& o) { o.accepted = false, o.startUp = false; },
     [](ShellApp& s, auto&) { return s.StepUntil([&] { return s.Visible("acceptButton"); }); }},
    {"MainMenu", nullptr, [](ShellApp& s, auto&) { return s.Visible("playBtn"); }},
    {"Drawing", nullptr, [](ShellApp& s, auto&) { return Play(s); }},
    {"DrawingWithoutPalette", nullptr,
     [](ShellApp& s, auto&) {
       if (!Play(s)) return false;
       s.shell->palette->Hide();
       return s.StepUntil([&] { return s.Visible("showBtn"); });
     }},
    {"BrushesPanel", nullptr,
     [](ShellApp& s, auto&) {
       return Play(s) && s.Tap("brushesBtn") &&
              s.StepUntil([&] { return s.Visible("brush:Marker"); });
     }},
    {"DebugWindow", [](ShellAppOptions& o) { o.showDebugWindow = true; },
     [](ShellApp& s, auto&) { return Play(s) && s.Visible("debugWindowButton"); }},
    {"MovieSaved", nullptr,
     [](ShellApp& s, auto&) {
       if (!Play(s)) return false;
       s.app->exportConfirmation->SetActive(true);
       return s.StepUntil([&] { return s.Visible("exportDone"); });
     }},
    {"MovieSavedInReplay", nullptr,
     [](ShellApp& s, auto&) {
       if (!Play(s)) return false;
       s.Stroke();
       if (!s.Tap("replayBtn") || !s.StepUntil([&] { return s.Visible("replayRandom"); }))
         return false;
       s.app->exportConfirmation->SetActive(true);
       return s.StepUntil([&] { return s.Visible("exportDone"); });
     }},
    {"Replay", nullptr,
     [](ShellApp& s, auto&) {
       if (!Play(s)) return false;
       s.Stroke();
       return s.Tap("replayBtn") && s.StepUntil([&] { return s.Visible("replayRandom"); });
     }},
    {"SaveDialog", nullptr,
     [](ShellApp& s, auto& held) {
       return Play(s) && OpenDialog(s, s.app->saveDialog.Get(), held, "dialog:saveDialog:2");
     }},
    {"PageFull", nullptr,
     [](ShellApp& s, auto& held) {
       return Play(s) && OpenDialog(s, s.app->pageFullMessage.Get(), held, "dialog:pageFull:1");
     }},
    {"CannotOpen", nullptr,
     [](ShellApp& s, auto& held) {
       return OpenDialog(s, s.app->cannotOpenMessage.Get(), held, "dialog:cannotOpen:0");
     }},
    {"CannotSave", nullptr,
     [](ShellApp& s, auto& held) {
       return Play(s) && OpenDialog(s, s.app->cannotSaveMessage.Get(), held, "dialog:cannotSave:0");
     }},
    {"CannotExport", nullptr,
     [](ShellApp& s, auto& held) {
       return Play(s) &&
              OpenDialog(s, s.app->cannotExportMessage.Get(), held, "dialog:cannotExport:0");
     }},
    {"RateUs", nullptr,
     [](ShellApp& s, auto& held) {
       return OpenDialog(s, s.app->rateUsController->rateUsDialog.Get(), held,
                         "dialog:rateUsDialog:5");
     }},
    {"Feedback", nullptr,
     [](ShellApp& s, auto& held) {
       return OpenDialog(s, s.app->rateUsController->feedBackForm.Get(), held,
                         "dialog:feedBackForm:4");
     }},
    {"ParentalGate", nullptr,
     [](ShellApp& s, auto&) {
       s.app->OpenURL("https://www.example.com/help");
       return s.StepUntil([&] { return s.Visible("gate:ok"); });
     }},
    {"GrownUpsPage", nullptr,
     [](ShellApp& s, auto&) {
       s.shell->grownUps->Show();
       return s.StepUntil([&] { return s.Visible("grownups:close"); });
     }},
    {"FullTerms", [](ShellAppOptions& o) { o.accepted = false, o.startUp = false; },
     [](ShellApp& s, auto&) {
       return s.Tap("termsLink") && s.StepUntil([&] { return s.Visible("fullTerms:close"); });
     }},
    {"EmptyGallery", nullptr,
     [](ShellApp& s, auto&) {
       return s.Tap("myDrawingsBtn") && s.Settle() && s.Visible("backFromEmptyMyCreation");
     }},
    {"Gallery", nullptr,
     [](ShellApp& s, auto&) {
       for (int i = 0; i < 7; ++i) WriteDrawing(s.data.path(), "Drawing-" + std::to_string(i));
       // More than a screenful: the last row is cut by the view's edge.
       return s.Tap("myDrawingsBtn") && s.Settle() && s.StepUntil([&] {
         const auto controls = s.Controls();
         return std::count_if(controls.begin(), controls.end(),
                              [](const auto& c) { return c.name.starts_with("delete:"); }) >= 4;
       });
     }},
    {"DeleteDialog", nullptr,
     [](ShellApp& s, auto&) {
       WriteDrawing(s.data.path(), "Drawing-only");
       return s.Tap("myDrawingsBtn") && s.Settle() &&
              s.StepUntil([&] { return s.Visible("delete:Drawing-only"); }) &&
              s.Tap("delete:Drawing-only") &&
              s.StepUntil([&] { return s.Visible("dialog:deleteDialog:1"); });
     }},
    {"EmptyPicker", nullptr,
     [](ShellApp& s, auto&) {
       return s.Tap("galleryBtn") && s.StepUntil([&] { return s.Visible("pickerCancel"); });
     }},
    {"CannotDelete", nullptr,
     [](ShellApp& s, auto& held) {
       return s.Tap("myDrawingsBtn") && s.Settle() &&
              OpenDialog(s, s.app->galleyController->cannotDeleteDialogController.Get(), held,
                         "dialog:cannotDeleteDialog:0");
     }},
    {"Picker", nullptr,
     [](ShellApp& s, auto&) {
       const std::string pictures = s.File("no-pictures");
       std::filesystem::create_directories(pictures);
       for (int i = 0; i < 9; ++i)
         if (!platform::WriteFileAtomic(
                 pictures + "/photo" + std::to_string(i) + ".png",
                 platform::EncodePng(platform::Image(64, 48, {1, 0.8f, 0.1f, 1}))))
           return false;
       return s.Tap("galleryBtn") && s.StepUntil([&] { return s.Visible("picker:photo0.png"); });
     }},
};

void PrintTo(const ScreenCase& screen, std::ostream* out) {
  *out << screen.name;
}

class ScreenShapes : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenShapes, EveryControlLiesInsideTheWindowAndClearOfEveryOther) {
  const ScreenCase& screen = GetParam();
  ShellAppOptions o;
  o.width = kShapes[0].width;
  o.height = kShapes[0].height;
  if (screen.options) screen.options(o);
  ShellApp s(o);
  std::optional<platform::Task<int32_t>> held;
  ASSERT_TRUE(screen.open(s, held)) << screen.name << " did not open";
  for (const Shape& shape : kShapes) {
    s.engine->Resize(shape.width, shape.height);
    s.Step(45);  // the layout follows, animations started by the change end
    const std::vector<std::string> faults = LayoutFaults(s);
    std::string all;
    for (const std::string& f : faults) all += "\n  " + f;
    EXPECT_TRUE(faults.empty()) << screen.name << " at " << shape.width << " x " << shape.height
                                << ":" << all;
    // PLIMSY_SHAPES_SHOTS=DIR keeps a picture of each screen at each shape, to look at.
    if (const char* shots = std::getenv("PLIMSY_SHAPES_SHOTS"); shots && *shots) {
      platform::Image shot;
      if (s.engine->mainCamera().CaptureScreen(shot))
        platform::WriteFileAtomic(std::string(shots) + "/" + screen.name + "-" +
                                      std::to_string(shape.width) + "x" +
                                      std::to_string(shape.height) + ".png",
                                  platform::EncodePng(shot));
    }
  }
}

// The brushes panel leaves the palette's strip free only where the palette reaches down beside
// it: upright, the palette ends well above the bottom and the panel shows brushes across the
// whole width instead of two at a time.
TEST(BrushesPanelShape, ItTakesTheWidthThePaletteLeavesAtEveryShape) {
  ShellApp s;
  ASSERT_TRUE(Play(s) && s.Tap("brushesBtn") &&
              s.StepUntil([&] { return s.Visible("brush:Marker"); }));
  int wide = 0;
  for (const Shape& shape : kShapes) {
    s.engine->Resize(shape.width, shape.height);
    s.Step(45);
    const Rect panel =
        s.shell->brushesPanel->gameObject().GetComponent<ui::RectTransform>()->ScreenRect();
    const Rect palette =
        s.shell->palette->gameObject().GetComponent<ui::RectTransform>()->ScreenRect();
    const bool side = palette.y < panel.y + panel.h && panel.y < palette.y + palette.h;
    if (side) {
      EXPECT_LE(panel.x + panel.w, palette.x + 0.5f) << shape.width << " x " << shape.height;
    } else {
      ++wide;
      EXPECT_GE(panel.w, 0.9f * static_cast<float>(shape.width))
          << shape.width << " x " << shape.height;
    }
  }
  EXPECT_GE(wide, 1) << "upright, the palette should end above the panel";
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, ScreenShapes, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<ScreenCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace plimsy
