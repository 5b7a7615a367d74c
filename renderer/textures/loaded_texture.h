#pragma once
// One texture of the texture cache: a TMEM texture (the raw bytes as a one-row
// texture, decoded on the GPU when asked) or an image of a texture pack.
#include <cstdint>
#include <memory>
#include <vector>

#include "tmem_hasher.h"
#include "vorne/render_interface.h"

namespace Vexa {

// Members are destroyed in reverse order: the TMEM copy, then the raw TMEM
// texture, then the decoded texture or image.
struct LoadedTexture {
    uint64_t creationFrame = 0;
    std::unique_ptr<vorne::RenderTexture> texture;  // decoded RGBA texture or image; none without decoding
    std::unique_ptr<vorne::RenderTexture> tmem;     // raw TMEM bytes; none for images
    uint32_t format = 0;                            // vorne::RenderFormat value
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t tlut = 0;
    LoadTile loadTile;
    uint32_t mipmaps = 0;  // mip levels of an image; 0 for TMEM textures
    uint64_t memorySize = 0;
    std::vector<uint8_t> bytesTMEM;
    bool decodeTMEM = false;
};

}  // namespace Vexa
