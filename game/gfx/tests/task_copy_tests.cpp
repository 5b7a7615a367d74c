// A task record copied for the signal processor with physical addresses.
#include <gtest/gtest.h>

#include "game/gfx/functions.h"
#include "game/os_bridges.h"
#include "game/testing/fixture.h"
#include "tidewright/arith_bridges.h"

namespace {

using namespace game;
using namespace game::gfx;

TEST(TaskCopyTest, AddressWordsBecomePhysicalInTheOneStaticCopy) {
    game::testing::GuestFixture fx;
    Guest& g = fx.guest();
    fx.enter(section0_functions());
    fx.fake_raw(os::fn::virtual_to_physical.vram,
                [](Guest& c) { tidewright::os_virtual_to_physical_bridge(c.rdram, c.ctx); });
    constexpr GuestAddr kTask = 0x80300000, kOther = 0x80300100;
    for (u32 i = 0; i < 16; ++i) g.write_u32(kTask + 4 * i, 0x80100000 + 0x1000 * i);
    g.write_u32(kTask + 0, 1);        // type
    g.write_u32(kTask + 20, 0x1000);  // a size
    g.write_u32(kTask + 24, 0);       // no microcode data
    g.write_u32(kTask + 48, 0x80200000);
    g.write_u32(kTask + 56, 0x00123456);  // already physical
    const std::vector<u8> before = fx.bytes(kTask, 64);
    EXPECT_EQ(fx.call(fn::task_copy_to_physical, kTask), kTaskCopy);
    for (u32 offset = 0; offset < 64; offset += 4) {
        const u32 in = g.read_u32(kTask + offset);
        const bool address =
            offset == 16 || offset == 24 || offset == 32 || offset == 40 || offset == 44 || offset == 48 || offset == 56;
        EXPECT_EQ(g.read_u32(kTaskCopy + offset), address ? in & 0x1FFFFFFFu : in) << offset;
    }
    EXPECT_EQ(g.read_u32(kTaskCopy + 48), 0x00200000u);
    EXPECT_EQ(g.read_u32(kTaskCopy + 24), 0u);
    EXPECT_EQ(fx.bytes(kTask, 64), before) << "the caller's record is unchanged";
    g.write_u32(kOther + 48, 0x80250000);
    EXPECT_EQ(fx.call(fn::task_copy_to_physical, kOther), kTaskCopy);
    EXPECT_EQ(g.read_u32(kTaskCopy + 48), 0x00250000u);
    EXPECT_EQ(g.read_u32(kTaskCopy + 0), 0u) << "the second copy replaces the first";
}

}  // namespace
