// ui/ui.h: retained user-interface widgets drawn above the world: canvas roots scaled
// against a reference resolution, layout rectangles (anchors, pivot, anchored position, size
// delta, local scale), images (tint, sprite or texture, radial and linear fill, preserved
// aspect, rounded corners, soft shadows), texts, buttons, toggles, sliders, scroll views with
// clipping masks, horizontal, vertical and grid layout groups, blocking panels, ready-made
// widgets with a look for children, the safe area, the ray-cast of widgets at a screen
// position, pointer capture and the mouse wheel.
// Main thread only. Backends: [x] sdl (the draw list submitted to SDL_Renderer, text through
//                                      SDL2_ttf with a system font found by fontconfig;
//                                      ui/sdl/ui_submit.cpp, ui/sdl/ui_fonts.cpp)
//                              [x] headless (the same drawing on the software renderer; layout,
//                                      ray-casts and pointer events need no renderer at all)
//
// Coordinates. Screen positions are pixels with the origin at the bottom-left corner and y up,
// as everywhere in the platform (platform/camera.h). A root canvas covers the screen; its
// units are screen pixels divided by its scale factor. Every element is placed inside its
// parent's rectangle by its RectTransform, exactly like this:
//   anchor box   = parent.min + anchorMin * parent.size  ..  parent.min + anchorMax * parent.size
//   size         = anchor box size + sizeDelta
//   pivot point  = lerp(anchor box, pivot) + anchoredPosition        (in the parent's units)
//   rectangle    = [-pivot * size, (1 - pivot) * size] around the pivot point
// and then scaled and rotated about its pivot by the object's local scale and rotation. The
// layout writes the pivot point into the object's local position (and the canvas's scale into
// the canvas object's), so an element's world position is its pivot in screen pixels.
//
// Order. Root canvases draw by ascending sortingOrder, then in hierarchy order; inside a canvas,
// objects draw in hierarchy order (parents before children, earlier siblings first), so later
// ones are in front. Inactive objects (and their children) neither draw nor receive ray-casts;
// disabled graphics draw nothing but their children still do.
//
// Pointer events (step 1 of the frame, platform/engine.h). The UI listens to finger 0 through
// Input's callbacks (and switches finger tracking on when it starts). A press that begins on a
// widget belongs to it until the finger is released (pointer capture): the widget's
// PointerHandler sees down, enter/exit while the finger moves, up, and a click when the finger
// is released over the same widget. A drag beyond dragThreshold pixels goes to the nearest
// handler up the hierarchy that takes drags (sliders, scroll views); if that is another
// handler, the press is cancelled (up without click). Mouse wheel turns (Input::OnWheel) go to
// the nearest handler up from the widget under the pointer that takes them (scroll views).
//
// Masks. A RectMask clips what its children draw and where they can be hit to its rectangle.
//
// Instantiate copies widgets with their settings; event listeners added in code are not copied
// (the copy's owner adds its own), and references between widgets inside the copied hierarchy
// (a button's target graphic, a toggle's state graphics, a slider's parts, a scroll view's
// content and viewport) are remapped to the copy's own.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "util/event.h"
#include "util/math.h"
#include "render/sprites.h"
#include "platform/texture.h"

namespace plimsy::platform {
struct Finger;
struct WheelTurn;
}  // namespace plimsy::platform

namespace plimsy::platform::ui {

class Canvas;
class Graphic;
class RectTransform;
class UiDrawList;
class UiRenderer;
class UiTextPictures;

// ---- Events ---------------------------------------------------------------------------------

// UI events are the platform's events (util/event.h): copies start with no listeners.
template <class... Args>
using UiEvent = ::plimsy::platform::Event<Args...>;

// ---- References inside copied hierarchies ---------------------------------------------------

// Where a component lies below an object: child indices from it, then the component's index on
// its own object. Empty when the component is not in that object's hierarchy.
std::optional<std::vector<size_t>> PathInHierarchy(const GameObject& home, const Component& target);
// The component at `path` below `home`, or null when the hierarchy has no such place.
Component* ComponentAtPath(const GameObject& home, const std::vector<size_t>& path);

// A reference from a component (the holder) to another component that copies remap: when
// Instantiate copies the holder together with the target (the target is on the holder's object
// or below it), the copy refers to its own copy of the target; a target elsewhere stays shared.
// The holder's copy constructor calls CopyFrom with the original holder's object, and the
// holder calls Resolve with its own object before it uses the reference (the widgets here do it
// in Awake and before every use). Until then Get() reads as empty, never as the original's.
template <class T>
class HierarchyRef {
 public:
  HierarchyRef() = default;
  HierarchyRef(T* target) : ref_(target) {}
  HierarchyRef& operator=(T* target) {
    ref_ = target;
    path_.reset();
    return *this;
  }

  T* Get() const { return path_ ? nullptr : ref_.Get(); }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  friend bool operator==(const HierarchyRef& a, const T* b) { return a.Get() == b; }

