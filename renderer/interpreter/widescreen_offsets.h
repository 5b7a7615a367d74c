#pragma once
// The process-wide table through which the port marks background images that
// it widens: eight guest image addresses (24 bits) with the width in pixels the
// port added at their left. The game thread writes it, the interpreter reads it.
#include <cstdint>

namespace Vexa {

inline constexpr uint32_t kWidescreenOffsetSlots = 8;

// Stores, updates or (with offset 0) frees the entry of `address`. A new
// address needs a positive offset and a free entry; otherwise nothing changes.
void setWidescreenOffset(uint32_t address, int32_t offset);
// The offset of the image at the resolved guest `address`, in quarter pixels
// (0 when the table holds none for it).
int32_t widescreenOffsetFor(uint32_t address);

}  // namespace Vexa
