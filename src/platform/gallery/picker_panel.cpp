// The image picker's panel (platform/gallery.h): a dimmed backdrop, a card with the title, a
// paged grid of rounded thumbnails and a round cancel control. Listing and thumbnails come from
// the picture workers and are taken in each frame's update.
#include <algorithm>
#include <cmath>

#include "platform/gallery/gallery_state.h"
#include "platform/gallery/soft_shapes.h"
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
constexpr Color kBroken{0.90f, 0.90f, 0.91f, 1};
constexpr Color kCancel{1.0f, 0.45f, 0.45f, 1};
constexpr Color kArrow{0.30f, 0.68f, 0.95f, 1};
constexpr Color kEmptyIcon{0.76f, 0.69f, 0.92f, 1};

// Sizes in canvas units (the canvas is scaled against 1280 x 800).
constexpr float kMargin = 28;            // screen edge to card
constexpr float kPad = 32;               // card edge to its contents
constexpr float kHeader = 124;           // title row
constexpr float kFooter = 120;           // page arrows row
constexpr float kHintRow = 70;           // the drop hint, when everything fits on one page
constexpr float kButton = 96;            // round controls
constexpr float kGap = 26;               // between tiles
constexpr float kMinTile = 180;          // tiles are at least this big ...
constexpr float kMaxTile = 260;          // ... and at most this big
constexpr float kTileInset = 10;         // tile edge to its thumbnail
constexpr float kTileRadius = 28;        // tile corners
constexpr size_t kKeptThumbnails = 120;  // a few pages' worth

// Swallows presses and drags behind the card, so nothing under the picker reacts.
class PickerBackdrop : public ui::Image, public ui::PointerHandler {
 public:
  PLIMSY_COMPONENT(PickerBackdrop)
  bool HandlesPress() const override { return true; }
  bool HandlesDrag() const override { return true; }
};

// Takes swipes over the grid: up shows the next page, down the previous one.
class PickerSwipe : public Component, public ui::PointerHandler {
 public:
  PLIMSY_COMPONENT(PickerSwipe)
  Ref<PickerPanel> panel;
  bool HandlesPress() const override { return false; }
  bool HandlesDrag() const override { return true; }
  void OnEndDrag(const ui::PointerEventData& e) override {
    const float dy = e.position.y - e.pressPosition.y;
    const float dx = e.position.x - e.pressPosition.x;
    if (!panel || std::fabs(dy) < 60 || std::fabs(dy) < std::fabs(dx)) return;
    panel->ShowPage(panel->Page() + (dy > 0 ? 1 : -1));
  }
};

ui::RectTransform* Rt(GameObject* o) {
  return o->GetComponent<ui::RectTransform>();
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
  ui::Text* t = o->AddComponent<ui::Text>();
  t->text = text;
  t->fontSize = size;
  t->color = color;
  t->fontStyle = style;
  t->alignment = ui::TextAnchor::MiddleCenter;
  t->raycastTarget = false;
  return o;
}

