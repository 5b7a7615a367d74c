#include "game/guest.h"

#include "game/block_ops.h"

namespace game {

void copy_record_bytes(std::uint8_t* rdram, GuestAddr dst, GuestAddr src, u32 size) {
    guest_copy_ascending(rdram, dst, src, size);
}

}  // namespace game
