#pragma once
// Map from guest vram to translated function. It sits on the path of every
// indirect call of the translated code, so it is a two-level page table over
// the 32-bit address space: the top 16 bits pick a page, the word offset inside
// the page picks the slot. A lookup is two dependent loads with no hashing, no
// probing, no lock and no allocation. Pages are made on first use; code lives
// in a few dozen of them. Keys that are not word aligned (never code, but the
// map accepts any key) live in a side table.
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
        if (vram & 3u) [[unlikely]] return find_unaligned(vram);
        TranslatedFunc* const* page = pages_[vram >> kPageBits];
        return page ? page[(vram & kPageMask) >> 2] : nullptr;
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

    TranslatedFunc* find_unaligned(std::uint32_t vram) const;

    // The side table of unaligned keys, made on first use. Kept out of this
    // header so that translated code, which includes it everywhere, stays light.
    struct UnalignedTable;

    // Held inline (512 KiB) so the first level sits at a fixed address.
    TranslatedFunc** pages_[kPageCount] = {};
    std::size_t count_ = 0;
    std::uint64_t generation_ = 1;
    UnalignedTable* unaligned_ = nullptr;
};

} // namespace kestro
