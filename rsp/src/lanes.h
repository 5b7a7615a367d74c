#pragma once
// Eight 16-bit lanes at a time (SSE2), for the commands whose buffers allow
// it. DMEM keeps each word's two halfwords swapped against the console's
// order, so a 16-byte block holds its eight halfwords pairwise swapped.
#include <emmintrin.h>

#include <cstdint>

namespace rsp {

// A block of eight halfwords between the host's order and the console's.
inline __m128i swap_pairs(__m128i v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1); }

// floor(x v / 65536) in every lane, for signed x and an unsigned v: the signed
// product's high half, plus x where v's top bit makes it 65536 more.
inline __m128i mulhi_su(__m128i x, std::uint16_t v) {
    const __m128i high = _mm_mulhi_epi16(x, _mm_set1_epi16(static_cast<short>(v)));
    return (v & 0x8000u) != 0 ? _mm_add_epi16(high, x) : high;
}

}  // namespace rsp
