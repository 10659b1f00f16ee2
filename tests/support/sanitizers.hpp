#pragma once
// Whether this program was built under AddressSanitizer or ThreadSanitizer.
// Their runtimes need resources of their own (descriptors, address space), which
// a few tests take away on purpose; those tests skip themselves under them.
// g++ announces the sanitizers with macros, clang through __has_feature.

namespace vexlon::testing {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kUnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kUnderSanitizer = true;
#else
inline constexpr bool kUnderSanitizer = false;
#endif
#else
inline constexpr bool kUnderSanitizer = false;
#endif

}  // namespace vexlon::testing
