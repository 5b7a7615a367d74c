#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kestro/guest_memory.h"

using namespace kestro;

namespace {
std::uint8_t* rdram() {
    static std::uint8_t* base = reserve_guest_memory();
    return base;
}
}  // namespace

TEST(GuestMemory, BytesAndHalfwordsRoundTripABigEndianBuffer) {
    const std::uint8_t be[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    ASSERT_TRUE(copy_to_guest(rdram(), 0x80001000, be, sizeof be));
    EXPECT_EQ(read_u32(rdram(), 0x80001000), 0x12345678u);
    EXPECT_EQ(read_u32(rdram(), 0x80001004), 0x9ABCDEF0u);
    EXPECT_EQ(read_u64(rdram(), 0x80001000), 0x123456789ABCDEF0ull);
    for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(read_u8(rdram(), 0x80001000 + i), be[i]) << i;
    EXPECT_EQ(read_u16(rdram(), 0x80001000), 0x1234u);
    EXPECT_EQ(read_u16(rdram(), 0x80001002), 0x5678u);
    EXPECT_EQ(read_s16(rdram(), 0x80001004), static_cast<std::int16_t>(0x9ABC));
    EXPECT_EQ(read_s8(rdram(), 0x80001006), static_cast<std::int8_t>(0xDE));

    write_u16(rdram(), 0x80001002, 0xBEEF);
    write_u8(rdram(), 0x80001000, 0xAA);
    std::uint8_t back[8];
    ASSERT_TRUE(copy_from_guest(rdram(), 0x80001000, back, sizeof back));
    const std::uint8_t expected[8] = {0xAA, 0x34, 0xBE, 0xEF, 0x9A, 0xBC, 0xDE, 0xF0};
    EXPECT_EQ(std::memcmp(back, expected, 8), 0);
}

TEST(GuestMemory, UnalignedBulkCopiesKeepByteOrder) {
    std::vector<std::uint8_t> src(13);
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 7 + 1);
    ASSERT_TRUE(copy_to_guest(rdram(), 0x80002001, src.data(), src.size()));
    for (std::size_t i = 0; i < src.size(); ++i)
        EXPECT_EQ(read_u8(rdram(), 0x80002001 + static_cast<std::uint32_t>(i)), src[i]);
}

// Every head, whole-block and tail length of the bulk copy, at every alignment,
// with the bytes around the range left alone.
TEST(GuestMemory, BulkCopiesOfAnyLengthAndAlignmentKeepByteOrder) {
    std::vector<std::uint8_t> src(200);
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 13 + 5);
    for (std::uint32_t align = 0; align < 4; ++align) {
        for (std::uint32_t size = 0; size <= 140; ++size) {
            const std::uint32_t addr = 0x80004010 + align;
            ASSERT_TRUE(fill_guest(rdram(), 0x80004000, 0xEE, 0x200));
            ASSERT_TRUE(copy_to_guest(rdram(), addr, src.data() + 1, size));
            bool exact = true;
            for (std::uint32_t i = 0; i < size; ++i) exact = exact && read_u8(rdram(), addr + i) == src[1 + i];
            for (std::uint32_t a = 0x80004000; a < addr; ++a) exact = exact && read_u8(rdram(), a) == 0xEE;
            for (std::uint32_t a = addr + size; a < 0x80004200; ++a) exact = exact && read_u8(rdram(), a) == 0xEE;
            EXPECT_TRUE(exact) << "align " << align << " size " << size;
        }
    }
}

TEST(GuestMemory, FloatsAreStoredAsTheirWordBits) {
    write_f32(rdram(), 0x80003000, 1.5f);
    EXPECT_EQ(read_u32(rdram(), 0x80003000), 0x3FC00000u);
    EXPECT_EQ(read_f32(rdram(), 0x80003000), 1.5f);
    write_f64(rdram(), 0x80003008, -2.0);
    EXPECT_EQ(read_u32(rdram(), 0x80003008), 0xC0000000u);
    EXPECT_EQ(read_f64(rdram(), 0x80003008), -2.0);
}

TEST(GuestMemory, BulkCopiesOutsideTheWindowAreRefused) {
    std::uint8_t buf[16] = {};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(copy_to_guest(rdram(), 0x9FFFFFF8, buf, sizeof buf));
    EXPECT_FALSE(copy_from_guest(rdram(), 0x7FFFFFFF, buf, 2));  // wraps to the top of the reservation
    EXPECT_FALSE(fill_guest(rdram(), 0x80000000, 0, kGuestWindow + 1));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[WARN] "), std::string::npos);
    EXPECT_TRUE(copy_to_guest(rdram(), 0x9FFFFFF0, buf, sizeof buf));  // ends exactly at the window's end
}

TEST(GuestMemoryDeathTest, LastWordOfTheWindowWorksAndTheNextByteFaults) {
    write_u32(rdram(), 0x9FFFFFFC, 0xCAFEF00D);
    EXPECT_EQ(read_u32(rdram(), 0x9FFFFFFC), 0xCAFEF00Du);
    EXPECT_DEATH(
        {
            volatile std::uint8_t v = read_u8(rdram(), 0xA0000000);
            (void)v;
        },
        "");
}

// Word reversal in place and into another buffer, for lengths around the
// vector block (32 bytes) and with a partial word at the end.
TEST(GuestMemory, ReverseWordBytesReversesEveryWholeWordOnly) {
    for (std::size_t size : {0u, 3u, 4u, 28u, 31u, 32u, 33u, 36u, 63u, 64u, 68u, 101u}) {
        std::vector<std::uint8_t> in(size), expected(size);
        for (std::size_t i = 0; i < size; ++i) in[i] = static_cast<std::uint8_t>(i * 7 + 1);
        expected = in;
        for (std::size_t i = 0; i + 4 <= size; i += 4) {
            std::swap(expected[i], expected[i + 3]);
            std::swap(expected[i + 1], expected[i + 2]);
        }
        std::vector<std::uint8_t> out(size, 0xEE);
        reverse_word_bytes(out.data(), in.data(), size);
        for (std::size_t i = 0; i < size - size % 4; ++i) EXPECT_EQ(out[i], expected[i]) << size << " " << i;
        for (std::size_t i = size - size % 4; i < size; ++i) EXPECT_EQ(out[i], 0xEE) << size << " " << i;
        reverse_word_bytes(in.data(), in.data(), size);
        EXPECT_EQ(in, expected) << size;
    }
}
