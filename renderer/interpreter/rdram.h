#pragma once
// Guest memory as the renderer sees it: the host copy of RDRAM (every 32-bit
// word in host byte order) with its size, so that no read or write of the
// renderer can leave it.
#include <cstdint>
#include <cstring>

namespace Vexa {

class RDRAM {
public:
    RDRAM() = default;
    RDRAM(uint8_t* base, uint64_t size) : base_(base), size_(size) {}

    uint8_t* base() const { return base_; }
    uint64_t size() const { return size_; }
    bool contains(uint64_t address, uint64_t length) const {
        return base_ != nullptr && address <= size_ && length <= size_ - address;
    }
    // The host pointer to `length` bytes at `address`, or null when they leave RDRAM.
    uint8_t* pointer(uint64_t address, uint64_t length) const {
        return contains(address, length) ? base_ + address : nullptr;
    }
    // A 32-bit guest word (address 4-aligned); 0 outside RDRAM.
    uint32_t readWord(uint64_t address) const {
        uint32_t value = 0;
        if (contains(address, 4)) std::memcpy(&value, base_ + address, 4);
        return value;
    }
    // Dropped outside RDRAM; returns whether it was written.
    bool writeWord(uint64_t address, uint32_t value) const {
        if (!contains(address, 4)) return false;
        std::memcpy(base_ + address, &value, 4);
        return true;
    }
    // A guest byte in the console's order (host byte address XOR 3).
    uint8_t readByte(uint64_t address) const { return contains(address ^ 3, 1) ? base_[address ^ 3] : 0; }
    // A guest halfword in the console's order (host halfword address XOR 2).
    uint16_t readHalf(uint64_t address) const {
        uint16_t value = 0;
        if (contains(address ^ 2, 2)) std::memcpy(&value, base_ + (address ^ 2), 2);
        return value;
    }

private:
    uint8_t* base_ = nullptr;
    uint64_t size_ = 0;
};

}  // namespace Vexa
