#pragma once
// The handles of UI contexts and of the resources (elements, styles) they
// own: one 32-bit value each (bits 0-11 the slot, 12-19 the page, 20-29 the
// slot's version, bit 30 set for elements), 0xFFFFFFFF for none.
#include <cstdint>

namespace kestroui {

struct ContextId {
    std::uint32_t slot_id = 0xFFFFFFFF;
};

struct ResourceId {
    std::uint32_t slot_id = 0xFFFFFFFF;
};

} // namespace kestroui
