#pragma once
// A compressor for the game's "CMPR" blocks, for tests and benchmarks: greedy
// matching through a hash of three-byte prefixes, one candidate each.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace cmprtest {

inline void put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
    v.push_back(static_cast<std::uint8_t>(x >> 8));
    v.push_back(static_cast<std::uint8_t>(x));
}
inline void put32_at(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
    for (int k = 0; k < 4; ++k) v[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(x >> (24 - 8 * k));
}

// Builds a block from its control stream (control words and back-references
// in the order they are needed) and its literal bytes.
inline std::vector<std::uint8_t> block(const std::vector<std::uint8_t>& control, const std::vector<std::uint8_t>& literals,
                                       std::uint32_t unpacked_size) {
    std::vector<std::uint8_t> out(16);
    out[0] = 'C';
    out[1] = 'M';
    out[2] = 'P';
    out[3] = 'R';
    put32_at(out, 4, static_cast<std::uint32_t>(control.size() + literals.size()));
    put32_at(out, 8, unpacked_size);
    put32_at(out, 12, static_cast<std::uint32_t>(control.size()));
    out.insert(out.end(), control.begin(), control.end());
    out.insert(out.end(), literals.begin(), literals.end());
    return out;
}

inline std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> control, literals;
    std::vector<std::int64_t> head(1 << 16, -1);
    auto hash = [&](std::size_t i) {
        return ((data[i] << 8) ^ (data[i + 1] << 4) ^ data[i + 2] ^ (data[i] >> 3) * 2654435761u) & 0xFFFF;
    };
    std::size_t word_at = 0;
    bool have_word = false;
    int flags = 16;
    std::uint32_t word = 0;
    auto token = [&](bool literal) {
        if (flags == 16) {
            if (have_word) {
                control[word_at] = static_cast<std::uint8_t>(word >> 8);
                control[word_at + 1] = static_cast<std::uint8_t>(word);
            }
            have_word = true;
            word_at = control.size();
            put16(control, 0);
            word = 0;
            flags = 0;
        }
        if (literal) word |= 0x8000u >> flags;
        ++flags;
    };
    for (std::size_t i = 0; i < data.size();) {
        std::size_t best = 0, best_distance = 0;
        if (i + 3 <= data.size()) {
            const std::uint32_t h = hash(i);
            const std::int64_t c = head[h];
            if (c >= 0 && i - static_cast<std::size_t>(c) <= 4096) {
                std::size_t len = 0;
                while (len < 18 && i + len < data.size() && data[static_cast<std::size_t>(c) + len] == data[i + len]) ++len;
                if (len >= 3) {
                    best = len;
                    best_distance = i - static_cast<std::size_t>(c);
                }
            }
        }
        if (best >= 3) {
            token(false);
            put16(control, static_cast<std::uint32_t>(((best - 3) << 12) | (best_distance - 1)));
            for (std::size_t k = 0; k < best; ++k)
                if (i + k + 3 <= data.size()) head[hash(i + k)] = static_cast<std::int64_t>(i + k);
            i += best;
        } else {
            token(true);
            literals.push_back(data[i]);
            if (i + 3 <= data.size()) head[hash(i)] = static_cast<std::int64_t>(i);
            ++i;
        }
    }
    if (have_word) {
        control[word_at] = static_cast<std::uint8_t>(word >> 8);
        control[word_at + 1] = static_cast<std::uint8_t>(word);
    }
    return block(control, literals, static_cast<std::uint32_t>(data.size()));
}

// Data with repeats near and far, much like the game's: packs about 2:1.
inline std::vector<std::uint8_t> structured(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> b;
    b.reserve(n);
    while (b.size() < n) {
        if (b.size() > 64 && rng() % 2 == 0) {
            const std::size_t from = b.size() - 1 - rng() % std::min<std::size_t>(b.size() - 1, 4000);
            const std::size_t len = 3 + rng() % 16;
            for (std::size_t k = 0; k < len && b.size() < n; ++k) b.push_back(b[from + k]);
        } else {
            for (int k = 0; k < 6 && b.size() < n; ++k) b.push_back(static_cast<std::uint8_t>(rng()));
        }
    }
    return b;
}

}  // namespace cmprtest
