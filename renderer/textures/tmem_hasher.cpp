#include "tmem_hasher.h"

#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace Vexa::TMEMHasher {

namespace {

// Bit n set for each nibble value n of a byte.
constexpr std::array<uint16_t, 256> kNibbleBits = [] {
    std::array<uint16_t, 256> bits{};
    for (uint32_t b = 0; b < 256; b++) bits[b] = static_cast<uint16_t>((1u << (b & 15)) | (1u << (b >> 4)));
    return bits;
}();

// One hash in progress: the streaming state and, for paletted textures from
// version 5 on, the palette indices the fed texels use.
class Hashing {
public:
    Hashing(const uint8_t* tmem, uint32_t limit, bool recordIndices, bool fourBit, uint32_t version)
        : tmem_(tmem), limit_(limit), recordIndices_(recordIndices), fourBit_(fourBit), version_(version) {}

    // Pieces are gathered and hashed in one call, which costs far less than
    // the streaming state (a copy of a whole tile included); only gatherings
    // that outgrow the buffer go through the stream, large pieces directly.
    static constexpr size_t kDirectBytes = 512;
    void feed(const uint8_t* bytes, size_t length) {
        if (gathered_ + length > sizeof buffer_) {
            if (!streaming_) {
                XXH3_INITSTATE(&state_);
                XXH3_64bits_reset(&state_);
                streaming_ = true;
            }
            XXH3_64bits_update(&state_, buffer_, gathered_);
            gathered_ = 0;
            if (length >= kDirectBytes) {
                XXH3_64bits_update(&state_, bytes, length);
                return;
            }
        }
        uint8_t* to = buffer_ + gathered_;
        gathered_ += length;
        if (length >= kDirectBytes) {
            std::memcpy(to, bytes, length);
            return;
        }
        // Rows are short: words copied inline beat a library call per row.
        size_t i = 0;
        for (; i + 8 <= length; i += 8) std::memcpy(to + i, bytes + i, 8);
        for (; i < length; i++) to[i] = bytes[i];
    }

    // Feeds the `length` bytes of one span from `start` within the region at
    // `base`, wrapping once to the region's start; `oddRow` rows lie in TMEM
    // with the two halves of every 8-byte word exchanged.
    void hashSpan(uint32_t start, uint32_t base, uint32_t length, bool oddRow) {
        uint64_t s = start;
        uint64_t n = length;
        if (s + n > limit_) {
            const uint64_t head = limit_ - s;
            feedTexels(base + s, head);
            n = std::min(n - head, s);
            s = 0;
        }
        if (oddRow && version_ >= 4) {
            if (n >= 8) {
                const uint64_t whole = n & ~uint64_t{7};
                feedTexels(base + s, whole);
                s += whole;
                n &= 7;
            }
            if (n >= 5) {
                feedTexels(base + s, n - 4);
                feedTexels(base + s + 4, 4);
            } else if (n >= 1) {
                feedTexels(base + s + 4, n);
            }
            return;
        }
        feedTexels(base + s, n);
    }

    // The palette entries: every entry occupies 8 bytes from `paletteBase`.
    void feedPalette(uint32_t paletteBase, uint32_t paletteBytes) {
        if (!recordIndices_) {
            feed(tmem_ + paletteBase, paletteBytes);
            return;
        }
        const uint32_t groups = fourBit_ ? 1 : 4;
        for (uint32_t g = 0; g < groups; g++) {
            uint64_t used = used_[g];
            if (fourBit_) used &= 0xFFFF;
            const uint64_t all = fourBit_ ? 0xFFFF : ~uint64_t{0};
            const uint32_t groupBase = paletteBase + 512 * g;
            if (used == all) {
                feed(tmem_ + groupBase, fourBit_ ? 128 : 512);
                continue;
            }
            for (; used != 0; used &= used - 1) {
                feed(tmem_ + groupBase + 8 * static_cast<uint32_t>(__builtin_ctzll(used)), 8);
            }
        }
    }

    uint64_t digest() {
        if (!streaming_) return XXH3_64bits(buffer_, gathered_);
        XXH3_64bits_update(&state_, buffer_, gathered_);
        return XXH3_64bits_digest(&state_);
    }

    // Rows of whole 8-byte words that stay within the region, none of them
    // needing an exchange: gathered in one tight loop.
    void feedWordRows(uint32_t first, uint32_t stride, uint32_t rows, uint32_t rowBytes) {
        if (gathered_ + size_t{rows} * rowBytes <= sizeof buffer_) {
            // The usual row widths copy as a few whole vector registers per row.
            uint8_t* to = buffer_ + gathered_;
            const uint8_t* from = tmem_ + first;
            switch (rowBytes) {
            case 16: copyRows<16>(to, from, stride, rows); break;
            case 32: copyRows<32>(to, from, stride, rows); break;
            case 64: copyRows<64>(to, from, stride, rows); break;
            default:
                for (uint32_t row = 0; row < rows; row++, from += stride, to += rowBytes) {
                    uint32_t i = 0;
                    for (; i + 16 <= rowBytes; i += 16) std::memcpy(to + i, from + i, 16);
                    if (i < rowBytes) std::memcpy(to + i, from + i, 8);
                }
                break;
            }
            gathered_ += size_t{rows} * rowBytes;
            return;
        }
        for (uint32_t row = 0; row < rows; row++) {
            const uint8_t* from = tmem_ + first + row * stride;
            if (gathered_ + rowBytes > sizeof buffer_) {
                feed(from, rowBytes);
                continue;
            }
            uint8_t* to = buffer_ + gathered_;
            gathered_ += rowBytes;
            for (uint32_t i = 0; i < rowBytes; i += 8) std::memcpy(to + i, from + i, 8);
        }
    }

