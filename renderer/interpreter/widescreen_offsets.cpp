#include "widescreen_offsets.h"

#include <algorithm>
#include <array>
#include <climits>
#include <mutex>

namespace Vexa {

namespace {

struct WidescreenEntry {
    uint32_t address = 0;
    int32_t offset = 0;
    bool isFree() const { return address == 0 || offset == 0; }
};

std::mutex widescreenMutex;
std::array<WidescreenEntry, kWidescreenOffsetSlots> widescreenTable{};

}  // namespace

void setWidescreenOffset(uint32_t address, int32_t offset) {
    std::lock_guard lock(widescreenMutex);
    address &= 0xFFFFFF;
    WidescreenEntry* target = nullptr;
    WidescreenEntry* candidate = nullptr;
    for (WidescreenEntry& entry : widescreenTable) {
        if (entry.address == address) {
            target = &entry;
            break;
        }
        if (candidate == nullptr && entry.isFree()) candidate = &entry;
    }
    if (target != nullptr) {
        target->offset = offset;
        return;
    }
    if (offset <= 0 || candidate == nullptr) return;
    *candidate = {address, offset};
}

int32_t widescreenOffsetFor(uint32_t address) {
    std::lock_guard lock(widescreenMutex);
    address &= 0xFFFFFF;
    for (const WidescreenEntry& entry : widescreenTable) {
        if (entry.address == address) {
            return static_cast<int32_t>(std::clamp<int64_t>(int64_t{entry.offset} * 4, INT32_MIN, INT32_MAX));
        }
    }
    return 0;
}

}  // namespace Vexa
