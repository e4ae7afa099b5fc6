#include "interface/interface_builder.h"
#include "ui/ui_elements.h"

#include <algorithm>
#include <cmath>

namespace plimsy {

using platform::GameObject;
using platform::Sprite;
namespace ui = platform::ui;
using ui::Decoration;
using ui::Element;
using ui::kStretch;
using ui::Picture;
using ui::RoundedPanel;

namespace {

// Makes the palette as tall as its swatches need (no taller than its anchors make it), so on
// a tall screen it does not run from top to bottom around a few colours.
class PaletteHeightFitter : public platform::Component, public ui::UiLayoutDriver {
 public:
  PLIMSY_COMPONENT(PaletteHeightFitter)
  platform::Ref<GameObject> content;
  int columns = 1;
  float cell = 96, spacing = 0;
  float extra = 0;  // everything around the grid of swatches

  void DriveSelf(const ui::UiLayoutContext& context, ui::RectValues& v) const override {
    const GameObject* grid = content.Get();
    if (!grid) return;
    size_t items = 0;
    for (size_t i = 0; i < grid->ChildCount(); ++i)
      if (grid->Child(i)->activeSelf() && !grid->Child(i)->IsDestroyed()) ++items;
    const size_t perRow = static_cast<size_t>(std::max(1, columns));
    const auto rows = static_cast<float>((items + perRow - 1) / perRow);
    const float want = extra + (rows > 0 ? rows * cell + (rows - 1) * spacing : 0);
    const float available = context.parentRect.h * (v.anchorMax.y - v.anchorMin.y) + v.sizeDelta.y;
    if (want < available) v.sizeDelta.y += want - available;
  }
};

// Keeps a bottom panel clear of a strip at the right edge (the palette): the panel leaves the
// strip's width free only while the strip reaches down to the panel's resting height, so on an
// upright screen, where the palette ends well above the bottom, the panel has the whole width.
class ClearOfRightStrip : public platform::Component, public ui::UiLayoutDriver {
 public:
  PLIMSY_COMPONENT(ClearOfRightStrip)
  platform::Ref<GameObject> strip;  // a sibling of the panel
  float inset = 0;                  // the width left free beside the strip
  float restingTop = 0;             // the panel's top above its parent's bottom, at rest

  void DriveSelf(const ui::UiLayoutContext& context, ui::RectValues& v) const override {
    const GameObject* s = strip.Get();
    const auto* place = s ? s->GetComponent<ui::RectTransform>() : nullptr;
    if (!place) return;
    const ui::UiPlacement p = place->Placement();
    const float stripBottom = p.localPosition.y + p.rect.y;
    const float panelTop = context.parentRect.y + restingTop;
    if (stripBottom < panelTop) v.sizeDelta.x -= inset;
  }
};

// A fade from clear to `colour` across a `size` (units) picture, towards its right end (else
// its left).
std::shared_ptr<platform::Texture> EdgeFade(Color colour, bool towardsRight, Vector2 size) {
  constexpr float kPixelsPerUnit = 2;
  const int w = std::max(1, static_cast<int>(std::lround(size.x * kPixelsPerUnit)));
  const int h = std::max(1, static_cast<int>(std::lround(size.y * kPixelsPerUnit)));
  platform::Image image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float t = (static_cast<float>(x) + 0.5f) / static_cast<float>(w);
      if (!towardsRight) t = 1 - t;
      // Eased, so the fade is soft where it starts and solid at the edge.
      const float a = std::clamp(t * 1.6f, 0.0f, 1.0f);
      image.SetPixel(x, y, {colour.r, colour.g, colour.b, colour.a * a * a * (3 - 2 * a)});
    }
  return platform::Texture::Create(std::move(image), towardsRight ? "fade right" : "fade left");
}

// A round-ended white chevron pointing right (else left), smoothed at its edges.
std::shared_ptr<platform::Texture> Chevron(bool right) {
  constexpr int kSide = 64;
  platform::Image image(kSide, kSide);
  const Vector2 tip{right ? 42.0f : 22.0f, 32}, top{right ? 24.0f : 40.0f, 14},
      bottom{right ? 24.0f : 40.0f, 50};
  auto toSegment = [](Vector2 p, Vector2 a, Vector2 b) {
    const Vector2 ab{b.x - a.x, b.y - a.y}, ap{p.x - a.x, p.y - a.y};
    const float t =
        std::clamp((ap.x * ab.x + ap.y * ab.y) / (ab.x * ab.x + ab.y * ab.y), 0.0f, 1.0f);
    const float dx = ap.x - t * ab.x, dy = ap.y - t * ab.y;
    return std::sqrt(dx * dx + dy * dy);
  };
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const Vector2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
      const float d = std::min(toSegment(p, top, tip), toSegment(p, tip, bottom));
      const float a = std::clamp(5.5f - d + 0.5f, 0.0f, 1.0f);
      image.SetPixel(x, y, {1, 1, 1, a});
    }
  return platform::Texture::Create(std::move(image), right ? "chevron right" : "chevron left");
}

}  // namespace

