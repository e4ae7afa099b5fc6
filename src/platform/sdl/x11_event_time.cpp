#include "platform/sdl/x11_event_time.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>

namespace plimsy::platform {

X11InputKind X11EventTime(const SDL_SysWMmsg* message, uint32_t* serverMilliseconds) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!message || message->subsystem != SDL_SYSWM_X11) return X11InputKind::NotInput;
  const XEvent& e = message->msg.x11.event;
  switch (e.type) {
    case ButtonPress:
    case ButtonRelease:
      *serverMilliseconds = static_cast<uint32_t>(e.xbutton.time);
      return X11InputKind::Button;
    case MotionNotify:
      *serverMilliseconds = static_cast<uint32_t>(e.xmotion.time);
      return X11InputKind::Motion;
    default:
      return X11InputKind::NotInput;
  }
#else
  (void)message;
  (void)serverMilliseconds;
  return X11InputKind::NotInput;
#endif
}

double ServerClock::ToLocal(uint32_t ms, double arrival) {
  if (started_ && ms < last_ && last_ - ms > 0x80000000u)
    wraps_ += 1ull << 32;  // the server's counter wrapped (every 49.7 days)
  last_ = ms;
  double server = static_cast<double>(wraps_ + ms) / 1000.0;
  double offset = arrival - server;
  if (!started_ || offset < offset_) offset_ = offset;
  started_ = true;
  return std::min(server + offset_, arrival);
}

}  // namespace plimsy::platform
