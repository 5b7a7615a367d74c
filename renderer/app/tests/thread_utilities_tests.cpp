#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <thread>

#include "platform/threads.h"
#include "thread_utilities.h"
#include "utf8.h"

namespace Vexa {
namespace {

struct Scheduling {
    int policy;
    int nice;
};

// The policy and nice value a fresh thread ends with after asking for `index`.
Scheduling schedule_fresh_thread(uint32_t index) {
    Scheduling result{};
    std::thread([&] {
        setCurrentThreadPriority(index);
        result.policy = sched_getscheduler(gettid());
        result.nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    }).join();
    return result;
}

TEST(ThreadPriority, LevelsByIndex) {
    EXPECT_EQ(schedule_fresh_thread(0).policy, SCHED_IDLE);
    const Scheduling lowest = schedule_fresh_thread(1), below = schedule_fresh_thread(2);
    EXPECT_EQ(lowest.policy, SCHED_OTHER);
    EXPECT_GT(below.nice, 0);
    EXPECT_GT(lowest.nice, below.nice);
    for (uint32_t normal : {3u, 6u, 9u, 0xFFFFFFFFu}) {
        const Scheduling s = schedule_fresh_thread(normal);
        EXPECT_EQ(s.policy, SCHED_OTHER) << normal;
        EXPECT_EQ(s.nice, 0) << normal;
    }
    // Raising needs a privilege this process may lack; refused, it stays normal.
    for (uint32_t higher : {4u, 5u}) {
        const Scheduling s = schedule_fresh_thread(higher);
        EXPECT_EQ(s.policy, SCHED_OTHER) << higher;
        EXPECT_LE(s.nice, 0) << higher;
    }
}

TEST(ThreadName, UtfEightNamesAreSetAndOthersThrow) {
    std::thread([] {
        setCurrentThreadName("Vexa Present");
        EXPECT_EQ(platform::current_thread_name(), "Vexa Present");
        try {
            setCurrentThreadName("Vexa \xc3");
            ADD_FAILURE() << "no exception";
        } catch (const win32::Utf8ConversionException& error) {
            EXPECT_EQ(error.code(), 1113u);
            EXPECT_STREQ(error.what(), "Invalid UTF-8 sequence found in input string.");
        }
        EXPECT_EQ(platform::current_thread_name(), "Vexa Present");
    }).join();
}

TEST(Timestamps, MicrosecondsSince) {
    const uint64_t now = timestampNow();
    EXPECT_GE(microsecondsSince(now), 0);
    EXPECT_LE(microsecondsSince(now + 5000000000ull), -4000000);
    const uint64_t before = timestampNow();
    sleepMilliseconds(3);
    EXPECT_GE(microsecondsSince(before), 3000);
}

TEST(Utf8, ConvertsWellFormedText) {
    EXPECT_EQ(win32::convertUtf8ToWide(""), L"");
    EXPECT_EQ(win32::convertUtf8ToWide("Vexa"), L"Vexa");
    EXPECT_EQ(win32::convertUtf8ToWide("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xae"), L"caf\u00e9 \u20ac \U0001F3AE");
    EXPECT_EQ(win32::convertWideToUtf8(L"caf\u00e9 \u20ac \U0001F3AE"), "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xae");
}

TEST(Utf8, RejectsMalformedSequences) {
    const char* cases[] = {
        "\x80",              // stray continuation
        "ab\xc3",            // cut short
        "\xc0\xaf",          // overlong
        "\xe0\x80\xaf",      // overlong, three bytes
        "\xed\xa0\x80",      // surrogate
        "\xf4\x90\x80\x80",  // above U+10FFFF
        "\xff",              // no lead byte
        "\xe2\x28\xa1",      // continuation missing
    };
    for (const char* text : cases) {
        EXPECT_THROW(win32::convertUtf8ToWide(text), win32::Utf8ConversionException) << text;
    }
}

}  // namespace
}  // namespace Vexa
