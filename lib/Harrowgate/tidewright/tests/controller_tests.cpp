#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kestro/guest_memory.h"
#include "kestro/sections.h"
#include "tidewright/controllers.h"
#include "tidewright/events.h"
#include "tidewright/external_messages.h"
#include "tidewright/message_queue.h"
#include "tidewright/os_records.h"
#include "tidewright/testing/fake_input.h"
#include "tidewright/testing/test_game.h"

using namespace kestro;
using namespace tidewright;

namespace {

constexpr std::uint32_t kBase = 0x80200000;
constexpr std::uint32_t kStatusArray = kBase + 0x000;
constexpr std::uint32_t kPattern = kBase + 0x020;
constexpr std::uint32_t kPads = kBase + 0x040;
constexpr std::uint32_t kRumbleRecord = kBase + 0x100;
constexpr std::uint32_t kSiQueue = kBase + 0x200;
constexpr std::uint32_t kSiSlots = kBase + 0x220;
constexpr std::uint32_t kSiMessage = 0x5151;
constexpr std::uint32_t kSiEvent = 5;  // the console's serial-interface event

struct ControllerTest : testing::Test {
    std::uint8_t* rdram = reserve_guest_memory();
    GuestCpuContext ctx;

    void SetUp() override {
        ASSERT_NE(rdram, nullptr);
        fill_guest(rdram, kBase, 0, 0x1000);
        init_context(ctx);
        fakeinput::reset();
        set_input_callbacks(fakeinput::callbacks());
        create_message_queue(rdram, kSiQueue, kSiSlots, 4);
        set_event_message(kSiEvent, kSiQueue, kSiMessage);
    }
    void TearDown() override {
        set_event_message(kSiEvent, 0, 0);
        drain_external_messages(rdram);
    }

    std::int64_t call(kestro::TranslatedFunc* bridge, std::uint32_t a0 = 0, std::uint32_t a1 = 0, std::uint32_t a2 = 0) {
        set_reg_u32(ctx, kA0, a0);
        set_reg_u32(ctx, kA1, a1);
        set_reg_u32(ctx, kA2, a2);
        bridge(rdram, &ctx);
        return static_cast<std::int64_t>(ctx.r[kV0]);
    }

    std::uint8_t status_error(int i) { return read_u8(rdram, kStatusArray + 4u * i + 3); }
    std::uint8_t status_byte(int i) { return read_u8(rdram, kStatusArray + 4u * i + 2); }
    std::uint16_t status_type(int i) { return read_u16(rdram, kStatusArray + 4u * i); }

    // Messages the SI event delivered to its queue so far.
    std::int32_t si_messages() {
        drain_external_messages(rdram);
        return GuestMessageQueue(rdram, kSiQueue).valid_count();
    }
    void set_channels(std::uint32_t n) { call(os_cont_set_channels_bridge, n); }
    void fill_status(std::uint8_t byte) { fill_guest(rdram, kStatusArray, byte, 16); }
};

}  // namespace

// --- the stick's octagonal gate ---

struct StickCase {
    float x, y;
    int want_x, want_y;
};

class OctagonTest : public testing::TestWithParam<StickCase> {};

TEST_P(OctagonTest, MapsOntoTheGate) {
    const StickCase c = GetParam();
    const StickPosition p = octagon_stick(c.x, c.y);
    EXPECT_EQ(p.x, c.want_x) << "stick (" << c.x << ", " << c.y << ")";
    EXPECT_EQ(p.y, c.want_y) << "stick (" << c.x << ", " << c.y << ")";
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, OctagonTest,
    testing::Values(StickCase{1.0f, 0.0f, 82, 0}, StickCase{0.7071f, 0.7071f, 69, 69}, StickCase{0.0f, -1.0f, 0, -82},
                    StickCase{-1.0f, 0.0f, -82, 0}, StickCase{0.0f, 1.0f, 0, 82}, StickCase{-0.7071f, -0.7071f, -69, -69},
                    StickCase{0.0f, 0.0f, 0, 0},
                    // Beyond the unit circle the magnitude is held at 1.
                    StickCase{1.0f, 1.0f, 69, 69}, StickCase{3.0f, 0.0f, 82, 0},
                    // Half deflection halves the distance along an axis (truncated).
                    StickCase{0.5f, 0.0f, 41, 0},
                    // Garbage from the input layer gives a centred stick rather than undefined values.
                    StickCase{std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(), 0, 0}));

