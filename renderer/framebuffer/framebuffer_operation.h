#pragma once
// A GPU-side operation on framebuffers that a framebuffer pair carries: an
// upload of what the CPU wrote into RDRAM, the creation of a tile copy, or the
// reinterpretation of one.
#include <cstdint>

namespace Vexa {

struct FramebufferOperation {
    enum Kind : uint32_t { WriteChanges = 1, CreateTileCopy = 2, ReinterpretTile = 3 };
    uint32_t kind = WriteChanges;
    uint32_t address = 0;  // the framebuffer's RDRAM address
    uint64_t id = 0;       // the tile copy's id
    // The covered region of the framebuffer, in pixels.
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

} // namespace Vexa
