#pragma once
// Keeps a few freed large blocks for the next allocation of the same size. Under the
// address sanitizer every large allocation is a fresh mapping whose pages all fault on
// first touch, and the evaluator's 1 MB value table made that most of the time of an
// evaluation (14 ms on the CI machine). A reused block is still a sanitizer allocation with
// its red zones, so overflows past it are still reported. Include in one file per fuzzer.
#include <cstddef>
#include <cstdlib>
#include <new>

namespace gon::fuzz::detail {

constexpr std::size_t kLarge = 256 * 1024;
constexpr int kSlots = 8;

struct Block {
  void* p = nullptr;
  std::size_t size = 0;
  bool free = false;
};
inline Block g_blocks[kSlots];  // the fuzzers run one thread

inline void* Allocate(std::size_t n) {
  if (n >= kLarge) {
    for (Block& b : g_blocks) {
      if (b.free && b.size == n) {
        b.free = false;
        return b.p;
      }
    }
  }
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) return nullptr;
  if (n >= kLarge) {
    for (Block& b : g_blocks) {
      if (b.p == nullptr) {
        b = {p, n, false};
        break;
      }
    }
  }
  return p;
}

inline void Release(void* p) {
  if (p == nullptr) return;
  for (Block& b : g_blocks) {
    if (b.p == p) {
      b.free = true;
      return;
    }
  }
  std::free(p);
}

}  // namespace gon::fuzz::detail

void* operator new(std::size_t n) {
  if (void* p = gon::fuzz::detail::Allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return gon::fuzz::detail::Allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return gon::fuzz::detail::Allocate(n); }
void operator delete(void* p) noexcept { gon::fuzz::detail::Release(p); }
void operator delete[](void* p) noexcept { gon::fuzz::detail::Release(p); }
void operator delete(void* p, std::size_t) noexcept { gon::fuzz::detail::Release(p); }
void operator delete[](void* p, std::size_t) noexcept { gon::fuzz::detail::Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { gon::fuzz::detail::Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { gon::fuzz::detail::Release(p); }
