// Task records for the signal processor.
#include "game/gfx/task_copy.h"

#include "game/gfx/memory.h"
#include "game/os_bridges.h"

namespace game::gfx {

namespace {
using os::GuestTask;
// The microcode and its data, the stack and the output buffer, the data
// pointer and the yield buffer.
constexpr u32 kAddressWords[] = {
    GuestTask::ucode_offset,         GuestTask::ucode_data_offset,        GuestTask::dram_stack_offset,
    GuestTask::output_buffer_offset, GuestTask::output_buffer_end_offset, GuestTask::data_offset,
    GuestTask::yield_data_offset};
}  // namespace

static GuestAddr task_copy_to_physical(Guest& g, GuestAddr task) {
    g.call(fn::move_bytes, task, kTaskCopy, GuestTask::kSize);  // (source, destination, count)
    for (const u32 offset : kAddressWords) {
        const u32 word = g.read_u32(kTaskCopy + offset);
        if (word != 0) g.write_u32(kTaskCopy + offset, g.call(os::fn::virtual_to_physical, word));
    }
    return kTaskCopy;
}
GAME_ENTRY(80082960, task_copy_to_physical)

}  // namespace game::gfx
