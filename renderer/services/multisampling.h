#pragma once
#include <cstdint>

namespace Vexa {

// How render targets are sampled: 1, 2, 4 or 8 samples, with the sample
// positions used when the device can place them.
struct Multisampling {
    uint32_t sampleCount = 1;
    int8_t samplePositions[16][2] = {};
    bool customPositions = false;
};

// A description for `sampleCount` samples; one sample when multisampling is off
// or the device cannot place samples.
Multisampling makeMultisampling(uint32_t sampleCount, bool sampleLocations);

} // namespace Vexa
