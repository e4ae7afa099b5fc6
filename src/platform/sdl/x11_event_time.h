// platform/sdl/x11_event_time.h: the X server's time of the input events SDL reads, taken from
// SDL's window-manager messages (SDL_SYSWMEVENT). SDL stamps its own events when it pumps
// them, which hides how long an event waited in the queue; the X server stamps them when they
// happen. Kept apart from the backend because the X headers define names (KeyPress, None) that
// clash with ours. Main thread only. Backends: [x] sdl on X11  [ ] other video drivers (no time)
#pragma once

#include <cstdint>

struct SDL_SysWMmsg;

namespace plimsy::platform {

enum class X11InputKind { NotInput, Button, Motion };

// The kind and the server time (milliseconds, wrapping at 2^32) of a message that carries a core
// X pointer event; NotInput for every other message.
X11InputKind X11EventTime(const SDL_SysWMmsg* message, uint32_t* serverMilliseconds);

// The X server's millisecond clock (wrapping at 2^32) on a local clock in seconds. Each event's
// server time comes with the local time it arrived at; the clocks are lined up by the smallest
// (arrival - server time) seen so far, since the promptest event had next to no delay. Times
// are therefore late by at most that event's delay, never later than their arrival, and
// latencies measured from them err on the short side by as much.
class ServerClock {
 public:
  double ToLocal(uint32_t serverMilliseconds, double arrivalSeconds);

 private:
  bool started_ = false;
  uint32_t last_ = 0;
  uint64_t wraps_ = 0;
  double offset_ = 0;
};

}  // namespace plimsy::platform
