// The image picker's panel (ui/photo_picker.h): a dimmed backdrop, a card with the title, a
// scrolling grid of rounded thumbnails and a round cancel control. Listing and thumbnails come
// from the picture workers and are taken in each frame's update.
//
// The grid is virtual: the content of the scroll view is as tall as all the rows, but only the
// rows in and next to the view have tiles, so a thousand pictures cost a few dozen objects.
#include <algorithm>
#include <cmath>

#include "ui/photo_picker/gallery_state.h"
#include "ui/photo_picker/picker_icons.h"
#include "ui/ui_elements.h"
#include "platform/texture.h"

namespace plimsy::platform {
namespace {

// Colours of the panel: a calm violet dusk behind a warm white card.
constexpr Color kBackdrop{0.16f, 0.10f, 0.30f, 0.55f};
constexpr Color kCard{1.0f, 0.98f, 0.94f, 1};
constexpr Color kInk{0.36f, 0.24f, 0.56f, 1};
constexpr Color kQuietInk{0.50f, 0.44f, 0.62f, 1};
constexpr Color kTile{1, 1, 1, 1};
constexpr Color kWaiting{0.90f, 0.86f, 0.97f, 1};
constexpr Color kBroken{0.91f, 0.90f, 0.92f, 1};
constexpr Color kCancel{1.0f, 0.45f, 0.45f, 1};
constexpr Color kEmptyIcon{0.76f, 0.69f, 0.92f, 1};
constexpr Color kShadow{0.2f, 0.12f, 0.35f, 0.22f};

// Sizes in canvas units (the canvas is scaled against 1280 x 800).
constexpr float kMargin = 28;            // screen edge to card
constexpr float kCardRadius = 40;        // card corners
constexpr float kPad = 32;               // card edge to its contents
constexpr float kHeader = 124;           // title row
constexpr float kHintRow = 64;           // the drop hint below the grid
constexpr float kButton = 96;            // the round cancel control
constexpr float kGap = 26;               // between tiles
constexpr float kEdge = 14;              // content edge to the tiles: room for their shadows
constexpr float kMinTile = 180;          // tiles are at least this big ...
constexpr float kMaxTile = 260;          // ... and at most this big
constexpr float kTileInset = 10;         // tile edge to its thumbnail
constexpr float kTileRadius = 28;        // tile corners
constexpr int kSpareRows = 1;            // rows with tiles above and below the view
constexpr int kWaitingRows = 3;          // thumbnails still wanted this far outside the view
constexpr size_t kKeptThumbnails = 120;  // a few screens' worth

ui::RectTransform* Rt(GameObject* o) {
  return ui::RectOf(o);
}

// Places an element by its bottom-left corner inside its parent's bottom-left corner.
void Place(GameObject* o, float x, float y, float w, float h) {
  ui::RectTransform* rt = Rt(o);
  rt->anchorMin = rt->anchorMax = {0, 0};
  rt->pivot = {0, 0};
  rt->anchoredPosition = {x, y};
  rt->sizeDelta = {w, h};
}

GameObject* MakeText(const std::string& name, GameObject* parent, const std::string& text, int size,
                     Color color, ui::FontStyle style = ui::FontStyle::Normal) {
  GameObject* o = ui::CreateUiObject(name, parent);
  ui::Words(o, text, size, color, style);
  return o;
}

ui::Image* RoundedBox(GameObject* o, Color color, float radius, float shadowBlur,
                      Vector2 shadowOffset, Color shadow) {
  return ui::RoundedPanel(o, {.color = color,
                              .cornerRadius = radius,
                              .shadowColor = shadow,
                              .shadowBlur = shadowBlur,
                              .shadowOffset = shadowOffset});
}

}  // namespace

PickerPanel::PickerPanel(const PickerPanel& other) : Component(other) {}

PickerPanel* PickerPanel::Open(std::weak_ptr<Gallery::State> gallery, const std::string& title,
                               const std::string& folder, PictureFilter filter) {
  ui::Canvas* canvas = ui::CreateCanvas("Picker");
  canvas->sortingOrder = kPickerSortingOrder;
  canvas->referenceResolution = {1280, 800};
  canvas->matchWidthOrHeight = 0.5f;
  PickerPanel* panel = canvas->gameObject().AddComponent<PickerPanel>();
  panel->gallery_ = std::move(gallery);
  panel->folder_ = folder;
  panel->filter_ = filter;
  panel->Build(title);

  // The listing runs on a worker; each picture found is handed over under the lock.
  auto listing = std::make_shared<Listing>();
  panel->listing_ = listing;
  if (auto state = panel->gallery_.lock()) {
    panel->listingCancel_ = state->Post(
        PictureWorkers::Lane::Listing,
        [listing, folder, filter](const std::atomic<bool>& cancelled) {
          try {
            ListPictures(folder, kMaxPickerPictures, &cancelled, [&](const PictureEntry& e) {
              if (!filter.Accepts(e.format)) return;
              std::lock_guard lock(listing->mutex);
              listing->found.push_back(e);
            });
          } catch (...) {
            // Out of memory in a giant folder: what was found so far is shown.
          }
          std::lock_guard lock(listing->mutex);
          listing->finished = true;
        });
  } else {
    listing->finished = true;
  }
  // Laid out at once: the panel may open after this frame's update (from a task resumed in
  // step 4) and is drawn in step 6 all the same.
  panel->Refresh();
  return panel;
}

void PickerPanel::Build(const std::string& title) {
  GameObject* root = &gameObject();
  // The backdrop swallows every press but draws nothing itself: the dimming is four strips
  // round the card, reaching under its rounded corners, so the software renderer blends a
  // narrow frame instead of the whole screen beneath an opaque card.
  ui::BlockingPanel* backdrop = ui::CreateBlockingPanel(root, "Backdrop");
  backdrop->color = {0, 0, 0, 0};

  GameObject* safe = ui::CreateUiObject("Safe Area", root);
  safe->AddComponent<ui::SafeAreaFitter>();

  GameObject* dim = ui::CreateUiObject("Dim", safe);
  Rt(dim)->StretchToParent();
  Rt(dim)->sizeDelta = {-2 * kMargin, -2 * kMargin};
  // Far enough to pass every screen edge: strips start a corner radius inside the card.
  constexpr float kFar = 100000, kIn = kCardRadius;
  struct Strip {
    Vector2 anchorMin, anchorMax, offsetMin, offsetMax;
  } strips[] = {
      {{0, 1}, {1, 1}, {-kFar, -kIn}, {kFar, kFar}},  // above, the full width
      {{0, 0}, {1, 0}, {-kFar, -kFar}, {kFar, kIn}},  // below, the full width
      {{0, 0}, {0, 1}, {-kFar, kIn}, {kIn, -kIn}},    // left, between those two
      {{1, 0}, {1, 1}, {-kIn, kIn}, {kFar, -kIn}},    // right, between those two
  };
  for (const Strip& s : strips) {
    GameObject* o = ui::CreateUiObject("Strip", dim);
    ui::RectTransform* rt = Rt(o);
    rt->anchorMin = s.anchorMin;
    rt->anchorMax = s.anchorMax;
    rt->pivot = {0, 0};
    rt->anchoredPosition = s.offsetMin;
    rt->sizeDelta = s.offsetMax - s.offsetMin;
    ui::Image* image = o->AddComponent<ui::Image>();
    image->color = kBackdrop;
    image->raycastTarget = false;
  }

  GameObject* card = ui::CreateUiObject("Card", safe);
  ui::RectTransform* cardRt = Rt(card);
  cardRt->StretchToParent();
  cardRt->sizeDelta = {-2 * kMargin, -2 * kMargin};
  RoundedBox(card, kCard, kCardRadius, 0, {}, {0, 0, 0, 0});
  card_ = card;

  title_ = MakeText("Title", card, title, 52, kInk, ui::FontStyle::Bold)->GetComponent<ui::Text>();

  GameObject* cancel = ui::CreateUiObject("pickerCancel", card);
  RoundedBox(cancel, kCancel, kButton / 2, 12, {0, -5}, kShadow);
  ui::Button* cancelButton = cancel->AddComponent<ui::Button>();
  GameObject* cross = ui::CreateUiObject("Icon", cancel);
  Rt(cross)->StretchToParent();
  cross->AddComponent<PickerIcon>()->shape = PickerIconShape::Cross;
  Place(cancel, 0, 0, kButton, kButton);
  cancel_ = cancel;
  Ref<PickerPanel> self(this);
  cancelButton->onClick.AddListener([self] {
    if (!self) return;
    if (auto state = self->gallery_.lock())
      state->Finish(std::nullopt);
    else
      self->Close();
  });

  // The scroll view: its viewport clips the tiles and takes drags in the gaps between them.
  GameObject* pictures = ui::CreateUiObject("pickerPictures", card);
  ui::ScrollRect* scroll = pictures->AddComponent<ui::ScrollRect>();
  scroll->horizontal = false;
  scroll->vertical = true;
  scroll->scrollSensitivity = 90;
  GameObject* viewport = ui::CreateUiObject("Viewport", pictures);
  Rt(viewport)->StretchToParent();
  viewport->AddComponent<ui::RectMask>();
  viewport->AddComponent<ui::Image>()->color = {1, 1, 1, 0};  // invisible, but it can be hit
  GameObject* content = ui::CreateUiObject("Content", viewport);
  ui::RectTransform* contentRt = Rt(content);
  contentRt->anchorMin = {0, 1};
  contentRt->anchorMax = {1, 1};
  contentRt->pivot = {0.5f, 1};
  contentRt->anchoredPosition = {};
  contentRt->sizeDelta = {0, 0};
  scroll->content = contentRt;
  scroll->viewport = Rt(viewport);
  pictures_ = pictures;
  content_ = contentRt;
  scroll_ = scroll;

  hint_ = MakeText("Hint", card, "", 28, kQuietInk)->GetComponent<ui::Text>();

  GameObject* empty = ui::CreateUiObject("Empty", card);
  GameObject* icon = ui::CreateUiObject("Icon", empty);
  PickerIcon* picture = icon->AddComponent<PickerIcon>();
  picture->shape = PickerIconShape::Picture;
  picture->color = kEmptyIcon;
  picture->strokeWidth = 0.07f;
  Place(icon, 0, 70, 200, 200);
  emptyIcon_ = picture;
  emptyText_ =
      MakeText("Text", empty, "", 40, kQuietInk, ui::FontStyle::Bold)->GetComponent<ui::Text>();
  Place(&emptyText_->gameObject(), -200, 0, 600, 60);
  empty_ = empty;
}

void PickerPanel::Close() {
  OnDestroy();
  gameObject().SetActive(false);
  GameObject::Destroy(&gameObject());
}

void PickerPanel::OnDestroy() {
  if (listingCancel_) listingCancel_->store(true);
  for (auto& [path, thumb] : thumbs_)
    if (thumb.cancel) thumb.cancel->store(true);
}

void PickerPanel::Pick(const std::string& path) {
  if (auto state = gallery_.lock())
    state->Finish(path);
  else
    Close();
}

void PickerPanel::Update() {
  Refresh();
}

void PickerPanel::Refresh() {
  TakeListing();
  const Rect card = ui::UiSystem::Of(Engine::Current()).PlacementOf(*Rt(card_.Get())).rect;
  if (!(Vector2{card.w, card.h} == cardSize_)) Layout({card.w, card.h});
  if (sizedFor_ != entries_.size()) SizeContent();
  ShowTiles();
  TakeThumbnails();
  RequestThumbnails();
  RefreshTiles();
}

void PickerPanel::TakeListing() {
  if (!listing_ || listingFinished_) return;
  std::lock_guard lock(listing_->mutex);
  for (size_t i = entries_.size(); i < listing_->found.size(); ++i)
    entries_.push_back(listing_->found[i]);
  listingFinished_ = listing_->finished;
}

void PickerPanel::Layout(Vector2 card) {
  cardSize_ = card;
  const float w = card.x, h = card.y;
  const float titleWidth = w - 2 * (kPad + kButton);
  Place(&title_->gameObject(), kPad + kButton, h - kHeader, titleWidth, kHeader);
  // Narrow cards (a phone upright) get a smaller title, so it keeps clear of the cancel control.
  title_->fontSize = titleWidth < 440 ? 42 : 52;
  Place(cancel_.Get(), w - kPad - kButton + 8, h - kHeader / 2 - kButton / 2, kButton, kButton);

  // The scroll view spans the card below the title; its content's edge leaves the tiles'
  // shadows room inside the clip.
  const float viewX = kPad - kEdge, viewW = w - 2 * viewX;
  viewHeight_ = std::max(1.0f, h - kHeader - kHintRow);
  Place(pictures_.Get(), viewX, kHintRow, viewW, viewHeight_);
  const float gridWidth = std::max(kMinTile, viewW - 2 * kEdge);
  columns_ = std::max(1, static_cast<int>((gridWidth + kGap) / (kMinTile + kGap)));
  tileSize_ = std::min(kMaxTile, (gridWidth - kGap * (columns_ - 1)) / columns_);
  const float total = columns_ * tileSize_ + (columns_ - 1) * kGap;
  gridLeft_ = (viewW - total) / 2;

  Place(&hint_->gameObject(), kPad, 6, w - 2 * kPad, kHintRow - 10);
  Place(empty_.Get(), w / 2 - 100, (h - kHeader) / 2 - 120, 200, 280);
  thumbnailPixels_ = 0;  // measured again on the new tiles
  // Every tile moves: make them again.
  for (Tile& t : tiles_)
    if (t.object) GameObject::Destroy(t.object.Get());
  tiles_.clear();
  firstShown_ = endShown_ = 0;
  SizeContent();
}

void PickerPanel::SizeContent() {
  sizedFor_ = entries_.size();
  const size_t rows = (entries_.size() + columns_ - 1) / columns_;
  const float height =
      rows == 0 ? 0 : 2 * kEdge + rows * tileSize_ + (static_cast<float>(rows) - 1) * kGap;
  content_->sizeDelta = {0, height};
}

PickerPanel::Tile PickerPanel::MakeTile(size_t index) {
  const PictureEntry& e = entries_[index];
  const int column = static_cast<int>(index % columns_);
  const int row = static_cast<int>(index / columns_);
  GameObject* tile = ui::CreateUiObject("picker:" + e.name, &content_->gameObject());
  ui::RectTransform* rt = Rt(tile);
  rt->anchorMin = rt->anchorMax = {0, 1};
  rt->pivot = {0, 1};
  rt->anchoredPosition = {gridLeft_ + column * (tileSize_ + kGap),
                          -(kEdge + row * (tileSize_ + kGap))};
  rt->sizeDelta = {tileSize_, tileSize_};
  RoundedBox(tile, kTile, kTileRadius, 14, {0, -5}, kShadow);
  ui::Button* button = tile->AddComponent<ui::Button>();
  Ref<PickerPanel> self(this);
  const std::string path = e.path;
  button->onClick.AddListener([self, path] {
    if (self) self->Pick(path);
  });
  // The thumbnail, or while it is made a soft rounded placeholder in its place.
  GameObject* pictureObject = ui::CreateUiObject("Picture", tile);
  Rt(pictureObject)->StretchToParent();
  Rt(pictureObject)->sizeDelta = {-2 * kTileInset, -2 * kTileInset};
  ui::Image* picture = pictureObject->AddComponent<ui::Image>();
  picture->raycastTarget = false;
  picture->preserveAspect = true;
  picture->color = kWaiting;
  picture->cornerRadius = kTileRadius - kTileInset;
  Tile t;
  t.index = index;
  t.object = tile;
  t.picture = picture;
  t.button = button;
  return t;
}

void PickerPanel::ShowTiles() {
  // The rows in the view, from how far the content is scrolled (its top is at the view's top
  // when anchoredPosition.y is 0, and moves up as it grows).
  const float pitch = tileSize_ + kGap;
  const float offset = std::max(0.0f, content_->anchoredPosition.y);
  const int rows = static_cast<int>((entries_.size() + columns_ - 1) / columns_);
  const int firstRow = std::max(0, static_cast<int>((offset - kEdge) / pitch) - kSpareRows);
  const int lastRow =
      std::min(rows - 1, static_cast<int>((offset + viewHeight_ - kEdge) / pitch) + kSpareRows);
  const size_t first = static_cast<size_t>(firstRow) * columns_;
  const size_t end = lastRow < firstRow
                         ? first
                         : std::min(entries_.size(), static_cast<size_t>(lastRow + 1) * columns_);
  if (first == firstShown_ && end == endShown_) return;
  // Tiles that scrolled away go; the ones still in the window stay (a press on one is kept).
  std::vector<Tile> kept;
  for (Tile& t : tiles_) {
    if (t.index >= first && t.index < end && t.object)
      kept.push_back(std::move(t));
    else if (t.object)
      GameObject::Destroy(t.object.Get());
  }
  tiles_.clear();
  size_t k = 0;
  for (size_t i = first; i < end; ++i) {
    if (k < kept.size() && kept[k].index == i)
      tiles_.push_back(std::move(kept[k++]));
    else
      tiles_.push_back(MakeTile(i));
  }
  firstShown_ = first;
  endShown_ = end;
}

void PickerPanel::RequestThumbnails() {
  if (tiles_.empty()) return;
  auto state = gallery_.lock();
  if (!state) return;
  if (thumbnailPixels_ == 0) {
    const ui::UiPlacement p =
        ui::UiSystem::Of(Engine::Current()).PlacementOf(*Rt(tiles_.front().object.Get()));
    const float pixels = (tileSize_ - 2 * kTileInset) * p.PixelScale();
    thumbnailPixels_ = std::clamp(static_cast<int>(std::lround(pixels)), 24, 512);
  }
  const int size = thumbnailPixels_;
  const float radius =
      (kTileRadius - kTileInset) * static_cast<float>(size) / (tileSize_ - 2 * kTileInset);
  // Newest requests run first: ask for the last tile first, so that the first comes first.
  for (auto it = tiles_.rbegin(); it != tiles_.rend(); ++it) {
    const std::string& path = entries_[it->index].path;
    Thumb& thumb = thumbs_[path];
    thumb.lastUse = ++useClock_;
    if (thumb.texture || thumb.failed || thumb.job) continue;
    auto job = std::make_shared<ThumbJob>();
    thumb.job = job;
    thumb.cancel = state->Post(PictureWorkers::Lane::Thumbnail,
                               [job, path, size, radius](const std::atomic<bool>&) {
                                 try {
                                   job->image = MakePictureThumbnail(path, size, radius);
                                 } catch (...) {
                                   job->image.reset();  // out of memory: a picture not shown
                                 }
                                 job->done.store(true, std::memory_order_release);
                               });
  }
  // Pictures scrolled far away stop waiting for their thumbnails.
  const size_t margin = static_cast<size_t>(kWaitingRows * columns_);
  const size_t from = firstShown_ > margin ? firstShown_ - margin : 0;
  const size_t to = endShown_ + margin;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (i >= from && i < to) continue;
    auto it = thumbs_.find(entries_[i].path);
    if (it == thumbs_.end() || !it->second.job) continue;
    if (it->second.cancel) it->second.cancel->store(true);
    it->second.job.reset();
    it->second.cancel.reset();
  }
}

