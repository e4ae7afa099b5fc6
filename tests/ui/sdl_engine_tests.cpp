// The SDL window backend on SDL's dummy video driver: events pushed into SDL's own queue go
// through the real pump, and the software window is read back.
#include "platform/sdl_engine.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/camera.h"
#include "platform/images.h"
#include "platform/input.h"
#include "platform/sdl/x11_event_time.h"
#include "ui/ui.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with this macro, Clang through __has_feature below. The
// __has_feature test sits in an #if of its own because a compiler without it could not parse the
// call.
#define PLIMSY_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLIMSY_LEAK_CHECKER 1
#endif
#endif
#ifdef PLIMSY_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace plimsy::platform {
namespace {

// Fixture with a live 640 x 480 engine whose finger callbacks write into `events`. The Push
// helpers just queue; nothing is delivered until Frame() runs the pump, so a test pushes its whole
// sequence first and then compares the lines.
class SdlEngineTest : public ::testing::Test {
 protected:
  // Also called by hand from the test that ends Run, which needs a second window within one test.
  // A failed ASSERT here under gtest's own call skips the test body, so `engine` is not used while
  // null.
  void SetUp() override {
    // The last argument 0 means a driver already set in the environment wins over "dummy".
    setenv("SDL_VIDEODRIVER", "dummy", 0);  // ctest sets it too; a direct run needs it
    EngineOptions options;
    options.width = 640;
    options.height = 480;
    options.targetFrameRate = 0;
    std::string error;
    engine = CreateSdlEngine(options, &error);
    ASSERT_TRUE(engine) << error;
    Input& input = engine->input();
    input.EnableTouchTracking();
    input.OnFingerDown([this](const Finger& f) { Record("down", f); });
    input.OnFingerMove([this](const Finger& f) { Record("move", f); });
    input.OnFingerUp([this](const Finger& f) { Record("up", f); });
  }
  // The callbacks write into `events` and `timestamps` through `this`. `engine` is declared before
  // them and would be destroyed after them, so it is dropped here while both still exist.
  void TearDown() override { engine.reset(); }

  // Turns a finger event into one comparable line: what, index, pixel position, pressure. %g
  // rounds to six digits and drops trailing zeros, so the float 0.6f reads "0.6" and 160.0f reads
  // "160".
  void Record(const char* what, const Finger& f) {
    char line[128];
    std::snprintf(line, sizeof line, "%s %d (%g, %g) %g", what, f.index,
                  static_cast<double>(f.screenPosition.x), static_cast<double>(f.screenPosition.y),
                  static_cast<double>(f.pressure));
    events.push_back(line);
    // Kept out of the line because times differ from run to run; entry i belongs to events[i].
    timestamps.push_back(f.timestamp);
  }
  void Frame() { engine->RunFrame(1.0 / 60); }

  // Takes SDL's touch coordinates: fractions of the window, with y running down. The callbacks
  // report pixels with y up, so (0.25, 0.25) in 640 x 480 comes out as (160, 480 - 120) = (160,
  // 360).
  static void PushTouch(Uint32 type, SDL_TouchID touch, SDL_FingerID finger, float x, float y,
                        float pressure) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.pressure = pressure;
    // SDL copies the event into its queue and stamps it with the current tick count, so an event's
    // time is that of the push, not of the frame that reads it.
    SDL_PushEvent(&e);
  }
  // Unlike touches, mouse positions are window pixels, still with y down: y = 10 is reported as
  // 470. `which` tells a real mouse (0 here) from SDL_TOUCH_MOUSEID, the id of mouse events made
  // from touches.
  static void PushButton(Uint32 type, Uint32 which, Uint8 button, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  }
  // The event's own button state stays 0, so whether a motion counts as a drag has to follow from
  // the button events pushed before it.
  static void PushMotion(Uint32 which, int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
  }
  static void PushWindowEvent(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    SDL_PushEvent(&e);
  }

  std::unique_ptr<Engine> engine;
  std::vector<std::string> events;
  std::vector<double> timestamps;
};