    void feedTexels(uint64_t address, uint64_t length) {
        if (length == 0) return;
        const uint8_t* bytes = tmem_ + address;
        feed(bytes, length);
        if (!recordIndices_) return;
        if (fourBit_) {
            recordNibbles(bytes, length);
        } else {
            for (uint64_t i = 0; i < length; i++) used_[bytes[i] >> 6] |= uint64_t{1} << (bytes[i] & 63);
        }
    }

private:
    template <uint32_t RowBytes>
    static void copyRows(uint8_t* to, const uint8_t* from, uint32_t stride, uint32_t rows) {
        for (uint32_t row = 0; row < rows; row++, from += stride, to += RowBytes) std::memcpy(to, from, RowBytes);
    }

    // Four independent accumulators; stops once every index is seen.
    void recordNibbles(const uint8_t* bytes, uint64_t length) {
        uint32_t seen = static_cast<uint32_t>(used_[0]);
        uint64_t i = 0;
        while (i + 4 <= length && seen != 0xFFFF) {
            const uint64_t chunkEnd = std::min<uint64_t>(length & ~uint64_t{3}, i + 64);
            uint32_t a = 0, b = 0, c = 0, d = 0;
            for (; i < chunkEnd; i += 4) {
                a |= kNibbleBits[bytes[i]];
                b |= kNibbleBits[bytes[i + 1]];
                c |= kNibbleBits[bytes[i + 2]];
                d |= kNibbleBits[bytes[i + 3]];
            }
            seen |= a | b | c | d;
        }
        for (; i < length && seen != 0xFFFF; i++) seen |= kNibbleBits[bytes[i]];
        used_[0] = seen;
    }

    XXH3_state_t state_;
    bool streaming_ = false;
    size_t gathered_ = 0;
    uint8_t buffer_[4096];
    const uint8_t* tmem_;
    uint32_t limit_;
    bool recordIndices_;
    bool fourBit_;
    uint32_t version_;
    uint64_t used_[4] = {};
};

}  // namespace

uint64_t hash(const uint8_t* tmem, const LoadTile& tile, uint16_t width, uint16_t height, uint32_t tlut, uint32_t version) {
    const uint32_t siz = tile.siz & 3;
    const bool isRGBA32 = tile.fmt == 0 && siz == 3;
    const bool usesPalette = tlut != 0;
    const uint32_t limit = (isRGBA32 || (usesPalette && version >= 3)) ? 2048 : kTMEMBytes;
    const uint32_t mask = limit - 1;
    const uint32_t sizeShift = isRGBA32 ? 2 : siz;
    const uint32_t rowBytes = std::max((uint32_t{width} << sizeShift) >> 1, 1u);
    const uint32_t stride = uint32_t{tile.line} * 8;
    const uint32_t start = (uint32_t{tile.tmem} * 8) & mask;

    const bool recordsIndices = version >= 5 && usesPalette;
    Hashing hashing(tmem, limit, recordsIndices, siz == 0, version);
    const uint32_t halves = isRGBA32 ? 2 : 1;
    for (uint32_t half = 0; half < halves; half++) {
        const uint32_t base = half * 2048;
        if (version < 2 || stride <= rowBytes) {
            // A zero height makes this length wrap around; the span stays within the region.
            hashing.hashSpan(start, base, stride * (uint32_t{height} - 1) + rowBytes, false);
        } else if (!recordsIndices && (rowBytes & 7) == 0 && rowBytes < 512 && height != 0 &&
                   start + uint64_t{height - 1u} * stride + rowBytes <= limit) {
            hashing.feedWordRows(base + start, stride, height, rowBytes);
        } else {
            for (uint32_t row = 0; row < height; row++) {
                const uint32_t rowStart = (start + row * stride) & mask;
                // Rows that neither wrap nor need their halves exchanged (a
                // whole word is fed in address order) are fed directly.
                if (rowStart + rowBytes <= limit && ((row & 1) == 0 || version < 4 || (rowBytes & 7) == 0)) {
                    hashing.feedTexels(base + rowStart, rowBytes);
                } else {
                    hashing.hashSpan(rowStart, base, rowBytes, (row & 1) != 0);
                }
            }
        }
    }

    if (usesPalette) {
        const uint32_t paletteBase = siz == 0 ? 2048 + (tile.palette & 15u) * 128 : 2048;
        hashing.feedPalette(paletteBase, siz == 0 ? 128 : 2048);
    }

    // Little-endian: width, height, tlut, line, siz, fmt.
    const uint8_t trailer[12] = {static_cast<uint8_t>(width),
                                 static_cast<uint8_t>(width >> 8),
                                 static_cast<uint8_t>(height),
                                 static_cast<uint8_t>(height >> 8),
                                 static_cast<uint8_t>(tlut),
                                 static_cast<uint8_t>(tlut >> 8),
                                 static_cast<uint8_t>(tlut >> 16),
                                 static_cast<uint8_t>(tlut >> 24),
                                 static_cast<uint8_t>(tile.line),
                                 static_cast<uint8_t>(tile.line >> 8),
                                 tile.siz,
                                 tile.fmt};
    hashing.feed(trailer, sizeof trailer);
    return hashing.digest();
}

}  // namespace Vexa::TMEMHasher
