#include "app/gallery_page.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "interface/animated.h"
#include "interface/design_fields.h"
#include "interface/element_builder.h"
#include "ui/ui_elements.h"
#include "util/json_reader.h"

namespace plimsy {

using platform::GameObject;
namespace ui = platform::ui;
using ui::Element;
using ui::kStretch;

// ---- Designer data ----------------------------------------------------------------------------

namespace {

// The elements have no named animations: the empty gallery's bob is its own (below).
const InterfaceDesign& NoAnimations() {
  static const InterfaceDesign design;
  return design;
}

// The element `name` of `element`, of kind `kind`, or an AssetError on `key`.
void Require(const JsonValue& root, std::string_view key, const ElementDesign& element,
             const std::string& name, ElementKind kind) {
  const ElementDesign* found = FindElement(element, name);
  if (!found) root.Fail(key, "has no element named \"" + name + "\"");
  if (found->kind != kind) root.Fail(key, "\"" + name + "\" is not of the kind the gallery needs");
}

GalleryDesign Read(const JsonDocument& doc, const TextureSource& pictures) {
  GalleryDesign d;
  const JsonValue root = doc.Root();
  RefuseUnknown(root, {"grid", "page", "back", "empty", "emptyBob", "tile", "deleteDialog",
                       "cannotDeleteDialog"});
  {
    const JsonValue g = root["grid"];
    RefuseUnknown(g, {"tileWidth", "spacing", "padding", "pictureInset", "maxColumns",
                      "maxTileHeightShare", "riseFrom", "riseDuration", "riseStagger", "riseEase",
                      "pictureFade"});
    auto& o = d.grid;
    o.tileWidth = TouchTarget(g, "tileWidth", o.tileWidth);
    o.spacing = g.Float("spacing", o.spacing, 0, 400);
    o.padding = g.Float("padding", o.padding, 0, 400);
    o.pictureInset = g.Float("pictureInset", o.pictureInset, 0, o.tileWidth / 4);
    o.maxColumns = g.Int("maxColumns", o.maxColumns, 1, 24);
    o.maxTileHeightShare = g.Float("maxTileHeightShare", o.maxTileHeightShare, 0.1f, 1);
    o.riseFrom = g.Float("riseFrom", o.riseFrom, 0, 2000);
    o.riseDuration = g.Float("riseDuration", o.riseDuration, 0, 10);
    o.riseStagger = g.Float("riseStagger", o.riseStagger, 0, 2);
    if (g.Has("riseEase")) {
      std::string error;
      std::optional<platform::Ease> ease = platform::ParseEase(g.RequireString("riseEase"), &error);
      if (!ease) g.Fail("riseEase", error);
      o.riseEase = *ease;
    }
    o.pictureFade = g.Float("pictureFade", o.pictureFade, 0, 10);
  }
  d.page = ReadElement(root["page"], NoAnimations(), pictures);
  Require(root, "page", d.page, "Drawings", ElementKind::Frame);
  d.back = ReadElement(root["back"], NoAnimations(), pictures);
  Require(root, "back", d.back, "backFromMyCreationButton", ElementKind::PictureButton);
  d.empty = ReadElement(root["empty"], NoAnimations(), pictures);
  Require(root, "empty", d.empty, "Picture", ElementKind::Picture);
  Require(root, "empty", d.empty, "backFromEmptyMyCreation", ElementKind::PictureButton);
  if (FindElement(d.empty, "emptyGalleryNewPage"))
    Require(root, "empty", d.empty, "emptyGalleryNewPage", ElementKind::Pill);
  if (std::optional<JsonValue> bob = root.Find("emptyBob")) {
    RefuseUnknown(*bob, {"height", "duration"});
    d.emptyBob.height = bob->Float("height", d.emptyBob.height, 0, 400);
    d.emptyBob.duration = bob->Float("duration", d.emptyBob.duration, 0, 30);
  }
  d.tile = ReadElement(root["tile"], NoAnimations(), pictures);
  Require(root, "tile", d.tile, "Card", ElementKind::Card);
  Require(root, "tile", d.tile, "Placeholder", ElementKind::Card);
  Require(root, "tile", d.tile, "Picture", ElementKind::Slot);
  Require(root, "tile", d.tile, "Delete", ElementKind::PictureButton);
  d.deleteDialog = root.String("deleteDialog", d.deleteDialog);
  if (d.deleteDialog.empty()) root.Fail("deleteDialog", "must name a dialog");
  d.cannotDeleteDialog = root.String("cannotDeleteDialog", d.cannotDeleteDialog);
  if (d.cannotDeleteDialog.empty()) root.Fail("cannotDeleteDialog", "must name a dialog");
  return d;
}

// ---- Building ---------------------------------------------------------------------------------

GameObject* Named(const NamedElements& named, const std::string& name) {
  auto it = named.find(name);
  return it == named.end() ? nullptr : it->second.Get();
}

// The page's controls, by their names in gallery.json; the shell binds them to its flows.
struct ControlSlot {
  const char* name;
  ui::Button* GalleryPage::*button;
};
constexpr ControlSlot kControls[] = {
    {"backFromMyCreationButton", &GalleryPage::backFromMyCreationButton},
    {"backFromEmptyMyCreation", &GalleryPage::backFromEmptyMyCreation},
    {"emptyGalleryNewPage", &GalleryPage::emptyGalleryNewPage},  // optional
};

DrawingItem* TileTemplate(InterfaceBuilder& builder, const GalleryDesign& d) {
  // The tile is the touch target, laid out by the grid; its card (what shows) can move inside
  // it without the tile leaving its cell.
  NamedElements named;
  ElementBuilder elements(builder, "gallery.json", named);
  GameObject* tile = elements.Build(builder.Templates(), d.tile);
  ui::RectOf(tile)->sizeDelta = {d.grid.tileWidth, d.grid.tileWidth};
  GameObject* cardObject = Named(named, "Card");
  auto* button = tile->AddComponent<ui::Button>();
  button->targetGraphic = cardObject->GetComponent<ui::Image>();
  button->colors.pressedColor = builder.design().pressedColor;

  auto* item = tile->AddComponent<DrawingItem>();
  item->targetButton = button;
  item->drawingImage = Named(named, "Picture")->GetComponent<ui::Image>();
  item->deleteButton = Named(named, "Delete")->GetComponent<ui::Button>();
  item->placeholder = Named(named, "Placeholder");
  item->card = cardObject->GetComponent<ui::RectTransform>();
  item->loadPictureOnInitialize = false;
  return item;
}

}  // namespace

GalleryDesign GalleryDesign::Load(const std::string& assetsDir, const TextureSource& pictures) {
  JsonDocument doc = JsonDocument::Load(assetsDir + "/gallery.json", "gallery.json");
  return Read(doc, pictures);
}

GalleryDesign GalleryDesign::Parse(std::string json, const std::string& displayName,
                                   const TextureSource& pictures) {
  JsonDocument doc = JsonDocument::Parse(std::move(json), displayName);
  return Read(doc, pictures);
}

GalleryPage BuildGalleryPage(GameObject* parent, InterfaceBuilder& builder,
                             const GalleryDesign& d) {
  GalleryPage out;
  GameObject* root = Element(parent, "Gallery", kStretch);
  NamedElements named;
  ElementBuilder elements(builder, "gallery.json", named);

  // The page: background, then the title and the scrolling grid inside the safe area.
  GameObject* page = elements.Build(root, d.page);
  GameObject* drawings = Named(named, "Drawings");
  GameObject* viewport = Element(drawings, "Viewport", kStretch);
  viewport->AddComponent<ui::RectMask>();
  // Invisible, but it catches drags that start between the tiles.
  auto* catcher = viewport->AddComponent<ui::Image>();
  catcher->color = {1, 1, 1, 0};
  GameObject* content = Element(viewport, "Content", {{0, 1}, {1, 1}, {0.5f, 1}, {}, {0, 0}});
  auto* grid = content->AddComponent<GalleryGrid>();
  grid->tileWidth = d.grid.tileWidth;
  grid->spacing = d.grid.spacing;
  // Room under the last row for the delete buttons that stick out of the tiles' corners.
  const float deleteSize = FindElement(d.tile, "Delete")->size;
  grid->padding = {d.grid.padding, d.grid.padding, std::max(d.grid.padding, deleteSize * 0.25f),
                   d.grid.padding + 16};
  grid->pictureInset = d.grid.pictureInset;
  grid->maxColumns = d.grid.maxColumns;
  grid->maxTileHeightShare = d.grid.maxTileHeightShare;
  grid->viewport = viewport->GetComponent<ui::RectTransform>();
  auto* scroll = drawings->AddComponent<ui::ScrollRect>();
  scroll->content = content->GetComponent<ui::RectTransform>();
  scroll->viewport = viewport->GetComponent<ui::RectTransform>();
  scroll->horizontal = false;
  scroll->vertical = true;

  // The back control lies outside the page, so the gallery shows and hides it on its own.
  elements.Build(root, d.back);

  // The empty gallery: in front of the page and its back control.
  GameObject* empty = elements.Build(root, d.empty);
  GameObject* picture = Named(named, "Picture");
  if (d.emptyBob.duration > 0 && d.emptyBob.height > 0) {
    // It floats gently up and down: a move, not a change of size, so its prepared picture is
    // drawn the fast way all the while.
    auto bob = std::make_shared<AnimationAsset>();
    bob->name = "EmptyGalleryBob";
    bob->animateWhenActivated = true;
    bob->animateScale = false;
    bob->animatePosition = true;
    bob->direction = MoveDirection::Vertical;
    bob->positionFromValue = ui::RectOf(picture)->anchoredPosition.y + d.emptyBob.height;
    bob->positionDuration = d.emptyBob.duration;
    bob->positionEase = platform::Ease::InOutSine;
    bob->loop = true;
    bob->loopType = platform::LoopType::Yoyo;
    picture->AddComponent<Animated>()->animationAsset = bob;
  }
  for (const ControlSlot& c : kControls)
    if (GameObject* o = Named(named, c.name)) out.*c.button = o->GetComponent<ui::Button>();

  auto* gallery = root->AddComponent<GalleryController>();
  gallery->selectableItemTemplate = TileTemplate(builder, d);
  gallery->itemsContentRoot = content;
  gallery->mainPanel = page;
  gallery->backButton = &out.backFromMyCreationButton->gameObject();
  gallery->onEmptyGalleryPanel = empty;
  gallery->scrollView = scroll;
  gallery->grid = grid;
  gallery->riseFrom = d.grid.riseFrom;
  gallery->riseDuration = d.grid.riseDuration;
  gallery->riseStagger = d.grid.riseStagger;
  gallery->riseEase = d.grid.riseEase;
  gallery->pictureFade = d.grid.pictureFade;

  // The dialog, in front of the page, with the names the trace prints.
  DialogController* dialog = builder.Dialog(parent, d.deleteDialog);
  dialog->gameObject().SetName("deleteDialog");
  NameDialogButtons(dialog, "deleteDialog");
  gallery->deleteDialogController = dialog;

  // The message for a delete that failed, in front of the delete dialog.
  DialogController* cannotDelete = builder.Dialog(parent, d.cannotDeleteDialog);
  cannotDelete->gameObject().SetName("cannotDeleteDialog");
  NameDialogButtons(cannotDelete, "cannotDeleteDialog");
  gallery->cannotDeleteDialogController = cannotDelete;
  out.cannotDeleteDialog = cannotDelete;

  gallery->Hide();
  out.gallery = gallery;
  out.deleteDialog = dialog;
  return out;
}

}  // namespace plimsy
