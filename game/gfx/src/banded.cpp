// Banded texture drawing and the queue-name registry.
#include "game/gfx/banded.h"

#include "game/arith.h"
#include "game/gfx/buffers.h"
#include "game/gfx/scaled.h"
#include "game/gfx/sprites.h"
#include "game/gfx/textures.h"

namespace game::gfx {

// Bands overlap by one texel row, so their quads (one pixel narrower and
// shorter than the rows loaded) meet without gaps; the whole image spans
// height - 1 pixel rows.
static void texture_draw_banded(Guest& g, GuestAddr cursor, GuestAddr image, u32 format, u32 size, s32 width, s32 height,
                                s32 x, s32 y) {
    const CursorCopy copy(g, cursor);
    const s32 budget = format == kFormatColorIndexed ? kBudgetColorIndexed : kBudget;
    const s32 row_bytes = row_bytes_of(width, size);
    if (height * row_bytes <= budget) {
        g.call(fn::gfx_load_texture_if_changed, copy.addr(), image, format, size, width, height, 0u);
        g.call(fn::tex_quad_draw, copy.addr(), x, y, width, height);
        copy.close();
        return;
    }
    const s32 rows = div_s32_checked(budget, row_bytes, fn::texture_draw_banded.vram);
    const s32 last = height - 1;
    // With fewer than two rows per band the next band would start where this
    // one did and the loop would never end; such an image is not drawn.
    if (rows < 2 || last <= 0) return;
    const s32 step = (rows - 1) * row_bytes;
    s32 start = 0;
    GuestAddr band = image;
    do {
        s32 end = start + rows;
        s32 n = rows;
        if (end > height) {
            n = height - start;
            end = height;
        }
        g.call(fn::gfx_load_texture_if_changed, copy.addr(), band, format, size, width, n, 0u);
        g.call(fn::tex_quad_draw, copy.addr(), x, y + start, width - 1, n - 1);
        start = end - 1;
        band += static_cast<u32>(step);
    } while (start < last);
    copy.close();
}
GAME_ENTRY(8007E200, texture_draw_banded)

// A full table ignores the call.
static void debug_register_queue(Guest& g, GuestAddr queue, GuestAddr name) {
    const s32 count = g.get(var::queue_name_count);
    if (count >= kQueueNameCapacity) return;
    const QueueName entry = g.view<QueueName>(kQueueNames, static_cast<u32>(count));
    entry.set_queue(queue);
    entry.set_name(name);
    g.set(var::queue_name_count, count + 1);
}
GAME_ENTRY(8007E3D0, debug_register_queue)

static GuestAddr debug_queue_name(Guest& g, GuestAddr queue) {
    const s32 count = g.get(var::queue_name_count);
    for (s32 i = 0; i < count; ++i) {
        const QueueName entry = g.view<QueueName>(kQueueNames, static_cast<u32>(i));
        if (entry.queue() == queue) return entry.name();
    }
    return kUnnamedQueue;
}
GAME_ENTRY(8007E40C, debug_queue_name)

static void debug_queues_clear(Guest& g) { g.set(var::queue_name_count, 0); }
GAME_ENTRY(8007E458, debug_queues_clear)

}  // namespace game::gfx
