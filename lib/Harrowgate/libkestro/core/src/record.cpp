#include "kestro/record.h"

#include "kestro/block_ops.h"

namespace kestro {

void copy_record_bytes(std::uint8_t* rdram, std::uint32_t dst, std::uint32_t src, std::uint32_t size) {
    guest_copy_ascending(rdram, dst, src, size);
}

}  // namespace kestro
