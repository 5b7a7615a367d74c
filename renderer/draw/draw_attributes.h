#pragma once
// The word of draw attribute groups that changed before a draw call (bit
// numbers in DrawAttribute, draw_call.h), its tests and the names the
// inspector shows for its bits.
#include <cstdint>
#include <string>

namespace Vexa {

struct DrawAttributeFlags {
    uint32_t word = 0;

    DrawAttributeFlags() = default;
    DrawAttributeFlags(uint32_t value) : word(value) {}  // NOLINT: a plain word converts implicitly
    void clear() { word = 0; }
};

// Bit (bit AND 31) of the word is set.
inline bool isBitSet(DrawAttributeFlags flags, uint32_t bit) { return (flags.word >> (bit & 31)) & 1; }
inline bool anyBitSet(DrawAttributeFlags flags) { return flags.word != 0; }
// "OtherMode", "Lights", ...; "Unknown" for a bit without a name of its own.
std::string drawAttributeName(uint32_t bit);

}  // namespace Vexa
