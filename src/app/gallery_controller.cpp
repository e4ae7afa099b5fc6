#include "app/gallery_controller.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "app/drawing_files.h"
#include "app/gallery_previews.h"
#include "platform/files.h"
#include "platform/log.h"
#include "util/text.h"

namespace plimsy {

namespace ui = platform::ui;

namespace {

std::string FileName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string WithoutExtension(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Drawings whose thumbnail could not be drawn in this run (by path and the drawing file's
// time), so every visit to the gallery does not try again.
std::set<std::string>& Undrawable() {
  static std::set<std::string> drawings;
  return drawings;
}

// Drawings whose sharp picture could not be made in this run (a full cache folder fails them as
// surely as a damaged drawing), kept apart so a missing thumbnail is still drawn for them.
std::set<std::string>& Unpreviewable() {
  static std::set<std::string> drawings;
  return drawings;
}

std::string UndrawableKey(const std::string& drawing) {
  std::error_code ec;
  const auto time = std::filesystem::last_write_time(drawing, ec);
  return drawing + "|" + std::to_string(ec ? 0 : time.time_since_epoch().count());
}

}  // namespace

// ---- DrawingItem ------------------------------------------------------------------------------

DrawingItem::DrawingItem(const DrawingItem& other)
    : SelectableItem(other),
      drawingImage(other.drawingImage),
      deleteButton(other.deleteButton),
      placeholder(other.placeholder),
      card(other.card),
      loadPictureOnInitialize(other.loadPictureOnInitialize) {
  copied_.Keep(other, drawingImage);
  copied_.Keep(other, deleteButton);
  copied_.Keep(other, placeholder);
  copied_.Keep(other, card);
}

std::string DrawingItem::Stem() const {
  return WithoutExtension(FileName(drawingFileName_));
}

void DrawingItem::Initialize(const std::string& initializeParameter) {
  SelectableItem::Initialize(initializeParameter);
  drawingFileName_ = initializeParameter;
  const std::string stem = Stem();
  gameObject().SetName("drawing:" + stem);
  if (ui::Button* button = deleteButton.Get()) {
    button->gameObject().SetName("delete:" + stem);
    button->onClick.RemoveAllListeners();
    platform::Ref<DrawingItem> self(this);
    button->onClick.AddListener([self] {
      if (DrawingItem* item = self.Get()) item->OnDelete();
    });
  }
  if (ui::Image* image = drawingImage.Get()) image->preserveAspect = false;
  pictureState = PictureState::None;
  ShowPicture(nullptr);
  if (!loadPictureOnInitialize) return;
  std::string error;
  std::optional<platform::Image> picture = DecodeThumbnailFile(drawingFileName_, &error);
  if (picture) {
    ShowPicture(platform::Texture::Create(std::move(*picture), stem));
    pictureState = PictureState::Shown;
  } else {
    pictureState = PictureState::Unreadable;
  }
}

void DrawingItem::OnDelete() {
  OnDeleteRequest.Invoke();
}

void DrawingItem::ShowPicture(std::shared_ptr<platform::Texture> picture, float fade) {
  picture_ = std::move(picture);
  ui::Image* image = drawingImage.Get();
  if (image) {
    platform::KillTweens(image);
    image->texture = picture_;
    image->sprite = nullptr;
    image->SetEnabled(picture_ != nullptr);
    image->color.a = 1;
    if (picture_ && fade > 0) {
      platform::Ref<ui::Image> target(image);
      image->color.a = 0;
      platform::TweenFloat(image, 0, 1, fade, [target](float a) {
        if (ui::Image* i = target.Get()) i->color.a = a;
      }).SetEase(platform::Ease::OutQuad);
    }
  }
  if (platform::GameObject* p = placeholder.Get()) p->SetActive(picture_ == nullptr);
}

// ---- GalleryController ------------------------------------------------------------------------

GalleryController::GalleryController() : loader_(std::make_unique<ThumbnailLoader>()) {}

GalleryController::GalleryController(const GalleryController& other)
    : SelectableItemsListController(other),
      mainPanel(other.mainPanel),
      backButton(other.backButton),
      onEmptyGalleryPanel(other.onEmptyGalleryPanel),
      deleteDialogController(other.deleteDialogController),
      cannotDeleteDialogController(other.cannotDeleteDialogController),
      scrollView(other.scrollView),
      grid(other.grid),
      folder(other.folder),
      sharpPictures(other.sharpPictures),
      previewFolder(other.previewFolder),
      riseFrom(other.riseFrom),
      riseDuration(other.riseDuration),
      riseStagger(other.riseStagger),
      riseEase(other.riseEase),
      pictureFade(other.pictureFade),
      loader_(std::make_unique<ThumbnailLoader>()) {}

GalleryController::~GalleryController() = default;

std::string GalleryController::Folder() const {
  return folder.empty() ? platform::DataFolder() : folder;
}

std::string GalleryController::PreviewFolder() const {
  if (!previewFolder.empty()) return previewFolder;
  // Asked for every tile on the frame loop: the folder's absolute path and hash are made once
  // for each folder listed.
  const std::string listed = Folder();
  if (listed != previewFolderOf_) {
    previewFolderOf_ = listed;
    previewFolderFor_ = GalleryPreviews::FolderFor(listed);
  }
  return previewFolderFor_;
}

bool GalleryController::IsShown() const {
  return mainPanel && mainPanel->activeSelf();
}

void GalleryController::Show() {
  if (onEmptyGalleryPanel) onEmptyGalleryPanel->SetActive(false);
  if (mainPanel) mainPanel->SetActive(true);
  Initialize();
  if (children.empty() && onEmptyGalleryPanel) onEmptyGalleryPanel->SetActive(true);
  if (backButton) backButton->SetActive(true);
  if (ui::ScrollRect* scroll = scrollView.Get()) {
    scroll->StopMovement();
    scroll->SetVerticalNormalizedPosition(1);
  }
  // The first screen's tiles ask for their pictures within this frame.
  if (GalleryGrid* g = grid.Get()) {
    g->TilesChanged();
    g->UpdateActiveTiles();
  }
  RefreshPictures();
  RiseFirstScreen();
  if (sharpPictures) loader_->Tidy(PreviewFolder(), Folder());
}

void GalleryController::Reload() {
  if (!IsShown()) return;
  ui::ScrollRect* scroll = scrollView.Get();
  ui::RectTransform* content = scroll ? scroll->content.Get() : nullptr;
  const Vector2 at = content ? content->anchoredPosition : Vector2{};
  Initialize();
  if (onEmptyGalleryPanel) onEmptyGalleryPanel->SetActive(children.empty());
  if (content) content->anchoredPosition = at;  // the scroll view keeps it within the content
  if (GalleryGrid* g = grid.Get()) {
    g->TilesChanged();
    g->UpdateActiveTiles();
  }
  RefreshPictures();
}

void GalleryController::Hide() {
  if (onEmptyGalleryPanel) onEmptyGalleryPanel->SetActive(false);
  if (mainPanel) mainPanel->SetActive(false);
  if (backButton) backButton->SetActive(false);
}

std::vector<std::string> GalleryController::GetDataSourceList() {
  // The tiles of the earlier showing go now; their pictures are not wanted any more. Thumbnails
  // being drawn go on: the new tiles of the same drawings take them.
  for (auto& [path, item] : itemsByPath_)
    if (!loader_->IsDrawing(path)) loader_->Cancel(path);
  itemsByPath_.clear();
  missing_.clear();
  std::vector<std::string> paths;
  for (DrawingFiles::DrawingEntry& e : DrawingFiles::ListDrawingEntries(Folder())) {
    if (!e.hasThumbnail) missing_[e.thumbnail] = e.drawing;
    paths.push_back(std::move(e.thumbnail));
  }
  return paths;
}

void GalleryController::OnInitializeItem(DrawingItem* selectableItemInstance,
                                         const std::string& data) {
  selectableItemInstance->loadPictureOnInitialize = false;
  SelectableItemsListController::OnInitializeItem(selectableItemInstance, data);
  selectableItemInstance->OnDeleteRequest.RemoveAllListeners();
  platform::Ref<GalleryController> self(this);
  platform::Ref<DrawingItem> item(selectableItemInstance);
  selectableItemInstance->OnDeleteRequest.AddListener([self, item] {
    if (GalleryController* gallery = self.Get()) gallery->DeleteDrawingItem(item.Get());
  });
  itemsByPath_[data] = item;
}

DrawingItem* GalleryController::ItemFor(const std::string& thumbnail) const {
  auto it = itemsByPath_.find(thumbnail);
  return it == itemsByPath_.end() ? nullptr : it->second.Get();
}

void GalleryController::DeleteDrawingItem(DrawingItem* drawingItem) {
  if (!drawingItem) return;
  platform::FireAndForget(DeleteDrawingItemAsync(drawingItem), "delete drawing");
}

platform::Task<void> GalleryController::DeleteDrawingItemAsync(
    platform::Ref<DrawingItem> drawingItem) {
  // One question at a time: a second tap on a delete control while the dialog is up (or in
  // the same frame) asks nothing more.
  if (!drawingItem || deleting_) co_return;
  platform::Ref<GalleryController> self(this);
  const std::string thumbnail = drawingItem->DrawingFileName();
  DialogController* dialog = deleteDialogController.Get();
  if (!dialog) {
    platform::LogWarning("the gallery has no delete dialog: nothing is deleted without asking");
    co_return;
  }
  deleting_ = true;
  // The question shows the drawing it is about, in the shape of the screen it was kept from.
  const int screenW = platform::Engine::Current().ScreenWidth();
  const int screenH = platform::Engine::Current().ScreenHeight();
  dialog->ShowSubject(
      drawingItem->Picture(),
      screenH > 0 ? static_cast<float>(screenW) / static_cast<float>(screenH) : 1.6f);
  auto shown = dialog->ShowDialogAsync();
  const int32_t index = co_await shown;
  if (!self) co_return;  // the gallery went away meanwhile
  deleting_ = false;
  // 1 keeps the drawing; so does no answer at all (-1: the dialog went away while open).
  if (index == 1 || index < 0) co_return;

  const std::string drawing =
      platform::JoinPath(FolderOf(thumbnail), WithoutExtension(FileName(thumbnail)) + ".json");
  loader_->Cancel(thumbnail);
  // The drawing goes only after its thumbnail, so a thumbnail that cannot be removed never
  // stands for a drawing that is gone.
  const bool thumbnailGone = platform::DeleteFile(thumbnail);
  const bool drawingGone = thumbnailGone && platform::DeleteFile(drawing);
  if (!drawingGone) {
    platform::LogWarning("the drawing \"" + Utilities::ShortQuote(FileName(drawing), 80) +
                         "\" could not be deleted from " + FolderOf(drawing));
    if (DialogController* tell = cannotDeleteDialogController.Get()) {
      auto told = tell->ShowDialogAsync();
      co_await told;
      if (!self) co_return;
    }
    Reload();
    co_return;
  }
  platform::LogInfo("deleted the drawing \"" + Utilities::ShortQuote(FileName(drawing), 80) + "\"");
  GalleryPreviews::RemoveAll(PreviewFolder(), WithoutExtension(FileName(thumbnail)));
  DrawingItem* item = drawingItem.Get();
  if (item) {
    std::erase_if(children,
                  [item](const platform::Ref<DrawingItem>& c) { return !c || c.Get() == item; });
    platform::GameObject::Destroy(&item->gameObject());
  }
  itemsByPath_.erase(thumbnail);
  missing_.erase(thumbnail);
  if (children.empty() && onEmptyGalleryPanel && IsShown()) onEmptyGalleryPanel->SetActive(true);
  // The tiles after it move up a cell; the grid brings the newly near ones to life.
  if (GalleryGrid* g = grid.Get()) {
    g->TilesChanged();
    g->UpdateActiveTiles();
  }
}

void GalleryController::Update() {
  for (ThumbnailResult& result : loader_->TakeResults()) ready_.push_back(std::move(result));
  for (int shown = 0; !ready_.empty() && shown < std::max(1, picturesPerFrame);) {
    ThumbnailResult result = std::move(ready_.front());
    ready_.pop_front();
    if (Receive(result)) ++shown;
  }
  if (GalleryGrid* g = grid.Get(); g && g->ActiveVersion() != seenActiveVersion_) RefreshPictures();
}

void GalleryController::RefreshPictures() {
  if (GalleryGrid* g = grid.Get()) seenActiveVersion_ = g->ActiveVersion();
  for (const platform::Ref<DrawingItem>& child : children) {
    DrawingItem* item = child.Get();
    if (!item || item->gameObject().IsDestroyed()) continue;
    const bool near = item->gameObject().activeSelf();
    using State = DrawingItem::PictureState;
    if (near && item->pictureState == State::None) {
      RequestPicture(*item);
    } else if (!near && item->pictureState != State::None &&
               item->pictureState != State::Unreadable) {
      // Far from the viewport: the picture goes, and is read again when the tile comes back.
      if (!loader_->IsDrawing(item->DrawingFileName())) loader_->Cancel(item->DrawingFileName());
      item->ShowPicture(nullptr);
      item->pictureState = State::None;
    }
  }
}

void GalleryController::RequestPicture(DrawingItem& item) {
  const std::string& thumbnail = item.DrawingFileName();
  item.pictureState = DrawingItem::PictureState::Loading;
  auto missing = missing_.find(thumbnail);
  if (missing != missing_.end() && !platform::Exists(thumbnail)) {
    DrawMissing(item, missing->second);
    return;
  }
  loader_->Decode(thumbnail, PreviewFor(item));
}

std::optional<PreviewRequest> GalleryController::PreviewFor(const DrawingItem& item) const {
  if (!sharpPictures) return std::nullopt;
  const ui::Image* image = item.drawingImage.Get();
  if (!image) return std::nullopt;
  const Rect shown = image->gameObject().GetComponent<ui::RectTransform>()->ScreenRect();
  int width = static_cast<int>(std::lround(shown.w)),
      height = static_cast<int>(std::lround(shown.h));
  // A tile hardly larger than the thumbnail gains nothing from a preview.
  if (width < 1 || height < 1 || (width <= 125 && height <= 125)) return std::nullopt;
  platform::FitWithin(width, height, kMaxPreviewSide);
  PreviewRequest request;
  request.folder = PreviewFolder();
  if (request.folder.empty()) return std::nullopt;
  request.drawing = platform::JoinPath(FolderOf(item.DrawingFileName()), item.Stem() + ".json");
  request.width = width;
  request.height = height;
  return request;
}

void GalleryController::DrawPreview(DrawingItem& item) {
  std::optional<PreviewRequest> request = PreviewFor(item);
  if (!request || !platform::Exists(request->drawing)) return;
  const std::string key = UndrawableKey(request->drawing);
  if (Undrawable().count(key) || Unpreviewable().count(key)) return;
  loader_->DrawPreview(item.DrawingFileName(), *request);
}

void GalleryController::DrawMissing(DrawingItem& item, const std::string& drawing) {
  if (!platform::Exists(drawing) || Undrawable().count(UndrawableKey(drawing))) {
    item.pictureState = DrawingItem::PictureState::Unreadable;
    return;
  }
  // The screen's shape, as a thumbnail saved now would have it.
  platform::Engine& engine = platform::Engine::Current();
  int width = std::max(1, engine.ScreenWidth()), height = std::max(1, engine.ScreenHeight());
  platform::FitWithin(width, height, 640);
  item.pictureState = DrawingItem::PictureState::Loading;
  loader_->Draw(drawing, item.DrawingFileName(), width, height);
}

bool GalleryController::Receive(ThumbnailResult& result) {
  using Kind = ThumbnailResult::Kind;
  if (result.kind == Kind::Preview) {
    if (result.picture && !platform::Exists(result.drawing)) {
      // The drawing was deleted while its preview was being drawn.
      GalleryPreviews::RemoveAll(PreviewFolder(), WithoutExtension(FileName(result.drawing)));
      return false;
    }
    if (!result.wanted) return false;
    if (!result.picture) {
      Unpreviewable().insert(UndrawableKey(result.drawing));
      platform::LogWarning("no sharp picture for \"" +
                           Utilities::ShortQuote(FileName(result.drawing), 80) +
                           "\": " + result.error);
      return false;
    }
    DrawingItem* item = ItemFor(result.thumbnail);
    if (!item || item->pictureState != DrawingItem::PictureState::Shown) return false;
    // In the thumbnail's place at once: a fade would show the blur again.
    item->ShowPicture(platform::Texture::Create(std::move(*result.picture), item->Stem()));
    return true;
  }
  if (result.kind == Kind::Drawn) {
    if (!result.wanted && !result.picture) return false;  // cancelled: nothing was written
    if (result.picture && !platform::Exists(result.drawing)) {
      // The drawing was deleted while its thumbnail was being drawn.
      platform::DeleteFile(result.thumbnail);
      return false;
    }
    if (!result.picture) {
      Undrawable().insert(UndrawableKey(result.drawing));
      platform::LogWarning("no thumbnail for \"" +
                           Utilities::ShortQuote(FileName(result.drawing), 80) +
                           "\": " + result.error);
    } else {
      platform::LogInfo("drew the missing thumbnail of \"" +
                        Utilities::ShortQuote(FileName(result.drawing), 80) + "\"");
    }
    missing_.erase(result.thumbnail);
  }
  if (!result.wanted) return false;
  DrawingItem* item = ItemFor(result.thumbnail);
  if (!item || item->pictureState != DrawingItem::PictureState::Loading) return false;
  if (result.picture) {
    item->ShowPicture(platform::Texture::Create(std::move(*result.picture), item->Stem()),
                      pictureFade);
    item->pictureState = DrawingItem::PictureState::Shown;
    // The thumbnail is in; a picture at the tile's own size follows when one can be kept.
    // (A decode that asked for no preview, the tile's size not known then, asks now.)
    const bool previewKnownMissing = !result.preview.empty();
    const bool previewNotAsked = result.drawing.empty();
    if (result.kind == Kind::Drawn || (!result.sharp && (previewKnownMissing || previewNotAsked)))
      DrawPreview(*item);
    return true;
  }
  item->pictureState = DrawingItem::PictureState::Unreadable;
  // A damaged thumbnail of a drawing that is still there is drawn again from the drawing.
  if (result.kind == Kind::Decoded) {
    const std::string drawing = platform::JoinPath(
        FolderOf(result.thumbnail), WithoutExtension(FileName(result.thumbnail)) + ".json");
    platform::LogWarning("the thumbnail \"" +
                         Utilities::ShortQuote(FileName(result.thumbnail), 80) +
                         "\" cannot be shown: " + result.error);
    if (platform::Exists(drawing)) DrawMissing(*item, drawing);
  }
  return false;
}

void GalleryController::RiseFirstScreen() {
  if (riseDuration <= 0) return;
  int shown = 0;
  for (const platform::Ref<DrawingItem>& child : children) {
    DrawingItem* item = child.Get();
    if (!item || !item->gameObject().activeSelf() || !item->card) continue;
    ui::RectTransform& card = *item->card.Get();
    platform::KillTweens(&card);
    platform::TweenAnchorPosY(card, -riseFrom, 0, riseDuration)
        .SetEase(riseEase)
        .SetDelay(riseStagger * static_cast<float>(std::min(shown, 16)));
    if (++shown >= 24) break;
  }
}

}  // namespace plimsy
