#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "kestro/os_bridges.h"
#include "tidewright/audio.h"
#include "tidewright/console_time.h"
#include "tidewright/events.h"
#include "tidewright/timers.h"
#include "tidewright/video.h"

namespace {

using namespace kestro;
using namespace tidewright;

TEST(OsBridges, AscendingWithoutDuplicates) {
    const auto bridges = os_bridges();
    ASSERT_FALSE(bridges.empty());
    std::set<std::string> names;
    for (std::size_t i = 0; i < bridges.size(); ++i) {
        EXPECT_NE(bridges[i].func, nullptr) << bridges[i].name;
        EXPECT_TRUE(names.insert(bridges[i].name).second) << bridges[i].name;
        if (i > 0) {
            EXPECT_LT(bridges[i - 1].vram, bridges[i].vram) << bridges[i].name;
        }
    }
}

TEST(OsBridges, TimeVideoAndAudioBridgesSitAtTheirVrams) {
    struct Case {
        std::uint32_t vram;
        kestro::TranslatedFunc* func;
    };
    const Case cases[] = {
        {0x80087010, os_vi_set_mode_bridge},
        {0x8008D3F0, os_vi_set_special_features_bridge},
        {0x800867A0, os_vi_blank_bridge},
        {0x8008B230, os_vi_swap_buffer_bridge},
        {0x800914F0, os_vi_get_current_framebuffer_bridge},
        {0x8008D5B0, os_vi_set_event_bridge},
        {0x800883C0, os_get_count_bridge},
        {0x8008B920, os_get_time_bridge},
        {0x8008F6D0, os_set_timer_bridge},
        {0x8008BE00, os_ai_set_frequency_bridge},
        {0x8008EEE0, os_ai_get_length_bridge},
    };
    for (const Case& c : cases) {
        int found = 0;
        for (const OsBridge& b : os_bridges()) {
            if (b.vram == c.vram) {
                ++found;
                EXPECT_EQ(b.func, c.func) << std::hex << c.vram;
            }
        }
        EXPECT_EQ(found, 1) << std::hex << c.vram;
    }
    for (const OsBridge& b : os_bridges()) EXPECT_NE(b.func, os_ai_set_next_buffer_bridge) << "called directly, no vram";
}

TEST(OsBridgeList, HoldsTheEventAndTaskBridgesAtTheirVrams) {
    const struct {
        std::uint32_t vram;
        TranslatedFunc* func;
    } expected[] = {{0x80089D70, os_set_event_message_bridge}, {0x80082BD4, os_sp_task_start_bridge}};
    for (const auto& e : expected) {
        const auto bridges = os_bridges();
        const auto it = std::find_if(bridges.begin(), bridges.end(), [&](const OsBridge& b) { return b.vram == e.vram; });
        ASSERT_NE(it, bridges.end()) << std::hex << e.vram;
        EXPECT_EQ(it->func, e.func);
    }
}

}  // namespace
