// board/texture_library.h: the generated pictures (textures, atlases, stamps, icons), loaded on
// first use by name ("textures/page") from the folder the build writes them to, and kept.
// Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/texture.h"

namespace plimsy {

class TextureLibrary {
 public:
  explicit TextureLibrary(std::string folder) : folder_(std::move(folder)) {}

  // The picture <folder>/<name>.png, or null when there is none (logged once).
  std::shared_ptr<platform::Texture> Get(const std::string& name);
  const std::string& folder() const { return folder_; }

  // Where the build writes the pictures: $PLIMSY_ART_DIR when set, else the build's folder.
  static std::string DefaultFolder();

 private:
  std::string folder_;
  std::map<std::string, std::shared_ptr<platform::Texture>> loaded_;
};

}  // namespace plimsy
