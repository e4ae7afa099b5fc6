// Counts heap allocations and live heap bytes of the whole benchmark program by replacing the
// global operator new and delete. Include it in exactly one source file of a benchmark program.
// Sizes are what malloc really handed out (its rounding included, its chunk header not).
// Under AddressSanitizer the sanitizer owns operator new, so nothing is replaced and the
// counters stay at 0 (kCountingAllocations tells).
#pragma once

#include <malloc.h>

#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define PLIMSY_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLIMSY_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef PLIMSY_COUNT_ALLOCATIONS
#define PLIMSY_COUNT_ALLOCATIONS 1
#endif

namespace bench_allocations {
inline constexpr bool kCountingAllocations = PLIMSY_COUNT_ALLOCATIONS != 0;
inline size_t allocations = 0;  // every allocation so far
inline size_t liveBytes = 0;    // bytes allocated and not yet freed

#if PLIMSY_COUNT_ALLOCATIONS
inline void* Allocate(size_t size, size_t align = 0) {
  size_t rounded = align ? (size + align - 1) / align * align : 0;
  void* p =
      align ? std::aligned_alloc(align, rounded ? rounded : align) : std::malloc(size ? size : 1);
  if (!p) return nullptr;
  ++allocations;
  liveBytes += malloc_usable_size(p);
  return p;
}
// Not inlined: inlined into a replaced operator delete, g++ 12 takes the free() for a mismatch.
[[gnu::noinline]] inline void Release(void* p) noexcept {
  if (!p) return;
  liveBytes -= malloc_usable_size(p);
  std::free(p);
}
#endif
}  // namespace bench_allocations

#if PLIMSY_COUNT_ALLOCATIONS
void* operator new(size_t size) {
  if (void* p = bench_allocations::Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) {
  if (void* p = bench_allocations::Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(size_t size, std::align_val_t align) {
  if (void* p = bench_allocations::Allocate(size, static_cast<size_t>(align))) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size, std::align_val_t align) {
  if (void* p = bench_allocations::Allocate(size, static_cast<size_t>(align))) return p;
  throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return bench_allocations::Allocate(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return bench_allocations::Allocate(size);
}
void operator delete(void* p) noexcept {
  bench_allocations::Release(p);
}
void operator delete[](void* p) noexcept {
  bench_allocations::Release(p);
}
void operator delete(void* p, size_t) noexcept {
  bench_allocations::Release(p);
}
void operator delete[](void* p, size_t) noexcept {
  bench_allocations::Release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  bench_allocations::Release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  bench_allocations::Release(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept {
  bench_allocations::Release(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept {
  bench_allocations::Release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  bench_allocations::Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  bench_allocations::Release(p);
}
#endif
