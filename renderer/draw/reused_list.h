#pragma once
// Records that a frame appends and the next frame appends again: the first
// `size()` are live, the storage behind them only grows, and appending hands
// out a stale record after resetting it instead of constructing a new one, so
// that a frame of stable size allocates nothing.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace Vexa {

template <typename T>
class ReusedList {
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // Records kept, live or stale.
    size_t storageSize() const { return storage_.size(); }
    size_t capacity() const { return storage_.capacity(); }
    size_t max_size() const { return storage_.max_size(); }

    T& operator[](size_t i) { return storage_[i]; }
    const T& operator[](size_t i) const { return storage_[i]; }
    T& at(size_t i) {
        if (i >= count_) throw std::out_of_range("record index past the live ones");
        return storage_[i];
    }
    const T& at(size_t i) const { return const_cast<ReusedList*>(this)->at(i); }
    T& front() { return storage_.front(); }
    const T& front() const { return storage_.front(); }
    T& back() { return storage_[count_ - 1]; }
    const T& back() const { return storage_[count_ - 1]; }

    T* begin() { return storage_.data(); }
    T* end() { return storage_.data() + count_; }
    const T* begin() const { return storage_.data(); }
    const T* end() const { return storage_.data() + count_; }
    std::reverse_iterator<T*> rbegin() { return std::reverse_iterator<T*>(end()); }
    std::reverse_iterator<T*> rend() { return std::reverse_iterator<T*>(begin()); }
    std::reverse_iterator<const T*> rbegin() const { return std::reverse_iterator<const T*>(end()); }
    std::reverse_iterator<const T*> rend() const { return std::reverse_iterator<const T*>(begin()); }

    // One more live record: a stale one reset (its own `reset` when it has one,
    // else a fresh value), or a new default one. Short storage first gets
    // capacity for twice the new count; past the maximum element count the
    // standard length error is thrown and nothing changes.
    T& append() {
        const bool stale = count_ < storage_.size();
        T& record = grow();
        if (stale) resetRecord(record);
        return record;
    }
    // Appends a copy of `value`, into a stale record's storage when there is one.
    void push_back(const T& value) { grow() = value; }
    T& emplace_back() { return append(); }
    // Ends the last live record's life; its storage stays.
    void pop_back() { --count_; }
    // No live record; every record's storage stays.
    void clear() { count_ = 0; }
    // Keeps capacity for `count` records without making any live.
    void reserve(size_t count) { storage_.reserve(count); }

private:
    T& grow() {
        const size_t count = count_ + 1;
        if (count > storage_.size()) {
            if (count > storage_.max_size()) throw std::length_error("vector too long");
            if (storage_.capacity() < count) storage_.reserve(std::min(count * 2, storage_.max_size()));
            storage_.resize(count);
        }
        count_ = count;
        return storage_[count - 1];
    }
    static void resetRecord(T& record) {
        if constexpr (requires { record.reset(); }) {
            record.reset();
        } else {
            record = T();
        }
    }

    std::vector<T> storage_;
    size_t count_ = 0;
};

}  // namespace Vexa
