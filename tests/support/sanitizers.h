#pragma once

namespace velentor::testing {

// Whether this build runs under AddressSanitizer, which reserves too much address space for a memory cap and takes
// the fault signals itself: the Access reader's cap and fault guard are off there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

} // namespace velentor::testing
