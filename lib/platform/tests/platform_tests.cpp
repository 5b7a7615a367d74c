#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/access_guard.h"
#include "platform/blocking_queue.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/semaphore.h"
#include "platform/semaphore_handle.h"
#include "platform/threads.h"
#include "platform/virtual_memory.h"

TEST(VirtualMemory, ReservedRangeBecomesUsableAfterCommit) {
    const std::size_t size = 64 * platform::page_size();
    auto* base = static_cast<unsigned char*>(platform::reserve_address_space(size));
    ASSERT_NE(base, nullptr);
    ASSERT_TRUE(platform::commit_read_write(base, platform::page_size()));
    std::memset(base, 0xAB, platform::page_size());
    EXPECT_EQ(base[platform::page_size() - 1], 0xAB);
    platform::release_address_space(base, size);
}

TEST(VirtualMemory, NoAccessPagesComeBackAndDiscardedPagesReadZero) {
    const std::size_t page = platform::page_size();
    auto* base = static_cast<unsigned char*>(platform::reserve_address_space(4 * page));
    ASSERT_NE(base, nullptr);
    ASSERT_TRUE(platform::commit_read_write(base, 4 * page));
    std::memset(base, 0x5A, 4 * page);
    ASSERT_TRUE(platform::protect_no_access(base + page, page));
    ASSERT_TRUE(platform::commit_read_write(base + page, page));
    EXPECT_EQ(base[page], 0x5A);  // contents survive the round trip
    ASSERT_TRUE(platform::discard_contents(base, 2 * page));
    EXPECT_EQ(base[0], 0);
    EXPECT_EQ(base[2 * page - 1], 0);
    EXPECT_EQ(base[2 * page], 0x5A);
    platform::release_address_space(base, 4 * page);
}

namespace {

struct Touch {
    volatile unsigned char* at;
    bool write;
    int reached = 0;
};

void touch(void* context) {
    auto* t = static_cast<Touch*>(context);
    t->reached = 1;
    if (t->write) *t->at = 1;
    else (void)*t->at;
    t->reached = 2;
}

}  // namespace

TEST(AccessGuard, FaultsInsideTheGuardedRangeEndTheRunAndAreReported) {
    const std::size_t page = platform::page_size();
    auto* base = static_cast<unsigned char*>(platform::reserve_address_space(2 * page));
    ASSERT_NE(base, nullptr);
    ASSERT_TRUE(platform::commit_read_write(base, page));
    for (bool write : {false, true}) {
        Touch t{base + page + 12, write};
        platform::AccessFault fault{};
        EXPECT_FALSE(platform::run_catching_access_faults(touch, &t, base, 2 * page, &fault));
        EXPECT_EQ(t.reached, 1);
        EXPECT_EQ(fault.address, reinterpret_cast<std::uintptr_t>(base + page + 12));
        EXPECT_EQ(fault.write, write);
    }
    Touch fine{base + 5, true};
    EXPECT_TRUE(platform::run_catching_access_faults(touch, &fine, base, 2 * page, nullptr));
    EXPECT_EQ(fine.reached, 2);
    EXPECT_EQ(base[5], 1);
    platform::release_address_space(base, 2 * page);
}

TEST(AccessGuardDeathTest, FaultsOutsideTheGuardedRangeStillCrash) {
    const std::size_t page = platform::page_size();
    auto* base = static_cast<unsigned char*>(platform::reserve_address_space(2 * page));
    ASSERT_NE(base, nullptr);
    Touch t{base + page, true};
    EXPECT_DEATH(platform::run_catching_access_faults(touch, &t, base, page, nullptr), "");
    platform::release_address_space(base, 2 * page);
}

TEST(Threads, LongNamesAreCutForTheSystemButKeptInFull) {
    std::string native, full;
    std::thread t([&] {
        platform::set_current_thread_name("A rather long thread name");
        native = platform::native_thread_name();
        full = platform::current_thread_name();
    });
    t.join();
    EXPECT_EQ(native, "A rather long t");
    EXPECT_EQ(full, "A rather long thread name");
}

TEST(Threads, NameTextIsNullUntilTheThreadIsNamed) {
    const char* before = "unset";
    std::string after;
    std::thread t([&] {
        before = platform::current_thread_name_text();
        platform::set_current_thread_name("Gfx Thread");
        after = platform::current_thread_name_text();
    });
    t.join();
    EXPECT_EQ(before, nullptr);
    EXPECT_EQ(after, "Gfx Thread");
}

