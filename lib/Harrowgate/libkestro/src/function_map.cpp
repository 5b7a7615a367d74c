#include "kestro/function_map.h"

namespace kestro {

FunctionMap::FunctionMap() = default;

FunctionMap::~FunctionMap() {
    clear();
}

TranslatedFunc* FunctionMap::find_unaligned(std::uint32_t vram) const {
    auto it = unaligned_.find(vram);
    return it == unaligned_.end() ? nullptr : it->second;
}

void FunctionMap::set(std::uint32_t vram, TranslatedFunc* func) {
    if (vram & 3u) {
        if (func) unaligned_[vram] = func;
        else unaligned_.erase(vram);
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
    if (vram & 3u) return unaligned_.erase(vram) == 1;
    TranslatedFunc** page = pages_[vram >> kPageBits];
    if (!page) return false;
    TranslatedFunc*& slot = page[(vram & kPageMask) >> 2];
    if (!slot) return false;
    slot = nullptr;
    --count_;
    return true;
}

void FunctionMap::clear() {
    for (std::size_t i = 0; i < kPageCount; ++i) {
        delete[] pages_[i];
        pages_[i] = nullptr;
    }
    count_ = 0;
    unaligned_.clear();
}

} // namespace kestro
