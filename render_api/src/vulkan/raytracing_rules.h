#pragma once
// Sizes and layouts of acceleration-structure builds and shader binding tables,
// as pure functions.
#include <cstdint>

#include "vorne/render_descriptions.h"

namespace vorne {

inline uint64_t round_up_256(uint64_t value) { return (value + 255) / 256 * 256; }

// Triangles of one mesh: indices / 3 with an index buffer, else vertices / 3.
uint32_t mesh_triangle_count(const RenderBottomLevelASMesh& mesh);

struct ShaderBindingTableLayout {
    RenderShaderBindingGroupsInfo groups;
    uint32_t stride = 0;     // bytes per record
    uint64_t totalSize = 0;  // sum of the group sizes
    uint64_t tableSize = 0;  // totalSize rounded up to 256
};

// Regions in the order ray generation, miss, hit group, callable. The record
// stride is the handle size rounded up to the handle alignment, then to the base
// alignment.
ShaderBindingTableLayout shader_binding_table_layout(const RenderShaderBindingGroups& groups, uint32_t handleSize,
                                                     uint32_t handleAlignment, uint32_t baseAlignment);

}  // namespace vorne
