#pragma once
// Whether the tests run under AddressSanitizer or UndefinedBehaviorSanitizer (GCC and clang):
// they slow everything down about tenfold and distort memory figures.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
#define GON_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define GON_TEST_SANITIZED 1
#endif
#endif
#ifndef GON_TEST_SANITIZED
#define GON_TEST_SANITIZED 0
#endif

namespace gon::test {

inline constexpr bool kSanitized = GON_TEST_SANITIZED != 0;

// A budget of random cases: a tenth of it under the sanitizers.
inline constexpr int Cases(int n) { return kSanitized ? n / 10 : n; }

}  // namespace gon::test
