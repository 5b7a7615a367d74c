#pragma once
// The cursors of a ring of four slots that one thread fills and another
// consumes (workloads, present records). The producer fills the slot under the
// write cursor and hands it over; the consumer takes slots from the read
// cursor and moves the completed cursor on, whose slot is never overwritten
// (a paused or repeated frame may use it again). Without a consumer every
// hand-over counts as completed at once.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Vexa {

class HandOverRing {
public:
    static constexpr uint32_t kSize = 4;

    explicit HandOverRing(uint32_t completed) : completedCursor_(completed % kSize) {}

    uint32_t writeCursor() const { return writeCursor_.load(); }
    // The slot handed over last.
    uint32_t lastIndex() const { return (writeCursor_.load() + kSize - 1) % kSize; }
    // Moves the write cursor on, waiting while the next slot is the one the
    // consumer completed last.
    void advance();

    // The consumer's side.
    void attachConsumer();
    // The next slot to use, waiting for one; false once stopped.
    bool takeNext(uint32_t& index);
    void complete();
    // Makes the slot handed over last the next to use again.
    void repeatLast();
    // Whether a newer slot waits behind the one in use.
    bool newerWaits();
    // Wakes every waiter; `takeNext` then returns false and `advance` no longer waits.
    void stop();

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    std::atomic<uint32_t> writeCursor_{0};
    uint32_t readCursor_ = 0;
    uint32_t completedCursor_;
    bool consumer_ = false;
    bool stopped_ = false;
};

}  // namespace Vexa