TEST_F(SdlEngineTest, TheDummyDriverGivesASoftwareWindowOfTheRequestedSize) {
  EXPECT_EQ(engine->ScreenWidth(), 640);
  EXPECT_EQ(engine->ScreenHeight(), 480);
  EXPECT_EQ(SdlRendererName(*engine), "software");
  EXPECT_TRUE(IsSdlEngine(*engine));
  EXPECT_NE(engine->backend().Renderer(), nullptr);
  // An engine made while this one lives becomes current and gives it back when it goes.
  {
    // Constructing a second engine changes Engine::Current(); the inner scope ends its life before
    // the check below that the first one is current again.
    HeadlessEngine other;
    EXPECT_FALSE(IsSdlEngine(other));
    // 0 is the id of a refused registration; the listener tests below check for a non-zero id for
    // the same reason.
    EXPECT_EQ(AddSdlEventListener(other, [](const SDL_Event&) {}), 0u);
    EXPECT_EQ(AddDroppedFileListener(other, [](const std::string&) {}), 0u);
  }
  EXPECT_EQ(&Engine::Current(), engine.get());
}

TEST_F(SdlEngineTest, TouchEventsReachTheFingerCallbacksInPixelsWithTheirPressure) {
  // `before` and `after` bracket the pushes, not the frame, since the stamps are taken at the
  // push.
  double before = engine->backend().NowSeconds();
  PushTouch(SDL_FINGERDOWN, 7, 3, 0.25f, 0.25f, 0.6f);
  PushTouch(SDL_FINGERDOWN, 7, 4, 0.75f, 1.0f, 0.3f);
  PushTouch(SDL_FINGERMOTION, 7, 3, 0.5f, 0.5f, 0.8f);
  PushTouch(SDL_FINGERUP, 7, 3, 0.5f, 0.5f, 0);
  double after = engine->backend().NowSeconds();
  Frame();
  // Finger ids 3 and 4 become indices 0 and 1 in order of arrival. The second touch lies at 0.75 *
  // 640 = 480 across and at the very bottom, y = 1.0, which is 0 with y up.
  EXPECT_EQ(events, (std::vector<std::string>{"down 0 (160, 360) 0.6", "down 1 (480, 0) 0.3",
                                              "move 0 (320, 240) 0.8", "up 0 (320, 240) 0"}));
  // SDL stamps in whole milliseconds; the backend's clock is lined up with that count.
  for (double t : timestamps) {
    // The 3 ms of slack covers the whole-millisecond stamps and the lining up of the two clocks.
    EXPECT_GE(t, before - 0.003);
    EXPECT_LE(t, after + 0.003);
  }
  // Finger 3 was lifted, which leaves finger 4 with the pressure of its down event.
  ASSERT_EQ(engine->input().ActiveTouches().size(), 1u);
  EXPECT_FLOAT_EQ(engine->input().ActiveTouches()[0].pressure, 0.3f);
}

TEST_F(SdlEngineTest, ATouchLandsOnTheBoardWhereTheCameraSeesIt) {
  // Top-right quarter point of a 640 x 480 window; the camera shows 10 units of height.
  PushTouch(SDL_FINGERDOWN, 7, 1, 0.75f, 0.25f, 1);
  Vector3 world{};
  engine->input().OnFingerDown([&](const Finger& f) {
    const Camera& cam = engine->mainCamera();
    // The second term cancels the camera's own z, which puts the point on the board's plane at z =
    // 0.
    world = cam.ScreenToWorldPoint({f.screenPosition.x, f.screenPosition.y, 0}) +
            Vector3{0, 0, -1} * cam.position.z;
  });
  Frame();
  // The touch is at pixel (480, 360), 160 right of and 120 above the centre (320, 240). At 10
  // units per 480 pixels that is 3.33 units right and 120 * 10 / 480 = 2.5 up.
  EXPECT_NEAR(world.x, 160 * 10 / 480.0f, 1e-4f);
  EXPECT_NEAR(world.y, 2.5f, 1e-4f);
  EXPECT_NEAR(world.z, 0, 1e-5f);
}

// A finger is identified by device and finger id together; by the id alone the second touch would
// be taken for the first one.
TEST_F(SdlEngineTest, TwoTouchDevicesWithTheSameFingerIdAreTwoFingers) {
  PushTouch(SDL_FINGERDOWN, 1, 0, 0.1f, 0.1f, 1);
  PushTouch(SDL_FINGERDOWN, 2, 0, 0.2f, 0.2f, 1);
  Frame();
  EXPECT_EQ(engine->input().ActiveTouches().size(), 2u);
}