void FitCanvasToScreen(ui::Canvas& canvas, int width, int height) {
  canvas.scaleMode = ui::CanvasScaleMode::ScaleWithScreenSize;
  if (width >= height) {
    canvas.referenceResolution = {1280, 800};
    canvas.matchWidthOrHeight = 1;  // the height is the shorter side
  } else {
    canvas.referenceResolution = {800, 1280};
    canvas.matchWidthOrHeight = 0;  // the width is
  }
}

void NameDialogButtons(DialogController* dialog, const std::string& traceName) {
  if (!dialog) return;
  for (size_t i = 0; i < dialog->buttons.size(); ++i)
    if (ui::Button* b = dialog->buttons[i].Get())
      b->gameObject().SetName("dialog:" + traceName + ":" + std::to_string(i));
}

InterfaceBuilder::InterfaceBuilder(const InterfaceDesign& design, TextureSource pictures)
    : design_(design), pictures_(std::move(pictures)) {}

GameObject* InterfaceBuilder::Templates() {
  if (!templates_) {
    GameObject* t = GameObject::Create("Interface Templates");
    t->SetActive(false);
    templates_ = t;
  }
  return templates_.Get();
}

std::shared_ptr<Sprite> InterfaceBuilder::SpriteOf(const PictureRef& picture) {
  if (!picture.texture) return nullptr;
  auto it = sprites_.find(picture.name);
  if (it != sprites_.end() && it->second->texture == picture.texture) return it->second;
  std::shared_ptr<Sprite> sprite = Sprite::Create(picture.texture);
  sprites_[picture.name] = sprite;
  return sprite;
}

ui::Button* InterfaceBuilder::PictureButton(GameObject* parent, std::string name,
                                            const PictureRef& picture, float size) {
  return ui::PictureButton(parent, std::move(name), SpriteOf(picture), size,
                           design_.pressedColor);
}

ui::Text* InterfaceBuilder::Label(GameObject* element, std::string text, int fontSize) {
  return ui::Words(element, std::move(text), fontSize, design_.text.color, ui::FontStyle::Bold);
}

// ---- Dialogs --------------------------------------------------------------------------------