  void CopyFrom(const HierarchyRef& other, const GameObject& originalHolder) {
    ref_ = nullptr;
    path_.reset();
    if (other.path_) {
      path_ = other.path_;  // a copy of a copy that was never resolved
    } else if (T* target = other.ref_.Get()) {
      path_ = PathInHierarchy(originalHolder, *target);
      if (!path_) ref_ = target;
    }
  }
  void Resolve(const GameObject& holder) {
    if (!path_) return;
    ref_ = dynamic_cast<T*>(ComponentAtPath(holder, *path_));
    path_.reset();
  }

 private:
  Ref<T> ref_;
  std::optional<std::vector<size_t>> path_;
};

// ---- Layout ---------------------------------------------------------------------------------

// The values the layout reads from a RectTransform (after layout drivers had their say).
struct RectValues {
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition{};
  Vector2 sizeDelta{100, 100};
};

// Where an element is: its rectangle in its own units (origin at the pivot) and the map from
// its units to screen pixels.
struct UiPlacement {
  Affine toScreen;
  Rect rect;
  // The placement's pivot point in its parent's units (what the layout writes into the
  // object's local position).
  Vector2 localPosition{};
  Vector2 ScreenPoint(Vector2 local) const { return toScreen.Apply({local.x, local.y, 0}).XY(); }
  // Screen pixels per element unit (the mean of the two axes' scales).
  float PixelScale() const;
  // Screen corners: bottom-left, top-left, top-right, bottom-right.
  std::array<Vector2, 4> ScreenCorners() const;
  Rect ScreenBounds() const;  // axis-aligned bounds of the corners
  bool Contains(Vector2 screen) const;
};

// Plain layout arithmetic (no renderer, no scene), used by the layout and by tests.
// The placement of a root canvas on a screen of width x height pixels at scaleFactor.
UiPlacement PlaceCanvas(int width, int height, float scaleFactor);
// The placement of an element with `values` and local transform `local` inside `parent`.
UiPlacement PlaceInParent(const UiPlacement& parent, const RectValues& values,
                          const TransformData& local);

// What a layout driver may look at.
struct UiLayoutContext {
  int screenWidth = 0, screenHeight = 0;
  Rect safeArea{};    // screen pixels
  Rect parentRect{};  // the parent's rectangle in its own units
};

// A component that decides (part of) the layout of its own element or of its children, such
// as SafeAreaFitter or the layout groups. Drivers change the values the layout uses, not the
// RectTransform's fields. An element's values come from its RectTransform, then its parent's
// drivers' DriveChild, then its own drivers' DriveSelf. Before the children of an element are
// placed (by the frame's walk or by one placement query), its drivers' BeginChildren runs once
// with parentRect set to the element's own rectangle, so a driver can arrange all its children
// in one pass and answer DriveChild from that.
class UiLayoutDriver {
 public:
  virtual ~UiLayoutDriver() = default;
  virtual void DriveSelf(const UiLayoutContext&, RectValues&) const {}
  virtual void BeginChildren(const UiLayoutContext&, const GameObject& /*self*/) const {}
  // `childIndex` counts the parent's children in hierarchy order, inactive ones included.
  virtual void DriveChild(const UiLayoutContext&, const GameObject& /*child*/,
                          size_t /*childIndex*/, RectValues&) const {}
};

// The layout rectangle of a UI object. Defaults are a 100 x 100 box centred on its parent.
class RectTransform : public Component {
 public:
  PLIMSY_COMPONENT(RectTransform)

  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition{};
  Vector2 sizeDelta{100, 100};

  RectValues Values() const { return {anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta}; }
  void SetAnchors(Vector2 min, Vector2 max) {
    anchorMin = min;
    anchorMax = max;
  }
  // Anchors at the parent's corners with no margins: the element covers its parent.
  void StretchToParent() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    anchoredPosition = {};
    sizeDelta = {};
  }

  // The placement as of now, computed through the parents up to the root canvas of the
  // current engine's screen (an element outside any canvas is placed on the screen at scale 1).
  UiPlacement Placement() const;
  Rect rect() const { return Placement().rect; }
  Rect ScreenRect() const { return Placement().ScreenBounds(); }
  std::array<Vector2, 4> ScreenCorners() const { return Placement().ScreenCorners(); }
  Vector2 ScreenPosition() const { return Placement().ScreenPoint({}); }  // the pivot
  bool ContainsScreenPoint(Vector2 screen) const { return Placement().Contains(screen); }
};

// Sets its element's anchors to the safe area of the screen (UiSystem::SafeArea), with no
// margins, so that its children stay clear of notches and system bars. Its parent should cover
// the screen (a root canvas, or a panel stretched over one).
class SafeAreaFitter : public Component, public UiLayoutDriver {
 public:
  PLIMSY_COMPONENT(SafeAreaFitter)
  void DriveSelf(const UiLayoutContext& context, RectValues& values) const override;
};

// ---- Layout groups --------------------------------------------------------------------------

