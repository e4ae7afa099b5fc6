#include "board/touch_gestures.h"

#include <cmath>

namespace plimsy {

TouchGestures::Tracked* TouchGestures::Find(int index) {
  for (Tracked& t : fingers_)
    if (t.down && t.index == index) return &t;
  return nullptr;
}

bool TouchGestures::Moved(const Tracked& t, Vector2 position) const {
  if (!IsFinite(position)) return true;
  float dx = position.x - t.start.x, dy = position.y - t.start.y;
  return dx * dx + dy * dy >= settings_.slopPixels * settings_.slopPixels;
}

bool TouchGestures::Down(int index, Vector2 position, double time, bool onBoard) {
  if (Tracked* t = Find(index)) {  // a second down without an up: a move of that finger
    if (Moved(*t, position)) Spoil();
    return false;
  }
  if (down_ == 0) {  // a new session
    for (Tracked& t : fingers_) t = Tracked{};
    seen_ = 0;
    start_ = time;
    candidate_ = onBoard && IsFinite(position);
    firstIndex_ = index;
  } else if (time - start_ > settings_.downWindow || !IsFinite(position)) {
    Spoil();
  }
  ++seen_;
  for (Tracked& t : fingers_) {
    if (t.down) continue;
    t = {index, position, true};
    ++down_;
    return seen_ == 1 || !candidate_;
  }
  // Too many fingers to track: not a tap, and this one is not counted as down.
  Spoil();
  return true;
}

bool TouchGestures::Move(int index, Vector2 position, double time) {
  (void)time;
  if (Tracked* t = Find(index); t && Moved(*t, position)) Spoil();
  return !candidate_ || index == firstIndex_;
}

TouchGestures::Tap TouchGestures::Up(int index, double time) {
  Tracked* t = Find(index);
  if (!t) return Tap::None;  // an up without a down
  t->down = false;
  --down_;
  if (index == firstIndex_) firstIndex_ = -1;
  if (time - start_ > settings_.tapDuration) Spoil();
  if (down_ > 0) return Tap::None;
  Tap tap = Tap::None;
  if (candidate_ && seen_ == 2) tap = Tap::Undo;
  if (candidate_ && seen_ == 3) tap = Tap::Redo;
  if (candidate_ && seen_ > 3) tap = Tap::Other;
  candidate_ = false;
  firstIndex_ = -1;
  return tap;
}

void TouchGestures::Tick(double time) {
  if (down_ == 0 || !candidate_) return;
  // A lone finger held past the window is drawing: no second finger can make it a tap now.
  if (seen_ == 1 && time - start_ > settings_.downWindow) Spoil();
  if (time - start_ > settings_.tapDuration) Spoil();
}

}  // namespace plimsy
