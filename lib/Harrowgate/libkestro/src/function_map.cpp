#include "kestro/function_map.h"

#include <unordered_map>

namespace kestro {

struct FunctionMap::UnalignedTable {
    std::unordered_map<std::uint32_t, TranslatedFunc*> map;
};

FunctionMap::FunctionMap() = default;

FunctionMap::~FunctionMap() {
    clear();
    delete unaligned_;
}

std::size_t FunctionMap::size() const { return count_ + (unaligned_ ? unaligned_->map.size() : 0); }

TranslatedFunc* FunctionMap::find_unaligned(std::uint32_t vram) const {
    if (!unaligned_) return nullptr;
    auto it = unaligned_->map.find(vram);
    return it == unaligned_->map.end() ? nullptr : it->second;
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
    TranslatedFunc**& page = pages_[vram >> kPageBits];
    if (!page) page = new TranslatedFunc*[kSlotsPerPage]();
    TranslatedFunc*& slot = page[(vram & kPageMask) >> 2];
    if (!slot) ++count_;
    slot = func;
}

bool FunctionMap::erase(std::uint32_t vram) {
    ++generation_;
    if (vram & 3u) return unaligned_ && unaligned_->map.erase(vram) == 1;
    TranslatedFunc** page = pages_[vram >> kPageBits];
    if (!page) return false;
    TranslatedFunc*& slot = page[(vram & kPageMask) >> 2];
    if (!slot) return false;
    slot = nullptr;
    --count_;
    return true;
}

void FunctionMap::clear() {
    ++generation_;
    for (std::size_t i = 0; i < kPageCount; ++i) {
        delete[] pages_[i];
        pages_[i] = nullptr;
    }
    count_ = 0;
    if (unaligned_) unaligned_->map.clear();
}

} // namespace kestro