// --- controller status ---

TEST_F(ControllerTest, InitWithoutControllersReportsNoneOnEveryChannel) {
    fill_status(0xAA);
    write_u8(rdram, kPattern, 0xFF);
    EXPECT_EQ(call(os_cont_init_bridge, 0, kPattern, kStatusArray), 0);
    EXPECT_EQ(read_u8(rdram, kPattern), 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(status_error(i), kControllerErrorNoDevice) << i;
        EXPECT_EQ(status_type(i), 0xAAAA) << "type is left as it was";
        EXPECT_EQ(status_byte(i), 0xAA) << "status is left as it was";
    }
}

TEST_F(ControllerTest, InitWithoutTheDeviceCallbackReportsNone) {
    InputCallbacks cb = fakeinput::callbacks();
    cb.get_connected_device_info = nullptr;
    set_input_callbacks(cb);
    fakeinput::state().device_info = {device_info(1, 1), device_info(1, 0), 0, 0};
    write_u8(rdram, kPattern, 0xFF);
    EXPECT_EQ(call(os_cont_init_bridge, 0, kPattern, kStatusArray), 0);
    EXPECT_EQ(read_u8(rdram, kPattern), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(status_error(i), kControllerErrorNoDevice);
}

TEST_F(ControllerTest, InitDescribesEachControllerAndItsAccessory) {
    fill_status(0xAA);
    set_channels(1);
    // 0: controller with a rumble pak; 1: none; 2: bare controller; 3: an unknown device kind.
    fakeinput::state().device_info = {device_info(1, 1), device_info(0, 1), device_info(1, 0), device_info(2, 0)};
    EXPECT_EQ(call(os_cont_init_bridge, 0, kPattern, kStatusArray), 0);
    EXPECT_EQ(read_u8(rdram, kPattern), 0b1101);
    EXPECT_EQ(controller_channel_count(), 4u) << "init serves all four channels again";

    EXPECT_EQ(status_type(0), kControllerTypeStandard);
    EXPECT_EQ(status_byte(0), 1);
    EXPECT_EQ(status_error(0), 0);
    EXPECT_EQ(status_error(1), kControllerErrorNoDevice);
    EXPECT_EQ(status_type(1), 0xAAAA);
    EXPECT_EQ(status_type(2), kControllerTypeStandard);
    EXPECT_EQ(status_byte(2), 0);
    EXPECT_EQ(status_error(2), 0);
    EXPECT_EQ(status_type(3), 0);
    EXPECT_EQ(status_error(3), 0);
}

TEST_F(ControllerTest, SetChannelsTakesTheLowByteUpToFour) {
    struct Case {
        std::uint32_t a0, want;
    };
    for (const Case c : {Case{0x104, 4}, Case{2, 2}, Case{0x203, 3}, Case{0, 0}, Case{9, 4}, Case{0xFFFFFF01, 1}}) {
        ctx.r[kV0] = 0x1234;
        EXPECT_EQ(call(os_cont_set_channels_bridge, c.a0), 0);
        EXPECT_EQ(controller_channel_count(), c.want) << std::hex << c.a0;
    }
}

TEST_F(ControllerTest, GetQueryFillsOnlyTheServedChannels) {
    fakeinput::state().device_info = {device_info(1, 0), device_info(1, 1), device_info(1, 1), device_info(1, 1)};
    fill_status(0xAA);
    set_channels(2);
    call(os_cont_get_query_bridge, kStatusArray);
    EXPECT_EQ(status_error(0), 0);
    EXPECT_EQ(status_byte(0), 0);
    EXPECT_EQ(status_error(1), 0);
    EXPECT_EQ(status_byte(1), 1);
    EXPECT_EQ(status_error(2), 0xAA);
    EXPECT_EQ(status_error(3), 0xAA);
}

// --- reads and the SI completion ---

TEST_F(ControllerTest, StartQueryPostsTheSiCompletion) {
    ctx.r[kV0] = 0x1234;
    EXPECT_EQ(call(os_cont_start_query_bridge, 0x80001234), 0);
    EXPECT_EQ(si_messages(), 1);
    EXPECT_EQ(read_u32(rdram, kSiSlots), kSiMessage);
    EXPECT_EQ(fakeinput::state().polls, 0);
}

TEST_F(ControllerTest, StartReadPollsThenPostsTheSiCompletion) {
    EXPECT_EQ(call(os_cont_start_read_data_bridge, 0x80001234), 0);
    EXPECT_EQ(fakeinput::state().polls, 1);
    EXPECT_EQ(si_messages(), 1);
    EXPECT_EQ(read_u32(rdram, kSiSlots), kSiMessage);
}

TEST_F(ControllerTest, NothingIsPostedWhileTheSiEventIsUnbound) {
    set_event_message(kSiEvent, 0, 0);
    call(os_cont_start_read_data_bridge);
    call(os_cont_start_query_bridge);
    EXPECT_EQ(si_messages(), 0);
}

TEST_F(ControllerTest, StartReadWithoutCallbacksStillCompletes) {
    set_input_callbacks({});
    EXPECT_EQ(call(os_cont_start_read_data_bridge), 0);
    EXPECT_EQ(si_messages(), 1);
}

TEST_F(ControllerTest, GetReadDataWritesPadsThatGiveData) {
    fill_guest(rdram, kPads, 0xAA, 6 * 4);
    auto& pads = fakeinput::state().pads;
    pads[0] = {true, 0x8001, 1.0f, 0.0f};
    pads[1] = {false, 0xFFFF, 1.0f, 1.0f};  // no data: left as it was, error byte included
    pads[2] = {true, 0x0020, 0.0f, -1.0f};
    pads[3] = {true, 0x1000, 0.7071f, 0.7071f};
    set_channels(3);  // pad 3 is beyond the served channels
    call(os_cont_get_read_data_bridge, kPads);

    auto pad_u16 = [&](int i) { return read_u16(rdram, kPads + 6u * i); };
    auto pad_s8 = [&](int i, std::uint32_t off) { return read_s8(rdram, kPads + 6u * i + off); };
    auto pad_err = [&](int i) { return read_u8(rdram, kPads + 6u * i + 4); };
    EXPECT_EQ(pad_u16(0), 0x8001);
    EXPECT_EQ(pad_s8(0, 2), 82);
    EXPECT_EQ(pad_s8(0, 3), 0);
    EXPECT_EQ(pad_err(0), 0);
    EXPECT_EQ(pad_u16(1), 0xAAAA);
    EXPECT_EQ(pad_err(1), 0xAA);
    EXPECT_EQ(pad_u16(2), 0x0020);
    EXPECT_EQ(pad_s8(2, 2), 0);
    EXPECT_EQ(pad_s8(2, 3), -82);
    EXPECT_EQ(pad_err(2), 0);
    EXPECT_EQ(pad_u16(3), 0xAAAA);
    EXPECT_EQ(pad_err(3), 0xAA);
    EXPECT_EQ(read_u8(rdram, kPads + 6u * 3 + 5), 0xAA) << "nothing past the pad array is touched";
}

// --- rumble ---

struct MotorInitCase {
    const char* name;
    bool has_callback;
    std::uint64_t info;
    std::int64_t want;
    std::uint32_t want_status;
};

class MotorInitTest : public ControllerTest, public testing::WithParamInterface<MotorInitCase> {};

TEST_P(MotorInitTest, ReportsTheAccessoryAndPreparesTheRecord) {
    const MotorInitCase c = GetParam();
    InputCallbacks cb = fakeinput::callbacks();
    if (!c.has_callback) cb.get_connected_device_info = nullptr;
    set_input_callbacks(cb);
    fakeinput::state().device_info[2] = c.info;
    fill_guest(rdram, kRumbleRecord, 0xAA, 0x68);
    EXPECT_EQ(call(os_motor_init_bridge, kSiQueue, kRumbleRecord, 2), c.want);
    const RumblePak pak(rdram, kRumbleRecord);
    EXPECT_EQ(pak.status(), c.want_status);
    EXPECT_EQ(pak.queue(), kSiQueue);
    EXPECT_EQ(pak.controller(), 2u);
    EXPECT_EQ(pak.marker(), 0xFF);
    EXPECT_EQ(read_u8(rdram, kRumbleRecord + 0x64), 0xAA);
}

INSTANTIATE_TEST_SUITE_P(Accessories, MotorInitTest,
                         testing::Values(MotorInitCase{"RumblePak", true, device_info(1, 1), 0, 8},
                                         MotorInitCase{"NoCallback", false, device_info(1, 1), 4, 0},
                                         MotorInitCase{"NoController", true, device_info(0, 1), 4, 0},
                                         MotorInitCase{"OtherDevice", true, device_info(2, 1), 4, 0},
                                         MotorInitCase{"NoPak", true, device_info(1, 0), 1, 0},
                                         MotorInitCase{"OtherAccessory", true, device_info(1, 2), 11, 0}),
                         [](const testing::TestParamInfo<MotorInitCase>& info) { return std::string(info.param.name); });

TEST_F(ControllerTest, MotorStartAndStopSwitchTheInitialisedController) {
    fakeinput::state().device_info[1] = device_info(1, 1);
    ASSERT_EQ(call(os_motor_init_bridge, 0, kRumbleRecord, 1), 0);
    EXPECT_EQ(call(os_motor_start_bridge, kRumbleRecord), 0);
    EXPECT_EQ(call(os_motor_stop_bridge, kRumbleRecord), 0);
    using Switch = std::pair<std::uint32_t, bool>;
    EXPECT_EQ(fakeinput::state().rumble, (std::vector<Switch>{{1, true}, {1, false}}));
}

TEST_F(ControllerTest, MotorOnAnUninitialisedRecordAnswersFiveWithoutRumble) {
    RumblePak(rdram, kRumbleRecord).set_status(0xFFFFFFF7);  // every bit but 0x08
    RumblePak(rdram, kRumbleRecord).set_controller(0);
    EXPECT_EQ(call(os_motor_start_bridge, kRumbleRecord), kMotorNotInitialised);
    EXPECT_EQ(call(os_motor_stop_bridge, kRumbleRecord), kMotorNotInitialised);
    EXPECT_TRUE(fakeinput::state().rumble.empty());

    // A failed init leaves the record uninitialised too.
    fakeinput::state().device_info[0] = device_info(1, 0);
    EXPECT_EQ(call(os_motor_init_bridge, 0, kRumbleRecord, 0), kMotorNoPak);
    EXPECT_EQ(call(os_motor_start_bridge, kRumbleRecord), kMotorNotInitialised);
    EXPECT_TRUE(fakeinput::state().rumble.empty());
}

TEST_F(ControllerTest, MotorWithoutTheRumbleCallbackStillSucceeds) {
    InputCallbacks cb = fakeinput::callbacks();
    cb.set_rumble = nullptr;
    set_input_callbacks(cb);
    RumblePak(rdram, kRumbleRecord).set_status(kRumblePakInitialised);
    EXPECT_EQ(call(os_motor_start_bridge, kRumbleRecord), 0);
    EXPECT_TRUE(fakeinput::state().rumble.empty());
}

// --- on a console thread ---

// The controller thread's read: start the read, wait for the SI completion on
// its queue, fetch the pads. The completion comes through the external message
// queue and reaches the thread at its receive.
TEST(ControllerThreadTest, ReadCompletesAtTheNextReceive) {
    testgame::TestGame game;
    set_function_at_vram(kOsContStartReadDataVram, os_cont_start_read_data_bridge);
    set_function_at_vram(kOsContGetReadDataVram, os_cont_get_read_data_bridge);
    fakeinput::reset();
    set_input_callbacks(fakeinput::callbacks());
    fakeinput::state().pads[0] = {true, 0x4000, -1.0f, 0.0f};

    constexpr std::uint32_t queue = testgame::kDataBase;
    constexpr std::uint32_t slots = testgame::kDataBase + 0x40;
    constexpr std::uint32_t pads = testgame::kDataBase + 0x80;
    std::uint32_t received = 0;
    const int body = game.body([&](testgame::Guest& g) {
        g.create_queue(queue, slots, 1);
        set_event_message(kSiEvent, queue, 0x77);
        g.call(kOsContStartReadDataVram, queue);
        received = g.receive_value(queue);
        g.call(kOsContGetReadDataVram, pads);
        g.park();
    });
    game.boot(0, 7, 15, body);
    ASSERT_TRUE(game.wait_parked());
    EXPECT_EQ(received, 0x77u);
    EXPECT_EQ(fakeinput::state().polls, 1);
    EXPECT_EQ(read_u16(game.rdram(), pads), 0x4000);
    EXPECT_EQ(read_s8(game.rdram(), pads + 2), -82);
    EXPECT_TRUE(game.end());
    set_event_message(kSiEvent, 0, 0);
    EXPECT_EQ(game.max_inside(), 1);
}
