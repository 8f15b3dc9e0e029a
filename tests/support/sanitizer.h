// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// LUMARIS_ASAN is defined in builds with AddressSanitizer (clang or gcc),
// where freed memory stays resident in the sanitizer's quarantine and
// resident-memory bounds mean nothing.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMARIS_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(LUMARIS_ASAN)
#define LUMARIS_ASAN 1
#endif

// AddressSanitizer makes every row two to three times dearer: a test's time
// bounds hold in the optimised build and are this many times as wide under
// the sanitizers, so that there only a stall fails them.
#ifdef LUMARIS_ASAN
constexpr double kSanitizerTimeScale = 2;
#else
constexpr double kSanitizerTimeScale = 1;
#endif
