#pragma once
// VI registers of a visible 320-wide 16-bit picture, as a game programs them.
#include <cstdint>

#include "vi.h"

namespace Vexa::testing {

// A picture at RDRAM `address`, 240 lines high, or 480 (two fields) when asked.
inline VI visiblePicture(uint32_t address, uint32_t lines = 240) {
    VI vi;
    vi.status = 2;
    vi.width = 320;
    vi.origin = address + 640;
    vi.hStart = (108u << 16) | 748u;
    vi.vStart = lines > 240 ? (35u << 16) | 513u : (37u << 16) | 511u;
    vi.xScale = 512;
    vi.yScale = lines > 240 ? 2048 : 1024;
    return vi;
}

}  // namespace Vexa::testing
