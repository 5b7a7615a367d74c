#include "rdram_snapshot_buffer.h"

#include <cstring>

namespace Vexa {

void RDRAMSnapshotBuffer::append(uint32_t version, uint32_t address, const uint8_t* source, uint32_t length) {
    const uint32_t position = usedBytes;
    usedBytes += length;
    // Half again as much as needed, so that a frame's spans rarely move the buffer twice.
    if (bytes.size() < usedBytes) bytes.resize(uint64_t{usedBytes} * 3 / 2);
    if (length != 0) std::memcpy(bytes.data() + position, source, length);
    index.push_back({version, address, position, length});
}

const RDRAMSnapshotEntry* RDRAMSnapshotBuffer::find(uint32_t version, uint32_t address) const {
    const RDRAMSnapshotEntry* found = nullptr;
    for (const RDRAMSnapshotEntry& entry : index) {
        if (entry.address == address && entry.version <= version) found = &entry;
    }
    return found;
}

void RDRAMSnapshotBuffer::reset() {
    usedBytes = 0;
    index.clear();
}

}  // namespace Vexa