// Where something sits inside a rectangle (texts, blocks of laid out children).
enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

struct Padding {
  float left = 0, right = 0, top = 0, bottom = 0;
};

// Arranges its element's active children (those with a RectTransform) in hierarchy order inside
// its rectangle less `padding`. A child keeps its own size (its sizeDelta, after its own
// drivers, so a nested group that fits its content counts with that size) and its pivot; the
// group sets its anchors to the group's bottom-left corner and its anchored position, and,
// where a group stretches or sizes its children, its sizeDelta. The block of children sits in
// the padded rectangle by childAlignment. With fitWidth or fitHeight the group also sizes its
// own element to the block plus the padding on that axis (its anchors stay; its sizeDelta is
// driven), so a scroll view's content grows with its items.
class LayoutGroup : public Component, public UiLayoutDriver {
 public:
  Padding padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;
  bool fitWidth = false;
  bool fitHeight = false;

  // The size of the block of children plus the padding, for the group's rectangle `rect`.
  Vector2 PreferredSize(const UiLayoutContext& context, const Rect& rect) const;

  void DriveSelf(const UiLayoutContext& context, RectValues& values) const override;
  void BeginChildren(const UiLayoutContext& context, const GameObject& self) const override;
  void DriveChild(const UiLayoutContext& context, const GameObject& child, size_t childIndex,
                  RectValues& values) const override;

 protected:
  struct Item {
    size_t childIndex;
    Vector2 size;
    Rect placed;  // in the group's units, filled by Arrange
  };
  // Places every item inside `inner` (the padded rectangle); returns the block's size.
  virtual Vector2 Arrange(std::vector<Item>& items, const Rect& inner) const = 0;
  // Where a block of `block` size sits inside `inner` by childAlignment (its bottom-left).
  Vector2 BlockOrigin(Vector2 block, const Rect& inner) const;

 private:
  std::vector<Item> Items(const UiLayoutContext& context, const GameObject& self) const;
  mutable std::vector<Item> placed_;  // the last BeginChildren's arrangement
  mutable std::vector<int> slotOfChild_;
};

// Children side by side from left to right, `spacing` apart; with stretchChildHeight each child
// takes the padded height.
class HorizontalLayoutGroup : public LayoutGroup {
 public:
  PLIMSY_COMPONENT(HorizontalLayoutGroup)
  float spacing = 0;
  bool stretchChildHeight = false;

 protected:
  Vector2 Arrange(std::vector<Item>& items, const Rect& inner) const override;
};

// Children one below the other from top to bottom, `spacing` apart; with stretchChildWidth each
// child takes the padded width.
class VerticalLayoutGroup : public LayoutGroup {
 public:
  PLIMSY_COMPONENT(VerticalLayoutGroup)
  float spacing = 0;
  bool stretchChildWidth = false;

 protected:
  Vector2 Arrange(std::vector<Item>& items, const Rect& inner) const override;
};

enum class GridCorner { UpperLeft, UpperRight, LowerLeft, LowerRight };
enum class GridAxis { Horizontal, Vertical };
enum class GridConstraint { Flexible, FixedColumnCount, FixedRowCount };

// Children in cells of cellSize (which they take as their size), `spacing` apart, filled from
// startCorner along startAxis (Horizontal: a row at a time). Flexible fits as many cells along
// the start axis as the padded rectangle holds (at least one); the fixed constraints give
// constraintCount columns or rows (at least one).
class GridLayoutGroup : public LayoutGroup {
 public:
  PLIMSY_COMPONENT(GridLayoutGroup)
  Vector2 cellSize{100, 100};
  Vector2 spacing{};
  GridCorner startCorner = GridCorner::UpperLeft;
  GridAxis startAxis = GridAxis::Horizontal;
  GridConstraint constraint = GridConstraint::Flexible;
  int constraintCount = 2;

 protected:
  Vector2 Arrange(std::vector<Item>& items, const Rect& inner) const override;
};

// Clips the drawing and the ray-casts of its element's children to its rectangle (its screen
// bounds), so a scroll view's items neither show nor take touches outside its viewport.
// Children entirely outside are not drawn at all. Masks inside masks clip to both.
class RectMask : public Component {
 public:
  PLIMSY_COMPONENT(RectMask)
};

// ---- Canvas ---------------------------------------------------------------------------------

enum class CanvasScaleMode {
  ConstantPixelSize,   // scaleFactor as given
  ScaleWithScreenSize  // from referenceResolution and matchWidthOrHeight
};

// The root of a tree of widgets; it covers the screen. A canvas below another canvas is an
// ordinary element of that one.
class Canvas : public Component {
 public:
  PLIMSY_COMPONENT(Canvas)

  CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
  float scaleFactor = 1;                   // ConstantPixelSize
  Vector2 referenceResolution{1280, 800};  // ScaleWithScreenSize
  // 0 scales with the width, 1 with the height; between, the two scales are blended
  // logarithmically (so 0.5 on a screen twice as wide and equally high scales by sqrt(2)).
  float matchWidthOrHeight = 0;
  int sortingOrder = 0;

