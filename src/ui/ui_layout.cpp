// Layout arithmetic of the UI (ui/ui.h): placements of canvases and elements, canvas
// scaling, the safe-area fitter, picture rectangles and fill geometry. Plain code, no SDL.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui/ui.h"

namespace plimsy::platform::ui {

// ---- Placement ------------------------------------------------------------------------------

float UiPlacement::PixelScale() const {
  // The determinant is the factor by which areas grow, so its root is the mean scale whatever the
  // rotation or mirroring: scales of 2 and 8 give 4.
  return std::sqrt(std::fabs(toScreen.a * toScreen.d - toScreen.b * toScreen.c));
}

// In local terms the order is bottom-left, top-left, top-right, bottom-right.
std::array<Vector2, 4> UiPlacement::ScreenCorners() const {
  return {ScreenPoint({rect.x, rect.y}), ScreenPoint({rect.x, rect.y + rect.h}),
          ScreenPoint({rect.x + rect.w, rect.y + rect.h}), ScreenPoint({rect.x + rect.w, rect.y})};
}

// Rotation can make any corner the outermost, so all four are compared.
Rect UiPlacement::ScreenBounds() const {
  auto c = ScreenCorners();
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (const Vector2& p : c) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

bool UiPlacement::Contains(Vector2 screen) const {
  float det = toScreen.a * toScreen.d - toScreen.b * toScreen.c;
  // A transform scaled to nothing has no inverse, so such an element is never hit.
  if (std::fabs(det) < 1e-12f || rect.w <= 0 || rect.h <= 0) return false;  // collapsed
  // Taking the point back into local space tests a rotated element by its true shape rather than
  // by its screen bounds.
  Vector3 local = toScreen.Inverse().Apply({screen.x, screen.y, 0});
  return rect.Contains(local.XY());
}

// Puts the local origin at the centre of the target, with lengths in canvas units. For 1920 by
// 1080 at scale 2 the rectangle is {-480, -270, 960, 540}, and the translation of (960, 540) takes
// its lower left corner to pixel (0, 0).
UiPlacement PlaceCanvas(int width, int height, float scaleFactor) {
  float s = scaleFactor > 0 && std::isfinite(scaleFactor) ? scaleFactor : 1.0f;
  float w = static_cast<float>(std::max(width, 0)), h = static_cast<float>(std::max(height, 0));
  UiPlacement p;
  p.rect = {-0.5f * w / s, -0.5f * h / s, w / s, h / s};
  p.toScreen.a = s;
  p.toScreen.d = s;
  p.toScreen.tx = 0.5f * w;
  p.toScreen.ty = 0.5f * h;
  p.localPosition = {0.5f * w, 0.5f * h};
  return p;
}

// Finds the anchor box in the parent's rectangle, grows it by sizeDelta and places the pivot. With
// a parent from x -100 and 200 wide, anchors 0.5 and 1 give a box from 0 to 100; sizeDelta -20
// makes the width 80, and pivot 0.5 lands at 50, so the element spans 10 to 90.
UiPlacement PlaceInParent(const UiPlacement& parent, const RectValues& v,
                          const TransformData& local) {
  const Rect& P = parent.rect;
  Vector2 boxMin{P.x + v.anchorMin.x * P.w, P.y + v.anchorMin.y * P.h};
  Vector2 boxMax{P.x + v.anchorMax.x * P.w, P.y + v.anchorMax.y * P.h};
  Vector2 size{boxMax.x - boxMin.x + v.sizeDelta.x, boxMax.y - boxMin.y + v.sizeDelta.y};
  Vector2 pivotPoint{Lerp(boxMin.x, boxMax.x, v.pivot.x) + v.anchoredPosition.x,
                     Lerp(boxMin.y, boxMax.y, v.pivot.y) + v.anchoredPosition.y};
  UiPlacement out;
  out.localPosition = pivotPoint;
  // Measured from the pivot, which is the local origin, so rotation and scale turn around it.
  out.rect = {-v.pivot.x * size.x, -v.pivot.y * size.y, size.x, size.y};
  TransformData t = local;
  // The computed pivot replaces the stored x and y; only z, rotation and scale come from the
  // element's own transform.
  t.localPosition = {pivotPoint.x, pivotPoint.y, local.localPosition.z};
  out.toScreen = parent.toScreen.Then(Affine::FromTRS(t));
  return out;
}

// ---- Canvas scaling and the safe area -------------------------------------------------------

float Canvas::ScaleFactorFor(int width, int height) const {
  if (scaleMode == CanvasScaleMode::ConstantPixelSize)
    return scaleFactor > 0 && std::isfinite(scaleFactor) ? scaleFactor : 1.0f;
  // Sizes of zero or less would break the divisions and logarithms below.
  if (width <= 0 || height <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0)
    return 1.0f;
  // Mixing logarithms treats doubling and halving as equal opposites: a width ratio of 2 and a
  // height ratio of 0.5, matched at 0.5, give 1, where a plain average would give 1.25.
  float logW = std::log2(static_cast<float>(width) / referenceResolution.x);
  float logH = std::log2(static_cast<float>(height) / referenceResolution.y);
  return std::exp2(Lerp(logW, logH, Clamp01(matchWidthOrHeight)));
}

// Writes the safe area as anchors, so the result fits only if the parent covers the whole screen.
// On a screen 1000 wide, an area from 50 with width 900 gives anchors 0.05 and 0.95. Without a
// screen size the values stay as they were.
void SafeAreaFitter::DriveSelf(const UiLayoutContext& context, RectValues& values) const {
  if (context.screenWidth <= 0 || context.screenHeight <= 0) return;
  float w = static_cast<float>(context.screenWidth), h = static_cast<float>(context.screenHeight);
  const Rect& s = context.safeArea;
  values.anchorMin = {s.x / w, s.y / h};
  values.anchorMax = {(s.x + s.w) / w, (s.y + s.h) / h};
  values.anchoredPosition = {};
  values.sizeDelta = {};
}

// ---- Layout groups --------------------------------------------------------------------------

namespace {

float NonNegative(float v) {
  return std::isfinite(v) && v > 0 ? v : 0;
}

Vector2 PaddingSize(const Padding& pad) {
  auto f = [](float v) { return std::isfinite(v) ? v : 0.0f; };
  return {f(pad.left) + f(pad.right), f(pad.top) + f(pad.bottom)};
}

// With y up, the bottom padding moves the origin and the top padding only takes height. Padding
// larger than the rectangle leaves a size of zero, not a negative one.
Rect Inset(const Rect& r, const Padding& pad) {
  float l = std::isfinite(pad.left) ? pad.left : 0, rt = std::isfinite(pad.right) ? pad.right : 0;
  float t = std::isfinite(pad.top) ? pad.top : 0, b = std::isfinite(pad.bottom) ? pad.bottom : 0;
  return {r.x + l, r.y + b, std::max(0.0f, r.w - l - rt), std::max(0.0f, r.h - t - b)};
}

}  // namespace

// Collects the children that take part in the layout, in order. Each item keeps its child index,
// since skipped children make the two lists differ.
std::vector<LayoutGroup::Item> LayoutGroup::Items(const UiLayoutContext& context,
                                                  const GameObject& self) const {
  std::vector<Item> items;
  for (size_t i = 0; i < self.ChildCount(); ++i) {
    const GameObject* child = self.Child(i);
    if (!child->activeSelf() || child->IsDestroyed()) continue;
    const RectTransform* rt = child->GetComponent<RectTransform>();
    if (!rt) continue;
    // The size the child will have once this group has pinned its anchors to a point and its
    // own drivers (a nested group fitting its content) had their say.
    RectValues v = rt->Values();
    // With an empty anchor box, sizeDelta is the full size, also for a nested group that writes
    // its preferred size there.
    v.anchorMin = v.anchorMax = {0, 0};
    for (size_t c = 0; c < child->ComponentCount(); ++c) {
      const Component* component = child->ComponentAt(c);
      if (!component->isActiveAndEnabled()) continue;
      // Works on the local copy, so measuring does not move the child. A nested group measures its
      // own children in turn through this same call.
      if (auto* d = ComponentCast<const UiLayoutDriver>(component)) d->DriveSelf(context, v);
    }
    items.push_back({i, {NonNegative(v.sizeDelta.x), NonNegative(v.sizeDelta.y)}, {}});
  }
  return items;
}

// Returns the lower left corner of the block. A block larger than `inner` overhangs on the side
// away from its alignment, or on both sides when centred.
Vector2 LayoutGroup::BlockOrigin(Vector2 block, const Rect& inner) const {
  int horizontal = static_cast<int>(childAlignment) % 3,
      vertical = static_cast<int>(childAlignment) / 3;
  float x = inner.x + (horizontal == 0   ? 0
                       : horizontal == 1 ? 0.5f * (inner.w - block.x)
                                         : inner.w - block.x);
  float y = inner.y + (vertical == 0   ? inner.h - block.y
                       : vertical == 1 ? 0.5f * (inner.h - block.y)
                                       : 0);
  return {x, y};
}

Vector2 LayoutGroup::PreferredSize(const UiLayoutContext& context, const Rect& rect) const {
  UiLayoutContext inside = context;
  // The children's drivers measure against this group's rectangle, not against that of its parent.
  inside.parentRect = rect;
  std::vector<Item> items = Items(inside, gameObject());
  // Arranged only to learn the block's size; the positions are dropped with `items`.
  Vector2 block = Arrange(items, Inset(rect, padding));
  return block + PaddingSize(padding);
}

// Fits the group to its children on the chosen axes. Both preferred sizes come from one pass at
// the current size, which decides how many cells of a flexible grid fit in a line.
void LayoutGroup::DriveSelf(const UiLayoutContext& context, RectValues& values) const {
  if (!fitWidth && !fitHeight) return;
  const Rect& parent = context.parentRect;
  Vector2 box{(values.anchorMax.x - values.anchorMin.x) * parent.w,
              (values.anchorMax.y - values.anchorMin.y) * parent.h};
  Vector2 size{box.x + values.sizeDelta.x, box.y + values.sizeDelta.y};
  Vector2 preferred =
      PreferredSize(context, {0, 0, std::max(size.x, 0.0f), std::max(size.y, 0.0f)});
  // PlaceInParent adds the anchor box back, so it is taken off here: a box of 200 and a preferred
  // width of 150 give -50.
  if (fitWidth) values.sizeDelta.x = preferred.x - box.x;
  if (fitHeight) values.sizeDelta.y = preferred.y - box.y;
}

// Computes the placements that DriveChild reads, so it has to run first, and again whenever the
// children or the rectangle change.
void LayoutGroup::BeginChildren(const UiLayoutContext& context, const GameObject& self) const {
  placed_ = Items(context, self);
  Arrange(placed_, Inset(context.parentRect, padding));
  // Skipped children keep -1: with the second of three hidden, the slots are 0, -1, 1.
  slotOfChild_.assign(self.ChildCount(), -1);
  for (size_t i = 0; i < placed_.size(); ++i)
    slotOfChild_[placed_[i].childIndex] = static_cast<int>(i);
}

void LayoutGroup::DriveChild(const UiLayoutContext& context, const GameObject&, size_t childIndex,
                             RectValues& values) const {
  // A child outside the layout keeps its own values.
  if (childIndex >= slotOfChild_.size() || slotOfChild_[childIndex] < 0) return;
  const Rect& r = placed_[static_cast<size_t>(slotOfChild_[childIndex])].placed;
  const Rect& group = context.parentRect;
  values.anchorMin = values.anchorMax = {0, 0};
  values.sizeDelta = {r.w, r.h};
  // Turns the placed corner into a pivot position measured from the group's lower left corner: x
  // 10 in a group starting at -50, with width 40 and pivot 0.5, gives 80.
  values.anchoredPosition = {r.x - group.x + values.pivot.x * r.w,
                             r.y - group.y + values.pivot.y * r.h};
}

Vector2 HorizontalLayoutGroup::Arrange(std::vector<Item>& items, const Rect& inner) const {
  if (items.empty()) return {};
  float gap = std::isfinite(spacing) ? spacing : 0;
  // There is one gap fewer than items, so three of width 50 with spacing 10 take 170.
  float width = gap * static_cast<float>(items.size() - 1), height = 0;
  for (const Item& it : items) {
    width += it.size.x;
    height = std::max(height, stretchChildHeight ? inner.h : it.size.y);
  }
  Vector2 origin = BlockOrigin({width, height}, inner);
  int vertical = static_cast<int>(childAlignment) / 3;
  float x = origin.x;
  for (Item& it : items) {
    float h = stretchChildHeight ? inner.h : it.size.y;
    // Lower items are aligned within the height of the tallest, in the same way as the block in
    // the group.
    float y = vertical == 0   ? origin.y + height - h
              : vertical == 1 ? origin.y + 0.5f * (height - h)
                              : origin.y;
    it.placed = {x, y, it.size.x, h};
    x += it.size.x + gap;
  }
  return {width, height};
}

Vector2 VerticalLayoutGroup::Arrange(std::vector<Item>& items, const Rect& inner) const {
  if (items.empty()) return {};
  float gap = std::isfinite(spacing) ? spacing : 0;
  float height = gap * static_cast<float>(items.size() - 1), width = 0;
  for (const Item& it : items) {
    height += it.size.y;
    width = std::max(width, stretchChildWidth ? inner.w : it.size.x);
  }
  Vector2 origin = BlockOrigin({width, height}, inner);
  int horizontal = static_cast<int>(childAlignment) % 3;
  // With y up, the first child goes at the top and the edge moves down from there.
  float top = origin.y + height;
  for (Item& it : items) {
    float w = stretchChildWidth ? inner.w : it.size.x;
    float x = horizontal == 0   ? origin.x
              : horizontal == 1 ? origin.x + 0.5f * (width - w)
                                : origin.x + width - w;
    it.placed = {x, top - it.size.y, w, it.size.y};
    top -= it.size.y + gap;
  }
  return {width, height};
}

// Gives every item the same cell and ignores the sizes the children asked for. Columns and rows
// are settled first, then the block is aligned and the cells filled.
Vector2 GridLayoutGroup::Arrange(std::vector<Item>& items, const Rect& inner) const {
  const int n = static_cast<int>(items.size());
  if (n == 0) return {};
  Vector2 cell{NonNegative(cellSize.x), NonNegative(cellSize.y)};
  Vector2 gap{std::isfinite(spacing.x) ? spacing.x : 0, std::isfinite(spacing.y) ? spacing.y : 0};
  // Callers add one gap to the room, since the last cell needs none after it: 320 wide with cells
  // of 100 and gaps of 10 gives 330 / 110 = 3. The small allowance keeps rounding from losing a
  // cell that just fits.
  auto fit = [n](float room, float step) {
    // A step that is not positive would fit endlessly, so everything goes in one line.
    if (!(step > 0)) return n;
    double count = std::floor((static_cast<double>(room) + 1e-3) / step);
    return static_cast<int>(std::clamp(count, 1.0, static_cast<double>(n)));
  };
  auto ceilDiv = [](int a, int b) { return (a + b - 1) / b; };
  const int fixed = std::max(constraintCount, 1);
  int cols = 1, rows = 1;
  if (constraint == GridConstraint::FixedColumnCount) {
    // No more columns than items, so the block has no empty columns to upset its alignment.
    cols = std::min(fixed, n);
    rows = ceilDiv(n, cols);
  } else if (constraint == GridConstraint::FixedRowCount) {
    rows = std::min(fixed, n);
    cols = ceilDiv(n, rows);
  } else if (startAxis == GridAxis::Horizontal) {
    cols = fit(inner.w + gap.x, cell.x + gap.x);
    rows = ceilDiv(n, cols);
  } else {
    rows = fit(inner.h + gap.y, cell.y + gap.y);
    cols = ceilDiv(n, rows);
  }
  Vector2 block{cols * cell.x + (cols - 1) * gap.x, rows * cell.y + (rows - 1) * gap.y};
  Vector2 origin = BlockOrigin(block, inner);
  const bool fromRight =
      startCorner == GridCorner::UpperRight || startCorner == GridCorner::LowerRight;
  const bool fromBottom =
      startCorner == GridCorner::LowerLeft || startCorner == GridCorner::LowerRight;
  for (int i = 0; i < n; ++i) {
    // Along the horizontal axis with 3 columns, item 4 lands in column 1, row 1.
    int col = startAxis == GridAxis::Horizontal ? i % cols : i / rows;
    int row = startAxis == GridAxis::Horizontal ? i / cols : i % rows;
    // Mirroring the index starts the filling at the right, so a short last row leaves its gap on
    // the left.
    if (fromRight) col = cols - 1 - col;
    if (fromBottom) row = rows - 1 - row;  // rows count from the top
    float x = origin.x + static_cast<float>(col) * (cell.x + gap.x);
    // Measured down from the block's top to the cell's lower edge: row 1 with cells of 50 and gaps
    // of 10 lies 110 below.
    float y =
        origin.y + block.y - static_cast<float>(row + 1) * cell.y - static_cast<float>(row) * gap.y;
    items[static_cast<size_t>(i)].placed = {x, y, cell.x, cell.y};
  }
  return block;
}

// ---- Pictures and fills ---------------------------------------------------------------------

Vector2 Image::PictureSize() const {
  if (sprite) return {sprite->rect.w, sprite->rect.h};
  if (texture) return {static_cast<float>(texture->width()), static_cast<float>(texture->height())};
  return {};
}

// Shrinks one side to the picture's proportions and shares the spare room by the pivot. A 200 by
// 100 picture in a 100 by 100 rectangle becomes 50 high and, with pivot 0.5, moves up 25. Without
// a picture size the rectangle is used whole.
Rect Image::DrawRect(const Rect& rect, Vector2 pivot) const {
  Vector2 pic = PictureSize();
  if (!preserveAspect || pic.x <= 0 || pic.y <= 0 || rect.w <= 0 || rect.h <= 0) return rect;
  float aspect = pic.x / pic.y;
  Rect r = rect;
  if (aspect > rect.w / rect.h) {
    r.h = rect.w / aspect;
    r.y = rect.y + (rect.h - r.h) * pivot.y;
  } else {
    r.w = rect.h * aspect;
    r.x = rect.x + (rect.w - r.w) * pivot.x;
  }
  return r;
}

namespace {

void AddTriangle(std::vector<Vector2>& out, Vector2 a, Vector2 b, Vector2 c) {
  // Twice the signed area, whose sign depends only on the winding.
  float area2 = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
  if (std::fabs(area2) < 1e-7f) return;  // the software renderer mishandles empty triangles
  out.insert(out.end(), {a, b, c});
}

void AddQuad(std::vector<Vector2>& out, float x0, float y0, float x1, float y1) {
  AddTriangle(out, {x0, y0}, {x1, y0}, {x1, y1});
  AddTriangle(out, {x0, y0}, {x1, y1}, {x0, y1});
}

// Where the ray from the centre of the unit square at `degrees` leaves it.
Vector2 SquareBoundary(double degrees) {
  double rad = degrees * std::numbers::pi / 180.0;
  double c = std::cos(rad), s = std::sin(rad);
  // Stretches the direction until its larger part reaches half the side: 0 degrees gives (1, 0.5)
  // and 45 degrees the corner (1, 1). One of the two parts is always well above zero, so the
  // division holds.
  double t = 0.5 / std::max(std::fabs(c), std::fabs(s));
  return {static_cast<float>(0.5 + t * c), static_cast<float>(0.5 + t * s)};
}

}  // namespace

// Returns triangles in a unit square with y up, which Image::Draw maps to both the screen and the
// texture. The list is empty when nothing is filled.
std::vector<Vector2> FillTriangles(FillMethod method, int origin, float amount, bool clockwise) {
  std::vector<Vector2> out;
  float a = std::isfinite(amount) ? Clamp01(amount) : 0.0f;
  if (a <= 0) return out;
  switch (method) {
    case FillMethod::Horizontal:
      if (origin == FillOrigin::Right)
        AddQuad(out, 1 - a, 0, 1, 1);
      else
        AddQuad(out, 0, 0, a, 1);
      return out;
    case FillMethod::Vertical:
      if (origin == FillOrigin::Top)
        AddQuad(out, 0, 1 - a, 1, 1);
      else
        AddQuad(out, 0, 0, 1, a);
      return out;
    case FillMethod::Radial360:
      break;
  }
  if (a >= 1) {
    AddQuad(out, 0, 0, 1, 1);
    return out;
  }
  // Start at the middle of the origin's side; clockwise (on screen, y up) lowers the angle.
  static constexpr double kStart[4] = {-90, 0, 90, 180};  // bottom, right, top, left
  // The origin is a plain int, so it is clamped to stay inside the table.
  double start = kStart[std::clamp(origin, 0, 3)];
  double dir = clockwise ? -1 : 1;
  double end = start + dir * 360.0 * a;
  std::vector<double> angles{start};
  // The corners (45 + 90k degrees) passed on the way, in sweep order.
  double k =
      clockwise ? std::ceil((start - 45.0) / 90.0 - 1.0) : std::floor((start - 45.0) / 90.0 + 1.0);
  // Without the corners, a triangle would cut straight across them. Half a clockwise turn from the
  // bottom runs from -90 to -270 and adds -135 and -225, the two left corners. The tolerance keeps
  // a corner at the very end from being added twice.
  for (double corner = 45.0 + 90.0 * k; dir * (end - corner) > 1e-9; corner += dir * 90.0)
    angles.push_back(corner);
  angles.push_back(end);
  const Vector2 centre{0.5f, 0.5f};
  for (size_t i = 0; i + 1 < angles.size(); ++i)
    AddTriangle(out, centre, SquareBoundary(angles[i]), SquareBoundary(angles[i + 1]));
  return out;
}

}  // namespace plimsy::platform::ui
