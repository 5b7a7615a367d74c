// The data-allocation convention of the graphics buffers.
#include "game/gfx/buffers.h"

namespace game::gfx {

// The display list grows upward and the data area downward through the same
// 104,856 bytes; the console never checked that they meet, so a busy frame
// would draw its list over its own matrices and vertices. Refusing the block
// keeps both intact and loses only the item that asked for it.
GuestAddr alloc_list_data(const Guest& g, u32 bytes, GuestAddr list_reach) {
    const GfxBuffer buffer = g.view<GfxBuffer>(g.get(var::buffer_in_use));
    const GuestAddr top = buffer.data_top();
    if (bytes > top || top - bytes < list_reach) return 0;
    buffer.set_data_top(top - bytes);
    return top - bytes;
}

}  // namespace game::gfx
