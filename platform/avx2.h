// The paths that take 32 bytes a step where the CPU can: drawing, clearing, checking text.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define PELM_AVX2 1

// Asked once a run.
inline bool cpuHasAvx2() {
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return has;
}
inline bool cpuHasGfni() {
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("gfni"));
    return has;
}

// Each byte's own dot of the eight its font byte holds, leftmost first.
__attribute__((target("avx2"), always_inline)) inline __m256i dotBitsAvx2() {
    return _mm256_setr_epi8(char(0x80), 0x40, 0x20, 0x10, 8, 4, 2, 1, char(0x80), 0x40, 0x20,
                            0x10, 8, 4, 2, 1, char(0x80), 0x40, 0x20, 0x10, 8, 4, 2, 1,
                            char(0x80), 0x40, 0x20, 0x10, 8, 4, 2, 1);
}
#endif
