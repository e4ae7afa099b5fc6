#include "app/gallery_stand_in.h"

#include "app/drawing_files.h"
#include "platform/files.h"
#include "platform/images.h"
#include "platform/log.h"

namespace plimsy {

using platform::GameObject;
namespace ui = platform::ui;

namespace {

std::string StemOf(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

GameObject* Element(GameObject* parent, std::string name, Vector2 anchor, Vector2 position,
                    Vector2 size) {
  GameObject* o = ui::CreateUiObject(std::move(name), parent);
  auto* rt = o->GetComponent<ui::RectTransform>();
  rt->anchorMin = rt->anchorMax = anchor;
  rt->pivot = anchor;
  rt->anchoredPosition = position;
  rt->sizeDelta = size;
  return o;
}

}  // namespace

void DrawingItem::Initialize(const std::string& path) {
  SelectableItem<std::string>::Initialize(path);
  drawingFileName_ = path;
  platform::BytesReadResult bytes = platform::ReadBytes(path, 8u << 20);
  if (!bytes || !drawingImage) return;
  std::string error;
  if (auto image = platform::DecodeImage(bytes.data, &error))
    drawingImage->texture = platform::Texture::Create(std::move(*image), StemOf(path));
}

std::vector<std::string> GalleryController::GetDataSourceList() {
  std::vector<std::string> out;
  for (const platform::FileInfo& f : DrawingFiles::ListDrawings(platform::DataFolder()))
    out.push_back(f.path);
  return out;
}

void GalleryController::Initialize() {
  Clear();
  GameObject* content = itemsContentRoot.Get();
  if (!content) return;
  for (const std::string& path : GetDataSourceList()) {
    const std::string stem = StemOf(path);
    GameObject* tile = ui::CreateUiObject("drawing:" + stem, content);
    tile->GetComponent<ui::RectTransform>()->sizeDelta = {256, 160};
    auto* image = tile->AddComponent<ui::Image>();
    auto* button = tile->AddComponent<ui::Button>();
    button->targetGraphic = image;
    auto* item = tile->AddComponent<DrawingItem>();
    item->targetButton = button;
    item->drawingImage = image;
    GameObject* del = Element(tile, "delete:" + stem, {1, 1}, {8, 8}, {96, 96});
    auto* delImage = del->AddComponent<ui::Image>();
    delImage->color = {0.95f, 0.3f, 0.3f, 1};
    delImage->cornerRadius = 48;
    auto* delButton = del->AddComponent<ui::Button>();
    platform::Ref<DrawingItem> ref(item);
    delButton->onClick.AddListener([ref] {
      if (ref) ref->OnDelete();
    });
    OnInitializeItem(item, path);
    children.emplace_back(item);
  }
}

void GalleryController::OnInitializeItem(DrawingItem* item, const std::string& path) {
  SelectableItemsListController::OnInitializeItem(item, path);
  item->OnDeleteRequest.RemoveAllListeners();
  platform::Ref<GalleryController> self(this);
  platform::Ref<DrawingItem> ref(item);
  item->OnDeleteRequest.AddListener([self, ref] {
    if (self && ref) self->DeleteDrawingItem(ref.Get());
  });
}

void GalleryController::Show() {
  if (onEmptyGalleryPanel) onEmptyGalleryPanel->SetActive(false);
  if (mainPanel) mainPanel->SetActive(true);
  Initialize();
  if (children.empty() && onEmptyGalleryPanel) onEmptyGalleryPanel->SetActive(true);
  if (backButton) backButton->SetActive(true);
}

void GalleryController::Hide() {
  if (onEmptyGalleryPanel) onEmptyGalleryPanel->SetActive(false);
  if (mainPanel) mainPanel->SetActive(false);
  if (backButton) backButton->SetActive(false);
}

void GalleryController::DeleteDrawingItem(DrawingItem* drawingItem) {
  platform::FireAndForget(DeleteAsync(drawingItem), "delete drawing");
}

platform::Task<void> GalleryController::DeleteAsync(platform::Ref<DrawingItem> item) {
  if (!deleteDialogController) co_return;
  auto shown = deleteDialogController->ShowDialogAsync();
  int index = co_await shown;
  if (index == 1 || !item) co_return;
  std::string thumbnail = item->DrawingFileName();
  std::string stem = StemOf(thumbnail);
  platform::DeleteFile(thumbnail);
  platform::DeleteFile(thumbnail.substr(0, thumbnail.find_last_of('/') + 1) + stem + ".json");
  std::erase_if(children, [&](const platform::Ref<DrawingItem>& c) { return c == item.Get(); });
  GameObject::Destroy(&item->gameObject());
  if (platform::ListFiles(platform::DataFolder(), "*.png").empty() && onEmptyGalleryPanel)
    onEmptyGalleryPanel->SetActive(true);
}

GalleryScreens BuildGalleryScreens(GameObject* parent, InterfaceBuilder& builder) {
  GalleryScreens out;
  GameObject* root = ui::CreateUiObject("Gallery", parent);
  root->GetComponent<ui::RectTransform>()->StretchToParent();
  GameObject* page = ui::CreateUiObject("Gallery Page", root);
  page->GetComponent<ui::RectTransform>()->StretchToParent();
  page->AddComponent<ui::Image>()->color = {0.96f, 0.95f, 1, 1};
  GameObject* content = Element(page, "Content", {0.5f, 1}, {0, -150}, {1100, 600});
  auto* grid = content->AddComponent<ui::GridLayoutGroup>();
  grid->cellSize = {256, 160};
  grid->spacing = {24, 24};
  GameObject* empty = ui::CreateUiObject("Empty Gallery", root);
  empty->GetComponent<ui::RectTransform>()->StretchToParent();
  empty->AddComponent<ui::Image>()->color = {0.96f, 0.95f, 1, 1};
  out.backFromEmptyMyCreation = builder.PictureButton(
      empty, "backFromEmptyMyCreation", builder.design().Dialog("save").buttons[2], 120);
  GameObject* back = Element(root, "Gallery Back", {0, 1}, {20, -20}, {120, 120});
  out.backFromMyCreationButton = builder.PictureButton(
      back, "backFromMyCreationButton", builder.design().Dialog("save").buttons[2], 120);
  auto* gallery = root->AddComponent<GalleryController>();
  gallery->mainPanel = page;
  gallery->backButton = back;
  gallery->onEmptyGalleryPanel = empty;
  gallery->itemsContentRoot = content;
  gallery->deleteDialogController = builder.Dialog(root, "delete");
  gallery->Hide();
  out.gallery = gallery;
  return out;
}

}  // namespace plimsy
