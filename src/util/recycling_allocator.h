// util/recycling_allocator.h: an allocator that keeps freed single-object blocks and hands them
// out again, for objects made and dropped at a high rate on the main thread (the board makes a
// point command for every finger move and drops the ones the brush rejects, so with this a
// rejected point costs no heap allocation). Main thread only; up to kKept blocks per type are
// kept for reuse for the life of the process.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace plimsy {

template <class T>
class RecyclingAllocator {
 public:
  using value_type = T;
  static constexpr size_t kKept = 64;

  RecyclingAllocator() = default;
  template <class U>
  RecyclingAllocator(const RecyclingAllocator<U>&) {}

  T* allocate(size_t n) {
    std::vector<void*>& kept = Kept();
    if (n == 1 && !kept.empty()) {
      void* p = kept.back();
      kept.pop_back();
      return static_cast<T*>(p);
    }
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) {
    std::vector<void*>& kept = Kept();
    if (n == 1 && kept.size() < kKept) {
      kept.push_back(p);
      return;
    }
    ::operator delete(p);
  }

  friend bool operator==(const RecyclingAllocator&, const RecyclingAllocator&) { return true; }

 private:
  // Never destroyed: a block freed by a static destructor at exit still finds the list, and the
  // kept blocks stay reachable (so a leak checker counts none of them as lost).
  static std::vector<void*>& Kept() {
    static std::vector<void*>* kept = [] {
      auto* v = new std::vector<void*>();
      v->reserve(kKept);
      return v;
    }();
    return *kept;
  }
};

}  // namespace plimsy
