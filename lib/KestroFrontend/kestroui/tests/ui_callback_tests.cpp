// Guest callbacks of UI elements: queued by element events, run by the
// display thread's hook against guest memory and registers.
#include <gtest/gtest.h>

#include <cstring>

#include "game/testing/fixture.h"
#include "kestroui/ui/core/ui_callbacks.h"
#include "ui_element_support.h"

using game::testing::GuestFixture;
using kestroui::event_bit;
using kestroui::EventType;

namespace {

constexpr std::uint32_t kFirstVram = 0x80123400;
constexpr std::uint32_t kSecondVram = 0x80123500;
constexpr std::uint32_t kUserdata = 0x80201234;  // negative as a 32-bit value

// One call of a guest callback as the guest saw it.
struct GuestCall {
    std::uint32_t vram;
    std::uint64_t a0, a1, a2, sp;
    std::uint32_t words[4];
};

float as_float(std::uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

class UiCallbacks : public kestroui_test::ElementTest {
protected:
    void SetUp() override {
        ElementTest::SetUp();
        for (const std::uint32_t vram : {kFirstVram, kSecondVram}) {
            fx.fake_raw(vram, [this, vram](game::Guest& g) {
                GuestCall call{
                    vram, g.ctx->r[kestro::kA0], g.ctx->r[kestro::kA1], g.ctx->r[kestro::kA2], g.ctx->r[kestro::kSp], {}};
                for (std::uint32_t i = 0; i < 4; ++i)
                    call.words[i] = g.read_u32(static_cast<std::uint32_t>(call.a1) + 4 * i);
                calls.push_back(call);
                // The callback runs inside its element's context.
                EXPECT_EQ(kestroui::get_current_context(), ui);
            });
        }
    }
    // Runs the hook as the display thread does, with no context open.
    void run_hook() {
        ui.close();
        kestroui::run_queued_callbacks(fx.rdram(), &fx.ctx());
        ui.open();
    }
    kestroui::GuestCallback callback(std::uint32_t vram) { return {ui.slot_id, vram, kUserdata}; }

    GuestFixture fx;
    std::vector<GuestCall> calls;
};

}  // namespace

TEST_F(UiCallbacks, AClickRunsEveryCallbackInOrderAtTheNextHook) {
    auto* element = add(root, event_bit(EventType::Click), "e");
    element->add_guest_callback(callback(kFirstVram));
    element->add_guest_callback(callback(kSecondVram));
    click(element);
    ASSERT_TRUE(calls.empty());  // nothing runs before the hook
    const auto& event = std::get<kestroui::EventClick>(element->events.back().variant);

    run_hook();
    ASSERT_EQ(calls.size(), 2u);
    const std::uint32_t record = GuestFixture::kStackPointer;
    for (std::size_t i = 0; i < 2; ++i) {
        const GuestCall& call = calls[i];
        EXPECT_EQ(call.vram, i == 0 ? kFirstVram : kSecondVram);
        EXPECT_EQ(call.a0, element->get_resource_id().slot_id);
        EXPECT_EQ(call.a1, 0xFFFFFFFF00000000ull | record);
        EXPECT_EQ(call.a2, 0xFFFFFFFF00000000ull | kUserdata);
        EXPECT_EQ(call.sp, 0xFFFFFFFF00000000ull | (record - 16));
        EXPECT_EQ(call.words[0], 1u);
        EXPECT_EQ(as_float(call.words[1]), event.x);
        EXPECT_EQ(as_float(call.words[2]), event.y);
    }
    EXPECT_EQ(static_cast<std::uint32_t>(fx.ctx().r[kestro::kSp]), record);
    run_hook();  // each runs once
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(UiCallbacks, TextIsDroppedAndHoverOutDeliversZero) {
    auto* element = add(root, event_bit(EventType::Text) | event_bit(EventType::Hover), "e");
    auto* elsewhere = add(root, 0, "elsewhere");
    element->add_guest_callback(callback(kFirstVram));
    element->set_input_text("typed");
    element->get_rml_element()->DispatchEvent(Rml::EventId::Change, {});
    // Stale words that the record must overwrite.
    fx.guest().write_u32(GuestFixture::kStackPointer + 4, 0xDEADBEEF);
    fx.guest().write_u32(GuestFixture::kStackPointer + 8, 0xDEADBEEF);
    hover(element);
    hover(elsewhere);
    run_hook();
    ASSERT_EQ(calls.size(), 2u);  // the text event gave no call
    EXPECT_EQ(calls[0].words[0], 3u);
    EXPECT_EQ(calls[0].words[1], 1u);
    EXPECT_EQ(calls[1].words[0], 3u);
    EXPECT_EQ(calls[1].words[1], 0u);
    EXPECT_EQ(calls[1].words[2], 0u);
}

TEST_F(UiCallbacks, AnEmptyQueueOnlyLowersAndRestoresTheStackPointer) {
    const std::vector<std::uint8_t> before = fx.bytes(GuestFixture::kStackPointer - 64, 128);
    const std::uint64_t a0 = fx.ctx().r[kestro::kA0];
    run_hook();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(fx.ctx().r[kestro::kSp], 0xFFFFFFFF00000000ull | GuestFixture::kStackPointer);
    EXPECT_EQ(fx.ctx().r[kestro::kA0], a0);
    EXPECT_EQ(fx.bytes(GuestFixture::kStackPointer - 64, 128), before);
}