TEST_F(SdlEngineTest, MouseEventsThatSdlMadeFromTouchAreNotDeliveredTwice) {
  PushTouch(SDL_FINGERDOWN, 7, 1, 0.5f, 0.5f, 1);
  // SDL_TOUCH_MOUSEID marks the mouse events SDL derives from a touch. They mirror the finger
  // events around them here, and letting them through would add a second down, move and up.
  PushButton(SDL_MOUSEBUTTONDOWN, SDL_TOUCH_MOUSEID, SDL_BUTTON_LEFT, 320, 240);
  PushTouch(SDL_FINGERMOTION, 7, 1, 0.5f, 0.25f, 1);
  PushMotion(SDL_TOUCH_MOUSEID, 320, 120);
  PushButton(SDL_MOUSEBUTTONUP, SDL_TOUCH_MOUSEID, SDL_BUTTON_LEFT, 320, 120);
  PushTouch(SDL_FINGERUP, 7, 1, 0.5f, 0.25f, 0);
  Frame();
  EXPECT_EQ(events, (std::vector<std::string>{"down 0 (320, 240) 1", "move 0 (320, 360) 1",
                                              "up 0 (320, 360) 0"}));
}

TEST_F(SdlEngineTest, TouchEventsThatSdlMadeFromTheMouseAreNotDeliveredTwice) {
  PushButton(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_LEFT, 100, 50);
  // The reverse case: SDL_MOUSE_TOUCHID marks touches derived from the mouse.
  PushTouch(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 0, 100 / 640.0f, 50 / 480.0f, 1);
  PushTouch(SDL_FINGERUP, SDL_MOUSE_TOUCHID, 0, 100 / 640.0f, 50 / 480.0f, 0);
  PushButton(SDL_MOUSEBUTTONUP, 0, SDL_BUTTON_LEFT, 100, 50);
  Frame();
  // The pressure shows which source got through: 0.055 is the mouse's default, while the derived
  // touch carried 1.
  EXPECT_EQ(events, (std::vector<std::string>{"down 0 (100, 430) 0.055", "up 0 (100, 430) 0"}));
}

// One press lasts from the first button down to the last button up. Further buttons going down or
// up in between give no events of their own, and motion before or after it is hovering and is
// dropped.
TEST_F(SdlEngineTest, TheMouseIsFingerZeroWhileAnyButtonIsHeld) {
  engine->input().defaultMousePressure = 0.09f;
  PushMotion(0, 5, 5);  // hovering draws nothing
  PushButton(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_LEFT, 10, 10);
  PushMotion(0, 20, 10);
  PushButton(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_RIGHT, 20, 10);
  PushButton(SDL_MOUSEBUTTONUP, 0, SDL_BUTTON_LEFT, 20, 10);  // the right one still holds
  PushMotion(0, 30, 20);
  PushButton(SDL_MOUSEBUTTONUP, 0, SDL_BUTTON_RIGHT, 30, 20);
  PushMotion(0, 40, 40);
  Frame();
  EXPECT_EQ(events, (std::vector<std::string>{"down 0 (10, 470) 0.09", "move 0 (20, 470) 0.09",
                                              "move 0 (30, 460) 0.09", "up 0 (30, 460) 0"}));
}

TEST_F(SdlEngineTest, KeyPressesReachInputWithTheirModifiersAsShortcutCodes) {
  std::vector<std::string> keys;
  engine->input().OnKeyDown([&](const KeyPress& k) {
    keys.push_back(std::to_string(k.key) + (k.ctrl ? " ctrl" : "") + (k.shift ? " shift" : "") +
                   (k.repeat ? " repeat" : ""));
  });
  // Leaves the scancode at 0, so the codes have to come from the key symbol and the modifiers.
  auto push = [](SDL_Keycode sym, Uint16 mod, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    SDL_PushEvent(&e);
  };
  push(SDLK_z, KMOD_LCTRL);
  push(SDLK_z, KMOD_RCTRL | KMOD_LSHIFT);
  push(SDLK_3, KMOD_NONE);
  push(SDLK_KP_PLUS, KMOD_NONE, 1);
  push(SDLK_ESCAPE, KMOD_NONE);
  push(SDLK_F5, KMOD_NONE);  // no shortcut uses it: not delivered
  Frame();
  // The codes are characters: 122 is 'z', 51 is '3', 27 is escape, and the keypad's plus arrives
  // as 43, the plain '+'. Left and right ctrl count alike.
  EXPECT_EQ(keys,
            (std::vector<std::string>{"122 ctrl", "122 ctrl shift", "51", "43 repeat", "27"}));
}