  // The scale factor on a screen of width x height pixels.
  float ScaleFactorFor(int width, int height) const;
  // Whether no canvas lies above this one.
  bool IsRootCanvas() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

// ---- Graphics -------------------------------------------------------------------------------

// What Graphic::Draw receives: the frame's draw list (ui/ui_draw_list.h) to record into, and
// the fonts that make the pictures of texts (ui/ui_fonts.h).
struct UiDrawContext {
  UiDrawList* list = nullptr;
  UiTextPictures* texts = nullptr;
};

// A drawn widget on a RectTransform. Its colour multiplies its picture (or is its colour when
// it has none); stateTint, set by a Selectable, multiplies that.
class Graphic : public Component {
 public:
  Color color{1, 1, 1, 1};
  // Whether ray-casts (and so presses) can hit it.
  bool raycastTarget = true;
  // The pressed, disabled, ... look of a Selectable that uses this graphic.
  Color stateTint{1, 1, 1, 1};

  Color DrawColor() const {
    return {color.r * stateTint.r, color.g * stateTint.g, color.b * stateTint.b,
            color.a * stateTint.a};
  }
  // Whether a screen point hits this graphic at `placement` (its rectangle, by default).
  virtual bool HitTest(Vector2 screen, const UiPlacement& placement) const {
    return placement.Contains(screen);
  }
  // Records what it draws into context.list and never draws itself: the UI pass describes the
  // frame by that list before it has it drawn.
  virtual void Draw(const UiDrawContext& context, const UiPlacement& placement) const = 0;
};

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

// fillOrigin values: Horizontal uses Left/Right, Vertical Bottom/Top, Radial360 the four sides
// (where the fill starts).
struct FillOrigin {
  static constexpr int Left = 0, Right = 1;
  static constexpr int Bottom = 0, Top = 1;
  static constexpr int RadialBottom = 0, RadialRight = 1, RadialTop = 2, RadialLeft = 3;
};

// A picture (a sprite, else a whole texture, else a plain rectangle of its colour).
class Image : public Graphic {
 public:
  PLIMSY_COMPONENT(Image)

  std::shared_ptr<Sprite> sprite;
  std::shared_ptr<Texture> texture;  // used when there is no sprite
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  float fillAmount = 1;  // 0 to 1
  int fillOrigin = 0;
  bool fillClockwise = true;
  // Fits the picture inside the rectangle keeping its aspect ratio, placed by the pivot.
  bool preserveAspect = false;
  // The corner radius in the element's units. A plain image (no sprite or texture) draws as a
  // rectangle with smooth round corners (half its shorter side makes a pill or a disc);
  // pictures and fills keep square corners, and so does an image turned by a rotation.
  float cornerRadius = 0;
  // A soft shadow drawn just before the image: its rectangle with cornerRadius, moved by
  // shadowOffset and faded over shadowBlur (element units) around its edge; alpha 0 (the
  // default) draws none. Not drawn for turned images.
  Color shadowColor{0, 0, 0, 0};
  Vector2 shadowOffset{0, -4};
  float shadowBlur = 12;

  // The picture's size in texture pixels (0 x 0 without one).
  Vector2 PictureSize() const;
  // The part of `rect` the picture covers (all of it unless preserveAspect).
  Rect DrawRect(const Rect& rect, Vector2 pivot) const;
  void Draw(const UiDrawContext& context, const UiPlacement& placement) const override;
};

// Triangles (three points each) covering the filled part of the unit square [0, 1] x [0, 1]
// (y up) for a fill method, origin, amount (clamped to 0..1) and direction. The radial fill
// sweeps amount x 360 degrees about the centre, starting at the middle of the origin's side; no
// triangle has zero area.
std::vector<Vector2> FillTriangles(FillMethod method, int origin, float amount, bool clockwise);

enum class FontStyle { Normal, Bold };
enum class HorizontalWrapMode { Wrap, Overflow };

// A line or paragraph of UTF-8 text in the UI font. fontSize is in canvas units, so text scales
// with its canvas; it is rendered at the screen's pixel size and kept until it changes.
class Text : public Graphic {
 public:
  PLIMSY_COMPONENT(Text)

  std::string text;
  int fontSize = 24;
  FontStyle fontStyle = FontStyle::Normal;
  TextAnchor alignment = TextAnchor::UpperLeft;
  // Wrap breaks lines at the rectangle's width; Overflow keeps each line whole.
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;

  void Draw(const UiDrawContext& context, const UiPlacement& placement) const override;

