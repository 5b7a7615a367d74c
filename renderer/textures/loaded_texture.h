#pragma once
// One texture of the texture cache: a TMEM texture decoded on the GPU or an
// image of a texture pack.
#include <cstdint>

namespace Vexa {

struct LoadedTexture {
    uint64_t creationFrame = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t mipmaps = 1;  // mip levels of a replacement image
};

} // namespace Vexa
