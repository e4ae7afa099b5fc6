#include "util/ids.h"

#include <limits>

namespace plimsy::Utilities {

// ---- Command numbering ----

namespace {
thread_local int32_t lastInt = 0;  // per thread, like the engine it numbers commands for
}  // namespace

int32_t GetNextInteger() {
  // Saturates at the largest id: a drawing whose last id is 2147483647 goes on with that id
  // (equal layers keep their drawing order) instead of overflowing.
  if (lastInt < std::numeric_limits<int32_t>::max()) ++lastInt;
  return lastInt;
}
void ResetIntegerGenerator(int32_t newStart) {
  lastInt = newStart;
}
int32_t LastInteger() {
  return lastInt;
}

}  // namespace plimsy::Utilities
