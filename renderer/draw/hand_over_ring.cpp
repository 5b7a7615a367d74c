#include "hand_over_ring.h"

namespace Vexa {

void HandOverRing::advance() {
    std::unique_lock lock(mutex_);
    const uint32_t next = (writeCursor_.load() + 1) % kSize;
    if (!consumer_) completedCursor_ = writeCursor_.load();
    condition_.wait(lock, [&] { return completedCursor_ != next || stopped_; });
    writeCursor_ = next;
    condition_.notify_all();
}

void HandOverRing::attachConsumer() {
    std::lock_guard lock(mutex_);
    consumer_ = true;
    stopped_ = false;
}

bool HandOverRing::takeNext(uint32_t& index) {
    std::unique_lock lock(mutex_);
    condition_.wait(lock, [&] { return readCursor_ != writeCursor_.load() || stopped_; });
    if (stopped_) return false;
    index = readCursor_;
    readCursor_ = (readCursor_ + 1) % kSize;
    return true;
}

void HandOverRing::complete() {
    std::lock_guard lock(mutex_);
    completedCursor_ = (completedCursor_ + 1) % kSize;
    condition_.notify_all();
}

void HandOverRing::repeatLast() {
    std::lock_guard lock(mutex_);
    readCursor_ = (writeCursor_.load() + kSize - 1) % kSize;
    condition_.notify_all();
}

bool HandOverRing::newerWaits() {
    std::lock_guard lock(mutex_);
    return writeCursor_.load() != readCursor_;
}

void HandOverRing::stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    condition_.notify_all();
}

}  // namespace Vexa