DialogController* InterfaceBuilder::Dialog(GameObject* parent, const std::string& dialogName) {
  const DialogDesign& d = design_.Dialog(dialogName);
  GameObject* root = Element(parent, dialogName + " Dialog", kStretch);
  root->SetActive(false);  // wired before it wakes
  GameObject* panel = Element(root, "Panel", {.size = d.size});
  RoundedPanel(panel, d.panel);
  panel->SetActive(false);

  const float badge = d.buttonSize * 1.15f;
  if (d.picture) {
    // A badge sitting on the panel's top edge says what the dialog is about.
    GameObject* picture =
        Element(panel, "Picture", {{0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {0, -6}, {badge, badge}});
    Decoration(picture, SpriteOf(d.picture));
  }
  float subjectHeight = 0;
  ui::Image* subjectPicture = nullptr;
  ui::RectTransform* subjectCard = nullptr;
  if (d.subject.x > 0 && d.subject.y > 0) {
    // What the question is about, on a white card with a soft shadow, under the badge.
    subjectHeight = d.subject.y + 16;
    const float top = d.picture ? badge * 0.5f + 6 : 28;
    GameObject* slot = Element(
        panel, "Subject", {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -top}, {d.subject.x, d.subject.y}});
    GameObject* card = Element(slot, "Card", {.size = d.subject});
    RoundedPanel(card, {.color = {0.95f, 0.94f, 1, 1},
                        .cornerRadius = 20,
                        .shadowColor = {0.16f, 0.1f, 0.36f, 0.3f},
                        .shadowBlur = 14,
                        .shadowOffset = {0, -5}})
        ->raycastTarget = false;
    GameObject* picture =
        Element(card, "Subject Picture", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-16, -16}});
    subjectPicture = picture->AddComponent<ui::Image>();
    subjectPicture->raycastTarget = false;
    subjectPicture->SetEnabled(false);
    subjectCard = card->GetComponent<ui::RectTransform>();
  }
  if (!d.text.empty()) {
    const float top = (d.picture ? badge * 0.5f + 4 : 28) + subjectHeight;
    const float bottom = d.buttonSize + 52;
    GameObject* text =
        Element(panel, "Text", {{0, 0}, {1, 1}, {0.5f, 0}, {0, bottom}, {-64, -(top + bottom)}});
    Label(text, d.text, design_.text.fontSize);
  }
  GameObject* row =
      Element(panel, "Buttons", {{0, 0}, {1, 0}, {0.5f, 0}, {0, 36}, {-48, d.buttonSize}});
  const auto n = static_cast<float>(d.buttons.size());
  const float room = d.size.x - 48;
  const float spacing = n > 1 ? std::clamp((room - n * d.buttonSize) / (n - 1), 8.0f, 56.0f) : 0.0f;
  const float total = n * d.buttonSize + (n - 1) * spacing;
  auto* dialog = root->AddComponent<DialogController>();
  dialog->subjectPicture = subjectPicture;
  dialog->subjectCard = subjectCard;
  dialog->subjectSize = d.subject;
  for (size_t i = 0; i < d.buttons.size(); ++i) {
    ui::Button* b = PictureButton(row, "Button " + std::to_string(i), d.buttons[i], d.buttonSize);
    b->gameObject().GetComponent<ui::RectTransform>()->anchoredPosition = {
        -total / 2 + d.buttonSize / 2 + static_cast<float>(i) * (d.buttonSize + spacing), 0};
    dialog->buttons.emplace_back(b);
  }
  if (d.animation) {
    auto* animated = panel->AddComponent<Animated>();
    animated->animationAsset = d.animation;
  }

  auto* layer = ui::CreateBlockingPanel(Templates(), dialogName + " Dialog Layer");
  layer->color = d.blockingLayerColor;
  dialog->mainPanel = panel;
  dialog->blockPanelTemplate = &layer->gameObject();
  root->SetActive(true);
  return dialog;
}

// ---- Loader ---------------------------------------------------------------------------------

LoaderController* InterfaceBuilder::Loader(GameObject* parent) {
  const LoaderDesign& d = design_.loader;
  GameObject* root = Element(parent, "Loader", kStretch);
  root->SetActive(false);
  ui::BlockingPanel* layer = ui::CreateBlockingPanel(root, "Blocking Layer");
  GameObject* overlay = Element(root, "Overlay", kStretch);
  auto* background = overlay->AddComponent<ui::Image>();
  background->color = d.background;
  background->raycastTarget = false;

  GameObject* sky = Element(overlay, "Background Picture", kStretch);
  auto* skyImage = sky->AddComponent<ui::Image>();
  skyImage->sprite = SpriteOf(d.backgroundPicture);
  skyImage->raycastTarget = false;
  if (!skyImage->sprite) skyImage->color = d.background;

  GameObject* card = Element(overlay, "Card", {.size = d.cardSize});
  RoundedPanel(card, d.card);
  if (d.cardAnimation) card->AddComponent<Animated>()->animationAsset = d.cardAnimation;

  const float gap = (d.cardSize.y - d.spinnerSize - d.barSize.y) / 3;
  GameObject* spinnerObject =
      Element(card, "Spinner",
              {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -gap}, {d.spinnerSize, d.spinnerSize}});
  ui::Image* spinner = Decoration(spinnerObject, SpriteOf(d.spinner));
  spinner->type = ui::ImageType::Filled;
  spinner->fillMethod = ui::FillMethod::Radial360;
  spinner->fillOrigin = ui::FillOrigin::RadialTop;
  spinner->fillClockwise = true;

  // The progress bar shows progress only: it takes no touches and keeps its colours.
  GameObject* barObject =
      Element(card, "Progress", {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, gap}, d.barSize});
  GameObject* track = Element(barObject, "Track", kStretch);
  auto* trackImage = track->AddComponent<ui::Image>();
  trackImage->color = d.barTrackColor;
  trackImage->cornerRadius = d.barSize.y / 2;
  trackImage->raycastTarget = false;
  const float inset = std::max(4.0f, d.barSize.y * 0.14f);
  GameObject* fillArea =
      Element(barObject, "Fill Area", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-2 * inset, -2 * inset}});
  GameObject* fill = Element(fillArea, "Fill", kStretch);
  auto* fillImage = fill->AddComponent<ui::Image>();
  fillImage->color = d.barFillColor;
  fillImage->cornerRadius = d.barSize.y / 2 - inset;
  fillImage->raycastTarget = false;
  auto* bar = barObject->AddComponent<ui::Slider>();
  bar->fillRect = fill->GetComponent<ui::RectTransform>();
  bar->interactable = false;
  bar->colors.disabledColor = bar->colors.normalColor;
  bar->targetGraphic = fillImage;

  auto* loader = root->AddComponent<LoaderController>();
  loader->mainPanel = overlay;
  loader->loaderImage = spinner;
  loader->progressBar = bar;
  loader->panelBackground = sky;
  loader->blockPanel = layer;
  loader->speed = d.speed;
  root->SetActive(true);
  return loader;
}

