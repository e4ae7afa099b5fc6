// board/touch_gestures.h: recognises the board's taps with several fingers: two fingers undo,
// three fingers redo. Plain logic fed with finger events and a clock; the board owns one and
// acts on what it answers (board_controller.cpp). Main thread only.
//
// A touch session runs from the first finger down (with no other finger down) to the moment
// the last finger is up. It is a tap with n fingers when
//   - every finger went down within downWindow seconds of the first one,
//   - the last finger went up within tapDuration seconds of the first one going down,
//   - no finger moved slopPixels or more from where it went down,
//   - the first finger went down on the board (not on a widget, not during replay),
// and n is at least 2: 2 undoes, 3 redoes, more do nothing. Until a session is known not to be a
// tap, its first finger's stroke is only tentative: the board draws it, and takes it back if the
// session ends as a tap.
//
// Robust to any sequence: ups of fingers that are not down are ignored, a down of an index
// that is already down counts as a move of that finger, a non-finite position spoils the tap,
// and any number of fingers is fine (beyond the few that are tracked a session is no tap).
#pragma once

#include <array>
#include <cstddef>

#include "util/math.h"

namespace plimsy {

class TouchGestures {
 public:
  struct Settings {
    double downWindow = 0.25;  // seconds between the first and the last finger down
    double tapDuration = 0.5;  // seconds from the first finger down to the last finger up
    float slopPixels = 20;     // a finger that moves this far is not tapping
  };
  // None: not a tap (or a tap with one finger). Other: a tap with four fingers or more, which
  // does nothing but still takes its first finger's stroke back.
  enum class Tap { None, Undo, Redo, Other };

  TouchGestures() = default;
  explicit TouchGestures(Settings settings) : settings_(settings) {}
  const Settings& settings() const { return settings_; }

  // A finger went down. `onBoard`: the board would take this finger (only the session's first
  // finger's answer matters). Answers whether the board should treat it as an ordinary finger
  // down: true for the session's first finger and for every finger of a session that can no
  // longer be a tap; false for the further fingers of a possible tap.
  bool Down(int index, Vector2 position, double time, bool onBoard);
  // A finger moved. Answers whether the board should treat it as an ordinary move: always,
  // except for fingers that joined a possible tap.
  bool Move(int index, Vector2 position, double time);
  // A finger went up; when it was the last one, answers what the session was.
  Tap Up(int index, double time);
  // Once per frame: a session whose time has run out can no longer be a tap.
  void Tick(double time);

  // A session is running (some finger is down).
  bool InSession() const { return down_ > 0; }
  // The running session may still turn out to be a tap.
  bool MayBeTap() const { return down_ > 0 && candidate_; }
  // Fingers that went down in the running (or last) session.
  int FingersSeen() const { return seen_; }

 private:
  struct Tracked {
    int index = -1;
    Vector2 start{};
    bool down = false;
  };
  static constexpr std::size_t kTracked = 16;  // fingers beyond these are not tracked
  Tracked* Find(int index);
  void Spoil() { candidate_ = false; }
  bool Moved(const Tracked& t, Vector2 position) const;

  Settings settings_;
  std::array<Tracked, kTracked> fingers_{};
  int down_ = 0;  // fingers down now
  int seen_ = 0;  // fingers that went down in this session
  double start_ = 0;
  bool candidate_ = false;
  int firstIndex_ = -1;  // the session's first finger while it is down, else -1
};

}  // namespace plimsy
