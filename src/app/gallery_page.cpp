#include "app/gallery_page.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "interface/screen_widgets.h"
#include "interface/animated.h"
#include "interface/design_fields.h"
#include "ui/ui_elements.h"
#include "util/json_reader.h"

namespace plimsy {

using platform::GameObject;
namespace ui = platform::ui;
using ui::Element;
using ui::kStretch;
using ui::Place;

// ---- Designer data ----------------------------------------------------------------------------

namespace {

std::string Words(const JsonValue& v, std::string_view key, std::string fallback) {
  std::string text = v.String(key, std::move(fallback));
  if (text.size() > 200) v.Fail(key, "keep it short: at most 200 bytes");
  return text;
}

GalleryDesign Read(const JsonDocument& doc, const TextureSource& pictures) {
  GalleryDesign d;
  const JsonValue root = doc.Root();
  RefuseUnknown(root, {"page", "grid", "empty", "deleteDialog", "cannotDeleteDialog"});
  {
    const JsonValue p = root["page"];
    RefuseUnknown(p, {"background", "backgroundPicture", "title", "titleSize", "topBar", "margin",
                      "backButton", "backButtonSize"});
    auto& o = d.page;
    o.background = p.ColorValue("background", o.background);
    o.backgroundPicture = ReadPicture(p, "backgroundPicture", pictures, true);
    o.title = Words(p, "title", o.title);
    o.titleSize = p.Int("titleSize", o.titleSize, 12, 200);
    o.margin = p.Float("margin", o.margin, 0, 400);
    o.backButton = ReadPicture(p, "backButton", pictures);
    o.backButtonSize = TouchTarget(p, "backButtonSize", o.backButtonSize);
    o.topBar = p.Float("topBar", o.topBar, 0, 800);
    if (o.topBar < o.backButtonSize + o.margin)
      p.Fail("topBar", "must hold the back button and its margin (" +
                           std::to_string(static_cast<int>(o.backButtonSize + o.margin)) +
                           " units)");
  }
  {
    const JsonValue g = root["grid"];
    RefuseUnknown(
        g, {"tileWidth", "spacing", "padding", "pictureInset", "maxColumns", "maxTileHeightShare",
            "tile", "placeholderColor", "placeholder", "deleteButton", "deleteButtonSize",
            "riseFrom", "riseDuration", "riseStagger", "riseEase", "pictureFade"});
    auto& o = d.grid;
    o.tileWidth = TouchTarget(g, "tileWidth", o.tileWidth);
    o.spacing = g.Float("spacing", o.spacing, 0, 400);
    o.padding = g.Float("padding", o.padding, 0, 400);
    o.deleteButtonSize = TouchTarget(g, "deleteButtonSize", o.deleteButtonSize);
    o.pictureInset = g.Float("pictureInset", o.pictureInset, 0, o.tileWidth / 4);
    o.maxColumns = g.Int("maxColumns", o.maxColumns, 1, 24);
    o.maxTileHeightShare = g.Float("maxTileHeightShare", o.maxTileHeightShare, 0.1f, 1);
    o.tile = ReadPanel(g, "tile", o.tile);
    o.placeholderColor = g.ColorValue("placeholderColor", o.placeholderColor);
    o.placeholder = ReadPicture(g, "placeholder", pictures);
    o.deleteButton = ReadPicture(g, "deleteButton", pictures);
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
  {
    const JsonValue e = root["empty"];
    RefuseUnknown(
        e, {"picture", "pictureSize", "text", "textSize", "backButton", "bobHeight", "bobDuration",
            "newPageButton", "newPageText", "newPageColor", "newPageSize", "newPageWidth"});
    auto& o = d.empty;
    o.picture = ReadPicture(e, "picture", pictures);
    o.pictureSize = ReadSize(e, "pictureSize", o.pictureSize, 5000);
    o.text = Words(e, "text", o.text);
    o.textSize = e.Int("textSize", o.textSize, 12, 200);
    o.backButton = ReadPicture(e, "backButton", pictures);
    o.bobHeight = e.Float("bobHeight", o.bobHeight, 0, 400);
    o.bobDuration = e.Float("bobDuration", o.bobDuration, 0, 30);
    o.newPageButton = ReadPicture(e, "newPageButton", pictures, true);
    o.newPageText = Words(e, "newPageText", o.newPageText);
    o.newPageColor = e.ColorValue("newPageColor", o.newPageColor);
    o.newPageSize = TouchTarget(e, "newPageSize", o.newPageSize);
    o.newPageWidth = e.Float("newPageWidth", o.newPageWidth, o.newPageSize, 2000);
  }
  d.deleteDialog = root.String("deleteDialog", d.deleteDialog);
  if (d.deleteDialog.empty()) root.Fail("deleteDialog", "must name a dialog");
  d.cannotDeleteDialog = root.String("cannotDeleteDialog", d.cannotDeleteDialog);
  if (d.cannotDeleteDialog.empty()) root.Fail("cannotDeleteDialog", "must name a dialog");
  return d;
}

// ---- Building ---------------------------------------------------------------------------------

GameObject* SafeArea(GameObject* parent, std::string name) {
  GameObject* o = Element(parent, std::move(name), kStretch);
  o->AddComponent<ui::SafeAreaFitter>();
  return o;
}

// The soft page colour with its picture over it; it takes the touches that miss everything
// else, so nothing behind the gallery (the board) reacts.
void Background(GameObject* o, const GalleryDesign& d, InterfaceBuilder& builder) {
  auto* colour = o->AddComponent<ui::Image>();
  colour->color = d.page.background;
  if (d.page.backgroundPicture) {
    GameObject* picture = Element(o, "Background Picture", kStretch);
    auto* image = picture->AddComponent<ui::Image>();
    image->sprite = builder.SpriteOf(d.page.backgroundPicture);
    image->raycastTarget = false;
  }
}

ui::Button* BackButton(GameObject* parent, std::string name, const PictureRef& picture,
                       const GalleryDesign& d, InterfaceBuilder& builder) {
  ui::Button* button =
      builder.PictureButton(parent, std::move(name), picture, d.page.backButtonSize);
  ui::Pin(&button->gameObject(), {0, 1}, {0, 1},
          {d.page.margin, -(d.page.topBar - d.page.backButtonSize) / 2});
  return button;
}

DrawingItem* TileTemplate(InterfaceBuilder& builder, const GalleryDesign& d) {
  const auto& g = d.grid;
  // The tile is the touch target, laid out by the grid; its card (what shows) can move inside
  // it without the tile leaving its cell.
  GameObject* tile = Element(builder.Templates(), "Drawing", {.size = {g.tileWidth, g.tileWidth}});
  auto* hit = tile->AddComponent<ui::Image>();
  hit->color = {1, 1, 1, 0};
  GameObject* cardObject = Element(tile, "Card", kStretch);
  ui::Image* card = ui::RoundedPanel(cardObject, g.tile);
  card->raycastTarget = false;
  auto* button = tile->AddComponent<ui::Button>();
  button->targetGraphic = card;
  button->colors.pressedColor = builder.design().pressedColor;

  const float inset = g.pictureInset;
  const Place inside{{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-2 * inset, -2 * inset}};
  GameObject* placeholder = Element(cardObject, "Placeholder", inside);
  auto* quiet = placeholder->AddComponent<ui::Image>();
  quiet->color = g.placeholderColor;
  quiet->cornerRadius = std::max(0.0f, g.tile.cornerRadius - inset);
  quiet->raycastTarget = false;
  GameObject* sign =
      Element(placeholder, "Sign", {{0.3f, 0.2f}, {0.7f, 0.8f}, {0.5f, 0.5f}, {}, {}});
  ui::Decoration(sign, builder.SpriteOf(g.placeholder));

  GameObject* picture = Element(cardObject, "Picture", inside);
  auto* image = picture->AddComponent<ui::Image>();
  image->preserveAspect = false;
  image->raycastTarget = false;
  image->SetEnabled(false);

  ui::Button* remove =
      builder.PictureButton(cardObject, "Delete", g.deleteButton, g.deleteButtonSize);
  // On the card's corner, a little outside it, so it reads as the tile's own control.
  const float overhang = std::min(g.deleteButtonSize * 0.2f, g.spacing * 0.45f);
  ui::Pin(&remove->gameObject(), {1, 1}, {0.5f, 0.5f},
          {-(g.deleteButtonSize / 2 - overhang), -(g.deleteButtonSize / 2 - overhang)});

  auto* item = tile->AddComponent<DrawingItem>();
  item->targetButton = button;
  item->drawingImage = image;
  item->deleteButton = remove;
  item->placeholder = placeholder;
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

  // The page: background, then the title and the scrolling grid inside the safe area.
  GameObject* page = Element(root, "Gallery Page", kStretch);
  Background(page, d, builder);
  GameObject* safe = SafeArea(page, "Safe Area");
  GameObject* title = Element(safe, "Title",
                              {{0, 1},
                               {1, 1},
                               {0.5f, 1},
                               {0, 0},
                               {-2 * (d.page.margin + d.page.backButtonSize + 16), d.page.topBar}});
  builder.Label(title, d.page.title, d.page.titleSize);

  GameObject* drawings =
      Element(safe, "Drawings",
              {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, -d.page.topBar / 2}, {0, -d.page.topBar}});
  GameObject* viewport = Element(drawings, "Viewport", kStretch);
  viewport->AddComponent<ui::RectMask>();
  // Invisible, but it catches drags that start between the tiles.
  auto* catcher = viewport->AddComponent<ui::Image>();
  catcher->color = {1, 1, 1, 0};
  GameObject* content = Element(viewport, "Content", {{0, 1}, {1, 1}, {0.5f, 1}, {}, {0, 0}});
  auto* grid = content->AddComponent<GalleryGrid>();
  grid->tileWidth = d.grid.tileWidth;
  grid->spacing = d.grid.spacing;
  grid->padding = {d.grid.padding, d.grid.padding,
                   std::max(d.grid.padding, d.grid.deleteButtonSize * 0.25f), d.grid.padding + 16};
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
  GameObject* backArea = SafeArea(root, "Gallery Back");
  out.backFromMyCreationButton =
      BackButton(backArea, "backFromMyCreationButton", d.page.backButton, d, builder);

  // The empty gallery: in front of the page and its back control.
  GameObject* empty = Element(root, "Empty Gallery", kStretch);
  Background(empty, d, builder);
  GameObject* emptySafe = SafeArea(empty, "Safe Area");
  const float textHeight = static_cast<float>(d.empty.textSize) * 2.2f;
  // The picture, the words and the pill, one block in the middle.
  const bool pill = static_cast<bool>(d.empty.newPageButton);
  const float pillRoom = pill ? d.empty.newPageSize + 20 : 0;
  const float block = d.empty.pictureSize.y + textHeight + pillRoom;
  const float pictureY = block / 2 - d.empty.pictureSize.y / 2;
  GameObject* middle =
      Element(emptySafe, "Middle",
              {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, -d.page.topBar / 2 + 10}, {0, -d.page.topBar}});
  GameObject* picture =
      Element(middle, "Picture",
              {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, pictureY}, d.empty.pictureSize});
  auto* pictureImage = picture->AddComponent<ui::Image>();
  pictureImage->sprite = builder.SpriteOf(d.empty.picture);
  pictureImage->preserveAspect = true;
  pictureImage->raycastTarget = false;
  if (d.empty.bobDuration > 0 && d.empty.bobHeight > 0) {
    // It floats gently up and down: a move, not a change of size, so its prepared picture is
    // drawn the fast way all the while.
    auto bob = std::make_shared<AnimationAsset>();
    bob->name = "EmptyGalleryBob";
    bob->animateWhenActivated = true;
    bob->animateScale = false;
    bob->animatePosition = true;
    bob->direction = MoveDirection::Vertical;
    bob->positionFromValue = pictureY + d.empty.bobHeight;
    bob->positionDuration = d.empty.bobDuration;
    bob->positionEase = platform::Ease::InOutSine;
    bob->loop = true;
    bob->loopType = platform::LoopType::Yoyo;
    picture->AddComponent<Animated>()->animationAsset = bob;
  }
  GameObject* words = Element(middle, "Text",
                              {{0, 0.5f},
                               {1, 0.5f},
                               {0.5f, 1},
                               {0, pictureY - d.empty.pictureSize.y / 2 + 8},
                               {-2 * d.page.margin, textHeight}});
  builder.Label(words, d.empty.text, d.empty.textSize);
  if (pill) {
    // A bright pill that starts a page straight away: its picture, then its words.
    const float h = d.empty.newPageSize;
    GameObject* o =
        Element(middle, "emptyGalleryNewPage",
                {.position = {0, -block / 2 + h / 2}, .size = {d.empty.newPageWidth, h}});
    out.emptyGalleryNewPage =
        BuildPill(o, builder, h, d.empty.newPageColor, d.empty.newPageButton, d.empty.newPageText,
                  static_cast<int>(h * 0.36f), ui::HorizontalWrapMode::Wrap);
  }
  out.backFromEmptyMyCreation =
      BackButton(emptySafe, "backFromEmptyMyCreation", d.empty.backButton, d, builder);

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
