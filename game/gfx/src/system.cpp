// System utilities. The OS calls go through the runtime's bridges by vram.
#include "game/gfx/system.h"

#include "game/arith.h"
#include "game/gfx/memory.h"
#include "game/gfx/sprites.h"
#include "game/gfx/textures.h"
#include "game/gfx/trig.h"
#include "game/os_bridges.h"

namespace game::gfx {

namespace {

// 2 when the stack is empty or its first word was overwritten, 1 when less
// than the warning size is still untouched, else 0.
u32 check_stack(const Guest& g, const StackRecord r) {
    const GuestAddr start = r.start(), end = r.end();
    if (start >= end) return 2;
    const u32 fill = r.fill();
    GuestAddr p = start;
    while (p < end && g.read_u32(p) == fill) p += 4;
    const u32 untouched = p - start;
    if (untouched == 0) return 2;
    if (untouched < static_cast<u32>(r.warning()) && r.warning() != -1) return 1;
    return 0;
}

}  // namespace

// With 0, every registered stack: 1 when any of them reports anything.
static u32 stack_check(Guest& g, GuestAddr record) {
    if (record != 0) return check_stack(g, g.view<StackRecord>(record));
    u32 any = 0;
    for (GuestAddr r = g.get(var::stack_list_head); r != 0; r = g.view<StackRecord>(r).next())
        if (g.call(fn::stack_check, r) != 0) any = 1;
    return any;
}
GAME_ENTRY(80081A0C, stack_check)

// When the init leaves the pattern as it was, the standard controllers are
// found by a query instead.
static s32 controller_init_detect(Guest& g, GuestAddr queue, GuestAddr pattern, GuestAddr statuses) {
    g.write_u8(pattern, 0xFF);
    const s32 result = g.call(os::fn::cont_init, queue, pattern, statuses);
    if (result != 0) return result;
    if (g.read_u8(pattern) != 0xFF) return 0;
    if (g.call(os::fn::cont_start_query, queue) != 0) return 1;
    g.call(os::fn::recv_message, queue, 0u, 1);
    g.call(os::fn::cont_get_query, statuses);
    g.write_u8(pattern, 0);
    for (u32 channel = 0; channel < 4; ++channel) {
        const os::ContStatus s = g.view<os::ContStatus>(statuses, channel);
        if (s.error() == 0 && s.type() == kStandardController)
            g.write_u8(pattern, static_cast<u8>(g.read_u8(pattern) | (1u << channel)));
    }
    return 0;
}
GAME_ENTRY(80081AF0, controller_init_detect)

// A one-shot timer posts to a one-entry queue, both on this frame.
static void sleep_ticks(Guest& g, u64 ticks) {
    const GuestFrame frame(g, 0x68);
    const GuestAddr timer = frame.at(0x20);
    const GuestAddr queue = frame.at(0x40);
    const GuestAddr message = frame.at(0x58);
    g.call(os::fn::create_message_queue, queue, message, 1);
    g.call(os::fn::set_timer, timer, ticks, u64{0}, queue, 0u);
    g.call(os::fn::recv_message, queue, 0u, 1);
}
GAME_ENTRY(800821A0, sleep_ticks)

// Set up once; later calls only return the handle.
static GuestAddr pi_handle_init_a6000000(Guest& g) {
    const os::PiHandle h = g.view<os::PiHandle>(kPiHandleA6000000);
    if (h.base() == kBusA6000000) return h.addr();
    h.set_type(1);
    h.set_latency(0x40);
    h.set_page_size(7);
    h.set_release_duration(2);
    h.set_pulse_width(7);
    h.set_domain(0);
    h.set_base(kBusA6000000);
    h.set_speed(0);
    g.call(fn::zero_bytes, h.transfer_addr(0), static_cast<s32>(os::PiHandle::transfer_count));
    const u32 mask = g.call(os::fn::noop_disable_interrupts);
    h.set_next(g.get(var::pi_handle_list));
    g.set(var::pi_handle_list, h.addr());
    g.call(os::fn::noop_restore_interrupts, mask);
    return h.addr();
}
GAME_ENTRY(80085E80, pi_handle_init_a6000000)

static u32 get_word_800aac0c(Guest& g) { return g.get(kActiveThreadListHead); }
GAME_ENTRY(8008C130, get_word_800aac0c)

static u32 get_word_800aac14(Guest& g) { return g.get(kFaultedThread); }
GAME_ENTRY(80090740, get_word_800aac14)

// A zero vector is not guarded: its components become NaN.
static f32 vec3f_normalize(Guest& g, GuestAddr px, GuestAddr py, GuestAddr pz) {
    const f32 x = g.read_f32(px), y = g.read_f32(py), z = g.read_f32(pz);
    const f32 length = g.call(fn::sqrt_float, x * x + y * y + z * z);
    const f32 k = 1.0f / length;
    g.write_f32(px, x * k);
    g.write_f32(py, y * k);
    g.write_f32(pz, z * k);
    return length;
}
GAME_ENTRY(8008C150, vec3f_normalize)

// The background object's load values in 64-bit TMEM words: colour-indexed
// images have half of TMEM. An image narrower than one TMEM word would divide
// by zero; the console ended the program there. Here the values written so far
// stay and the rest are left as they were, so the game goes on.
static void bg_tmem_init(Guest& g, GuestAddr block_addr) {
    const BgBlock b = g.view<BgBlock>(block_addr);
    const s32 tmem = b.format() == kFormatColorIndexed ? 256 : 512;
    const u32 shift = (6u - b.size()) & 31u;
    const s32 image_words = static_cast<s32>(u32{b.image_width()} >> shift);
    if (b.load_method() == kLoadByBlock) {
        const s32 w = image_words;
        b.set_tmem_width(static_cast<u16>(w));
        if (w == 0) return;
        const s32 h = div_s32(tmem, w) * 4;
        b.set_tmem_height(static_cast<u16>(h));
        b.set_tmem_line(static_cast<u16>(2 * w));
        const u16 size = static_cast<u16>(h * (2 * w));
        b.set_tmem_size(size);
        b.set_tmem_load_s(static_cast<u16>((size >> 1) - 1));
        b.set_tmem_load_t(static_cast<u16>(div_s32(2047, w) + 1));
    } else {
        const s32 w = static_cast<s32>(u32{b.frame_width()} >> shift) + 1;  // at least 1
        b.set_tmem_width(static_cast<u16>(w));
        const s32 h = div_s32(tmem, w) * 4;
        b.set_tmem_height(static_cast<u16>(h));
        b.set_tmem_line(static_cast<u16>(image_words * 2));
        b.set_tmem_size(static_cast<u16>(h * (image_words * 2)));
        b.set_tmem_load_s(static_cast<u16>(w * 16 - 1));
        b.set_tmem_load_t(static_cast<u16>(h - 1));
    }
}
GAME_ENTRY(8008DAB0, bg_tmem_init)

}  // namespace game::gfx