// ---- Brushes panel --------------------------------------------------------------------------

BrushesPanelController* InterfaceBuilder::BrushesPanel(GameObject* parent,
                                                       BrushDrawerFactory* factory,
                                                       GameObject* palette) {
  const BrushesPanelDesign& d = design_.brushesPanel;
  constexpr float kMargin = 16;
  const float height = d.buttonSize + 2 * d.padding;
  GameObject* panel = Element(parent, "Brushes Panel",
                              {{0, 0}, {1, 0}, {0, 0}, {kMargin, kMargin}, {-2 * kMargin, height}});
  if (palette) {
    auto* clear = panel->AddComponent<ClearOfRightStrip>();
    clear->strip = palette;
    clear->inset = PaletteWidth();
    clear->restingTop = kMargin + height;
  }
  panel->SetActive(false);  // closed until opened
  RoundedPanel(panel, d.panel);

  // The row scrolls between the two ends where the edge hints sit, so no brush button ever lies
  // under a hint: each takes the taps of its own place.
  const float hintWidth = kMinTouchTarget;
  GameObject* viewport = Element(panel, "Viewport",
                                 {{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-2 * hintWidth, 0}});
  viewport->AddComponent<ui::RectMask>();
  GameObject* content = Element(viewport, "Content", {{0, 0}, {0, 1}, {0, 0.5f}, {}, {0, 0}});
  auto* row = content->AddComponent<ui::HorizontalLayoutGroup>();
  row->spacing = d.spacing;
  row->padding = {d.padding / 2, d.padding / 2, d.padding, d.padding};
  row->childAlignment = ui::TextAnchor::MiddleLeft;
  row->fitWidth = true;
  auto* scroll = panel->AddComponent<ui::ScrollRect>();
  scroll->content = content->GetComponent<ui::RectTransform>();
  scroll->viewport = viewport->GetComponent<ui::RectTransform>();
  scroll->horizontal = true;
  scroll->vertical = false;

  // The button template: the touch target, the mark of the brush in use behind its tile (a
  // bright rounded plate that shows round the tile's edge), the tile, and the brush's icon.
  GameObject* tile = Element(Templates(), "Brush Button", {.size = {d.buttonSize, d.buttonSize}});
  auto* target = tile->AddComponent<ui::Image>();
  target->color = {1, 1, 1, 0};
  GameObject* markObject =
      Element(tile, "Selected", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {4, 4}});
  ui::Image* mark = RoundedPanel(
      markObject, {.color = d.selectedColor,
                   .cornerRadius = d.buttonSize * 0.3f,
                   .shadowColor = {d.selectedColor.r * 0.5f, d.selectedColor.g * 0.4f,
                                   d.selectedColor.b * 0.6f, 0.45f},
                   .shadowBlur = 12,
                   .shadowOffset = {0, -4}});
  mark->raycastTarget = false;
  mark->SetEnabled(false);
  GameObject* face = Element(tile, "Tile", kStretch);
  ui::Image* tileImage = nullptr;
  if (d.tile) {
    tileImage = Decoration(face, SpriteOf(d.tile));
  } else {
    tileImage = face->AddComponent<ui::Image>();
    tileImage->cornerRadius = d.buttonSize * 0.22f;
    tileImage->raycastTarget = false;
  }
  auto* button = tile->AddComponent<ui::Button>();
  button->targetGraphic = tileImage;
  button->colors.pressedColor = design_.pressedColor;
  GameObject* icon = Element(tile, "Icon", {.position = {0, 3}, .size = {d.iconSize, d.iconSize}});
  ui::Image* iconImage = Decoration(icon, nullptr);
  auto* item = tile->AddComponent<ToolbarButtom>();
  item->targetButton = button;
  item->buttonImage = iconImage;
  item->selectedMark = mark;

  // The edge hints, one at each end beside the row: a round arrow, and a soft fade of the
  // brushes into the panel's colour just inside the row's edge (a picture only: the brushes
  // under it still take their taps).
  const float fadeWidth = d.buttonSize * 0.4f;
  auto hint = [&](const char* name, bool right) {
    GameObject* o = Element(panel, name,
                            {{right ? 1.0f : 0.0f, 0},
                             {right ? 1.0f : 0.0f, 1},
                             {right ? 1.0f : 0.0f, 0.5f},
                             {},
                             {hintWidth, 0}});
    auto* area = o->AddComponent<ui::Image>();
    area->color = {1, 1, 1, 0};  // the whole end takes the tap
    GameObject* fadeObject = Element(o, "Fade",
                                     {{right ? 0.0f : 1.0f, 0},
                                      {right ? 0.0f : 1.0f, 1},
                                      {right ? 1.0f : 0.0f, 0.5f},
                                      {},
                                      {fadeWidth, -d.padding}});
    Decoration(fadeObject,
               Sprite::Create(EdgeFade(d.panel.color, right, {fadeWidth, height})))
        ->preserveAspect = false;
    auto* b = o->AddComponent<ui::Button>();
    const float disc = std::min(hintWidth * 0.7f, d.buttonSize * 0.6f);
    GameObject* discObject = Element(o, "Disc", {.size = {disc, disc}});
    ui::Image* discImage = RoundedPanel(discObject, {.color = d.hintColor,
                                                     .cornerRadius = disc / 2,
                                                     .shadowColor = {0.1f, 0.08f, 0.3f, 0.35f},
                                                     .shadowBlur = 10,
                                                     .shadowOffset = {0, -3}});
    discImage->raycastTarget = false;
    b->targetGraphic = discImage;
    b->colors.pressedColor = design_.pressedColor;
    GameObject* arrow =
        Element(discObject, "Arrow", {{0.2f, 0.2f}, {0.8f, 0.8f}, {0.5f, 0.5f}, {}, {}});
    Decoration(arrow, Sprite::Create(Chevron(right)));
    o->SetActive(false);
    return b;
  };
  ui::Button* moreLeft = hint("brushesMoreLeft", false);
  ui::Button* moreRight = hint("brushesMoreRight", true);

  auto* controller = panel->AddComponent<BrushesPanelController>();
  controller->moreLeft = moreLeft;
  controller->moreRight = moreRight;
  // A brush is in view when it is clear of the fades too.
  controller->edgeMargin = fadeWidth;
  controller->brushDrawerFactory = factory;
  controller->delayBeforeClose = d.delayBeforeClose;
  controller->selectableItemTemplate = item;
  controller->itemsContentRoot = content;
  if (d.animation) panel->AddComponent<Animated>()->animationAsset = d.animation;
  return controller;
}

