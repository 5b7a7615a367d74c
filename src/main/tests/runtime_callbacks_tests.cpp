#include <gtest/gtest.h>

#include <string>

#include "input/players.h"
#include "kestro/guest_memory.h"
#include "runtime_callbacks.h"
#include "tidewright/graphics_actions.h"

namespace {

std::uint64_t device(std::uint32_t kind, std::uint32_t accessory) {
    return kind | (static_cast<std::uint64_t>(accessory) << 32);
}

struct DeviceCase {
    bool single_player;
    int players;
    std::uint32_t port;
    std::uint64_t expected;
};

class ConnectedDevices : public testing::TestWithParam<DeviceCase> {};

TEST_P(ConnectedDevices, LivePortsHoldAControllerWithRumble) {
    const DeviceCase& c = GetParam();
    kestroinput::set_single_player_only(c.single_player);
    kestroinput::start_player_assignment();
    for (int i = 0; i < c.players; ++i) kestroinput::claim_keyboard_slot();
    kestroinput::confirm_player_assignment();
    EXPECT_EQ(velmoran::get_connected_device_info(c.port), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ConnectedDevices,
                         testing::Values(DeviceCase{false, 2, 0, device(1, 1)}, DeviceCase{false, 2, 1, device(1, 1)},
                                         DeviceCase{false, 2, 2, device(0, 0)}, DeviceCase{false, 2, 3, device(0, 0)},
                                         DeviceCase{true, 4, 0, device(1, 1)}, DeviceCase{true, 4, 1, device(0, 0)},
                                         DeviceCase{false, 0, 0, device(1, 1)}, DeviceCase{false, 0, 1, device(0, 0)},
                                         DeviceCase{false, 4, 3, device(1, 1)},
                                         DeviceCase{false, 4, 0xFFFFFFFFu, device(0, 0)},
                                         DeviceCase{false, 1, 0, device(1, 1)}, DeviceCase{false, 1, 1, device(0, 0)},
                                         DeviceCase{true, 0, 0, device(1, 1)}, DeviceCase{true, 2, 1, device(0, 0)}));

tidewright::OSTask task(std::uint32_t type, std::uint32_t ucode) {
    tidewright::OSTask t{};
    t.words[tidewright::OSTask::kType] = type;
    t.words[tidewright::OSTask::kUcode] = ucode;
    t.words[tidewright::OSTask::kUcodeSize] = 0x1000;
    t.words[tidewright::OSTask::kUcodeData] = 0x80123450;
    return t;
}

TEST(RspMicrocode, AudioTaskIsReportedOnceAndRunsTheAudioMicrocode) {
    const tidewright::OSTask audio = task(2, 0x80200000);
    testing::internal::CaptureStderr();
    EXPECT_EQ(velmoran::get_rsp_microcode(&audio), &aspMain);
    EXPECT_EQ(velmoran::get_rsp_microcode(&audio), &aspMain);
    const std::string first = testing::internal::GetCapturedStderr();
    EXPECT_EQ(first, "[RSP] task type 2, ucode 0x80200000 (size 0x1000), ucode_data 0x80123450\n");

    // Another microcode of the same type is a new pair.
    const tidewright::OSTask other = task(2, 0x80300000);
    testing::internal::CaptureStderr();
    velmoran::get_rsp_microcode(&other);
    velmoran::get_rsp_microcode(&audio);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[RSP] task type 2, ucode 0x80300000 (size 0x1000), ucode_data 0x80123450\n");
}

TEST(RspMicrocode, OtherTaskTypesHaveNoMicrocodeAndSayEveryTime) {
    const tidewright::OSTask video = task(7, 0x80400000);
    testing::internal::CaptureStderr();
    EXPECT_EQ(velmoran::get_rsp_microcode(&video), nullptr);
    EXPECT_EQ(velmoran::get_rsp_microcode(&video), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[RSP] task type 7, ucode 0x80400000 (size 0x1000), ucode_data 0x80123450\n"
              "No RSP microcode registered for task type 7.\n"
              "No RSP microcode registered for task type 7.\n");
}

TEST(GameThreadName, IsGameAndTheSignedId) {
    const struct {
        std::int32_t id;
        const char* name;
    } cases[] = {{7, "Game 7"}, {0, "Game 0"}, {-1, "Game -1"}, {2147483647, "Game 2147483647"}};
    std::uint8_t* rdram = kestro::reserve_guest_memory();
    ASSERT_NE(rdram, nullptr);
    const tidewright::GuestThread thread(rdram, 0x80200000u);
    for (const auto& c : cases) {
        thread.set_id(c.id);
        std::string name;
        velmoran::get_game_thread_name(name, thread);
        EXPECT_EQ(name, c.name);
    }
}

TEST(ExitError, ReportsTheMessageAndEndsWithStatusOne) {
    EXPECT_EXIT(VELMORAN_EXIT_ERROR("Failed to create window: %s", "no display"), testing::ExitedWithCode(1),
                "Failed to create window: no display");
}

// The exit names the place of the failure, not a fixed one.
TEST(ExitError, NamesTheCallersFileAndLine) {
    const int line = __LINE__ + 1;
    EXPECT_EXIT(VELMORAN_EXIT_ERROR("Failed to create window: %s", "no display"), testing::ExitedWithCode(1),
                "runtime_callbacks_tests\\.cpp:" + std::to_string(line));
}

}  // namespace
