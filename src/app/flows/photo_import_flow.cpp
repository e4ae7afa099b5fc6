/*
 * Gets the pictures permission, opens the picker and hands a picked path to the board as its
 * background. RunAsync leads into OpenPickerAsync, while the picker's callback runs apart from
 * both and starts a task of its own. Each coroutine holds a Ref to the flow and checks it after a
 * wait before touching members again.
 */
#include "app/flows/photo_import_flow.h"

#include <optional>
#include <utility>

#include "ui/photo_picker.h"

namespace plimsy {

using platform::Task;

void PhotoImportFlow::SetButtonsPressable(bool pressable) {
  for (const platform::Ref<platform::ui::Button>& button : p_.importButtons)
    if (button) button->interactable = pressable;
}

Task<void> PhotoImportFlow::RunAsync() {
  platform::Ref<PhotoImportFlow> self(this);
  if (!p_.newPageWasCreated && p_.newPage) {
    auto page = p_.newPage();
    co_await page;
    if (!self) co_return;
  }
  auto import = OpenPickerAsync(0.2f);
  co_await import;
}

Task<void> PhotoImportFlow::OpenPickerAsync(float delay) {
  platform::Ref<PhotoImportFlow> self(this);
  if (delay > 0) co_await platform::WaitSeconds(delay);
  if (!self) co_return;
  SetButtonsPressable(false);
  platform::Gallery& pictures = platform::Gallery::Of(platform::Engine::Current());
  platform::GalleryPermission permission =
      pictures.CheckPermission(platform::GalleryMediaType::ImageAndVideo);
  if (permission == platform::GalleryPermission::ShouldAsk) {
    auto request = pictures.RequestPermissionAsync(platform::GalleryMediaType::ImageAndVideo);
    permission = co_await request;
  }
  if (!self) co_return;
  if (permission == platform::GalleryPermission::Granted) {
    pictures.PickImage("Import Image", "image/*", [self](std::optional<std::string> path) {
      PhotoImportFlow* flow = self.Get();
      if (!path || !flow || !flow->p_.startFlow) return;
      // The Ref and the path are parameters because the coroutine's frame keeps those; captures
      // would live in the lambda object, which is gone when this callback returns.
      auto use = [](platform::Ref<PhotoImportFlow> f, std::string picked) -> Task<void> {
        if (!f || !f->p_.board) co_return;
        auto import = f->p_.board->ImportBackgroundImageAsync(std::move(picked));
        co_await import;
        if (f && f->p_.showPage) f->p_.showPage();
      };
      // The result is not looked at: while another flow runs, the pick is dropped.
      flow->p_.startFlow(use(self, *path), "use the picked photo");
    });
  }
  SetButtonsPressable(true);
}

}  // namespace plimsy
