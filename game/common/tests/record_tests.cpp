// Record views: every field type reads and writes the console's bytes at its
// declared offset, and the layout check rejects unsound declarations.
#include <gtest/gtest.h>

#include <vector>

#include "game/record.h"
#include "game/testing/fixture.h"

namespace {

using namespace game;

#define TEST_VEC3_FIELDS(FIELD, ARRAY) \
    FIELD(x, f32, 0x0)                 \
    FIELD(y, f32, 0x4)                 \
    FIELD(z, f32, 0x8)
GAME_RECORD(Vec3, 12, TEST_VEC3_FIELDS);

enum class Mode : u8 { Idle = 0, Run = 7 };

#define TEST_SAMPLE_FIELDS(FIELD, ARRAY) \
    FIELD(byte, u8, 0x00)                \
    FIELD(sbyte, s8, 0x01)               \
    FIELD(half, u16, 0x02)               \
    FIELD(shalf, s16, 0x04)              \
    FIELD(mode, Mode, 0x06)              \
    FIELD(word, u32, 0x08)               \
    FIELD(real, f32, 0x0C)               \
    FIELD(wide, f64, 0x10)               \
    FIELD(dword, u64, 0x18)              \
    ARRAY(halves, u16, 0x20, 3)          \
    FIELD(pos, Vec3, 0x28)               \
    ARRAY(pair, Vec3, 0x34, 2)
GAME_RECORD(Sample, 0x50, TEST_SAMPLE_FIELDS);

static_assert(Sample::kAlign == 8);
static_assert(Sample::word_offset == 0x08 && Sample::halves_count == 3);
static_assert(Vec3::kAlign == 4);

struct RecordTest : ::testing::Test {
    game::testing::GuestFixture fx;
    Guest& g = fx.guest();
    static constexpr GuestAddr kAt = 0x80100000;
};

TEST_F(RecordTest, FieldsReadTheConsoleBytesAtTheirOffsets) {
    fx.plant_bytes(kAt, {0xFE, 0xFE, 0x12, 0x34, 0x80, 0x01, 0x07, 0x00,  // byte sbyte half shalf mode
                         0xDE, 0xAD, 0xBE, 0xEF, 0x3F, 0xC0, 0x00, 0x00,  // word real=1.5
                         0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18,  // wide=pi
                         0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // dword
                         0x00, 0x01, 0x00, 0x02, 0xFF, 0xFF, 0x00, 0x00,  // halves
                         0x00, 0x00, 0x00, 0x00});
    fx.plant_bytes(kAt + 0x30, {0x41, 0x20, 0x00, 0x00});  // pos.z = 10
    fx.plant_bytes(kAt + 0x44, {0xC0, 0x00, 0x00, 0x00});  // pair[1].y = -2
    const Sample s = g.view<Sample>(kAt);
    EXPECT_EQ(s.byte(), 0xFE);
    EXPECT_EQ(s.sbyte(), -2);
    EXPECT_EQ(s.half(), 0x1234);
    EXPECT_EQ(s.shalf(), -32767);
    EXPECT_EQ(s.mode(), Mode::Run);
    EXPECT_EQ(s.word(), 0xDEADBEEFu);
    EXPECT_EQ(s.real(), 1.5f);
    EXPECT_EQ(s.wide(), 3.141592653589793);
    EXPECT_EQ(s.dword(), 0x0102030405060708ull);
    EXPECT_EQ(s.halves(0), 1);
    EXPECT_EQ(s.halves(2), 0xFFFF);
    EXPECT_EQ(s.pos().z(), 10.0f);
    EXPECT_EQ(s.pair(1).y(), -2.0f);
    EXPECT_EQ(s.pair_addr(1), kAt + 0x40);
    EXPECT_EQ(s.pos().addr(), kAt + 0x28);
}

TEST_F(RecordTest, SettersWriteOnlyTheirOwnBytes) {
    const Sample s = g.view<Sample>(kAt);
    s.set_sbyte(-1);
    s.set_shalf(-2);
    s.set_mode(Mode::Run);
    s.set_halves(1, 0xABCD);
    s.set_dword(0x1122334455667788ull);
    s.pos().set_y(0.5f);
    const std::vector<u8> expected = {0x00, 0xFF, 0x00, 0x00, 0xFF, 0xFE, 0x07, 0x00, 0,    0,    0,    0,
                                      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
                                      0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x00, 0x00, 0xAB, 0xCD,
                                      0,    0,    0,    0,    0,    0,    0,    0,    0x3F, 0x00, 0x00, 0x00};
    EXPECT_EQ(fx.bytes(kAt, static_cast<u32>(expected.size())), expected);
}

TEST_F(RecordTest, SettingARecordFieldCopiesTheRecord) {
    const Vec3 v = g.view<Vec3>(0x80100100);
    v.set_x(1.0f);
    v.set_y(2.0f);
    v.set_z(3.0f);
    const Sample s = g.view<Sample>(kAt);
    s.set_pair(0, v);
    EXPECT_EQ(s.pair(0).y(), 2.0f);
    s.set_pos(s.pair(0));
    EXPECT_EQ(s.pos().z(), 3.0f);
    EXPECT_EQ(g.view<Vec3>(0x80100100, 1).addr(), 0x8010010Cu);  // records side by side
}

constexpr FieldInfo kSound[] = {{"a", 0, 2, 1, 2}, {"b", 4, 4, 2, 4}, {"c", 12, 1, 1, 1}};
constexpr FieldInfo kOverlap[] = {{"a", 0, 4, 1, 4}, {"b", 2, 2, 1, 2}};
constexpr FieldInfo kMisaligned[] = {{"a", 0, 2, 1, 2}, {"b", 2, 4, 1, 4}};
constexpr FieldInfo kPastEnd[] = {{"a", 0, 4, 1, 4}, {"b", 12, 2, 3, 2}};
constexpr FieldInfo kOutOfOrder[] = {{"a", 8, 4, 1, 4}, {"b", 0, 4, 1, 4}};
constexpr FieldInfo kEmptyArray[] = {{"a", 0, 4, 0, 4}};

TEST(RecordLayout, CheckFindsTheFirstBadField) {
    static_assert(first_bad_field(kSound, 16) == -1);
    static_assert(first_bad_field(kOverlap, 16) == 1);
    static_assert(first_bad_field(kMisaligned, 16) == 1);
    static_assert(first_bad_field(kPastEnd, 16) == 1);
    static_assert(first_bad_field(kOutOfOrder, 16) == 1);
    static_assert(first_bad_field(kEmptyArray, 16) == 0);
    static_assert(first_bad_field(kSound, 12) == 2);  // the record is too small for it
    EXPECT_EQ(record_align(kSound), 4u);
}

}  // namespace
