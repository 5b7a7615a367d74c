#pragma once
// The engine's code with the real heap, the object system's slot lists and
// walks, and stand-ins for the loader: a ROM image that the ROM copy reads
// and an overlay loader that takes its block from the real heap and enters
// the overlay's entry function there.
#include <functional>
#include <map>
#include <vector>

#include "game/core/functions.h"
#include "game/core/heap.h"
#include "game/core/loader.h"
#include "game/engine/functions.h"
#include "game/objects/functions.h"
#include "game/testing/fixture.h"
#include "game/testing/test_rom.h"

namespace engine_test {

using namespace game;

inline constexpr u32 kRomBase = game::testing::TestRom::base;

struct EngineFixture {
    game::testing::GuestFixture fx;
    Guest& g = fx.guest();
    // The code goes in first: the ROM's and the loader's stand-ins replace what it enters.
    bool entered = enter(fx);
    game::testing::TestRom rom{fx};
    // What an overlay's entry function does, by its ROM start (a0 = address of the u16 type id).
    std::map<u32, std::function<GuestAddr(Guest&, GuestAddr)>> overlay_entries;
    game::testing::Fake<GuestAddr(u32, u32, u32, u32)>& load_overlay;

    EngineFixture() : load_overlay(fx.fake(core::fn::load_overlay)) {
        fx.call(core::fn::heap_init);
        fx.call(engine::fn::overlay_manager_init);
        load_overlay.will([this](Guest& guest, u32 rom_start, u32, u32 vram_start, u32 vram_end) -> GuestAddr {
            const GuestAddr at = guest.call(core::fn::heap_alloc_high, vram_end - vram_start);
            const auto entry = overlay_entries.find(rom_start);
            if (at != 0 && entry != overlay_entries.end()) {
                auto body = entry->second;
                fx.fake_raw(at, [body](Guest& gg) {
                    const GuestAddr id_addr = static_cast<u32>(gg.ctx->r[kestro::kA0]);
                    kestro::set_reg_u32(*gg.ctx, kestro::kV0, body(gg, id_addr));
                });
            }
            return at;
        });
    }

    static bool enter(game::testing::GuestFixture& f) {
        f.enter(core::section0_functions());
        f.enter(objects::section0_functions());
        f.enter(engine::section0_functions());
        return true;
    }

    // Whether p is a heap block in use (a freed block may keep its header).
    bool in_use(GuestAddr p) {
        return fx.call(core::fn::heap_is_block, p) != 0 && g.view<core::HeapBlock>(p - 16).in_use() != 0;
    }
    // Heap totals, to see that a release gives everything back.
    u32 heap_used() { return fx.call(core::fn::heap_used_bytes); }
};

}  // namespace engine_test
