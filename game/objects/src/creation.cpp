#include "game/objects/creation.h"

#include <bit>

#include "game/arith.h"
#include "game/core/fault.h"
#include "game/core/memory.h"
#include "game/core/stages.h"
#include "game/engine/collision_bodies.h"
#include "game/engine/object_types.h"
#include "game/engine/view.h"
#include "game/objects/collision.h"
#include "game/objects/frame_queries.h"
#include "game/objects/manager.h"
#include "game/objects/membership.h"
#include "game/objects/object.h"
#include "game/objects/pools.h"
#include "game/objects/projection.h"
#include "game/objects/render_records.h"
#include "game/objects/slot_list.h"
#include "game/objects/tracking.h"
#include "game/objects/transforms.h"
#include "game/objects/update.h"
#include "game/objects/walks.h"
#include "game/objects/work_areas.h"

namespace game::objects {

namespace {

void fail(Guest& g, s32 line) { g.call(core::fn::game_assert_fail, kObjectsAssertFile, line); }

void count_blocks(Guest& g, s16 delta) {
    const GuestAddr counter = g.get(var::object_manager).blocks().counter_ptr();
    g.write_u16(counter, static_cast<u16>(g.read_s16(counter) + delta));
}

// The reach from the descriptor's value: 1.5 times it, truncated.
s16 scaled_reach(s16 v) { return static_cast<s16>(trunc_to_s32(static_cast<f32>(v) * 1.5f)); }

// The checks object_free and object_queue_destroy start with; false after an assertion.
bool sound_object(Guest& g, GuestAddr obj, s32 null_line, s32 address_line, s32 magic_line) {
    if (obj == 0) return fail(g, null_line), false;
    if (!is_valid_object_address(obj)) return fail(g, address_line), false;
    if (g.view<GameObject>(obj).magic() != kObjectMagic) return fail(g, magic_line), false;
    return true;
}

}  // namespace

static void object_block_mark_free(Guest& g, GuestAddr block) {
    g.view<GameObject>(block).set_block_state(kBlockFree);
    count_blocks(g, -1);
}
GAME_ENTRY(800439F4, object_block_mark_free)

static u32 object_block_is_free(Guest& g, GuestAddr block) {
    return g.view<GameObject>(block).block_state() == kBlockFree ? 1 : 0;
}
GAME_ENTRY(80043A14, object_block_is_free)

static GuestAddr object_block_take_free(Guest& g) {
    const GuestAddr block =
        g.call(fn::slot_list_find, g.get(var::object_manager).blocks_addr(), fn::object_block_is_free.vram, 0u);
    if (block == 0) return 0;
    g.call(fn::object_header_clear, block);
    g.view<GameObject>(block).set_block_state(kBlockInUse);
    count_blocks(g, 1);
    return block;
}
GAME_ENTRY(80043A24, object_block_take_free)

// A list_index of 0 releases at once; everything else goes through the
// pending-delete countdown, objects in no list (150) included.
static u32 object_free(Guest& g, GuestAddr obj) {
    if (!sound_object(g, obj, kFreeNullLine, kFreeAddressLine, kFreeMagicLine)) return 1;
    g.call(fn::object_write_tracking_ids, obj);
    if (g.view<GameObject>(obj).list_index() != 0) g.call(fn::object_destroy_tree, obj);
    else g.call(fn::object_release_tree, obj);
    return 1;
}
GAME_ENTRY(800445A4, object_free)

static u32 object_queue_destroy(Guest& g, GuestAddr obj) {
    if (!sound_object(g, obj, kDestroyNullLine, kDestroyAddressLine, kDestroyMagicLine)) return 0;
    const GameObject o = g.view<GameObject>(obj);
    if (o.list_state() == kPending) return fail(g, kDestroyPendingLine), 0;
    if (o.list_state() == kPendingDelete) return fail(g, kDestroyDoomedLine), 0;
    if (o.frozen() == 1) return 0;
    if (o.parent() != 0) g.call(fn::object_detach_child, obj);
    else if (o.list_index() != kNoIndex) g.call(fn::object_remove_from_active, obj);
    g.call(fn::object_collision_disable, obj);
    if (g.call(fn::object_list_push, g.get(var::object_manager).doomed_addr(), obj) == static_cast<u32>(kNoIndex))
        return fail(g, kDestroyPushLine), 0;
    o.set_status(kStatusDoomed);
    o.set_delete_countdown(kDeleteCountdown);
    o.set_list_state(kPendingDelete);
    return 1;
}
GAME_ENTRY(80044658, object_queue_destroy)

static void object_destroy_tree(Guest& g, GuestAddr obj) {
    g.call(fn::object_walk_post_order, obj, fn::object_queue_destroy.vram);
}
GAME_ENTRY(800447C8, object_destroy_tree)

static void object_block_return(Guest& g, GuestAddr obj) {
    if (g.view<GameObject>(obj).pool_slot() != 0) return fail(g, kBlockReturnPoolLine);
    g.call(fn::object_block_mark_free, obj);
}
GAME_ENTRY(80045AE8, object_block_return)

static GuestAddr object_block_take(Guest& g) {
    const GuestAddr block = g.call(fn::object_block_take_free);
    if (block != 0) g.view<GameObject>(block).set_pool_slot(0);
    return block;
}
GAME_ENTRY(80045B2C, object_block_take)

static void object_teardown(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    if (id_type(o.id()) == kPlayerType) g.get(var::object_manager).set_player(0);
    if (o.render_kind() != kRenderKindNone) g.call(fn::object_render_record_free, obj);
    if (o.body() != 0) g.call(engine::fn::object_collision_body_free, obj);
    if (o.work() != 0) g.call(fn::object_free_work_area, obj);
}
GAME_ENTRY(80045B64, object_teardown)

static void object_release(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    if (o.frozen() == 1) return;
    if (o.pool_slot() == 0) {
        g.call(fn::object_teardown, obj);
        g.call(fn::object_block_return, obj);
    } else if (o.pool_slot() != kPoolSlotUnclaimed) {
        g.call(fn::instance_pool_entry_release, obj);
    }
    g.set(var::draw_order_dirty, 1);
}
GAME_ENTRY(80045BD8, object_release)

static void object_header_clear(Guest& g, GuestAddr block) {
    if (block == 0) return fail(g, kHeaderClearLine);
    g.call(core::fn::fill_u16, block, kObjectHeaderSize, 0u);
    const GameObject o = g.view<GameObject>(block);
    o.set_list_index(static_cast<s16>(kNoIndex));
    o.set_link_mode(1);
    o.set_init_mark(1);
    o.set_world_pos(2, g.get(kClearedWorldZ));
}
GAME_ENTRY(80045C44, object_header_clear)

// x, y and z arrive as float bits in integer registers.
static u32 object_init_core(Guest& g, GuestAddr obj, u32 id, u32 x_bits, u32 y_bits, u32 z_bits) {
    const GameObject o = g.view<GameObject>(obj);
    o.set_list_index(static_cast<s16>(kNoIndex));
    o.set_link_mode(1);
    o.set_init_mark(1);
    o.set_magic(kObjectMagic);
    o.set_id(id);
    if (o.descriptor() == 0) {
        o.set_descriptor(g.call(engine::fn::object_type_get_descriptor, id_type(id)));
        if (o.descriptor() == 0) return fail(g, kNoDescriptorLine), 1;
    }
    const engine::TypeDescriptor d = g.view<engine::TypeDescriptor>(o.descriptor());
    const bool ordinary = id_kind(id) == kIdKindOrdinary;
    const GuestAddr group_byte = o.id_addr() + 2;
    g.write_u8(group_byte, ordinary ? static_cast<u8>(d.group_bits() << 2 | (g.read_u8(group_byte) & 3)) : d.group_bits());

    o.set_render_kind(d.render_kind());
    o.set_status(0);
    o.set_wants_body(d.wants_body());
    o.set_update_level(ordinary ? d.update_level() : kDefaultUpdateLevel);

    const f32 x = std::bit_cast<f32>(x_bits), y = std::bit_cast<f32>(y_bits);
    f32 z = std::bit_cast<f32>(z_bits);
    if (z == g.get(kDefaultDepthMarker)) z = d.default_z();
    const f32 position[3] = {x, y, z};
    for (u32 i = 0; i < 3; ++i) {
        o.set_pos(i, position[i]);
        o.set_world_pos(i, position[i]);
        o.set_rot(i, d.start_rot(i));
        o.set_world_rot(i, d.start_rot(i));
        o.set_base_scale(i, d.start_scale(i));
        o.set_scale(i, d.start_scale(i));
        o.set_world_scale(i, d.start_scale(i));
    }
    if (o.render_kind() != kMapRenderKind && id_type(id) != kUnscaledType) {
        const core::StageRecord stage = g.view<core::StageRecord>(g.get(engine::var::stage_record));
        const f32 factor[3] = {stage.object_scale_x(), stage.object_scale_y(), 1.0f};
        for (u32 i = 0; i < 3; ++i) {
            o.set_base_scale(i, d.start_scale(i) * factor[i]);
            o.set_scale(i, d.start_scale(i) * factor[i]);
            o.set_world_scale(i, d.start_scale(i) * factor[i]);
        }
    }
    o.set_base_width(g.call(fn::object_get_base_extent, obj, 0u));
    o.set_base_height(g.call(fn::object_get_base_extent, obj, 1u));

    if (d.reach_x() == kUnlimitedReach) {
        o.set_reach_x(kUnlimitedReach);
        o.set_reach_y(kUnlimitedReach);
    } else if (d.reach_x() == 0 && d.reach_y() == 0) {
        o.set_reach_x(kDefaultReach);
        o.set_reach_y(kDefaultReach);
    } else {
        o.set_reach_x(scaled_reach(d.reach_x()));
        o.set_reach_y(scaled_reach(d.reach_y()));
    }
    g.call(fn::object_screen_position_init, o.screen_x_addr(), o.screen_y_addr(), obj);
    g.call(fn::object_hierarchy_reset, obj);
    o.set_pause_check(kDefaultPauseCheck);
    o.set_update(d.handler());
    if (o.update() == 0) return fail(g, kNoUpdateHandlerLine), 1;
    if (ordinary && id_type(id) != kPlayerType) {
        const core::StageRecord stage = g.view<core::StageRecord>(g.get(engine::var::stage_record));
        if (stage.offscreen_pass() != kOffscreenPassWithoutDefault) o.set_offscreen_callback(kDefaultOffscreenCallback);
    }
    o.set_seen_on_screen(0);
    g.set(var::draw_order_dirty, 1);
    return 1;
}
GAME_ENTRY(80045CAC, object_init_core)

static u32 object_init_full(Guest& g, GuestAddr obj, u32 id, u32 x_bits, u32 y_bits, u32 z_bits) {
    const GameObject o = g.view<GameObject>(obj);
    if (o.frozen() == 1) return 1;
    g.call(fn::object_init_core, obj, id, x_bits, y_bits, z_bits);
    if (id_kind(id) == kIdKindFixedPlace) {
        const GuestAddr block_b = g.view<engine::TypeDescriptor>(o.descriptor()).extra_block_b();
        if (block_b != 0) {
            g.write_u32(o.motion().vel_addr(0), g.read_u32(block_b + 4));
            g.write_u32(o.motion().vel_addr(1), g.read_u32(block_b + 8));
        }
    }
    if (o.wants_body() != 0 && g.call(engine::fn::object_collision_body_create, obj) == 0) return 0;
    if (o.render_kind() != kRenderKindNone && g.call(fn::object_render_record_create, obj) == 0) return 0;
    if (id_type(id) == kPlayerType) g.get(var::object_manager).set_player(obj);
    return 1;
}
GAME_ENTRY(80046014, object_init_full)

static u32 object_type_is_valid(Guest& g, u32 id) {
    const u32 type = id >> 16;
    // Callers read the type from a0 after the call.
    kestro::set_reg_u32(*g.ctx, kestro::kA0, type);
    return type != engine::kNoTypeId ? 1 : 0;
}
GAME_ENTRY(80046118, object_type_is_valid)

static GuestAddr object_create(Guest& g, u32 id, u32 x_bits, u32 y_bits, u32 z_bits) {
    if (g.call(fn::object_type_is_valid, id) == 0) return 0;
    const GuestAddr block = g.call(fn::object_block_take);
    if (block == 0) return 0;
    if (g.call(fn::object_init_full, block, id, x_bits, y_bits, z_bits) == 0) {
        g.call(fn::object_release, block);
        return 0;
    }
    g.view<GameObject>(block).set_release(fn::object_release.vram);
    return block;
}
GAME_ENTRY(8004613C, object_create)

}  // namespace game::objects
