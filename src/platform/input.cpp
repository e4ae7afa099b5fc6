#include "platform/input.h"

#include <algorithm>

namespace plimsy::platform {

uint64_t Input::Add(std::vector<Callback>& list, FingerCallback cb) {
  uint64_t id = nextId_++;
  list.push_back({id, std::move(cb)});
  return id;
}

void Input::RemoveCallback(uint64_t id) {
  for (auto* list : {&down_, &move_, &up_})
    std::erase_if(*list, [id](const Callback& c) { return c.id == id; });
  std::erase_if(keyCallbacks_, [id](const auto& c) { return c.first == id; });
  std::erase_if(wheelCallbacks_, [id](const auto& c) { return c.first == id; });
}

uint64_t Input::OnWheel(WheelCallback cb) {
  uint64_t id = nextId_++;
  wheelCallbacks_.emplace_back(id, std::move(cb));
  return id;
}

uint64_t Input::OnKeyDown(KeyCallback cb) {
  uint64_t id = nextId_++;
  keyCallbacks_.emplace_back(id, std::move(cb));
  return id;
}

void Input::Call(const std::vector<Callback>& list, const Finger& f) {
  // A callback may add or remove callbacks; call a snapshot.
  if (list.size() == 1) {
    auto fn = list.front().fn;
    fn(f);
    return;
  }
  auto snapshot = list;
  for (auto& c : snapshot) c.fn(f);
}

Input::Active* Input::FindActive(int64_t sourceId) {
  for (auto& a : active_)
    if (a.sourceId == sourceId) return &a;
  return nullptr;
}

void Input::PushFingerDown(int64_t sourceId, Vector2 screen, float pressure, double timestamp) {
  queue_.push_back({Kind::Down, sourceId, screen, pressure, timestamp});
}
void Input::PushFingerMove(int64_t sourceId, Vector2 screen, float pressure, double timestamp) {
  queue_.push_back({Kind::Move, sourceId, screen, pressure, timestamp});
}
void Input::PushFingerUp(int64_t sourceId, Vector2 screen, double timestamp) {
  queue_.push_back({Kind::Up, sourceId, screen, 0, timestamp});
}

void Input::PushPen(bool tipPressed, Vector2 screen, float pressure) {
  pen_.exists = true;
  if (tipPressed) penPressedPending_ = true;
  pen_.tipPressed = tipPressed;
  pen_.position = screen;
  pen_.pressure = pressure;
}

void Input::DeliverFrame() {
  oldestDelivered_ = -1;
  delivering_.clear();
  delivering_.swap(queue_);

  // Merging keeps, per finger, only the last move of each uninterrupted run of moves.
  if (merge_ && delivering_.size() > 1) {
    std::vector<Event> merged;
    merged.reserve(delivering_.size());
    for (const Event& e : delivering_) {
      if (e.kind == Kind::Move) {
        auto it = std::find_if(merged.rbegin(), merged.rend(),
                               [&](const Event& m) { return m.sourceId == e.sourceId; });
        if (it != merged.rend() && it->kind == Kind::Move) {
          it->position = e.position;
          it->pressure = e.pressure;
          continue;  // keeps the earlier timestamp: the latency of the oldest sample
        }
      }
      merged.push_back(e);
    }
    delivering_.swap(merged);
  }

  for (auto& a : active_) a.positionAtFrameStart = a.position;

  if (tracking_) {
    for (const Event& e : delivering_) {
      Finger f;
      f.screenPosition = e.position;
      f.pressure = e.pressure;
      f.timestamp = e.timestamp;
      if (e.kind == Kind::Down) {
        if (FindActive(e.sourceId)) continue;  // a repeated down for a finger already down
        int index = 0;
        while (std::any_of(active_.begin(), active_.end(),
                           [&](const Active& a) { return a.index == index; }))
          ++index;
        active_.push_back({e.sourceId, index, e.position, e.position, e.pressure});
        f.index = index;
        if (oldestDelivered_ < 0) oldestDelivered_ = e.timestamp;
        Call(down_, f);
      } else if (e.kind == Kind::Move) {
        Active* a = FindActive(e.sourceId);
        if (!a) continue;  // a move of a finger we never saw go down
        a->position = e.position;
        a->pressure = e.pressure;
        f.index = a->index;
        if (oldestDelivered_ < 0) oldestDelivered_ = e.timestamp;
        Call(move_, f);
      } else {
        Active* a = FindActive(e.sourceId);
        if (!a) continue;
        f.index = a->index;
        std::erase_if(active_, [&](const Active& x) { return x.sourceId == e.sourceId; });
        Call(up_, f);
      }
    }
  }

  touches_.clear();
  for (const Active& a : active_)
    touches_.push_back({a.index, a.position, a.position - a.positionAtFrameStart, a.pressure});
  std::sort(touches_.begin(), touches_.end(),
            [](const Touch& x, const Touch& y) { return x.fingerIndex < y.fingerIndex; });

  pen_.tipReleasedThisFrame = penWasPressed_ && !pen_.tipPressed;
  if (!penWasPressed_ && penPressedPending_ && !pen_.tipPressed)
    pen_.tipReleasedThisFrame = true;  // pressed and released within one frame
  if (!keys_.empty()) {
    std::vector<KeyPress> keys;
    keys.swap(keys_);
    auto callbacks = keyCallbacks_;
    for (const KeyPress& k : keys)
      for (auto& [id, fn] : callbacks) fn(k);
  }
  if (!wheels_.empty()) {
    std::vector<WheelTurn> wheels;
    wheels.swap(wheels_);
    auto callbacks = wheelCallbacks_;
    for (const WheelTurn& w : wheels)
      for (auto& [id, fn] : callbacks) fn(w);
  }

  pen_.delta = pen_.position - penPositionAtFrameStart_;
  penPositionAtFrameStart_ = pen_.position;
  penWasPressed_ = pen_.tipPressed;
  penPressedPending_ = false;
}

}  // namespace plimsy::platform
