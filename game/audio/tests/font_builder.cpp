#include "font_builder.h"

namespace game::audio::testing {

namespace {

void put32(std::vector<u8>& b, u32 at, u32 v) {
    b[at] = static_cast<u8>(v >> 24);
    b[at + 1] = static_cast<u8>(v >> 16);
    b[at + 2] = static_cast<u8>(v >> 8);
    b[at + 3] = static_cast<u8>(v);
}

}  // namespace

BuiltFont build_font(const FontPlan& plan) {
    BuiltFont f;
    f.slot_count = static_cast<u32>(plan.instruments.size()) + plan.repeated_slots;
    u32 at = (4 + 4 * f.slot_count + 15) & ~15u;
    const u32 drum_list = at;
    at += (4 * static_cast<u32>(plan.drums.size()) + 15) & ~15u;
    for (std::size_t i = 0; i < plan.instruments.size(); ++i, at += 0x20) f.instrument_offsets.push_back(at);
    for (std::size_t i = 0; i < plan.drums.size(); ++i, at += 0x10) f.drum_offsets.push_back(at);
    for (std::size_t i = 0; i < plan.samples.size(); ++i, at += 0x10) f.sample_offsets.push_back(at);
    f.envelope_offset = at;
    const u32 loop = at + 0x10, book = at + 0x20;
    f.bytes.assign(at + 0x30, 0);

    put32(f.bytes, 0, plan.drums.empty() ? 0 : drum_list);
    for (u32 k = 0; k < f.slot_count; ++k) {
        const u32 record = k < plan.instruments.size() ? f.instrument_offsets[k] : f.instrument_offsets[0];
        bool empty = false;
        for (const u32 e : plan.empty_slots) empty = empty || e == k;
        put32(f.bytes, 4 + 4 * k, empty ? 0 : record);
    }
    const auto sample = [&](int i) { return i < 0 ? 0u : f.sample_offsets[static_cast<std::size_t>(i)]; };
    for (std::size_t i = 0; i < plan.instruments.size(); ++i) {
        const auto& in = plan.instruments[i];
        const u32 r = f.instrument_offsets[i];
        f.bytes[r + 1] = in.low_range;
        f.bytes[r + 2] = in.high_range;
        put32(f.bytes, r + 0x04, f.envelope_offset);
        put32(f.bytes, r + 0x08, sample(in.low));
        put32(f.bytes, r + 0x10, sample(in.normal));
        put32(f.bytes, r + 0x18, sample(in.high));
    }
    for (std::size_t i = 0; i < plan.drums.size(); ++i) {
        put32(f.bytes, drum_list + 4 * static_cast<u32>(i), f.drum_offsets[i]);
        put32(f.bytes, f.drum_offsets[i] + 0x04, sample(plan.drums[i]));
        put32(f.bytes, f.drum_offsets[i] + 0x0C, f.envelope_offset);
    }
    for (std::size_t i = 0; i < plan.samples.size(); ++i) {
        const auto& s = plan.samples[i];
        const u32 h = f.sample_offsets[i];
        put32(f.bytes, h, (s.codec << 28) | ((s.medium & 3) << 26) | (s.preload ? 1u << 25 : 0) | (s.size & 0xFFFFFF));
        put32(f.bytes, h + 4, s.address);
        put32(f.bytes, h + 8, loop);
        put32(f.bytes, h + 12, book);
    }
    return f;
}

}  // namespace game::audio::testing
