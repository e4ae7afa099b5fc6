// util/ids.h: command numbering. The counter is state of the calling thread (each engine's
// thread numbers its own commands), unsynchronised.
#pragma once

#include <cstdint>

namespace plimsy::Utilities {

// ---- Command numbering ----
// Adds 1 to the thread's counter (0 at start) and returns the new value; at 2147483647
// it stays there (the counter never overflows).
int32_t GetNextInteger();
// The next GetNextInteger returns newStart + 1.
void ResetIntegerGenerator(int32_t newStart);
// The value GetNextInteger returned last (0 after a reset to 0).
int32_t LastInteger();

}  // namespace plimsy::Utilities