// A round button with a white icon.
GameObject* MakeRoundButton(const std::string& name, GameObject* parent, Color color,
                            SoftIconShape icon, ui::Button** button) {
  GameObject* o = ui::CreateUiObject(name, parent);
  SoftBox* box = o->AddComponent<SoftBox>();
  box->color = color;
  box->cornerRadius = kButton / 2;
  box->shadowBlur = 12;
  box->shadowOffset = {0, -5};
  *button = o->AddComponent<ui::Button>();
  GameObject* glyph = ui::CreateUiObject("Icon", o);
  Rt(glyph)->StretchToParent();
  SoftIcon* i = glyph->AddComponent<SoftIcon>();
  i->shape = icon;
  i->strokeWidth = 0.13f;
  return o;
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
  GameObject* backdrop = ui::CreateUiObject("Backdrop", root);
  Rt(backdrop)->StretchToParent();
  backdrop->AddComponent<PickerBackdrop>()->color = kBackdrop;

  GameObject* safe = ui::CreateUiObject("Safe Area", root);
  safe->AddComponent<ui::SafeAreaFitter>();

  GameObject* card = ui::CreateUiObject("Card", safe);
  ui::RectTransform* cardRt = Rt(card);
  cardRt->StretchToParent();
  cardRt->sizeDelta = {-2 * kMargin, -2 * kMargin};
  SoftBox* cardBox = card->AddComponent<SoftBox>();
  cardBox->color = kCard;
  cardBox->cornerRadius = 40;
  cardBox->shadowBlur = 30;
  cardBox->shadowOffset = {0, -10};
  cardBox->shadowColor = {0.08f, 0.04f, 0.18f, 0.35f};
  card_ = card;

  title_ = MakeText("Title", card, title, 52, kInk, ui::FontStyle::Bold)->GetComponent<ui::Text>();

  ui::Button* cancel = nullptr;
  GameObject* cancelObject =
      MakeRoundButton("pickerCancel", card, kCancel, SoftIconShape::Cross, &cancel);
  cancel_ = cancelObject;
  Ref<PickerPanel> self(this);
  cancel->onClick.AddListener([self] {
    if (!self) return;
    if (auto state = self->gallery_.lock())
      state->Finish(std::nullopt);
    else
      self->Close();
  });

  GameObject* grid = ui::CreateUiObject("Grid", card);
  grid->AddComponent<PickerSwipe>()->panel = self;
  grid_ = grid;

  ui::Button* previous = nullptr;
  ui::Button* next = nullptr;
  previous_ =
      MakeRoundButton("pickerPrevious", card, kArrow, SoftIconShape::ChevronLeft, &previous);
  next_ = MakeRoundButton("pickerNext", card, kArrow, SoftIconShape::ChevronRight, &next);
  previousButton_ = previous;
  nextButton_ = next;
  previousBox_ = previous_->GetComponent<SoftBox>();
  nextBox_ = next_->GetComponent<SoftBox>();
  previous->onClick.AddListener([self] {
    if (self) self->ShowPage(self->Page() - 1);
  });
  next->onClick.AddListener([self] {
    if (self) self->ShowPage(self->Page() + 1);
  });
  pageText_ = MakeText("Page", card, "", 34, kInk, ui::FontStyle::Bold)->GetComponent<ui::Text>();
  hint_ = MakeText("Hint", card, "or drop a picture here", 28, kQuietInk)->GetComponent<ui::Text>();

  GameObject* empty = ui::CreateUiObject("Empty", card);
  GameObject* icon = ui::CreateUiObject("Icon", empty);
  SoftIcon* picture = icon->AddComponent<SoftIcon>();
  picture->shape = SoftIconShape::Picture;
  picture->color = kEmptyIcon;
  picture->strokeWidth = 0.07f;
  Place(icon, 0, 70, 200, 200);
  emptyText_ =
      MakeText("Text", empty, "", 40, kQuietInk, ui::FontStyle::Bold)->GetComponent<ui::Text>();
  Place(&emptyText_->gameObject(), -200, 0, 600, 60);
  empty_ = empty;
}

void PickerPanel::Close() {
  if (listingCancel_) listingCancel_->store(true);
  for (auto& [path, thumb] : thumbs_)
    if (thumb.cancel) thumb.cancel->store(true);
  gameObject().SetActive(false);
  GameObject::Destroy(&gameObject());
}

void PickerPanel::OnDestroy() {
  if (listingCancel_) listingCancel_->store(true);
  for (auto& [path, thumb] : thumbs_)
    if (thumb.cancel) thumb.cancel->store(true);
}

int PickerPanel::PageCount() const {
  const size_t perPage = static_cast<size_t>(std::max(1, columns_ * rows_));
  return std::max<int>(1, static_cast<int>((entries_.size() + perPage - 1) / perPage));
}

void PickerPanel::ShowPage(int page) {
  page = std::clamp(page, 0, PageCount() - 1);
  if (page == page_) return;
  page_ = page;
  tilesDirty_ = true;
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
  if (tilesDirty_) RebuildTiles();
  AddNewTiles();
  TakeThumbnails();
  RequestThumbnails();
  RefreshTiles();
}

void PickerPanel::TakeListing() {
  if (!listing_ || listingFinished_) return;
  {
    std::lock_guard lock(listing_->mutex);
    for (size_t i = entries_.size(); i < listing_->found.size(); ++i)
      entries_.push_back(listing_->found[i]);
    listingFinished_ = listing_->finished;
  }
  // New pictures on the page on show get their tiles in AddNewTiles; the tiles already there
  // stay, so a press on one is never lost to a rebuild.
}

