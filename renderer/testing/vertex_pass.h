#pragma once
// CPU reference of the GPU vertex passes over a workload's draw data: the vertex
// pass (transforms, viewport, lights, texture generation, fog, the two frame
// weights), the modify pass, and TMEM texture decoding. The formulas are those
// the library's shaders state at their top.
#include <array>
#include <cstdint>
#include <vector>

#include "rdram_formats.h"
#include "workload.h"

namespace Vexa::test {

struct ProcessedVertex {
    std::array<float, 4> position;  // screen x, y, z and clip w
    std::array<float, 2> texcoord;
    std::array<float, 4> color;
};

// Vertices [start, start + count) of `data`.
std::vector<ProcessedVertex> processVertices(const DrawData& data, uint32_t start, uint32_t count, float prevFrameWeight,
                                             float curFrameWeight);

// Applies modify entries {component, raw value} to screen positions indexed by
// workload vertex.
void applyModifyEntries(std::vector<std::array<float, 4>>& screenPositions,
                        const std::vector<std::array<uint32_t, 2>>& entries);

// Texel (x, y) of a texture decoded from 4,096 TMEM bytes.
Color decodeTMEMTexel(const std::vector<uint8_t>& tmem, uint32_t x, uint32_t y, uint32_t fmt, uint32_t siz, uint32_t address,
                      uint32_t stride, uint32_t tlut, uint32_t palette);

}  // namespace Vexa::test
