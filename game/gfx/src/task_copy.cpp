// Task records for the signal processor.
#include "game/gfx/task_copy.h"

#include "game/gfx/memory.h"
#include "game/os_bridges.h"

namespace game::gfx {

namespace {
// The microcode and its data, the stacks and buffers, the data pointer and
// the yield buffer.
constexpr u32 kAddressWords[] = {16, 24, 32, 40, 44, 48, 56};
}  // namespace

static GuestAddr task_copy_to_physical(Guest& g, GuestAddr task) {
    g.call(fn::move_bytes, task, kTaskCopy, kTaskRecordSize);  // (source, destination, count)
    for (const u32 offset : kAddressWords) {
        const u32 word = g.read_u32(kTaskCopy + offset);
        if (word != 0) g.write_u32(kTaskCopy + offset, g.call(os::fn::virtual_to_physical, word));
    }
    return kTaskCopy;
}
GAME_ENTRY(80082960, task_copy_to_physical)

}  // namespace game::gfx
