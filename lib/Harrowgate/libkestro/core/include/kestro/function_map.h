#pragma once
// Map from guest vram to translated function. It sits on the path of every
// indirect call of the translated code. The game's 8 MB of RDRAM, where the
// main segment and every overlay live, is one flat table with a slot per word:
// a lookup there is one range test and one load. Everything else (mods above
// RDRAM) goes to a two-level page table over the 32-bit address space: the top
// 16 bits pick a page, the word offset inside the page picks the slot; pages
// are made on first use. Keys that are not word aligned (never code, but the
// map accepts any key) live in a side table. No hashing, probing, lock or
// allocation on a lookup.
#include <cstddef>
#include <cstdint>

#include "kestro/cpu_context.h"

namespace kestro {

class FunctionMap {
public:
    FunctionMap();
    ~FunctionMap();
    FunctionMap(const FunctionMap&) = delete;
    FunctionMap& operator=(const FunctionMap&) = delete;

    TranslatedFunc* find(std::uint32_t vram) const {
        const std::uint32_t offset = vram - kFlatBase;
        if (offset < kFlatBytes && (offset & 3u) == 0) [[likely]]
            return flat_[offset >> 2];
        return find_outside_flat(vram);
    }

    // Inserts or replaces.
    void set(std::uint32_t vram, TranslatedFunc* func);
    // Removes the entry when present; returns whether it was.
    bool erase(std::uint32_t vram);
    void clear();
    std::size_t size() const;
    // Changes on every insert, replace, erase and clear, so a caller that keeps a
    // looked-up function can tell that it may be stale. Never 0.
    std::uint64_t generation() const { return generation_; }

private:
    static constexpr unsigned kPageBits = 16;
    static constexpr std::uint32_t kPageMask = (1u << kPageBits) - 1;
    static constexpr std::size_t kPageCount = std::size_t{1} << (32 - kPageBits);
    static constexpr std::size_t kSlotsPerPage = std::size_t{1} << (kPageBits - 2);

    // The flat range: the game's RDRAM.
    static constexpr std::uint32_t kFlatBase = 0x80000000u;
    static constexpr std::uint32_t kFlatBytes = 0x00800000u;
    static constexpr std::size_t kFlatSlots = kFlatBytes / 4;

    TranslatedFunc* find_outside_flat(std::uint32_t vram) const;
    TranslatedFunc* find_unaligned(std::uint32_t vram) const;
    TranslatedFunc** slot_for(std::uint32_t vram, bool make);

    // The side table of unaligned keys, made on first use. Kept out of this
    // header so that translated code, which includes it everywhere, stays light.
    struct UnalignedTable;

    // Zeroed memory the system commits only where slots are written.
    TranslatedFunc** flat_ = nullptr;
    // Slots of flat_ ever written, [low, high): what clear() has to zero.
    std::size_t flat_low_ = kFlatSlots, flat_high_ = 0;
    // Held inline (512 KiB) so the first level sits at a fixed address.
    TranslatedFunc** pages_[kPageCount] = {};
    std::size_t count_ = 0;
    std::uint64_t generation_ = 1;
    UnalignedTable* unaligned_ = nullptr;
};

}  // namespace kestro
