#pragma once

// Whether this build runs under AddressSanitizer; GCC and clang say so
// differently.
#if defined(__SANITIZE_ADDRESS__)
#define PEMTAR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PEMTAR_ASAN 1
#endif
#endif

namespace testsupport
{
#ifdef PEMTAR_ASAN
constexpr bool AddressSanitizer = true;
#else
constexpr bool AddressSanitizer = false;
#endif
} // namespace testsupport