TEST(Clock, SleepWaitsAtLeastTheAskedTime) {
    auto start = platform::monotonic_ns();
    platform::sleep_ms(2);
    EXPECT_GE(platform::monotonic_ns() - start, 2'000'000u);
}

TEST(SemaphoreHandle, OwnsASemaphoreOfItsOwnHoldingTheInitialCount) {
    platform::SemaphoreHandle two{2};
    platform::SemaphoreHandle none;
    EXPECT_EQ(two->availableApprox(), 2);
    EXPECT_EQ(none->availableApprox(), 0);
    EXPECT_FALSE(none->tryWait());
    EXPECT_EQ(two->tryWaitMany(5), 2);

    // A count signalled from another thread wakes a waiter on the same handle only.
    std::thread signaller([&] { none->signal(); });
    EXPECT_TRUE((*none).wait(5'000'000));
    signaller.join();
    EXPECT_FALSE(two->tryWait());
}

TEST(BlockingQueue, ItemsLeaveInOrderAndAWaitOnAnEmptyQueueEnds) {
    platform::BlockingQueue<int> queue;
    int out = 0;
    EXPECT_FALSE(queue.try_dequeue(out));
    EXPECT_FALSE(queue.wait_dequeue_timed(out, 1000));
    queue.enqueue(1);
    queue.enqueue(2);
    ASSERT_TRUE(queue.try_dequeue(out));
    EXPECT_EQ(out, 1);
    ASSERT_TRUE(queue.wait_dequeue_timed(out, 1000));
    EXPECT_EQ(out, 2);

    std::thread producer([&] { queue.enqueue(3); });
    queue.wait_dequeue(out);
    producer.join();
    EXPECT_EQ(out, 3);
    EXPECT_FALSE(queue.try_dequeue(out));
}

TEST(Files, FlushSucceedsOnExistingEntriesOnly) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "platform_flush";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "data.bin";
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("contents", f);
    std::fclose(f);

    EXPECT_TRUE(platform::flush_file_to_disk(file));
    EXPECT_TRUE(platform::flush_folder_to_disk(dir));
    EXPECT_FALSE(platform::flush_file_to_disk(dir / "missing.bin"));
    EXPECT_FALSE(platform::flush_folder_to_disk(file));  // a file is not a folder
    fs::remove_all(dir);
}

TEST(PathText, NonAsciiNamesRoundTripAsUtf8) {
    const std::string text =
        "/roms/Marrowind \xc3\xa9"
        "dition.z64";
    EXPECT_EQ(platform::path_to_utf8(std::filesystem::path(u8"/roms/Marrowind \u00e9dition.z64")), text);
    EXPECT_EQ(platform::utf8_to_path(text), std::filesystem::path(u8"/roms/Marrowind \u00e9dition.z64"));
    EXPECT_EQ(platform::path_to_utf8(platform::utf8_to_path(text)), text);
}

// The system's error box does not wrap lines: the text it gets is broken into
// lines that fit, at spaces where possible and inside overlong paths where not.
TEST(MessageBoxText, LongLinesAreWrappedAtSpacesAndInsideOverlongWords) {
    struct Case {
        const char* text;
        std::size_t width;
        const char* wrapped;
    };
    const Case cases[] = {
        {"short", 10, "short"},
        {"one two three four", 9, "one two\nthree\nfour"},
        {"a/very/long/path/name end", 8, "a/very/l\nong/path\n/name\nend"},
        {"kept\nlines stay", 20, "kept\nlines stay"},
        {"exactly ten", 11, "exactly ten"},
        {"ab cd ef", 5, "ab cd\nef"},
        {"\xC3\xA9\xC3\xA9\xC3\xA9 x", 2, "\xC3\xA9\xC3\xA9\n\xC3\xA9\nx"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::wrap_message_text(c.text, c.width), c.wrapped) << c.text;
    // Nothing but the breaks changes, and no line is longer than asked.
    std::string words;
    for (int i = 0; i < 200; ++i)
        words += "word" + std::to_string(i) + (i % 7 == 0 ? "/a/long/path/with/no/spaces/at/all " : " ");
    const std::string wrapped = platform::wrap_message_text(words, 40);
    std::size_t line = 0;
    for (std::size_t i = 0; i < wrapped.size(); ++i) {
        if (wrapped[i] == '\n') {
            EXPECT_LE(i - line, 40u);
            line = i + 1;
        }
    }
    std::string joined = wrapped, original = words;
    std::erase_if(joined, [](char c) { return c == '\n' || c == ' '; });
    std::erase_if(original, [](char c) { return c == ' '; });
    EXPECT_EQ(joined, original);
}