void PickerPanel::Layout(Vector2 card) {
  cardSize_ = card;
  const float w = card.x, h = card.y;
  const float titleWidth = w - 2 * (kPad + kButton);
  Place(&title_->gameObject(), kPad + kButton, h - kHeader, titleWidth, kHeader);
  // Narrow cards (a phone upright) get a smaller title, so it keeps clear of the cancel control.
  title_->fontSize = titleWidth < 440 ? 42 : 52;
  Place(cancel_.Get(), w - kPad - kButton + 8, h - kHeader / 2 - kButton / 2, kButton, kButton);

  const float gridWidth = std::max(kMinTile, w - 2 * kPad);
  columns_ = std::max(1, static_cast<int>((gridWidth + kGap) / (kMinTile + kGap)));
  tileSize_ = std::min(kMaxTile, (gridWidth - kGap * (columns_ - 1)) / columns_);
  // Rows that fit above the footer; the footer shrinks to the hint when one page holds all.
  auto rowsFor = [&](float footer) {
    const float height = h - kHeader - footer;
    return std::max(1, static_cast<int>((height + kGap) / (tileSize_ + kGap)));
  };
  rows_ = rowsFor(kFooter);
  const float total = columns_ * tileSize_ + (columns_ - 1) * kGap;
  gridLeft_ = (w - total) / 2;
  gridTop_ = h - kHeader;
  Place(grid_.Get(), 0, 0, w, h);

  const float footerMiddle = kPad + (kFooter - kPad) / 2;
  Place(previous_.Get(), w / 2 - 150 - kButton / 2, footerMiddle - kButton / 2, kButton, kButton);
  Place(next_.Get(), w / 2 + 150 - kButton / 2, footerMiddle - kButton / 2, kButton, kButton);
  Place(&pageText_->gameObject(), w / 2 - 100, footerMiddle - 30, 200, 60);
  Place(&hint_->gameObject(), kPad, kPad / 2, w - 2 * kPad, kHintRow - kPad / 2);
  Place(empty_.Get(), w / 2 - 100, (h - kHeader) / 2 - 120, 200, 280);
  thumbnailPixels_ = 0;  // measured again on the new tiles
  page_ = std::clamp(page_, 0, PageCount() - 1);
  tilesDirty_ = true;
}

void PickerPanel::RebuildTiles() {
  tilesDirty_ = false;
  for (Tile& t : tiles_)
    if (t.object) GameObject::Destroy(t.object.Get());
  tiles_.clear();
  const size_t perPage = static_cast<size_t>(columns_ * rows_);
  const size_t first = static_cast<size_t>(page_) * perPage;
  const size_t end = std::min(entries_.size(), first + perPage);
  // Pictures that left the page stop waiting for their thumbnails.
  for (auto& [path, thumb] : thumbs_) {
    if (!thumb.job || thumb.job->done.load()) continue;
    bool shown = false;
    for (size_t i = first; i < end && !shown; ++i) shown = entries_[i].path == path;
    if (!shown && thumb.cancel) {
      thumb.cancel->store(true);
      thumb.job.reset();
      thumb.cancel.reset();
    }
  }
}