 private:
  friend class UiTextPictures;
  // The rendered picture of the current text (white; tinted when drawn) and what it shows.
  mutable std::shared_ptr<Texture> rendered_;
  mutable std::string renderedKey_;
};

// ---- Pointer events and buttons -------------------------------------------------------------

struct PointerEventData {
  int fingerIndex = 0;
  Vector2 position{};       // screen pixels
  Vector2 pressPosition{};  // where the press began
  Vector2 delta{};          // since the previous event
  float pressure = 0;
  double timestamp = 0;
  bool dragging = false;
  Vector2 scrollDelta{};  // a wheel turn in notches: x > 0 right, y > 0 away from the user
};

// Implemented by components that react to the pointer. The UI finds the handler of a press by
// walking up from the front-most object hit, to the first active and enabled component that
// HandlesPress(); drags likewise with HandlesDrag(), wheel turns with HandlesScroll(). At a press
// the drag's handler hears OnInitializePotentialDrag (a coasting list stops under the finger).
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual bool HandlesPress() const { return true; }
  virtual bool HandlesDrag() const { return false; }
  // A handler that takes both the press and the drag may start dragging at the first move,
  // without waiting for UiSystem::dragThreshold (a slider follows the finger at once).
  virtual bool UsesDragThreshold() const { return true; }
  virtual void OnPointerDown(const PointerEventData&) {}
  virtual void OnPointerUp(const PointerEventData&) {}
  virtual void OnPointerEnter(const PointerEventData&) {}  // during a press, back over it
  virtual void OnPointerExit(const PointerEventData&) {}   // during a press, moved off it
  virtual void OnPointerClick(const PointerEventData&) {}
  virtual void OnInitializePotentialDrag(const PointerEventData&) {}
  virtual void OnBeginDrag(const PointerEventData&) {}
  virtual void OnDrag(const PointerEventData&) {}
  virtual void OnEndDrag(const PointerEventData&) {}
  virtual bool HandlesScroll() const { return false; }
  virtual void OnScroll(const PointerEventData&) {}
};

struct ColorBlock {
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.784f, 0.784f, 0.784f, 1};
  Color disabledColor{0.784f, 0.784f, 0.784f, 0.502f};
};

// A widget that can be pressed: it tints its target graphic (by default the graphic on its own
// object, also one added after it) by state in every frame's late update (step 5).
class Selectable : public Component, public PointerHandler {
 public:
  Selectable() = default;
  Selectable(const Selectable& other);

  bool interactable = true;
  ColorBlock colors;
  Ref<Graphic> targetGraphic;

  // Interactable, active and enabled.
  bool IsInteractable() const;
  // Held by the pointer that pressed it, with the pointer over it.
  bool IsPressed() const { return pressed_ && pointerInside_; }
  Color StateColor() const;

  void OnPointerDown(const PointerEventData&) override;
  void OnPointerUp(const PointerEventData&) override;
  void OnPointerEnter(const PointerEventData&) override { pointerInside_ = true; }
  void OnPointerExit(const PointerEventData&) override { pointerInside_ = false; }

 protected:
  // Raises the UI's onControlPressed for this control (a press that does something).
  void NotifyPressed();
  void Awake() override;
  void LateUpdate() override;
  void OnDisable() override;

 private:
  bool pressed_ = false;
  bool pointerInside_ = false;
  // A copied template's target graphic, as child indices from this object, remapped in Awake.
  std::optional<std::vector<size_t>> copiedTargetPath_;
};

class Button : public Selectable {
 public:
  PLIMSY_COMPONENT(Button)

  UiEvent<> onClick;
  // What a completed press does: when the button is interactable, raises the UI's
  // onControlPressed, then onClick.
  void Click();
  void OnPointerClick(const PointerEventData&) override { Click(); }
};

// An on/off switch that a click flips. onGraphic shows while it is on and offGraphic while it
// is off, so each state has its own look: a state graphic below the toggle is shown and hidden
// with its object (and so with its children); one on the toggle's own object is hidden by its
// tint's alpha, so the toggle can still be hit there. Both take the toggle's pressed and
// disabled tints. onValueChanged reports every change of the
// value, from a click or from SetIsOn; SetIsOnWithoutNotify changes it silently (a setting
// shown back on the screen).
class Toggle : public Selectable {
 public:
  PLIMSY_COMPONENT(Toggle)
  Toggle() = default;
  Toggle(const Toggle& other);

  HierarchyRef<Graphic> onGraphic;
  HierarchyRef<Graphic> offGraphic;
  UiEvent<bool> onValueChanged;

  bool IsOn() const { return isOn_; }
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  // What a completed press does when the toggle is interactable: raises the UI's
  // onControlPressed, then flips it.
  void Click();
  void OnPointerClick(const PointerEventData&) override { Click(); }

 protected:
  void Awake() override;
  void LateUpdate() override;

