#pragma once
// A paged slot map with versioned 32-bit ids: bits 0-11 the slot in its page,
// 12-19 the page, 20-29 the slot's version (1-1023). Values are constructed in
// place in pages of 4096 that never move, so a value keeps its address for
// its whole life. A freed slot bumps its version and waits in a queue: it is
// reused only once more than 64 freed ids wait, oldest first, so a stale id
// stays invalid for a long time. A slot whose version would pass 1023 is
// retired for good, and a map of 256 full pages refuses further ids, so no id
// handed out can ever match a stale one.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace kestroui {

template <typename T>
class SlotMap {
public:
    static constexpr std::uint32_t kPageSize = 4096;
    static constexpr std::uint32_t kMaxPages = 256;
    static constexpr std::uint32_t kMaxVersion = 1023;
    static constexpr std::size_t kQuarantine = 64;
    static constexpr std::uint32_t kIndexMask = 0xFFFFF;
    static constexpr std::uint32_t kIdMask = 0x3FFFFFFF;

    struct Meta {
        std::uint16_t version = 0;
        std::uint8_t tombstone = 1;
    };

    SlotMap() = default;
    SlotMap(const SlotMap&) = delete;
    SlotMap& operator=(const SlotMap&) = delete;
    ~SlotMap() { clear(); }

    // Constructs a value in a slot and returns its id; nothing when the map is full.
    template <typename... Args>
    std::optional<std::uint32_t> insert(Args&&... args) {
        if (free_ids_.size() > kQuarantine) {
            const std::uint32_t id = free_ids_.front();
            free_ids_.pop_front();
            const std::uint32_t index = id & kIndexMask;
            Page& page = pages_[index / kPageSize];
            page.meta[index % kPageSize].tombstone = 0;
            new (&page.values[index % kPageSize]) T(std::forward<Args>(args)...);
            ++live_count_;
            return id;
        }
        if (pages_.empty() || pages_.back().used == kPageSize) {
            if (pages_.size() == kMaxPages) return std::nullopt;
            pages_.push_back(new_page());
        }
        Page& page = pages_.back();
        const std::uint32_t slot = page.used++;
        page.meta[slot] = Meta{1, 0};
        const std::uint32_t index = static_cast<std::uint32_t>(pages_.size() - 1) * kPageSize + slot;
        if (index > max_index_) max_index_ = index;
        new (&page.values[slot]) T(std::forward<Args>(args)...);
        ++live_count_;
        return index | (1u << 20);
    }

    // The value of a live id, or null.
    T* get(std::uint32_t id) {
        const std::uint32_t index = id & kIndexMask;
        if (pages_.empty() || index > max_index_) return nullptr;
        const std::size_t page_number = index / kPageSize;
        if (page_number >= pages_.size()) return nullptr;
        const Page& page = pages_[page_number];
        const std::uint32_t slot = index % kPageSize;
        if (slot >= page.used) return nullptr;
        const Meta& meta = page.meta[slot];
        if (meta.tombstone || meta.version != ((id >> 20) & kMaxVersion)) return nullptr;
        return &page.values[slot];
    }

    // Destroys the value of a live id; false for any other id.
    bool erase(std::uint32_t id) {
        T* value = get(id);
        if (!value || ((id >> 20) & kMaxVersion) == 0) return false;
        const std::uint32_t index = id & kIndexMask;
        Meta& meta = pages_[index / kPageSize].meta[index % kPageSize];
        const std::uint32_t next_version = meta.version + 1u;
        meta.tombstone = 1;
        value->~T();
        --live_count_;
        if (next_version > kMaxVersion) {
            meta.version = 0;  // retired: matches no id, never queued again
        } else {
            meta.version = static_cast<std::uint16_t>(next_version);
            free_ids_.push_back((index | (next_version << 20)) & kIdMask);
        }
        return true;
    }

    // Visits the live values in index order as (id, value).
    template <typename Visit>
    void for_each(Visit visit) {
        for (std::size_t p = 0; p < pages_.size(); ++p) {
            Page& page = pages_[p];
            for (std::uint32_t slot = 0; slot < page.used; ++slot) {
                if (page.meta[slot].tombstone) continue;
                const std::uint32_t index = static_cast<std::uint32_t>(p) * kPageSize + slot;
                visit(index | (static_cast<std::uint32_t>(page.meta[slot].version) << 20), page.values[slot]);
            }
        }
    }

    // Destroys every live value in index order and frees every page.
    void clear() {
        for (Page& page : pages_) {
            for (std::uint32_t slot = 0; slot < page.used; ++slot) {
                if (!page.meta[slot].tombstone) page.values[slot].~T();
            }
            ::operator delete(page.block, std::align_val_t(16));
        }
        pages_.clear();
        free_ids_.clear();
        live_count_ = 0;
        max_index_ = 0;
    }

    std::uint32_t live_count() const { return live_count_; }
    std::uint32_t max_index() const { return max_index_; }
    std::size_t waiting_ids() const { return free_ids_.size(); }

private:
    struct Page {
        void* block = nullptr;
        T* values = nullptr;
        Meta* meta = nullptr;
        std::uint32_t used = 0;
    };

    static Page new_page() {
        static_assert(alignof(T) <= 16, "slot values need at most 16-byte alignment");
        constexpr std::size_t values_bytes = (sizeof(T) * kPageSize + 15) / 16 * 16;
        Page page;
        page.block = ::operator new(values_bytes + sizeof(Meta) * kPageSize, std::align_val_t(16));
        page.values = static_cast<T*>(page.block);
        page.meta = reinterpret_cast<Meta*>(static_cast<unsigned char*>(page.block) + values_bytes);
        for (std::uint32_t i = 0; i < kPageSize; ++i) new (&page.meta[i]) Meta{};
        return page;
    }

    std::vector<Page> pages_;
    std::deque<std::uint32_t> free_ids_;
    std::uint32_t live_count_ = 0;
    std::uint32_t max_index_ = 0;
};

}  // namespace kestroui
