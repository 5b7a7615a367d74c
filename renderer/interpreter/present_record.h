#pragma once
// What one screen update hands to the present thread, and the ring of four
// such records between them.
#include <array>
#include <cstdint>
#include <vector>

#include "framebuffer_operation.h"
#include "hand_over_ring.h"
#include "vi.h"

namespace Vexa {

struct PresentRecord {
    VI vi;
    // The shown image's bytes copied from RDRAM (16- and 32-bit images only).
    std::vector<uint8_t> rdramCopy;
    // Uploads of framebuffers the CPU changed, run by the present thread.
    std::vector<FramebufferOperation> framebufferOperations;
    uint32_t debuggerAddress = 0;
    bool debuggerActive = false;
    bool paused = false;
    uint64_t presentId = 0;
    // The workload that must be rendered before this record is shown.
    uint64_t workloadId = 0;
};

// The present records in turn (every cursor starts at slot 0).
class PresentRing : public HandOverRing {
public:
    PresentRing() : HandOverRing(0) {}

    std::array<PresentRecord, kSize> records;

    PresentRecord& writeRecord() { return records[writeCursor()]; }
    void advanceToNextPresent() { advance(); }
};

}  // namespace Vexa