void PickerPanel::TakeThumbnails() {
  for (auto& [path, thumb] : thumbs_) {
    if (!thumb.job || !thumb.job->done.load(std::memory_order_acquire)) continue;
    if (thumb.job->image) {
      thumb.texture = Texture::Create(std::move(*thumb.job->image), "thumbnail " + path);
    } else {
      thumb.failed = true;
    }
    thumb.job.reset();
    thumb.cancel.reset();
  }
  TrimThumbnails();
}

void PickerPanel::TrimThumbnails() {
  if (thumbs_.size() <= kKeptThumbnails) return;
  std::vector<std::pair<uint64_t, std::string>> old;
  for (auto& [path, thumb] : thumbs_)
    if (!thumb.job) old.emplace_back(thumb.lastUse, path);
  std::sort(old.begin(), old.end());
  for (size_t i = 0; i < old.size() && thumbs_.size() > kKeptThumbnails; ++i) {
    bool shown = false;
    for (const Tile& t : tiles_) shown = shown || entries_[t.index].path == old[i].second;
    if (!shown) thumbs_.erase(old[i].second);
  }
}

void PickerPanel::RefreshTiles() {
  const double time = Engine::Current().Time();
  // A slow breath on the tiles still waiting for their picture.
  const float breath = 0.75f + 0.25f * static_cast<float>(std::sin(time * 3.0));
  for (Tile& t : tiles_) {
    if (!t.object) continue;
    auto it = thumbs_.find(entries_[t.index].path);
    const Thumb* thumb = it == thumbs_.end() ? nullptr : &it->second;
    ui::Image* picture = t.picture.Get();
    if (thumb && thumb->texture) {
      picture->texture = thumb->texture;
      picture->color = {1, 1, 1, 1};
    } else {
      picture->texture = nullptr;
      picture->color = thumb && thumb->failed ? kBroken : kWaiting;
      if (!(thumb && thumb->failed)) picture->color.a = breath;
    }
    if (thumb && thumb->failed && !t.broken) {
      // A picture that cannot be shown: a quiet question mark, and no way to pick it.
      t.broken = true;
      t.button->interactable = false;
      GameObject* mark = MakeText("Mark", t.object.Get(), "?", 72, kQuietInk, ui::FontStyle::Bold);
      Rt(mark)->StretchToParent();
    }
  }
  const bool nothing = entries_.empty();
  hint_->text = nothing ? "Drop a picture here" : "or drop a picture here";
  empty_->SetActive(nothing);
  if (nothing) {
    emptyText_->text = listingFinished_ ? "No pictures yet" : "";
    emptyIcon_->color.a = listingFinished_ ? 1 : breath;
  }
}

}  // namespace plimsy::platform
