#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tmem_hasher.h"
#include "velmoran_test/files.h"

namespace Vexa {
namespace {

// A piece of TMEM fed to the hash: address and length.
struct Piece {
    uint32_t address;
    uint32_t length;
};

struct Row {
    const char* name;
    LoadTile tile;
    uint16_t width;
    uint16_t height;
    uint32_t tlut;
    std::vector<uint32_t> versions;
    std::vector<Piece> pieces;  // in feeding order
};

LoadTile tileOf(uint8_t fmt, uint8_t siz, uint16_t line, uint16_t tmem, uint8_t palette = 0) {
    LoadTile tile;
    tile.fmt = fmt;
    tile.siz = siz;
    tile.line = line;
    tile.tmem = tmem;
    tile.palette = palette;
    return tile;
}

class TMEMHasherTest : public ::testing::Test {
protected:
    TMEMHasherTest() : tmem_(TMEMHasher::kTMEMBytes) {
        for (size_t i = 0; i < tmem_.size(); i++) tmem_[i] = static_cast<uint8_t>(i * 37 + (i >> 8) * 11 + 5);
    }

    // The XXH3-64 that Debian's xxhsum gives for the byte stream a row spells out.
    std::string expectedHash(const Row& row) {
        std::vector<uint8_t> stream;
        for (const Piece& piece : row.pieces) {
            stream.insert(stream.end(), tmem_.begin() + piece.address, tmem_.begin() + piece.address + piece.length);
        }
        const uint8_t trailer[12] = {uint8_t(row.width),
                                     uint8_t(row.width >> 8),
                                     uint8_t(row.height),
                                     uint8_t(row.height >> 8),
                                     uint8_t(row.tlut),
                                     uint8_t(row.tlut >> 8),
                                     uint8_t(row.tlut >> 16),
                                     uint8_t(row.tlut >> 24),
                                     uint8_t(row.tile.line),
                                     uint8_t(row.tile.line >> 8),
                                     row.tile.siz,
                                     row.tile.fmt};
        stream.insert(stream.end(), trailer, trailer + 12);
        const auto file = folder_.path() / "stream.bin";
        {
            std::ofstream out(file, std::ios::binary);
            out.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
        }
        FILE* pipe = popen(("xxhsum -H3 '" + file.string() + "'").c_str(), "r");
        if (pipe == nullptr) return "";
        char line[512] = {};
        const bool read = fgets(line, sizeof line, pipe) != nullptr;
        pclose(pipe);
        if (!read) return "";
        // "XXH3 (<file>) = <16 hex digits>"
        const std::string text(line);
        const size_t start = text.rfind(" = ");
        return start == std::string::npos ? text : text.substr(start + 3, 16);
    }

    static std::string hex(uint64_t value) {
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
        return text;
    }

    void checkRows(const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            const std::string expected = expectedHash(row);
            for (uint32_t version : row.versions) {
                EXPECT_EQ(hex(TMEMHasher::hash(tmem_.data(), row.tile, row.width, row.height, row.tlut, version)), expected)
                    << row.name << " version " << version;
            }
        }
    }

