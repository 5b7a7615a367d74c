#pragma once
// How a group of transforms is interpolated between game frames, as the
// renderer's extended commands set it.
#include <cstdint>

namespace Vexa {

struct TransformGroup {
    uint32_t id = 0xFFFFFFFF;
    uint8_t mode = 1;
    uint8_t position = 2;
    uint8_t rotation = 2;
    uint8_t scale = 2;
    uint8_t skew = 2;
    uint8_t perspective = 2;
    uint8_t vertex = 0;
    uint8_t texcoord = 0;
    uint8_t tile = 2;
    uint8_t lookAt = 2;
    uint8_t order = 1;
    uint8_t aspect = 0;
    uint8_t editable = 0;

    bool operator==(const TransformGroup&) const = default;
};

}  // namespace Vexa
