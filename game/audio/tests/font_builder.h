#pragma once
// Font data as the font segment stores it (big-endian, offsets in place of
// pointers), built from a short description, for relocation and preload tests.
#include <vector>

#include "game/types.h"

namespace game::audio::testing {

struct FontPlan {
    struct Sample {
        u32 medium = 0;  // as stored: 0 bank 1, 1 bank 2, else a medium code kept as it is
        bool preload = false;
        u32 size = 0x40;
        u32 address = 0;  // offset within its bank
        u32 codec = 0;
    };
    struct Instrument {
        u8 low_range = 0;                     // 0: no low sample
        u8 high_range = 127;                  // 127: no high sample
        int low = -1, normal = 0, high = -1;  // sample indices
    };
    std::vector<Sample> samples;
    std::vector<Instrument> instruments;
    std::vector<int> drums;  // sample index per drum
    // Instrument slots beyond `instruments` that name instrument 0 again.
    u32 repeated_slots = 0;
    // Instrument slots that stay empty (offset 0), by index.
    std::vector<u32> empty_slots;
};

struct BuiltFont {
    std::vector<u8> bytes;
    std::vector<u32> sample_offsets;      // of each sample header
    std::vector<u32> instrument_offsets;  // of each instrument record
    std::vector<u32> drum_offsets;
    u32 envelope_offset = 0;
    u32 slot_count = 0;  // instrument slots in the list
};

BuiltFont build_font(const FontPlan& plan);

}  // namespace game::audio::testing