// The release may never reach a window without focus, so the loss itself lifts the finger, at its
// last known place (20, 460). The motion and the button up that follow find no press and give
// nothing.
TEST_F(SdlEngineTest, LosingTheFocusWhileTheMouseIsHeldEndsThePress) {
  PushButton(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_LEFT, 10, 10);
  PushMotion(0, 20, 20);
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  PushMotion(0, 30, 30);
  PushButton(SDL_MOUSEBUTTONUP, 0, SDL_BUTTON_LEFT, 30, 30);
  Frame();
  EXPECT_EQ(events, (std::vector<std::string>{"down 0 (10, 470) 0.055", "move 0 (20, 460) 0.055",
                                              "up 0 (20, 460) 0"}));
}

TEST_F(SdlEngineTest, ClosingTheWindowOrQuittingEndsRun) {
  struct Case {
    const char* name;
    Uint32 type;
    Uint8 windowEvent;
  };
  const Case cases[] = {{"window close", SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE},
                        {"quit", SDL_QUIT, 0}};
  for (const Case& c : cases) {
    // The old engine goes first, so that two windows never exist side by side here.
    engine.reset();
    SetUp();  // a fresh window: a quit request is not taken back
    SDL_Event e{};
    e.type = c.type;
    // SDL_Event is a union; for SDL_QUIT this writes a 0 into bytes which that event does not use.
    e.window.event = c.windowEvent;
    int64_t start = engine->FrameCount();
    bool safetyStop = false;
    Engine* raw = engine.get();
    // Without this hook a close request that was ignored would leave Run looping and hang the
    // test. After more than 100 frames it quits by itself and the flag turns that into a failure.
    engine->AddLateUpdateHook([raw, start, &safetyStop] {
      if (raw->FrameCount() - start > 100) {
        safetyStop = true;
        raw->Quit();
      }
    });
    SDL_PushEvent(&e);
    engine->Run();
    EXPECT_FALSE(safetyStop) << c.name << ": Run did not end by itself";
    EXPECT_EQ(engine->FrameCount() - start, 1) << c.name << ": the frame that read it is the last";
    EXPECT_TRUE(engine->backend().QuitRequested()) << c.name;
  }
}

TEST_F(SdlEngineTest, TheLastFrameIsReadBackAfterItWasPresented) {
  Image shot;
  EXPECT_FALSE(engine->mainCamera().CaptureScreen(shot)) << "nothing was drawn yet";
  ui::Canvas* canvas = ui::CreateCanvas();
  canvas->scaleMode = ui::CanvasScaleMode::ConstantPixelSize;
  GameObject* o = ui::CreateUiObject("Box", &canvas->gameObject());
  auto* rt = o->GetComponent<ui::RectTransform>();
  // Anchors and pivot in the bottom left corner make the position the box's lower left pixel: it
  // covers x 40 to 69 and y 20 to 29.
  rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
  rt->anchoredPosition = {40, 20};
  rt->sizeDelta = {30, 10};
  o->AddComponent<ui::Image>()->color = {0, 0.5f, 1, 1};
  Frame();
  ASSERT_TRUE(engine->mainCamera().CaptureScreen(shot));
  ASSERT_EQ(shot.width, 640);
  ASSERT_EQ(shot.height, 480);
  // Image rows count from the top, UI positions from the bottom: yUp 20 is row 480 - 1 - 20 = 459.
  auto at = [&](int x, int yUp) { return shot.GetPixel(x, shot.height - 1 - yUp); };
  // A channel of 0.5 is 127.5 in bytes and is stored as 128, hence the fraction. This pixel and
  // the next are opposite corners of the box; the two after them lie just past its right and top
  // edges.
  EXPECT_EQ(at(40, 20), (Color{0, 128 / 255.0f, 1, 1}));
  EXPECT_EQ(at(69, 29), (Color{0, 128 / 255.0f, 1, 1}));
  EXPECT_EQ(at(70, 20), Color::White()) << "the window is cleared to white";
  EXPECT_EQ(at(40, 30), Color::White());
}