    std::vector<uint8_t> tmem_;
    velmoran_test::TempFolder folder_{"tmem-hash"};
};

TEST_F(TMEMHasherTest, RowsAndWrapsFeedExactlyTheBytesTheTextureOccupies) {
    checkRows({
        {"wrap from 4088", tileOf(0, 2, 2, 511), 8, 1, 0, {0, 1, 2, 3, 4, 5}, {{4088, 8}, {0, 8}}},
        {"longer than the region", tileOf(0, 2, 256, 256), 1024, 3, 0, {0, 5}, {{2048, 2048}, {0, 2048}}},
        {"RGBA32 row by row", tileOf(0, 3, 4, 0), 4, 2, 0, {5}, {{0, 8}, {32, 8}, {2048, 8}, {2080, 8}}},
        {"RGBA32 one span per half", tileOf(0, 3, 4, 0), 4, 2, 0, {0, 1}, {{0, 40}, {2048, 40}}},
        {"16-bit 2x2 contiguous", tileOf(0, 2, 1, 0), 2, 2, 0, {0, 1}, {{0, 12}}},
        {"16-bit 2x2 by rows", tileOf(0, 2, 1, 0), 2, 2, 0, {2, 3}, {{0, 4}, {8, 4}}},
        {"16-bit 2x2 odd row exchanged", tileOf(0, 2, 1, 0), 2, 2, 0, {4, 5}, {{0, 4}, {12, 4}}},
        {"16-bit 3x2 contiguous", tileOf(0, 2, 1, 0), 3, 2, 0, {0, 1}, {{0, 14}}},
        {"16-bit 3x2 by rows", tileOf(0, 2, 1, 0), 3, 2, 0, {2, 3}, {{0, 6}, {8, 6}}},
        {"16-bit 3x2 odd row exchanged", tileOf(0, 2, 1, 0), 3, 2, 0, {4, 5}, {{0, 6}, {8, 2}, {12, 4}}},
        {"odd rows count from the first row", tileOf(0, 2, 2, 1), 2, 2, 0, {5}, {{8, 4}, {28, 4}}},
        {"no palette whatever the format", tileOf(2, 1, 1, 0), 8, 2, 0, {3, 5}, {{0, 16}}},
        {"4-bit rows of at least a byte", tileOf(4, 0, 1, 0), 1, 1, 0, {5}, {{0, 1}}},
    });
}

TEST_F(TMEMHasherTest, PalettesFeedTheEntriesTheIndicesUse) {
    // CI4 texels 0x10: indices 0 and 1 of palette 2.
    std::fill(tmem_.begin(), tmem_.begin() + 32, uint8_t{0x10});
    checkRows({
        {"CI4 bytes all 0x10", tileOf(2, 0, 1, 0, 2), 16, 4, 0x8000, {5}, {{0, 32}, {2304, 8}, {2312, 8}}},
        {"CI4 whole palette before version 5", tileOf(2, 0, 1, 0, 2), 16, 4, 0x8000, {3, 4}, {{0, 32}, {2304, 128}}},
        {"CI4 wraps in 4096 bytes before version 3", tileOf(2, 0, 1, 0, 2), 16, 4, 0x8000, {0, 2}, {{0, 32}, {2304, 128}}},
    });
    // All 16 indices: the whole 128-byte palette, as version 4 feeds it.
    for (uint32_t i = 0; i < 32; i++) tmem_[i] = static_cast<uint8_t>((i % 8) * 0x22 + 0x01 * (i % 2));
    for (uint32_t i = 0; i < 8; i++) tmem_[i] = static_cast<uint8_t>(i * 0x22 + 0x10);
    checkRows({{"CI4 all 16 indices", tileOf(2, 0, 1, 0, 0), 16, 4, 0xC000, {4, 5}, {{0, 32}, {2048, 128}}}});
    // CI8 indices 0 to 63 and 200: the first group whole, entry 200 alone.
    for (uint32_t i = 0; i < 64; i++) tmem_[i] = static_cast<uint8_t>(i);
    tmem_[64] = 200;
    checkRows({
        {"CI8 0 to 63 and 200", tileOf(2, 1, 9, 0), 65, 1, 0x8000, {5}, {{0, 65}, {2048, 512}, {2048 + 1600, 8}}},
        {"CI8 whole palette", tileOf(2, 1, 9, 0), 65, 1, 0x8000, {4}, {{0, 65}, {2048, 2048}}},
    });
}

TEST_F(TMEMHasherTest, EveryTileParameterChangesTheHash) {
    const LoadTile base = tileOf(2, 1, 4, 0);
    std::vector<uint64_t> hashes;
    auto add = [&](const LoadTile& tile, uint16_t width, uint16_t height, uint32_t tlut) {
        hashes.push_back(TMEMHasher::hash(tmem_.data(), tile, width, height, tlut, 5));
    };
    std::fill(tmem_.begin(), tmem_.end(), uint8_t{0});
    add(base, 32, 8, 0);
    add(tileOf(2, 1, 5, 0), 32, 8, 0);  // line
    add(tileOf(2, 2, 4, 0), 32, 8, 0);  // siz
    add(tileOf(4, 1, 4, 0), 32, 8, 0);  // fmt
    add(base, 31, 8, 0);                // width
    add(base, 32, 7, 0);                // height
    add(base, 32, 8, 0x8000);           // tlut
    add(base, 32, 8, 0xC000);
    EXPECT_EQ(std::set<uint64_t>(hashes.begin(), hashes.end()).size(), hashes.size());
}

TEST_F(TMEMHasherTest, AZeroHeightStaysWithinTMEM) {
    // Run under AddressSanitizer: a read past the 4096 bytes would fail the test.
    const LoadTile tiles[] = {tileOf(0, 2, 8, 500), tileOf(0, 3, 4, 200), tileOf(2, 0, 1, 0, 15), tileOf(2, 1, 255, 511)};
    for (const LoadTile& tile : tiles) {
        for (uint32_t version = 0; version <= TMEMHasher::CurrentHashVersion; version++) {
            for (uint32_t tlut : {0u, 0x8000u}) {
                const uint64_t first = TMEMHasher::hash(tmem_.data(), tile, 64, 0, tlut, version);
                EXPECT_EQ(TMEMHasher::hash(tmem_.data(), tile, 64, 0, tlut, version), first);
            }
        }
    }
}

}  // namespace
}  // namespace Vexa
