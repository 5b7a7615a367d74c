#pragma once
// A synthetic cartridge of stages for the stage tests: 280-byte headers, each
// with a cell table naming one cell descriptor, and the descriptor's entries,
// big-endian at segmented addresses of segment 5. A header may be stored as a
// compressed block.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "cmpr_encoder.h"

namespace stagetest {

using u8 = std::uint8_t;
using u32 = std::uint32_t;
using s16 = std::int16_t;

struct Entry {
    u32 id;
    float x, y;
};

struct Stage {
    s16 number = 1;
    std::array<float, 3> eye{10.0f, 20.0f, 900.0f};
    std::array<float, 3> start{32.0f, 48.0f, 5.0f};
    u32 view_update = 0;
    u32 sound_scene = 0, ambient_sound = 0, music = 0;
    u8 cell_rows = 1, cell_columns = 1;
    std::vector<Entry> entries;
    std::optional<s16> count;  // the descriptor's count when not the entries'
    bool compressed = false;
};

class StageRom {
public:
    static constexpr u32 kSegment = 5;
    static constexpr u32 kBase = kSegment << 24;

    std::vector<u8> bytes = std::vector<u8>(0x30000, 0);

    // Places the stage and answers the segmented address of its header.
    u32 add(const Stage& s) {
        const u32 entries = take(12 * static_cast<u32>(s.entries.size()) + 4);
        for (std::size_t i = 0; i < s.entries.size(); ++i) {
            const u32 at = entries + 12 * static_cast<u32>(i);
            put32(at, s.entries[i].id);
            putf(at + 4, s.entries[i].x);
            putf(at + 8, s.entries[i].y);
        }
        const u32 descriptor = take(8);
        put16(descriptor, static_cast<std::uint16_t>(s.count.value_or(static_cast<s16>(s.entries.size()))));
        put32(descriptor + 4, kBase | entries);
        const u32 table = take(4);
        put32(table, kBase | descriptor);

        std::vector<u8> header(280, 0);
        auto hput32 = [&](u32 at, u32 v) {
            for (int k = 0; k < 4; ++k) header[at + static_cast<u32>(k)] = static_cast<u8>(v >> (24 - 8 * k));
        };
        auto hputf = [&](u32 at, float f) { hput32(at, bits(f)); };
        for (u32 i = 0; i < 3; ++i) {
            hputf(0x00 + 4 * i, s.eye[i]);
            hputf(0x28 + 4 * i, s.start[i]);
        }
        hput32(0x24, s.view_update);
        header[0x58] = s.cell_rows;
        header[0x59] = s.cell_columns;
        hput32(0x5C, kBase | table);
        hput32(0x100, s.sound_scene);
        hput32(0x104, s.ambient_sound);
        header[0x110] = static_cast<u8>(static_cast<std::uint16_t>(s.number) >> 8);
        header[0x111] = static_cast<u8>(s.number);
        hput32(0x114, s.music);
        const std::vector<u8> stored = s.compressed ? cmprtest::compress(header) : header;
        const u32 at = take(static_cast<u32>(stored.size()));
        std::copy(stored.begin(), stored.end(), bytes.begin() + at);
        return kBase | at;
    }

    static u32 bits(float f) {
        u32 b;
        std::memcpy(&b, &f, 4);
        return b;
    }

private:
    u32 next_ = 0x1000;

    u32 take(u32 size) {
        const u32 at = next_;
        next_ = (next_ + size + 15) & ~15u;
        return at;
    }
    void put16(u32 at, std::uint16_t v) {
        bytes.at(at) = static_cast<u8>(v >> 8);
        bytes.at(at + 1) = static_cast<u8>(v);
    }
    void put32(u32 at, u32 v) {
        put16(at, static_cast<std::uint16_t>(v >> 16));
        put16(at + 2, static_cast<std::uint16_t>(v));
    }
    void putf(u32 at, float f) { put32(at, bits(f)); }
};

}  // namespace stagetest