TEST_F(SdlEngineTest, AResizedWindowIsDrawnAndLaidOutAtItsNewSize) {
  ui::Canvas* canvas = ui::CreateCanvas();
  canvas->scaleMode = ui::CanvasScaleMode::ConstantPixelSize;
  GameObject* o = ui::CreateUiObject("Corner", &canvas->gameObject());
  auto* rt = o->GetComponent<ui::RectTransform>();
  // Pinned to the top right, so the box moves with the window's size and shows whether the layout
  // followed it.
  rt->anchorMin = rt->anchorMax = rt->pivot = {1, 1};
  rt->sizeDelta = {20, 20};
  o->AddComponent<ui::Image>()->color = {1, 0, 0, 1};
  Frame();
  ASSERT_NE(SdlWindow(*engine), nullptr);
  SDL_SetWindowSize(SdlWindow(*engine), 320, 240);
  engine->RunFrame(0);  // reads the resize: the last frame is still the large one
  // A second resize right after the first was read, with no full frame in between: the small size
  // must not linger.
  SDL_SetWindowSize(SdlWindow(*engine), 800, 600);
  Frame();
  EXPECT_EQ(engine->ScreenWidth(), 800);
  EXPECT_EQ(engine->ScreenHeight(), 600);
  Frame();
  Image shot;
  ASSERT_TRUE(engine->mainCamera().CaptureScreen(shot));
  ASSERT_EQ(shot.width, 800);
  ASSERT_EQ(shot.height, 600);
  // Row 0 is the top. The 20 pixel box covers columns 780 to 799, so 779 is the first one outside.
  EXPECT_EQ(shot.GetPixel(799, 0), (Color{1, 0, 0, 1})) << "the corner box follows the corner";
  EXPECT_EQ(shot.GetPixel(779, 0), Color::White());
  PushTouch(SDL_FINGERDOWN, 7, 1, 0.5f, 0.5f, 1);
  Frame();
  // Half of 800 x 600: touches are scaled by the new size too.
  EXPECT_EQ(events.back(), "down 0 (400, 300) 1");
}

TEST_F(SdlEngineTest, ListenersSeeEveryEventAndDroppedFileNamesAreReleased) {
  std::vector<std::string> dropped;
  // The name is copied into a std::string inside the callback, because the pump frees e.drop.file
  // once the event has been handled.
  uint64_t id = AddSdlEventListener(*engine, [&](const SDL_Event& e) {
    if (e.type == SDL_DROPFILE) dropped.push_back(e.drop.file);
  });
  ASSERT_NE(id, 0u);
  SDL_Event e{};
  e.type = SDL_DROPFILE;
  // The pump releases the name with SDL's allocator, so it has to come from SDL_strdup; a string
  // literal could not be freed.
  e.drop.file = SDL_strdup("/tmp/picture.png");
  SDL_PushEvent(&e);
  Frame();
  RemoveSdlEventListener(*engine, id);
  // `e` still holds the pointer of the first name, which the pump has released by now, so the
  // second push needs a fresh copy.
  e.drop.file = SDL_strdup("/tmp/other.png");
  SDL_PushEvent(&e);
  Frame();  // no listener: the pump still frees the name (the leak checker would tell)
  EXPECT_EQ(dropped, std::vector<std::string>{"/tmp/picture.png"});
}

TEST_F(SdlEngineTest, DroppedFileListenersHearThePathsOfDroppedFilesOnly) {
  std::vector<std::string> heard;
  uint64_t id =
      AddDroppedFileListener(*engine, [&](const std::string& path) { heard.push_back(path); });
  ASSERT_NE(id, 0u);
  struct Drop {
    Uint32 type;
    const char* text;
  };
  // Dropped text uses the same `file` field as a dropped file, and a drop's begin event has no
  // name at all. Telling them apart takes the event type, and the null must not be read as a path.
  for (const Drop& d :
       {Drop{SDL_DROPFILE, "/tmp/first picture.png"}, Drop{SDL_DROPTEXT, "some dragged text"},
        Drop{SDL_DROPBEGIN, nullptr}, Drop{SDL_DROPFILE, "/tmp/second.jpg"}}) {
    SDL_Event e{};
    e.type = d.type;
    e.drop.file = d.text ? SDL_strdup(d.text) : nullptr;
    SDL_PushEvent(&e);
  }
  Frame();
  RemoveDroppedFileListener(*engine, id);
  SDL_Event e{};
  e.type = SDL_DROPFILE;
  e.drop.file = SDL_strdup("/tmp/after.png");
  SDL_PushEvent(&e);
  Frame();
  EXPECT_EQ(heard, (std::vector<std::string>{"/tmp/first picture.png", "/tmp/second.jpg"}));
}

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  // Keeps the pointer `name`, not a copy, so it must outlive the object; the callers pass
  // literals. Unlike the fixture's setenv, this one overwrites a value that is already there.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    // Tells an unset variable from one set to the empty string, so the destructor can restore
    // either.
    had_ = old != nullptr;
    // Copied before setenv, which may invalidate the pointer getenv returned.
    if (old) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// Mesa's GL drivers, loaded and unloaded by SDL, keep a few allocations for good; once
