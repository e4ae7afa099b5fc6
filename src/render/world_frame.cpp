// The page as the screen shows it (render/world_frame.h).
#include "render/world_frame.h"

#include "render/lines/background_image.h"

namespace plimsy::platform {

// Creates the picture once; later rebuilds write into the same object, so the texture cache is
// always asked for the same one.
void PagePicture::Make() {
  if (picture_) return;
  picture_ = platform::Texture::Create(Image(), "page background");
  picture_->filter = TextureFilter::Nearest;
}

void PagePicture::Rebuild(const SpriteRenderer* background, const Affine& backgroundToWorld,
                          float centerX, float centerY, float pixelsPerUnit, int width,
                          int height) {
  Make();
  const Sprite* sprite = background ? background->sprite().get() : nullptr;
  Signature s(11);
  if (sprite) s.Mix(*sprite);
  s.Mix(backgroundToWorld);
  for (float f : {centerX, centerY, pixelsPerUnit}) s.Mix(f);
  // Packs both sizes into one value, width in the upper 32 bits; casting height to unsigned first
  // keeps a sign extension from overwriting the width.
  s.Mix(static_cast<uint64_t>(width) << 32 | static_cast<uint32_t>(height));
  if (s.Value() != resampledSignature_) {
    ResampleBackgroundImage(sprite, backgroundToWorld,
                            {centerX, centerY, pixelsPerUnit, width, height}, resampled_);
    resampledSignature_ = s.Value();
  }
  // Tints from the untinted copy into a separate image, so repeated rebuilds do not multiply one
  // tint onto another. No background means a white tint.
  TintBackgroundImage(resampled_, background ? background->color() : Color::White(),
                      picture_->MutableImage());
  picture_->Apply();
}

SDL_Texture* PagePicture::Texture(TextureCache& textures) {
  return picture_ ? textures.Get(picture_) : nullptr;
}

}  // namespace plimsy::platform
