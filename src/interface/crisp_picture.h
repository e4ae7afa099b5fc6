// interface/crisp_picture.h: keeps the picture of an image element at the size it is shown on
// the screen, resampled once with an area filter, so that the software renderer copies it pixel
// for pixel instead of stretching it every frame (a stretched copy with blending costs about
// three times as much and samples the nearest pixel, which makes edges jagged).
// Main thread only. Checked in step 5 of the frame (late update), cheaply: the resampled copy is
// made again only when the screen's size or the image's picture changes.
//
// The size shown is the element's rectangle times its root canvas's scale, leaving out the local
// scales on the way (a pop animation does not make new copies each frame; while it runs, the
// copy is stretched a little). Copies are shared between elements that show the same picture at
// the same size.
#pragma once

#include <memory>

#include "platform/engine.h"
#include "platform/sprites.h"
#include "platform/ui.h"

namespace plimsy {

class CrispPicture : public platform::Component {
 public:
  PLIMSY_COMPONENT(CrispPicture)
  CrispPicture() = default;
  CrispPicture(const CrispPicture& other) : Component(other) {}

  // Makes the copy now if it is due (also called by the frame).
  void Refresh();
  // The picture the element was given (the copy's source), or null.
  const std::shared_ptr<platform::Sprite>& Source() const { return source_; }

  // Resampled copies kept for reuse (tests; the cache holds at most a few hundred).
  static size_t CachedCopies();

 protected:
  void OnEnable() override { Refresh(); }
  void LateUpdate() override { Refresh(); }

 private:
  std::shared_ptr<platform::Sprite> source_;  // what the element was given
  std::shared_ptr<platform::Sprite> shown_;   // the copy put in its place
  int screenWidth_ = -1, screenHeight_ = -1;
  float sizeW_ = -1, sizeH_ = -1;
};

}  // namespace plimsy