// unloaded, the leak checker cannot even name them. While alive, this keeps the leak checker
// from recording allocations (memory errors are still caught); our own allocations are leak
// checked by the tests on the dummy driver.
struct IgnoreDriverLeaks {
#ifdef PLIMSY_LEAK_CHECKER
  // Disabling applies to the current thread and is counted, so each call needs its __lsan_enable,
  // which the destructor makes.
  IgnoreDriverLeaks() {
    __lsan_disable();
  }
  ~IgnoreDriverLeaks() {
    __lsan_enable();
  }
#endif
};

// Captures the screen in the late update (step 5): after this frame's events, before its render.
// The GL_RENDERER string of the OpenGL context current on this thread, if any.
std::string CurrentOpenGlRenderer() {
  using GetString = const unsigned char* (*)(unsigned int);
  // Looked up through SDL so that the tests need neither a GL header nor a GL library to link
  // with. It needs a current context, so it is called while an OpenGL engine is alive.
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* text = getString ? getString(0x1F01) : nullptr;
  // No function or no string, as without a context, gives an empty result rather than a null
  // pointer.
  return text ? reinterpret_cast<const char*>(text) : "";
}

// The video driver is not chosen here: the caller sets SDL_VIDEODRIVER first. An empty `renderer`
// leaves the choice to the engine; on failure the result is null and `error` says why.
std::unique_ptr<Engine> OffscreenEngine(const std::string& renderer, std::string* error) {
  EngineOptions options;
  options.width = 640;
  options.height = 480;
  options.targetFrameRate = 0;
  options.renderer = renderer;
  return CreateSdlEngine(options, error);
}

TEST(SdlEngineAccelerated, FramesGoStraightToTheWindowAndACaptureDrawsTheLastOneAgain) {
  ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");  // OpenGL through EGL, no display needed
  // Declared before the engine and therefore destroyed after it, so the driver's unloading is
  // covered as well. Without a leak checker the type is empty, hence maybe_unused.
  [[maybe_unused]] IgnoreDriverLeaks ignore;
  std::string error;
  std::unique_ptr<Engine> engine = OffscreenEngine("opengl", &error);
  // A machine without offscreen OpenGL is no failure of the engine, so the test is skipped there.
  if (!engine) GTEST_SKIP() << "no OpenGL renderer without a display here: " << error;
  EXPECT_EQ(SdlRendererName(*engine), "opengl") << "the renderer asked for";
  ui::Canvas* canvas = ui::CreateCanvas();
  canvas->scaleMode = ui::CanvasScaleMode::ConstantPixelSize;
  GameObject* o = ui::CreateUiObject("Box", &canvas->gameObject());
  auto* rt = o->GetComponent<ui::RectTransform>();
  rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
  rt->sizeDelta = {30, 10};
  o->AddComponent<ui::Image>()->color = {0, 0.5f, 1, 1};
  engine->RunFrame(1.0 / 60);
  engine->RunFrame(1.0 / 60);
  Image shot;
  ASSERT_TRUE(engine->mainCamera().CaptureScreen(shot));
  ASSERT_EQ(shot.width, 640);
  auto at = [](const Image& image, int x, int yUp) {
    return image.GetPixel(x, image.height - 1 - yUp);
  };
  EXPECT_EQ(at(shot, 0, 0), (Color{0, 128 / 255.0f, 1, 1}));
  EXPECT_EQ(at(shot, 29, 9), (Color{0, 128 / 255.0f, 1, 1}));
  EXPECT_EQ(at(shot, 30, 0), Color::White());
  // Resized: a capture after the next frame has the window's new size.
  SDL_SetWindowSize(SdlWindow(*engine), 320, 240);
  // This single frame both takes in the new size and draws at it, so the capture is 320 x 240 and
  // the box still sits in the bottom left corner.
  engine->RunFrame(1.0 / 60);
  EXPECT_EQ(engine->ScreenWidth(), 320);
  ASSERT_TRUE(engine->mainCamera().CaptureScreen(shot));
  EXPECT_EQ(shot.width, 320);
  EXPECT_EQ(shot.height, 240);
  EXPECT_EQ(at(shot, 0, 0), (Color{0, 128 / 255.0f, 1, 1}));
}

