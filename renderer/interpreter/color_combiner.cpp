#include "interpreter_state.h"

namespace Vexa::ColorCombiner {

namespace {

constexpr uint32_t kColorZero = 20;
constexpr uint32_t kAlphaZero = 9;
constexpr uint32_t kTexel0 = 1;
constexpr uint32_t kTexel1 = 2;
constexpr uint32_t kAlphaVariant = 8;  // TEXEL0 + 8 is TEXEL0_ALPHA

uint32_t bits(uint32_t word, uint32_t low, uint32_t count) { return (word >> low) & ((1u << count) - 1); }

uint32_t alphaABD(uint32_t selector) {
    if (selector <= 5) return selector;
    return selector == 6 ? 8 : 9;
}

}  // namespace

uint32_t colorInput(const uint32_t combine[2], uint32_t cycle, uint32_t input) {
    const uint32_t w0 = combine[0];
    const uint32_t w1 = combine[1];
    switch (input) {
    case 0: {
        const uint32_t s = cycle == 0 ? bits(w0, 20, 4) : bits(w0, 5, 4);
        if (s <= 5) return s;
        return s == 6 ? 19 : s == 7 ? 16 : kColorZero;
    }
    case 1: {
        const uint32_t s = cycle == 0 ? bits(w1, 28, 4) : bits(w1, 24, 4);
        if (s <= 6) return s;
        return s == 7 ? 17 : kColorZero;
    }
    case 2: {
        static constexpr uint32_t kHigh[10] = {7, 8, 9, 10, 11, 12, 13, 14, 15, 18};
        const uint32_t s = cycle == 0 ? bits(w0, 15, 5) : bits(w0, 0, 5);
        if (s <= 5) return s;
        return s <= 15 ? kHigh[s - 6] : kColorZero;
    }
    case 3: {
        const uint32_t s = cycle == 0 ? bits(w1, 15, 3) : bits(w1, 6, 3);
        if (s <= 5) return s;
        return s == 6 ? 19 : kColorZero;
    }
    default: return kColorZero;
    }
}

uint32_t alphaInput(const uint32_t combine[2], uint32_t cycle, uint32_t input) {
    const uint32_t w0 = combine[0];
    const uint32_t w1 = combine[1];
    switch (input) {
    case 0: return alphaABD(cycle == 0 ? bits(w0, 12, 3) : bits(w1, 21, 3));
    case 1: return alphaABD(cycle == 0 ? bits(w1, 12, 3) : bits(w1, 3, 3));
    case 2: {
        const uint32_t s = cycle == 0 ? bits(w0, 9, 3) : bits(w1, 18, 3);
        if (s == 0) return 6;
        if (s <= 5) return s;
        return s == 6 ? 7 : kAlphaZero;
    }
    case 3: return alphaABD(cycle == 0 ? bits(w1, 9, 3) : bits(w1, 0, 3));
    default: return kAlphaZero;
    }
}

bool usesTexture(const uint32_t combine[2], uint32_t otherModeH, uint32_t texel, bool exact) {
    const uint32_t cycleType = (otherModeH >> 20) & 3;
    if (cycleType == 2) return texel == 0;
    const bool twoCycle = cycleType == 1;
    if (twoCycle || cycleType == 3 || exact) {
        if (cycleType == 3) return false;
        for (uint32_t cycle = twoCycle ? 0 : 1; cycle < 2; ++cycle) {
            const uint32_t wanted = kTexel0 + (texel ^ ((twoCycle && cycle == 1) ? 1u : 0u));
            const uint32_t c = colorInput(combine, cycle, 2);
            if (colorInput(combine, cycle, 0) == wanted || colorInput(combine, cycle, 1) == wanted ||
                colorInput(combine, cycle, 3) == wanted || c == wanted || c == wanted + kAlphaVariant) {
                return true;
            }
            for (uint32_t input = 0; input < 4; ++input) {
                if (alphaInput(combine, cycle, input) == wanted) return true;
            }
        }
        return false;
    }
    if (texel != 0) return false;
    for (uint32_t input = 0; input < 4; ++input) {
        const uint32_t color = colorInput(combine, 1, input) & ~kAlphaVariant;
        const uint32_t alpha = alphaInput(combine, 1, input);
        if (color == kTexel0 || color == kTexel1 || alpha == kTexel0 || alpha == kTexel1) return true;
    }
    return false;
}

}  // namespace Vexa::ColorCombiner
