#include "game/objects/render_records.h"

#include "game/core/fault.h"
#include "game/core/heap.h"
#include "game/core/memory.h"
#include "game/engine/frame_textures.h"
#include "game/engine/map_records.h"
#include "game/engine/object_types.h"
#include "game/engine/texture_blocks.h"
#include "game/gfx/strips.h"
#include "game/objects/frame_slots.h"
#include "game/objects/object.h"
#include "game/objects/slot_list.h"

namespace game::objects {

namespace {

void fail(Guest& g, s32 line) { g.call(core::fn::game_assert_fail, kObjectsAssertFile, line); }

RenderRecord record_of(Guest& g, const GameObject& o) { return g.view<RenderRecord>(o.render()); }
engine::TypeDescriptor descriptor_of(Guest& g, const GameObject& o) {
    return g.view<engine::TypeDescriptor>(o.descriptor());
}

// The type's shared frame texture, and the frame a reset starts from.
GuestAddr shared_texture(Guest& g, const GameObject& o) { return descriptor_of(g, o).render_data().texture(); }
u32 default_animation(Guest& g, const GameObject& o) { return default_animation(descriptor_of(g, o).render_data()); }

// The sizes strip_image_sizes reports: strip bytes and header bytes.
struct StripSizes {
    u32 strips;
    u32 header;
};
StripSizes strip_sizes(Guest& g, GuestAddr texture) {
    GuestFrame frame(g, 0x28);
    const GuestAddr strips = frame.at(0x20), header = frame.at(0x24);
    g.call(gfx::fn::strip_image_sizes, texture, strips, header);
    return {g.read_u32(strips), g.read_u32(header)};
}

bool changeable_kind(u8 kind) { return kind == 0 || kind == 1 || kind == 2 || kind == 4 || kind == 6; }

}  // namespace

static void render_record_reset(Guest& g, GuestAddr record) {
    const RenderRecord r = g.view<RenderRecord>(record);
    r.set_texture_format(kResetTextureFormat);
    r.set_frame_slot(-1);
    g.call(core::fn::fill_bytes, r.colours_addr(0), RenderRecord::colours_count, 0xFFu);
}
GAME_ENTRY(800452C0, render_record_reset)

// Bytes 72..79 of the inline record keep their values.
static GuestAddr render_record_alloc_inline(Guest& g, GuestAddr obj) {
    const GuestAddr record = obj + kInlineRenderOffset;
    g.call(core::fn::fill_u16, record, kInlineRenderCleared, 0u);
    return record;
}
GAME_ENTRY(800452F8, render_record_alloc_inline)

static GuestAddr render_record_alloc(Guest& g, GuestAddr obj) {
    const u8 kind = g.view<GameObject>(obj).render_kind();
    return g.call_address<GuestAddr(GuestAddr)>(g.read_u32(kRenderRecordAllocators + 4u * kind), obj);
}
GAME_ENTRY(80045328, render_record_alloc)

// A shared texture is the type's and stays; a private copy goes with its strips.
static void render_record_release_texture(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    const RenderRecord r = record_of(g, o);
    if (r.texture() == shared_texture(g, o)) return;
    if (r.strips() != 0) {
        const StripSizes sizes = strip_sizes(g, r.texture());
        g.call(engine::fn::frame_texels_free, r.strips() - sizes.header);
        r.set_strips(0);
        r.set_strips_spare(0);
        g.call(gfx::fn::strip_image_attach, r.texture(), 0u, 0u);
    }
    if (r.texture() != 0) {
        g.call(engine::fn::frame_texture_free, r.texture());
        r.set_texture(0);
    }
}
GAME_ENTRY(8004535C, render_record_release_texture)

static void object_render_record_free(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    if (o.render() == 0) return;
    const RenderRecord r = record_of(g, o);
    g.call(fn::render_kind_frame_release, obj);
    r.set_frame_slot(-1);
    switch (o.render_kind()) {
    case 0:
    case 1: g.call(fn::render_record_release_texture, obj); break;
    case 3: g.call(engine::fn::texture_block_record_free, r.addr()); break;
    case 4:
        if (g.call(core::fn::heap_is_block, r.block()) != 0) g.call(core::fn::heap_free, r.block());
        break;
    case 5: g.call(engine::fn::map_record_free, r.addr()); break;
    default: break;
    }
    if (o.pool_slot() != 0) g.call(core::fn::fill_u16, r.addr(), RenderRecord::kSize, 0u);
    o.set_render(0);
}
GAME_ENTRY(80045414, object_render_record_free)

static void render_record_reset_animation(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    const RenderRecord r = record_of(g, o);
    r.set_anim(default_animation(g, o));
    r.set_anim_changed(0);
}
GAME_ENTRY(800454EC, render_record_reset_animation)

static void render_record_set_animation(Guest& g, GuestAddr obj, u32 anim) {
    const RenderRecord r = record_of(g, g.view<GameObject>(obj));
    r.set_anim(anim);
    r.set_anim_changed(1);
}
GAME_ENTRY(80045508, render_record_set_animation)

static u32 object_sprite_record_prepare(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    const RenderRecord r = record_of(g, o);
    if (r.frame_slot() == -1) r.set_frame_slot(g.call(fn::render_kind_frame_acquire, o.render_kind()));
    r.set_flags(static_cast<u8>((r.flags() & 0x0F) | 0x10));
    r.set_flags(0x11);
    g.call(fn::render_record_reset_animation, obj);
    const engine::TypeDescriptor d = descriptor_of(g, o);
    r.set_texture_format(d.texture_format());
    g.call(core::fn::copy_bytes, r.colours_addr(0), d.colours_addr(0), RenderRecord::colours_count);
    r.set_reach_x(o.reach_x());
    r.set_reach_y(o.reach_y());
    return 1;
}
GAME_ENTRY(80045520, object_sprite_record_prepare)

// A type with an extra block gives each object a private copy of its frame
// texture with two strip buffers of its own.
static u32 render_kind_init_texture(Guest& g, GuestAddr obj) {
    g.call(fn::object_sprite_record_prepare, obj);
    const GameObject o = g.view<GameObject>(obj);
    const RenderRecord r = record_of(g, o);
    const engine::TypeDescriptor d = descriptor_of(g, o);
    r.set_type_extra(d.render_data().width_addr());
    const GuestAddr shared = shared_texture(g, o);
    if (d.extra_block_a() == 0) {
        r.set_texture(shared);
        return 1;
    }
    if (o.render_kind() == 1) {
        fail(g, kPrivateTextureKindLine);
        return 0;
    }
    r.set_texture(g.call(engine::fn::frame_texture_alloc));
    // The game goes on without testing either allocation; a full heap fails
    // the creation instead, and the teardown frees what was made.
    if (r.texture() == 0) return 0;
    g.call(engine::fn::frame_texture_copy, r.texture(), shared);
    const StripSizes sizes = strip_sizes(g, r.texture());
    const GuestAddr block = g.call(engine::fn::frame_texels_alloc, 2 * sizes.strips, sizes.header);
    if (block == 0) return 0;
    r.set_strips(block + sizes.header);
    r.set_strips_spare(block + sizes.header + sizes.strips);
    const GuestAddr source = g.view<gfx::StripImage>(shared).strips();
    g.call(core::fn::copy_u16, r.strips(), source, sizes.strips);
    g.call(core::fn::copy_u16, r.strips_spare(), source, sizes.strips);
    g.view<gfx::StripImage>(r.texture()).set_strips(r.strips());
    return 1;
}
GAME_ENTRY(800455DC, render_kind_init_texture)

static u32 render_kind_init_plain(Guest& g, GuestAddr obj) {
    g.call(fn::object_sprite_record_prepare, obj);
    g.write_u8(record_of(g, g.view<GameObject>(obj)).texture_addr(), kPlainTextureMark);
    return 1;
}
GAME_ENTRY(800456F0, render_kind_init_plain)

static u32 object_render_record_create(Guest& g, GuestAddr obj) {
    const GameObject o = g.view<GameObject>(obj);
    const GuestAddr record = g.call(fn::render_record_alloc, obj);
    o.set_render(record);
    if (record == 0) {
        fail(g, kNoRenderRecordLine);
        return 0;
    }
    g.call(fn::render_record_reset, record);
    return g.call_address<u32(GuestAddr)>(g.read_u32(kRenderKindInitialisers + 4u * o.render_kind()), obj);
}
GAME_ENTRY(80045730, object_render_record_create)

static void object_set_render_kind(Guest& g, GuestAddr obj, u8 kind) {
    const GameObject o = g.view<GameObject>(obj);
    if (o.render_kind() == kRenderKindNone) return fail(g, kSetKindFromNoneLine);
    if (kind == kRenderKindNone) return fail(g, kSetKindToNoneLine);
    if (!changeable_kind(o.render_kind()) || !changeable_kind(kind)) return fail(g, kSetKindChangeableLine);
    g.call(fn::render_kind_frame_release, obj);
    o.set_render_kind(kind);
    const RenderRecord r = record_of(g, o);
    r.set_frame_slot(g.call(fn::render_kind_frame_acquire, kind));
    if (kind == 2) g.write_u8(r.texture_addr(), kPlainTextureMark);
    if ((kind == 0 || kind == 1) && r.texture() == 0) fail(g, kSetKindTextureLine);
}
GAME_ENTRY(800457A0, object_set_render_kind)

static void object_reset_animation(Guest& g, GuestAddr obj) { g.call(fn::render_record_reset_animation, obj); }
GAME_ENTRY(800458EC, object_reset_animation)

static void object_set_animation(Guest& g, GuestAddr obj, u32 anim) {
    const GameObject o = g.view<GameObject>(obj);
    if (!is_valid_object_address(o.render())) return fail(g, kSetAnimationRecordLine);
    if (anim != record_of(g, o).anim()) g.call(fn::render_record_set_animation, obj, anim);
}
GAME_ENTRY(8004590C, object_set_animation)

}  // namespace game::objects