TEST(SdlEngineAccelerated, AnOpenGlDrawnByTheCpuGivesWayToTheSoftwareRenderer) {
  ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
  [[maybe_unused]] IgnoreDriverLeaks ignore;
  std::string error, gl;
  {
    // The scope closes the forced engine before the second one is made. `gl` is a std::string
    // outside it, because the driver's own text may go with its context.
    std::unique_ptr<Engine> forced = OffscreenEngine("opengl", &error);
    if (!forced) GTEST_SKIP() << "no OpenGL renderer without a display here: " << error;
    gl = CurrentOpenGlRenderer();
  }
  std::unique_ptr<Engine> chosen = OffscreenEngine("", &error);
  ASSERT_TRUE(chosen) << error;
  // llvmpipe and softpipe are Mesa's rasterizers that run on the CPU. The expected answer depends
  // on what this machine reports, so the test holds with and without a GPU.
  bool cpu = gl.find("llvmpipe") != std::string::npos || gl.find("softpipe") != std::string::npos;
  EXPECT_EQ(SdlRendererName(*chosen), cpu ? "software" : "opengl") << "OpenGL here is " << gl;
}

TEST(X11ServerClock, ServerTimesAreLinedUpByThePromptestEventAndNeverFollowTheirArrival) {
  ServerClock clock;
  // The server's clock runs 1000 s behind; the first event waited 6 ms in the queue.
  EXPECT_DOUBLE_EQ(clock.ToLocal(5000, 1005.006), 1005.006) << "no later than it arrived";
  // A prompt one (1 ms) moves the line-up: times are now 1 ms late at most.
  EXPECT_NEAR(clock.ToLocal(5100, 1005.101), 1005.101, 1e-9);
  // One that waited 9 ms is placed 8 ms before its arrival.
  EXPECT_NEAR(clock.ToLocal(5200, 1005.209), 1005.201, 1e-9);
  // The server's 32-bit milliseconds wrap; times go on from there.
  ServerClock wrapping;
  // 0xFFFFFF00 is 256 ms before the counter wraps and 0x10 is 16 ms after it, 272 ms in total, so
  // the second time must be 50.272 and not some 49 days earlier.
  EXPECT_NEAR(wrapping.ToLocal(0xFFFFFF00u, 50.0), 50.0, 1e-9);
  EXPECT_NEAR(wrapping.ToLocal(0x00000010u, 50.272), 50.272, 1e-9);
}

TEST(SdlEngine, ARendererThatDoesNotExistIsRefusedWithTheNamesThatDo) {
  ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
  std::string error;
  EngineOptions options;
  options.renderer = "no-such-renderer";
  // The message has to name both what was asked for and what exists, in one line.
  EXPECT_FALSE(CreateSdlEngine(options, &error));
  EXPECT_NE(error.find("no-such-renderer"), std::string::npos) << error;
  EXPECT_NE(error.find("software"), std::string::npos) << "names the ones there are: " << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
  options.renderer = "software";
  // The same options with a valid name succeed, so the refusal came from the name and left nothing
  // behind that blocks a later engine.
  std::unique_ptr<Engine> engine = CreateSdlEngine(options, &error);
  ASSERT_TRUE(engine) << error;
  EXPECT_EQ(SdlRendererName(*engine), "software");
}

TEST(SdlEngine, WithoutAUsableVideoDriverItSaysWhatIsMissing) {
  // The name matches no driver, so SDL's video start fails whether or not the machine has a
  // display.
  ScopedEnv driver("SDL_VIDEODRIVER", "no-such-driver");
  std::string error;
  std::unique_ptr<Engine> engine = CreateSdlEngine(EngineOptions{}, &error);
  EXPECT_FALSE(engine);
  EXPECT_NE(error.find("no display"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
}

}  // namespace
}  // namespace plimsy::platform
