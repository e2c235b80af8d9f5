#pragma once

#include <cstddef>
#include <cstdlib>
#include <limits>
#ifdef _WIN32
#include <malloc.h>
#endif
#include <version>

// What this build's platform has, decided here and nowhere else.

namespace glass {

// The x87's 80-bit extended format as the hardware's long double (a 64-bit significand, as on
// x86), or only in software (WebAssembly's and 64-bit ARM's long double are 128 or 64 bits).
inline constexpr bool ExtendedInHardware = std::numeric_limits<long double>::digits == 64;

// Pages to map and advise: a system with POSIX virtual memory. WebAssembly has one linear
// memory; Windows maps its pages another way, and its heap serves.
#if defined(__EMSCRIPTEN__) || defined(_WIN32)
inline constexpr bool MapsPages = false;
#else
#define GLASS_MAPS_PAGES 1
inline constexpr bool MapsPages = true;
#endif

// Memory aligned to a power of two, and its release: Windows' C library has no aligned_alloc.
inline void *alignedAllocate(std::size_t alignment, std::size_t size)
{
#ifdef _WIN32
    return _aligned_malloc(size, alignment);
#else
    return std::aligned_alloc(alignment, size);
#endif
}

inline void alignedFree(void *data)
{
#ifdef _WIN32
    _aligned_free(data);
#else
    std::free(data);
#endif
}

} // namespace glass

// For code that cannot be compiled at all without them.
// from_chars and to_chars for doubles in the standard library (the browser's lacks them).
#if defined(__cpp_lib_to_chars)
#define GLASS_FLOAT_CHARCONV 1
#endif
// The x87's format to compare with, bit for bit.
#if defined(__LDBL_MANT_DIG__) && __LDBL_MANT_DIG__ == 64
#define GLASS_X87_LONG_DOUBLE 1
#endif
// The lab's own turns: glibc's cosl and sinl on the x87. Another C library's (Windows') give
// other bits for some angles, so every other build reads the lab's from a table.
#if defined(GLASS_X87_LONG_DOUBLE) && defined(__GLIBC__)
#define GLASS_LAB_TURNS 1
#endif
