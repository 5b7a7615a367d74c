#pragma once
// RDRAM spans saved while a workload is built, by the framebuffer-pair index at
// the time of the save, so that the workload side later reads framebuffer
// memory as it was then rather than as the game has changed it since.
#include <cstdint>
#include <vector>

namespace Vexa {

struct RDRAMSnapshotEntry {
    uint32_t version = 0;
    uint32_t address = 0;
    uint32_t offset = 0;  // into the buffer's bytes
    uint32_t length = 0;
};

class RDRAMSnapshotBuffer {
public:
    // Copies `length` bytes from `source` (which may be null when `length` is 0).
    void append(uint32_t version, uint32_t address, const uint8_t* source, uint32_t length);
    // The last span saved for `address` at `version` or before it, or null.
    const RDRAMSnapshotEntry* find(uint32_t version, uint32_t address) const;
    const uint8_t* data(const RDRAMSnapshotEntry& entry) const { return bytes.data() + entry.offset; }
    // Forgets every span; the memory stays for the next frame.
    void reset();

    uint32_t usedBytes = 0;
    std::vector<uint8_t> bytes;
    std::vector<RDRAMSnapshotEntry> index;
};

}  // namespace Vexa
