// Copying a zero-ended text whose length is not known, as both the
// formatter and the library do for millions of short texts in a run.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVEX_HAS_ASAN 1
#endif
#endif
#ifndef TARVEX_HAS_ASAN
#define TARVEX_HAS_ASAN 0
#endif

// Copies the bytes of `text` before its zero into `out`, at most `room` of
// them, and returns how many were copied. Reads the text in 16-byte blocks
// that never cross into the next 4 KB page, so a block that runs past the
// zero stays in memory the text's own page maps; the bytes past the zero are
// never used. The same reads under AddressSanitizer would be reported, so
// that build copies byte by byte.
#if defined(__SSE2__) && !defined(__SANITIZE_ADDRESS__) && !TARVEX_HAS_ASAN
inline size_t CopyUntilZero(const char* text, char* out, size_t room) {
    constexpr uintptr_t kPage = 4096;
    constexpr size_t kBlock = 16;
    size_t n = 0;
    for (;;) {
        if (room - n >= kBlock && (reinterpret_cast<uintptr_t>(text + n) & (kPage - 1)) <= kPage - kBlock) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + n));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), block);
            const auto zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_setzero_si128())));
            if (zeros != 0) return n + static_cast<size_t>(__builtin_ctz(zeros));
            n += kBlock;
        } else {
            if (n == room || text[n] == '\0') return n;
            out[n] = text[n];
            ++n;
        }
    }
}

// The bytes before the zero of `text`, read the same way.
inline size_t LengthUntilZero(const char* text) {
    constexpr uintptr_t kPage = 4096;
    constexpr size_t kBlock = 16;
    size_t n = 0;
    for (;;) {
        if ((reinterpret_cast<uintptr_t>(text + n) & (kPage - 1)) <= kPage - kBlock) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + n));
            const auto zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_setzero_si128())));
            if (zeros != 0) return n + static_cast<size_t>(__builtin_ctz(zeros));
            n += kBlock;
        } else {
            if (text[n] == '\0') return n;
            ++n;
        }
    }
}

// Copies a text of fewer than 16 bytes, and zeros after it up to 16 bytes,
// into `out` in one 16-byte store; false, with nothing written, when the
// text's 16-byte block would cross into the next page. `out` needs room for
// 16 bytes. A reader that loads the same 16 bytes at once, as
// LengthUntilZero does, is then served straight from that store; after a
// store of each part it would wait for them all to reach the cache.
inline bool CopyShortWithZeros(const char* text, size_t n, char* out) {
    constexpr uintptr_t kPage = 4096;
    constexpr size_t kBlock = 16;
    if (n >= kBlock || (reinterpret_cast<uintptr_t>(text) & (kPage - 1)) > kPage - kBlock) return false;
    // 16 bytes of ones and then 16 zeros: from 16 - n, the first n bytes are ones.
    alignas(16) static constexpr unsigned char kKeep[2 * kBlock] = {
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeep + kBlock - n));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_and_si128(block, keep));
    return true;
}
#else
inline bool CopyShortWithZeros(const char*, size_t, char*) { return false; }

inline size_t CopyUntilZero(const char* text, char* out, size_t room) {
    size_t n = 0;
    while (n < room && text[n] != '\0') {
        out[n] = text[n];
        ++n;
    }
    return n;
}

inline size_t LengthUntilZero(const char* text) {
    size_t n = 0;
    while (text[n] != '\0') ++n;
    return n;
}
#endif