 private:
  void ShowState();
  bool isOn_ = false;
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

// A value from minValue to maxValue (0 to 1 unless set), chosen by dragging or tapping along the
// slider. Its look follows the value through anchors on the slider's axis: fillRect covers its
// parent from the start up to the value (anchors start..value), handleRect sits at the value
// (both anchors at it); the rest of their layout is theirs. The finger is mapped onto the
// handle's parent (else the fill's parent, else the slider itself). A press moves the value to
// the finger at once, except on the handle, which then stays where the finger holds it; the
// value follows the finger from its first move (no drag threshold), so a scroll view around the
// slider never takes its drag. onValueChanged reports every change from the finger or SetValue.
// Values are clamped to the range (rounded with wholeNumbers); a value that is not finite is
// ignored.
class Slider : public Selectable {
 public:
  PLIMSY_COMPONENT(Slider)
  Slider() = default;
  Slider(const Slider& other);

  HierarchyRef<RectTransform> fillRect;
  HierarchyRef<RectTransform> handleRect;
  SliderDirection direction = SliderDirection::LeftToRight;
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  UiEvent<float> onValueChanged;

  float Value() const;
  void SetValue(float value);
  void SetValueWithoutNotify(float value);
  // The value as a fraction of the range (0 when the range is empty).
  float NormalizedValue() const;
  void SetNormalizedValue(float fraction);

  bool HandlesDrag() const override { return true; }
  bool UsesDragThreshold() const override { return false; }
  void OnPointerDown(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;

 protected:
  void Awake() override;
  void LateUpdate() override;

 private:
  float Clamped(float value) const;
  void Set(float value, bool notify);
  void ShowValue();
  // The fraction along the slider's axis under a screen point, less the grab offset.
  std::optional<float> FractionAt(Vector2 screen) const;
  const RectTransform* Track() const;
  float value_ = 0;
  float grabOffset_ = 0;  // where on the handle the finger holds it, as a fraction of the track
};

// A layer that swallows the pointer: every press, drag and wheel turn that lands on it ends
// here, so nothing behind it (widgets, the board) reacts, and no handler of its parents takes
// them either. It is an Image (a dimmed colour by default; any look an Image has), hit wherever
// its rectangle is, whatever its alpha. Dialogs and the loader put one behind themselves; a
// tap on it (a press released on it without dragging) raises onClick.
class BlockingPanel : public Image, public PointerHandler {
 public:
  PLIMSY_COMPONENT(BlockingPanel)
  BlockingPanel() { color = {0, 0, 0, 0.5f}; }

  UiEvent<> onClick;

  bool HandlesPress() const override { return true; }
  bool HandlesDrag() const override { return true; }
  bool HandlesScroll() const override { return true; }
  void OnPointerDown(const PointerEventData&) override { dragged_ = false; }
  void OnBeginDrag(const PointerEventData&) override { dragged_ = true; }
  // A press that became a drag is no tap.
  void OnPointerClick(const PointerEventData&) override {
    if (!dragged_) onClick.Invoke();
  }

 private:
  bool dragged_ = false;
};

// A new BlockingPanel covering `parent` (the screen, when it is a root canvas), as its last
// child, so in front of its earlier children.
BlockingPanel* CreateBlockingPanel(GameObject* parent, std::string name = "Blocking Panel");

// A view that scrolls its content inside its viewport (the viewport defaults to the scroll
// view's own rectangle; give it a RectMask so that the content is clipped to it), on the axes
// switched on. A drag moves the content with the finger; a press that becomes such a drag never
// clicks the item under it. Released, the content coasts with the finger's speed and slows
// down, keeping decelerationRate of its speed per second, until it stops or meets an end. The
// content never leaves its ends: on a scrolling axis, a content larger than the viewport keeps
// the viewport covered, one that fits rests at the start (its left or top edge on the
// viewport's). The mouse wheel moves it by scrollSensitivity canvas units per notch (a vertical
// turn scrolls a view that only scrolls horizontally). The view moves its content by the
// content's anchoredPosition, in every frame's late update (step 5) and at once on a drag or a
// wheel turn.
// Normalised positions: horizontal 0 with the content's left edge at the viewport's left
// (the start) and 1 with its right edge at the viewport's right; vertical 1 with the content's
// top at the viewport's top (the start) and 0 at the bottom. A content that fits reads 0
// horizontally and 1 vertically. onValueChanged reports changes of (horizontal, vertical).
// The content and viewport are assumed unturned.
class ScrollRect : public Component, public PointerHandler {
 public:
  PLIMSY_COMPONENT(ScrollRect)
  ScrollRect() = default;
  ScrollRect(const ScrollRect& other);

  HierarchyRef<RectTransform> content;
  HierarchyRef<RectTransform> viewport;
  bool horizontal = true;
  bool vertical = true;
  bool inertia = true;
  float decelerationRate = 0.135f;
  float scrollSensitivity = 60;
  UiEvent<Vector2> onValueChanged;

  float HorizontalNormalizedPosition() const;
  void SetHorizontalNormalizedPosition(float position);
  float VerticalNormalizedPosition() const;
  void SetVerticalNormalizedPosition(float position);
  // The content's speed in its parent's units per second.
  Vector2 Velocity() const { return velocity_; }
  void StopMovement() { velocity_ = {}; }