void PickerPanel::AddNewTiles() {
  const size_t perPage = static_cast<size_t>(columns_ * rows_);
  const size_t first = static_cast<size_t>(page_) * perPage;
  const size_t end = std::min(entries_.size(), first + perPage);
  Ref<PickerPanel> self(this);
  for (size_t i = first + tiles_.size(); i < end; ++i) {
    const PictureEntry& e = entries_[i];
    const int index = static_cast<int>(i - first);
    const int column = index % columns_, row = index / columns_;
    GameObject* tile = ui::CreateUiObject("picker:" + e.name, grid_.Get());
    Place(tile, gridLeft_ + column * (tileSize_ + kGap),
          gridTop_ - (row + 1) * tileSize_ - row * kGap, tileSize_, tileSize_);
    SoftBox* box = tile->AddComponent<SoftBox>();
    box->color = kTile;
    box->cornerRadius = kTileRadius;
    box->shadowBlur = 14;
    box->shadowOffset = {0, -5};
    box->shadowColor = {0.2f, 0.12f, 0.35f, 0.22f};
    ui::Button* button = tile->AddComponent<ui::Button>();
    const std::string path = e.path;
    button->onClick.AddListener([self, path] {
      if (self) self->Pick(path);
    });

    GameObject* waiting = ui::CreateUiObject("Placeholder", tile);
    Rt(waiting)->StretchToParent();
    Rt(waiting)->sizeDelta = {-2 * kTileInset, -2 * kTileInset};
    SoftBox* placeholder = waiting->AddComponent<SoftBox>();
    placeholder->color = kWaiting;
    placeholder->cornerRadius = kTileRadius - kTileInset;
    placeholder->raycastTarget = false;

    GameObject* pictureObject = ui::CreateUiObject("Picture", tile);
    Rt(pictureObject)->StretchToParent();
    Rt(pictureObject)->sizeDelta = {-2 * kTileInset, -2 * kTileInset};
    ui::Image* picture = pictureObject->AddComponent<ui::Image>();
    picture->raycastTarget = false;
    picture->preserveAspect = true;
    picture->SetEnabled(false);

    GameObject* markObject = MakeText("Mark", tile, "?", 72, kQuietInk, ui::FontStyle::Bold);
    Rt(markObject)->StretchToParent();
    ui::Text* mark = markObject->GetComponent<ui::Text>();
    mark->SetEnabled(false);

    Tile t;
    t.object = tile;
    t.picture = picture;
    t.placeholder = placeholder;
    t.mark = mark;
    t.button = button;
    t.path = e.path;
    tiles_.push_back(std::move(t));
  }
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
  // Newest requests run first: post the page's last tile first, so its first tile comes first.
  for (auto it = tiles_.rbegin(); it != tiles_.rend(); ++it) {
    Thumb& thumb = thumbs_[it->path];
    thumb.lastUse = ++useClock_;
    if (thumb.texture || thumb.failed || thumb.job) continue;
    auto job = std::make_shared<ThumbJob>();
    const std::string path = it->path;
    thumb.job = job;
    thumb.cancel = state->Post(
        PictureWorkers::Lane::Thumbnail, [job, path, size, radius](const std::atomic<bool>&) {
          try {
            job->image = MakePictureThumbnail(path, size, radius);
          } catch (...) {
            job->image.reset();  // out of memory: shown as a picture that cannot be opened
          }
          job->done.store(true, std::memory_order_release);
        });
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
    for (const Tile& t : tiles_) shown = shown || t.path == old[i].second;
    if (!shown) thumbs_.erase(old[i].second);
  }
}

void PickerPanel::RefreshTiles() {
  const double time = Engine::Current().Time();
  // A slow breath on the tiles still waiting for their picture.
  const float breath = 0.75f + 0.25f * static_cast<float>(std::sin(time * 3.0));
  for (Tile& t : tiles_) {
    if (!t.object) continue;
    auto it = thumbs_.find(t.path);
    const Thumb* thumb = it == thumbs_.end() ? nullptr : &it->second;
    const bool ready = thumb && thumb->texture;
    const bool broken = thumb && thumb->failed;
    if (ready && t.picture->texture != thumb->texture) t.picture->texture = thumb->texture;
    t.picture->SetEnabled(ready);
    t.placeholder->SetEnabled(!ready);
    t.placeholder->color = broken ? kBroken : kWaiting;
    t.placeholder->color.a = broken ? 1 : breath;
    t.mark->SetEnabled(broken);
    t.button->interactable = !broken;
  }

  const int pages = PageCount();
  const bool paged = pages > 1;
  previous_->SetActive(paged);
  next_->SetActive(paged);
  pageText_->gameObject().SetActive(paged);
  hint_->gameObject().SetActive(!paged);
  if (paged) {
    pageText_->text = std::to_string(page_ + 1) + " / " + std::to_string(pages);
    previousButton_->interactable = page_ > 0;
    nextButton_->interactable = page_ + 1 < pages;
    previousBox_->color.a = page_ > 0 ? 1 : 0.35f;
    nextBox_->color.a = page_ + 1 < pages ? 1 : 0.35f;
  }
  const bool nothing = entries_.empty();
  hint_->text = nothing ? "Drop a picture here" : "or drop a picture here";
  empty_->SetActive(nothing);
  if (nothing) {
    emptyText_->text = listingFinished_ ? "No pictures yet" : "";
    if (ui::Graphic* icon = empty_->Child(0)->GetComponent<ui::Graphic>())
      icon->color.a = listingFinished_ ? 1 : breath;
  }
}

}  // namespace plimsy::platform
