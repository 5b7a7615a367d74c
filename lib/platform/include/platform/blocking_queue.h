#pragma once
// A first-in first-out queue between threads: any number of producers and
// consumers; a consumer can wait for an item (spinning briefly first, like the
// runtime's semaphores) or take one only if it is there.
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>

#include "platform/semaphore_handle.h"

namespace platform {

namespace detail {

// The count of items in a queue. Its calls are made in semaphore.cpp, so that
// the queue's users need not include the semaphore's header.
class QueueCount {
public:
    void signal();
    bool tryWait();
    void wait();
    bool wait(std::int64_t timeout_micros);

private:
    SemaphoreHandle semaphore_{0};
};

}  // namespace detail

template <class T>
class BlockingQueue {
public:
    // The capacity is a hint of the expected load; the queue grows as needed.
    explicit BlockingQueue(std::size_t /*initial_capacity*/ = 0) {}
    BlockingQueue(const BlockingQueue&) = delete;
    BlockingQueue& operator=(const BlockingQueue&) = delete;

    void enqueue(T item) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            items_.push_back(std::move(item));
        }
        count_.signal();
    }

    // Takes the oldest item if there is one.
    bool try_dequeue(T& out) {
        if (!count_.tryWait()) return false;
        take(out);
        return true;
    }

    // Waits for an item and takes it.
    void wait_dequeue(T& out) {
        count_.wait();
        take(out);
    }

    // Waits at most `timeout_micros` microseconds for an item.
    bool wait_dequeue_timed(T& out, std::int64_t timeout_micros) {
        if (!count_.wait(timeout_micros)) return false;
        take(out);
        return true;
    }

private:
    // A count taken from count_ stands for one item in items_.
    void take(T& out) {
        std::lock_guard<std::mutex> lock(mutex_);
        out = std::move(items_.front());
        items_.pop_front();
    }

    std::mutex mutex_;
    std::deque<T> items_;
    detail::QueueCount count_;
};

}  // namespace platform