  bool HandlesPress() const override { return false; }
  bool HandlesDrag() const override { return true; }
  bool HandlesScroll() const override { return true; }
  void OnInitializePotentialDrag(const PointerEventData&) override { StopMovement(); }
  void OnBeginDrag(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;
  void OnEndDrag(const PointerEventData&) override { dragging_ = false; }
  void OnScroll(const PointerEventData& e) override;

 protected:
  void Awake() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  struct Frame;
  std::optional<Frame> Measure() const;
  // Moves the content by `delta` in its parent's units on the scrolling axes, then keeps it
  // within its ends; returns the move that was left after the clamp.
  Vector2 MoveContent(Vector2 delta);
  void SetNormalized(int axis, float position);
  void Notify();

  Vector2 velocity_{};
  bool dragging_ = false;
  Vector2 pointerStart_{};
  Vector2 contentStart_{};
  Vector2 previousPosition_{};
  bool hasPrevious_ = false;
  Vector2 reported_{-1, -1};
};

// ---- Ready-made widgets ----------------------------------------------------------------------

// The look of the ready-made widgets: bright colours, big rounded touch targets and soft
// shadows (sizes in canvas units; at the 1280 x 800 reference a phone shows 96 units as
// about 2 cm).
struct WidgetStyle {
  Color accent{0.18f, 0.6f, 1.0f, 1};   // button faces, slider fills
  Color on{0.3f, 0.8f, 0.42f, 1};       // a switch that is on
  Color track{0.84f, 0.87f, 0.93f, 1};  // slider tracks, a switch that is off
  Color knob{1, 1, 1, 1};               // handles and knobs
  Color panel{1, 1, 1, 1};              // scroll view panels
  Color label{1, 1, 1, 1};              // button labels
  Color shadow{0.08f, 0.12f, 0.3f, 0.35f};
  float shadowBlur = 12;
  Vector2 shadowOffset{0, -4};
  float cornerRadius = 30;  // of buttons
  int fontSize = 36;
};

// Each creates a widget as the last child of `parent`, centred in it, ready to use; its parts
// are ordinary objects (named below) that callers may restyle or replace.
// A 240 x 96 button with a rounded face, a shadow and a bold centred "Label" text (none when
// `label` is empty).
Button* CreateButton(GameObject* parent, std::string name, std::string label,
                     const WidgetStyle& style = {});
// A 136 x 72 switch: "Off" (a grey pill with its "Knob" on the left) and "On" (a green pill
// with its knob on the right) as its state graphics; off at first.
Toggle* CreateToggle(GameObject* parent, std::string name, const WidgetStyle& style = {});
// A 480 x 80 slider from 0 to 1 at 0: a "Background" track, a "Fill" in "Fill Area" and a
// round "Handle" in "Handle Slide Area" (inset by half the handle, so it stays on the track).
Slider* CreateSlider(GameObject* parent, std::string name, const WidgetStyle& style = {});

// A scroll view on a rounded panel with a shadow: its "Viewport" (inset by 12 units, with a
// RectMask) holds the "Content", which starts at the viewport's top-left. A view that scrolls
// only horizontally gets a HorizontalLayoutGroup on its content, one that scrolls only
// vertically a VerticalLayoutGroup (spacing 16, padding 12, sizing the content along the
// scrolling axis, which spans the viewport across the other, and centring the items across it);
// one that scrolls both ways gets none. 600 x 400 units.
ScrollRect* CreateScrollView(GameObject* parent, std::string name, bool horizontal, bool vertical,
                             const WidgetStyle& style = {});

// ---- Ray-cast, safe area, the UI service ----------------------------------------------------

struct UiRaycastHit {
  GameObject* gameObject = nullptr;
  int layer = 0;  // the object's layer (kUiLayer for objects made by CreateUiObject)
  Graphic* graphic = nullptr;
  Canvas* canvas = nullptr;  // the root canvas it was found under
  int sortingOrder = 0;      // that canvas's
  int depth = 0;             // draw position inside the canvas; higher is in front
};

// The UI of one engine: the canvases, the UI render pass (kUiPass), ray-casts and the pointer.
class UiSystem {
 public:
  explicit UiSystem(Engine& engine);
  ~UiSystem();
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  static UiSystem& Of(Engine& engine) { return engine.Service<UiSystem>(); }
  Engine& engine() const { return engine_; }

  // The part of the screen clear of notches and system bars, in screen pixels. SDL reports
  // none on desktop, where it is the whole screen; safeAreaOverride replaces it (tests,
  // simulating a device).
  std::optional<Rect> safeAreaOverride;
  Rect SafeArea() const;

  // Pixels a pressed finger must travel before the press becomes a drag.
  float dragThreshold = 10;

  // Raised for every press that does something, before the control's own handlers run: a
  // Button's Click() while it is interactable, and a Toggle flipped by a click. One place to
  // hear every tap (the click sound), whoever made the control and whenever.
  UiEvent<Selectable&> onControlPressed;

  // Every raycast-target graphic under the screen position, front-most first.
  std::vector<UiRaycastHit> RaycastAll(Vector2 screenPosition);

