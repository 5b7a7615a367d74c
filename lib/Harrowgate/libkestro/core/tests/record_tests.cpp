// Record views: every field type reads and writes the console's bytes at its
// declared offset, and the layout check rejects unsound declarations.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "kestro/guest_memory.h"
#include "kestro/record.h"

namespace {

using namespace kestro;
using u8 = std::uint8_t;
using s8 = std::int8_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using f32 = float;
using f64 = double;

#define TEST_VEC3_FIELDS(FIELD, ARRAY) \
    FIELD(x, f32, 0x0)                 \
    FIELD(y, f32, 0x4)                 \
    FIELD(z, f32, 0x8)
KESTRO_RECORD(Vec3, 12, TEST_VEC3_FIELDS);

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
KESTRO_RECORD(Sample, 0x50, TEST_SAMPLE_FIELDS);

static_assert(Sample::kAlign == 8);
static_assert(Sample::word_offset == 0x08 && Sample::halves_count == 3);
static_assert(Vec3::kAlign == 4);

// A record where the runtime keeps a host word beside a guest word.
#define TEST_HOST_WORDS_FIELDS(FIELD, ARRAY) \
    FIELD(host, HostU64, 0x0)                \
    FIELD(guest, u64, 0x8)
KESTRO_RECORD(HostWords, 16, TEST_HOST_WORDS_FIELDS);

struct RecordTest : ::testing::Test {
    static constexpr u32 kAt = 0x80100000;
    static constexpr u32 kArea = 0x100;
    std::uint8_t* rdram = reserve_guest_memory();

    void SetUp() override {
        ASSERT_NE(rdram, nullptr);
        fill_guest(rdram, kAt, 0, kArea);
    }
    // Bytes in the console's order.
    void plant_bytes(u32 addr, std::initializer_list<u8> bytes) {
        ASSERT_TRUE(copy_to_guest(rdram, addr, bytes.begin(), bytes.size()));
    }
    std::vector<u8> bytes(u32 addr, u32 count) {
        std::vector<u8> out(count);
        EXPECT_TRUE(copy_from_guest(rdram, addr, out.data(), count));
        return out;
    }
};

TEST_F(RecordTest, FieldsReadTheConsoleBytesAtTheirOffsets) {
    plant_bytes(kAt, {0xFE, 0xFE, 0x12, 0x34, 0x80, 0x01, 0x07, 0x00,  // byte sbyte half shalf mode
                      0xDE, 0xAD, 0xBE, 0xEF, 0x3F, 0xC0, 0x00, 0x00,  // word real=1.5
                      0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18,  // wide=pi
                      0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // dword
                      0x00, 0x01, 0x00, 0x02, 0xFF, 0xFF, 0x00, 0x00,  // halves
                      0x00, 0x00, 0x00, 0x00});
    plant_bytes(kAt + 0x30, {0x41, 0x20, 0x00, 0x00});  // pos.z = 10
    plant_bytes(kAt + 0x44, {0xC0, 0x00, 0x00, 0x00});  // pair[1].y = -2
    const Sample s = Sample(rdram, kAt);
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
    const Sample s = Sample(rdram, kAt);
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
    EXPECT_EQ(bytes(kAt, static_cast<u32>(expected.size())), expected);
}

TEST_F(RecordTest, SettingARecordFieldCopiesTheRecord) {
    const Vec3 v = Vec3(rdram, 0x80100100);
    v.set_x(1.0f);
    v.set_y(2.0f);
    v.set_z(3.0f);
    const Sample s = Sample(rdram, kAt);
    s.set_pair(0, v);
    EXPECT_EQ(s.pair(0).y(), 2.0f);
    s.set_pos(s.pair(0));
    EXPECT_EQ(s.pos().z(), 3.0f);
    EXPECT_EQ(s.pair(1).addr(), s.pair(0).addr() + Vec3::kSize);  // records side by side
}

TEST_F(RecordTest, HostWordsKeepTheHostsByteOrder) {
    const HostWords w(rdram, kAt);
    w.set_host(HostU64{0x0102030405060708ull});
    w.set_guest(0x0102030405060708ull);
    std::uint64_t raw;
    std::memcpy(&raw, rdram + guest_offset(kAt), sizeof raw);
    EXPECT_EQ(raw, 0x0102030405060708ull) << "the host word is the host's own 64-bit value";
    EXPECT_EQ(w.host().value, 0x0102030405060708ull);
    EXPECT_EQ(bytes(kAt + 8, 8), (std::vector<u8>{1, 2, 3, 4, 5, 6, 7, 8})) << "the guest word is big-endian";
    EXPECT_EQ(w.guest(), 0x0102030405060708ull);
}

TEST_F(RecordTest, ViewsComeFromAnyHandleThatCarriesGuestMemory) {
    struct Handle {
        std::uint8_t* const rdram;
    } const handle{rdram};
    const Vec3 v(handle, kAt + 0x10);
    v.set_x(4.0f);
    EXPECT_EQ(v.rdram(), rdram);
    EXPECT_EQ(Vec3(rdram, kAt + 0x10).x(), 4.0f);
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
