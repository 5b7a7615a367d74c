#pragma once
// The handle of one UI context: one 32-bit value (bits 0-11 the slot, 12-19
// the page, 20-29 the slot's version), 0xFFFFFFFF for none.
#include <cstdint>

namespace kestroui {

struct ContextId {
    std::uint32_t slot_id = 0xFFFFFFFF;
};

} // namespace kestroui