  // The active root canvases in drawing order.
  std::vector<Canvas*> RootCanvases() const;
  // Walks every active root canvas like the UI pass does, writing the layout into the objects'
  // local positions (the pass and ray-casts do this by themselves).
  void LayoutNow();
  // The placement of one element as of now (RectTransform::Placement).
  UiPlacement PlacementOf(const RectTransform& element) const;

  // The object holding the pointer (the press handler's), or null.
  GameObject* CapturedObject() const;

  // The font files of the UI text; found through fontconfig on first use unless set here.
  void SetFontFiles(std::string regular, std::string bold = {});

  // The interface trace that end-to-end tests read. It is on when PLIMSY_TRACE_UI=1 is in the
  // environment as the UI starts, or after SetTrace(true). In step 6 of every frame in which the
  // set or the placement of the visible controls changed (and of the first frame traced), it
  // writes this text to standard output (flushed), or hands it whole to `sink` when one is
  // given:
  //   ui begin
  //   ui NAME X Y W H        one line per control, in drawing order
  //   ui end
  // A control is an active and enabled pointer handler that takes presses, drags or wheel turns
  // (buttons, toggles and sliders while interactable, scroll views, blocking panels), on an
  // object of an active root canvas, whose rectangle is not wholly hidden by masks or off the
  // screen. X Y W H are the visible part of its rectangle in window pixels with the origin at
  // the top-left, rounded to whole pixels. NAME is its object's name with line breaks made
  // blanks; it may hold blanks, so the four numbers are the last four fields. When off, the
  // trace costs one test per frame.
  void SetTrace(bool on, std::function<void(std::string_view text)> sink = {});
  bool TraceOn() const { return trace_; }
  struct TracedControl {
    std::string name;
    int x = 0, y = 0, w = 0, h = 0;  // window pixels, origin top-left
    friend bool operator==(const TracedControl&, const TracedControl&) = default;
  };
  // The controls the trace would list now.
  std::vector<TracedControl> VisibleControls();

  // The UI render pass (registered at kUiPass): Describe lays the canvases out, records what
  // their graphics draw into the draw list and describes the frame by it; Draw has the
  // renderer submit that list. Render does both at once
  // (public for tools that draw a UI by hand).
  void Describe(const RenderContext& context, FrameDescription& description);
  void Draw(const RenderContext& context);
  void Render(const RenderContext& context);

  // Canvas registration (Canvas::OnEnable / OnDisable).
  void Register(Canvas* canvas);
  void Unregister(Canvas* canvas);

 private:
  template <class Fn>
  void Walk(Fn&& fn, bool writeLayout);
  UiLayoutContext LayoutContext() const;

  void PointerDown(const Finger& finger);
  void PointerMove(const Finger& finger);
  void PointerUp(const Finger& finger);
  void Wheel(const WheelTurn& turn);
  Component* HandlerUnder(Vector2 screen, bool forDrag);

  Engine& engine_;
  std::vector<Ref<Canvas>> canvases_;
  uint64_t passId_ = 0;
  uint64_t downId_ = 0, moveId_ = 0, upId_ = 0, wheelId_ = 0;
  std::unique_ptr<UiRenderer> renderer_;
  std::unique_ptr<UiDrawList> drawList_;  // the frame last described, while renderer_ lives
  std::string fontRegular_, fontBold_;

  // The interface trace.
  void TraceControl(GameObject& o, const UiPlacement& p, const Rect* clip, Vector2 windowScale,
                    std::vector<TracedControl>& out) const;
  void EmitTrace(const std::vector<TracedControl>& controls);
  bool trace_ = false;
  bool traced_ = false;  // a list was written
  std::function<void(std::string_view)> traceSink_;
  std::vector<TracedControl> lastTrace_, frameTrace_;

  // The pointer (finger 0) while pressed.
  bool pointerDown_ = false;
  PointerEventData pointer_;
  Ref<Component> pressHandler_;
  Ref<Component> dragHandler_;
  bool pressInside_ = false;
};

// Shorthand for the current engine's UiSystem::RaycastAll.
std::vector<UiRaycastHit> RaycastAll(Vector2 screenPosition);

// A new object on kUiLayer with a RectTransform, as the last child of `parent` (or a root).
GameObject* CreateUiObject(std::string name, GameObject* parent = nullptr);
// A new root UI object with a Canvas.
Canvas* CreateCanvas(std::string name = "Canvas");

// The UI font files found through fontconfig: the first installed of the friendly families
// (Nunito, Comfortaa, Ubuntu), else DejaVu Sans, else fontconfig's default sans-serif face.
struct UiFonts {
  std::string family;
  std::string regular;
  std::string bold;  // empty when the family has no bold face (the regular one is emboldened)
};
// Empty `regular` (and `error` filled) when no usable font file exists.
UiFonts FindUiFonts(std::string* error = nullptr);

}  // namespace plimsy::platform::ui
