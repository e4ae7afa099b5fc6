// platform/input.h: multi-touch fingers, the stylus, and the mouse acting as finger 0.
// Main thread only. Backends: [x] sdl (SDL touch and mouse events; platform/sdl/)
//                              [x] headless (tests push events with the Push* functions)
//
// Backends push raw events as they arrive (step 1 of the frame, platform/engine.h); the engine
// then calls DeliverFrame(), which turns them into finger callbacks in arrival order and
// updates the active touches. Positions are screen pixels, origin bottom-left, y up
// (platform/camera.h). A finger's index is the lowest index not held by another finger that is
// down, so the first finger is 0.
//
// Merging redundant moves: off (the default here and in the application) delivers every move
// event; on merges the moves of one finger within one frame into one move at its last position.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/math.h"

namespace plimsy::platform {

class Engine;

struct Finger {
  int index = 0;              // 0 for the first finger down
  Vector2 screenPosition{};   // pixels, origin bottom-left
  float pressure = 0;         // as the device reports it
  double timestamp = 0;       // seconds on the backend's clock when the event arrived
};

// A finger that is down, as seen at the end of step 1 of this frame.
struct Touch {
  int fingerIndex = 0;
  Vector2 screenPosition{};
  Vector2 delta{};  // position change since the previous frame
  float pressure = 0;
};

struct PenState {
  bool exists = false;              // a stylus device is known
  bool tipPressed = false;
  bool tipReleasedThisFrame = false;
  Vector2 position{};
  Vector2 delta{};                  // position change since the previous frame
  float pressure = 0;
};

class Input {
 public:
  explicit Input(Engine& engine) : engine_(engine) {}
  Engine& engine() const { return engine_; }

  using FingerCallback = std::function<void(const Finger&)>;
  // Callbacks for finger down, move and up. Returns an id for RemoveCallback.
  uint64_t OnFingerDown(FingerCallback cb) { return Add(down_, std::move(cb)); }
  uint64_t OnFingerMove(FingerCallback cb) { return Add(move_, std::move(cb)); }
  uint64_t OnFingerUp(FingerCallback cb) { return Add(up_, std::move(cb)); }
  void RemoveCallback(uint64_t id);

  // Finger tracking is off until enabled; while off, events update nothing and call nothing.
  void EnableTouchTracking(bool on = true) { tracking_ = on; }
  bool TouchTrackingEnabled() const { return tracking_; }

  const std::vector<Touch>& ActiveTouches() const { return touches_; }
  const PenState& Pen() const { return pen_; }

  void SetMergeRedundantMoves(bool merge) { merge_ = merge; }
  bool MergeRedundantMoves() const { return merge_; }

  // The pressure reported for the mouse acting as finger 0 (desktop SDL has no pressure).
  float defaultMousePressure = 0.055f;

  // ---- Backend side ----
  // `sourceId` distinguishes simultaneous fingers (SDL's finger id; the mouse uses kMouseId).
  static constexpr int64_t kMouseId = -1;
  void PushFingerDown(int64_t sourceId, Vector2 screen, float pressure, double timestamp);
  void PushFingerMove(int64_t sourceId, Vector2 screen, float pressure, double timestamp);
  void PushFingerUp(int64_t sourceId, Vector2 screen, double timestamp);
  void PushPen(bool tipPressed, Vector2 screen, float pressure);
  void SetPenExists(bool exists) { pen_.exists = exists; }
  // Step 1: deliver what was pushed since the last frame, then refresh the touches.
  void DeliverFrame();
  // Timestamp of the oldest event delivered in the current frame that changed a finger (for
  // input-to-present latency measurements), or a negative value when there was none.
  double OldestDeliveredTimestamp() const { return oldestDelivered_; }

 private:
  enum class Kind { Down, Move, Up };
  struct Event {
    Kind kind;
    int64_t sourceId;
    Vector2 position;
    float pressure;
    double timestamp;
  };
  struct Active {
    int64_t sourceId;
    int index;
    Vector2 position;
    Vector2 positionAtFrameStart;
    float pressure;
  };
  struct Callback {
    uint64_t id;
    FingerCallback fn;
  };
  uint64_t Add(std::vector<Callback>& list, FingerCallback cb);
  void Call(const std::vector<Callback>& list, const Finger& f);
  Active* FindActive(int64_t sourceId);

  Engine& engine_;
  std::vector<Callback> down_, move_, up_;
  std::vector<Event> queue_, delivering_;
  std::vector<Active> active_;
  std::vector<Touch> touches_;
  PenState pen_;
  Vector2 penPositionAtFrameStart_{};
  bool penPressedPending_ = false;
  bool penWasPressed_ = false;
  bool tracking_ = false;
  bool merge_ = false;
  double oldestDelivered_ = -1;
  uint64_t nextId_ = 1;
};

}  // namespace plimsy::platform