// ---- Palette --------------------------------------------------------------------------------

float InterfaceBuilder::PaletteWidth() const {
  const PaletteDesign& d = design_.palette;
  const auto columns = static_cast<float>(d.columns);
  return columns * d.swatchSize + (columns - 1) * d.spacing + 2 * d.padding + d.margin;
}

ColorsPaletteController* InterfaceBuilder::Palette(GameObject* parent) {
  const PaletteDesign& d = design_.palette;
  const float width = PaletteWidth() - d.margin;
  GameObject* palette = Element(
      parent, "Palette", {{1, 0}, {1, 1}, {1, 0.5f}, {-d.margin, 0}, {width, -2 * d.margin}});
  palette->SetActive(false);
  RoundedPanel(palette, d.panel);

  GameObject* previewObject =
      Element(palette, "Current Colour",
              {{0, 1}, {1, 1}, {0.5f, 1}, {0, -d.padding}, {-2 * d.padding, d.previewHeight}});
  auto* preview = previewObject->AddComponent<ui::Image>();
  preview->cornerRadius = d.previewHeight / 2;
  preview->shadowColor = {0.1f, 0.08f, 0.3f, 0.25f};
  preview->shadowBlur = 8;
  preview->shadowOffset = {0, -3};
  preview->raycastTarget = false;

  const float top = d.padding + d.previewHeight + d.spacing + 2;
  GameObject* swatches =
      Element(palette, "Swatches",
              {{0, 0}, {1, 1}, {0.5f, 0}, {0, d.padding / 2}, {0, -(top + d.padding / 2)}});
  swatches->AddComponent<ui::RectMask>();
  GameObject* content = Element(swatches, "Content", {{0, 1}, {1, 1}, {0.5f, 1}, {}, {0, 0}});
  auto* grid = content->AddComponent<ui::GridLayoutGroup>();
  grid->cellSize = {d.swatchSize, d.swatchSize};
  grid->spacing = {d.spacing, d.spacing};
  grid->constraint = ui::GridConstraint::FixedColumnCount;
  grid->constraintCount = d.columns;
  grid->childAlignment = ui::TextAnchor::UpperCenter;
  grid->padding = {0, 0, d.padding / 2, d.padding / 2};
  grid->fitHeight = true;
  auto* scroll = palette->AddComponent<ui::ScrollRect>();
  scroll->content = content->GetComponent<ui::RectTransform>();
  scroll->viewport = swatches->GetComponent<ui::RectTransform>();
  scroll->horizontal = false;
  scroll->vertical = true;

  // The swatch template: a disc tinted with its colour that is its own button, its shine, and
  // the ring shown while it is selected.
  GameObject* swatch = Element(Templates(), "Swatch", {.size = {d.swatchSize, d.swatchSize}});
  ui::Image* disc = Picture(swatch, SpriteOf(d.swatch));
  auto* button = swatch->AddComponent<ui::Button>();
  button->targetGraphic = disc;
  button->colors.pressedColor = design_.pressedColor;
  if (d.shine) Decoration(Element(swatch, "Shine", kStretch), SpriteOf(d.shine));
  ui::Image* ring = Decoration(Element(swatch, "Ring", kStretch), SpriteOf(d.ring));
  ring->SetEnabled(false);
  auto* item = swatch->AddComponent<PaletteColorItem>();
  item->targetButton = button;
  item->highlightedImage = ring;

  ui::Button* showButton = PictureButton(parent, "Show Palette", d.showButton, d.showButtonSize);
  ui::Pin(&showButton->gameObject(), {1, 0.5f}, {1, 0.5f}, {-d.margin, 0});
  showButton->gameObject().SetActive(false);

  auto* fitter = palette->AddComponent<PaletteHeightFitter>();
  fitter->content = content;
  fitter->columns = d.columns;
  fitter->cell = d.swatchSize;
  fitter->spacing = d.spacing;
  fitter->extra = top + d.padding / 2 + d.padding;

  auto* animated = palette->AddComponent<Animated>();
  animated->animationAsset = d.slideIn;
  animated->backwardAnimationAsset = d.slideOut;
  animated->supportsBackwardsAnimation = d.slideOut != nullptr;

  auto* controller = palette->AddComponent<ColorsPaletteController>();
  controller->selectableItemTemplate = item;
  controller->itemsContentRoot = content;
  controller->animatedPalette = animated;
  controller->currentColorImage = preview;
  controller->showBtn = showButton;
  platform::Ref<ColorsPaletteController> ref(controller);
  showButton->onClick.AddListener([ref] {
    if (ColorsPaletteController* p = ref.Get()) p->ShowIfSupported();
  });
  palette->SetActive(true);
  return controller;
}

// ---- The keep moment ------------------------------------------------------------------------

KeepFlight* InterfaceBuilder::KeepFlightLayer(GameObject* parent) {
  GameObject* root = Element(parent, "Keep Flight", kStretch);
  GameObject* cardObject = Element(root, "Card", {.size = {100, 100}});
  ui::Image* card = RoundedPanel(cardObject, {.cornerRadius = 22,
                                              .shadowColor = {0.12f, 0.08f, 0.3f, 0.4f},
                                              .shadowBlur = 22,
                                              .shadowOffset = {0, -8}});
  card->raycastTarget = false;
  GameObject* shot =
      Element(cardObject, "Snapshot", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-18, -18}});
  auto* snapshot = shot->AddComponent<ui::Image>();
  snapshot->raycastTarget = false;
  cardObject->SetActive(false);
  auto* flight = root->AddComponent<KeepFlight>();
  flight->card = cardObject->GetComponent<ui::RectTransform>();
  flight->snapshot = snapshot;
  return flight;
}

}  // namespace plimsy
