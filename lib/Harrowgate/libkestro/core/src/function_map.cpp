#include "kestro/function_map.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

namespace kestro {

struct FunctionMap::UnalignedTable {
    std::unordered_map<std::uint32_t, TranslatedFunc*> map;
};

FunctionMap::FunctionMap() {
    // calloc of this size maps fresh zero pages: nothing is committed until a
    // slot is written.
    flat_ = static_cast<TranslatedFunc**>(std::calloc(kFlatSlots, sizeof(TranslatedFunc*)));
    if (!flat_) throw std::bad_alloc();
}

FunctionMap::~FunctionMap() {
    clear();
    std::free(flat_);
    delete unaligned_;
}

std::size_t FunctionMap::size() const { return count_ + (unaligned_ ? unaligned_->map.size() : 0); }

TranslatedFunc* FunctionMap::find_outside_flat(std::uint32_t vram) const {
    if (vram & 3u) return find_unaligned(vram);
    TranslatedFunc* const* page = pages_[vram >> kPageBits];
    return page ? page[(vram & kPageMask) >> 2] : nullptr;
}

TranslatedFunc* FunctionMap::find_unaligned(std::uint32_t vram) const {
    if (!unaligned_) return nullptr;
    auto it = unaligned_->map.find(vram);
    return it == unaligned_->map.end() ? nullptr : it->second;
}

// The slot of an aligned vram; with `make`, the page is made when missing,
// otherwise a missing page gives nullptr.
TranslatedFunc** FunctionMap::slot_for(std::uint32_t vram, bool make) {
    const std::uint32_t offset = vram - kFlatBase;
    if (offset < kFlatBytes) {
        const std::size_t index = offset >> 2;
        if (make) {
            if (index < flat_low_) flat_low_ = index;
            if (index >= flat_high_) flat_high_ = index + 1;
        }
        return &flat_[index];
    }
    TranslatedFunc**& page = pages_[vram >> kPageBits];
    if (!page) {
        if (!make) return nullptr;
        page = new TranslatedFunc*[kSlotsPerPage]();
    }
    return &page[(vram & kPageMask) >> 2];
}

void FunctionMap::set(std::uint32_t vram, TranslatedFunc* func) {
    ++generation_;
    if (vram & 3u) {
        if (!unaligned_) unaligned_ = new UnalignedTable;
        if (func) unaligned_->map[vram] = func;
        else unaligned_->map.erase(vram);
        return;
    }
    if (!func) {
        erase(vram);
        return;
    }
    TranslatedFunc*& slot = *slot_for(vram, true);
    if (!slot) ++count_;
    slot = func;
}

bool FunctionMap::erase(std::uint32_t vram) {
    ++generation_;
    if (vram & 3u) return unaligned_ && unaligned_->map.erase(vram) == 1;
    TranslatedFunc** slot = slot_for(vram, false);
    if (!slot || !*slot) return false;
    *slot = nullptr;
    --count_;
    return true;
}

void FunctionMap::clear() {
    ++generation_;
    if (flat_high_ > flat_low_) std::memset(flat_ + flat_low_, 0, (flat_high_ - flat_low_) * sizeof(TranslatedFunc*));
    flat_low_ = kFlatSlots;
    flat_high_ = 0;
    for (std::size_t i = 0; i < kPageCount; ++i) {
        delete[] pages_[i];
        pages_[i] = nullptr;
    }
    count_ = 0;
    if (unaligned_) unaligned_->map.clear();
}

}  // namespace kestro
