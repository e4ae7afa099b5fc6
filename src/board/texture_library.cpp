#include "board/texture_library.h"

#include <cstdlib>

#include "platform/images.h"
#include "platform/log.h"

#ifndef PLIMSY_GENERATED_DIR
#define PLIMSY_GENERATED_DIR "generated"
#endif

namespace plimsy {

std::shared_ptr<platform::Texture> TextureLibrary::Get(const std::string& name) {
  auto it = loaded_.find(name);
  if (it != loaded_.end()) return it->second;
  // Names come from our own designer data; still, never let one climb out of the folder.
  if (name.empty() || name.find("..") != std::string::npos || name.front() == '/') return nullptr;
  std::string error;
  std::optional<platform::Image> image =
      platform::LoadImageFile(folder_ + "/" + name + ".png", 0, &error);
  if (!image) {
    platform::LogOnce(platform::LogLevel::Warning, "picture:" + name,
                      "picture \"" + name + "\" is missing: " + error);
    return nullptr;
  }
  auto texture = platform::Texture::Create(std::move(*image), name);
  loaded_[name] = texture;
  return texture;
}

std::string TextureLibrary::DefaultFolder() {
  if (const char* dir = std::getenv("PLIMSY_ART_DIR"); dir && *dir) return dir;
  return PLIMSY_GENERATED_DIR;
}

}  // namespace plimsy
