// The Plimsy program. Until the window exists it starts the headless engine, runs a few frames
// and says so.
#include <cstdio>

#include "platform/engine.h"

int main(int, char**) {
  plimsy::platform::HeadlessEngine engine(1280, 800, false);
  engine.StepFrames(3);
  std::printf("Plimsy: the window is not built yet; ran %lld frames of the headless engine.\n",
              static_cast<long long>(engine.FrameCount()));
  return 0;
}
