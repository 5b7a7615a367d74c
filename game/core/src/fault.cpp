// The crash module. In this program the runtime never delivers the CPU-break
// and fault events, so the fault thread waits for ever once it has armed them;
// the fatal assertion is the path that runs.
#include "game/core/fault.h"

#include <cstdio>
#include <string>

#include "game/block_ops.h"
#include "game/core/boot.h"
#include "game/core/controller.h"
#include "game/core/heap.h"
#include "game/core/input.h"
#include "game/engine/overlays.h"
#include "game/gfx/debug.h"
#include "game/gfx/time.h"
#include "game/memory_map.h"

namespace game::core {

namespace {

constexpr GuestAddr kFaultThreadEntry = decltype(fn::fault_thread)::vram;
constexpr GuestAddr kPrintOut = decltype(fn::crash_print_out)::vram;
constexpr s32 kGlyphSize = 8;
constexpr s32 kGlyphAdvance = 6;
constexpr u32 kBreakInstruction = 0x0000000D;
constexpr u32 kPollMs = 16;

// The crash screen's text positions.
constexpr s32 kBoxX = 22, kBoxWidth = 276;
constexpr s32 kTitleX = 36, kTitleY = 18;
constexpr s32 kTextX = 28;
constexpr s32 kWordColumns[] = {82, 134, 186, 238};
constexpr u32 kOverlaysPerPage = 24;
constexpr u32 kStackRows = 22;

bool in_ram(GuestAddr a, u32 size) { return a >= kRdramStart && a < kRdramEnd && kRdramEnd - a >= size; }

// Up to seven argument words of the formatter, as a varargs call lays them out.
struct Words {
    u32 w[7] = {};
};

void print(Guest& g, s32 x, s32 y, GuestAddr format, const Words& a = {}) {
    g.call(fn::crash_printf, x, y, format, a.w[0], a.w[1], a.w[2], a.w[3], a.w[4], a.w[5], a.w[6]);
}

// A double argument after one word: the word in a3, the double in the next
// even pair of slots.
Words word_and_double(u32 word, f64 value) {
    u64 bits;
    static_assert(sizeof bits == sizeof value);
    __builtin_memcpy(&bits, &value, sizeof bits);
    return {{word, static_cast<u32>(bits >> 32), static_cast<u32>(bits), 0, 0, 0, 0}};
}

void set_colour(const Guest& g, u16 colour) { g.set(var::crash_text_colour, colour); }

GuestAddr top_of_ram_buffer(const Guest& g) { return (g.get(kMemorySize) | 0x80000000u) - kCrashBufferBytes; }

// The file name of an assertion, when its ROM string can be read.
std::string file_name(const Guest& g, GuestAddr file) {
    std::string name;
    for (GuestAddr a = file; in_ram(a, 1) && name.size() < 256; ++a) {
        const u8 c = g.read_u8(a);
        if (c == 0) return name;
        if (c < 0x20 || c > 0x7E) return {};
        name.push_back(static_cast<char>(c));
    }
    return {};
}

void report_assertion(Guest& g, GuestAddr file, s32 line, s32 thread) {
    const std::string name = file_name(g, file);
    if (!name.empty())
        std::fprintf(stderr, "Game assertion failed in %s, line %d (thread %d).\n", name.c_str(), line, thread);
    else
        std::fprintf(stderr, "Game assertion failed in the file named at 0x%08X, line %d (thread %d).\n", file, line,
                     thread);
    std::fflush(stderr);
}

void wait_for_fault_thread(Guest& g) {
    while (g.get(var::fault_started) == 0) g.call(fn::sleep_ms, 1000u);
    g.call(fn::sleep_ms, 500u);
}

u32 gpr_low(const os::GuestThread& t, u32 i) { return static_cast<u32>(t.gpr(i)); }
// The CPU's number of a saved register: k0 and k1 are not saved.
u32 gpr_number(u32 i) { return i < 25 ? i + 1 : i + 3; }

// The cause's entry in the name table; the CPU raises no other codes.
u32 cause_name_index(u32 cause) {
    const u32 code = (cause >> 2) & 31;
    if (code == 23) return 16;
    if (code == 31) return 17;
    return code < kCauseNameCount ? code : kCauseNameCount - 1;
}

// The name of the highest cause bit of the FPU's control word, or 0.
GuestAddr fpcsr_cause_name(const Guest& g, u32 fpcsr) {
    for (u32 i = 0; i < kFpcsrCauseCount; ++i)
        if (fpcsr & (1u << (17 - i))) return g.read_u32(kFpcsrCauseNames + 4 * i);
    return 0;
}

bool printable_float(u32 bits) {
    const u32 exponent = (bits >> 23) & 0xFF;
    return !((exponent == 0 && (bits & 0x7FFFFFFF) != 0) || exponent == 0xFF);
}

// Where a register row, the FPU word and the float rows go on the register page.
s32 register_row_y(u32 row) { return 50 + 9 * static_cast<s32>(row); }

// The loaded overlay whose code holds pc (entries beyond RAM are not looked at).
u32 overlay_holding(const Guest& g, u32 pc, u32 count, bool& found) {
    for (u32 i = 0;
         i < count && in_ram(engine::kTypeOverlayLines + engine::TypeOverlayLine::kSize * i, engine::TypeOverlayLine::kSize);
         ++i) {
        const engine::TypeOverlayLine e = g.view<engine::TypeOverlayLine>(engine::kTypeOverlayLines, i);
        if (e.vram_start() != 0 && pc >= e.address() && pc < e.address() + (e.vram_end() - e.vram_start())) {
            found = true;
            return i;
        }
    }
    found = false;
    return 0;
}

void print_overlay(Guest& g, s32 y, u32 index) {
    const engine::TypeOverlayLine e = g.view<engine::TypeOverlayLine>(engine::kTypeOverlayLines, index);
    print(g, kTextX, y, crash_format::text(crash_format::kOverlayEntry),
          {{e.address(), static_cast<u32>(static_cast<s32>(static_cast<s16>(e.type_id()))), e.vram_start(), e.vram_end(), 0,
            0, 0}});
}

// One step of the unlock sequence: 1 taken, 0 not decided yet (only buttons
// the step wants held went down, or the first of an `either` pair), -1 wrong.
int unlock_step(const UnlockStep& step, u16 held, u16 pressed, u16& partial) {
    if ((held & step.held) != step.held) return -1;
    const u16 press = static_cast<u16>(pressed & ~step.held);
    if (press == 0) return 0;
    if (press == static_cast<u16>(step.pressed & ~partial)) return 1;
    if (step.either && partial == 0 && (press & step.pressed) == press && (press & (press - 1)) == 0) {
        partial = press;
        return 0;
    }
    return -1;
}

void read_crash_pads(Guest& g) { g.call(fn::controller_get_states, kControllerManager, kCrashPads, 0u); }

}  // namespace

static void crash_fill_rect(Guest& g, s32 x, s32 y, s32 width, s32 height) {
    const CrashScreen screen = g.get(var::crash_screen);
    const u32 stride = screen.width();
    for (s32 row = y; row < y + height; ++row)
        guest_fill_halfwords(g.rdram, screen.framebuffer() + (static_cast<u32>(row) * stride + static_cast<u32>(x)) * 2,
                             static_cast<u32>(width), kCrashBoxFill);
}
GAME_ENTRY(8006F600, crash_fill_rect)

static void crash_draw_char(Guest& g, s32 x, s32 y, u32 code) {
    const u32 c = code & 0xFF;
    const CrashScreen screen = g.get(var::crash_screen);
    const u16 colour = g.get(var::crash_text_colour);
    const GuestAddr glyph = kCrashFont + (c / 8) * 64 + ((c & 4) != 0 ? 4 : 0);
    for (s32 row = 0; row < kGlyphSize; ++row) {
        const u32 bits = g.read_u32(glyph + 8 * static_cast<u32>(row));
        for (s32 k = 0; k < kGlyphSize; ++k) {
            if (((bits >> (28 - 4 * k + static_cast<s32>(c & 3))) & 1) == 0) continue;
            const u32 pixel = static_cast<u32>(y + row) * screen.width() + static_cast<u32>(x + k);
            g.write_u16(screen.framebuffer() + pixel * 2, colour);
        }
    }
}
GAME_ENTRY(8006F69C, crash_draw_char)

static void crash_draw_chars(Guest& g, s32 x, s32 y, u32 code) { g.call(fn::crash_draw_char, x, y, code); }
GAME_ENTRY(8006F7B8, crash_draw_chars)

// The formatter's output function: the state is the pen {x, y}.
static GuestAddr crash_print_out(Guest& g, GuestAddr pen, GuestAddr chars, u32 count) {
    for (u32 i = 0; i < count; ++i) {
        const s32 x = g.read_s32(pen);
        g.call(fn::crash_draw_char, x, g.read_s32(pen + 4), u32{g.read_u8(chars + i)});
        g.write_u32(pen, static_cast<u32>(x + kGlyphAdvance));
    }
    return pen;
}
GAME_ENTRY(8006F7FC, crash_print_out)

// A varargs function: a3 goes to its home slot, so the arguments lie in one
// row on the caller's stack from there.
static void crash_printf(Guest& g, s32 x, s32 y, GuestAddr format, u32, u32, u32, u32, u32, u32, u32) {
    const GuestAddr args = abi::home_register_args(g.rdram, *g.ctx, 3);
    GuestFrame frame(g, 0x28);
    const GuestAddr pen = frame.at(0x18);
    g.write_u32(pen, static_cast<u32>(x));
    g.write_u32(pen + 4, static_cast<u32>(y));
    g.call(gfx::fn::format_print, kPrintOut, pen, format, args);
}
GAME_ENTRY(8006F884, crash_printf)

static void sleep_ms(Guest& g, u32 ms) {
    const u64 ticks = g.call(os::fn::div_u64, g.call(os::fn::mul_64, u64{ms}, g.get(gfx::kClockRate)), u64{1000});
    g.call(gfx::fn::sleep_ticks, ticks);
}
GAME_ENTRY(8006F8F0, sleep_ms)

static void crash_page_registers(Guest& g, GuestAddr thread) {
    const os::GuestThread t = g.view<os::GuestThread>(thread);
    g.call(fn::crash_fill_rect, kBoxX, 16, kBoxWidth, 24);
    const u32 cause = (t.cause() >> 2) & 31;
    print(g, 30, 20, crash_format::text(crash_format::kThreadCause),
          {{static_cast<u32>(t.id()), cause, g.read_u32(kCauseNames + 4 * cause_name_index(t.cause())), 0, 0, 0, 0}});
    print(g, 30, 29, crash_format::text(crash_format::kPcSrBadAddress), {{t.pc(), t.sr(), t.bad_address(), 0, 0, 0, 0}});
    g.call(fn::crash_fill_rect, kBoxX, 40, kBoxWidth, 184);
    for (u32 r = 0; r < os::GuestThread::gpr_count; ++r)
        print(g, 30 + 90 * static_cast<s32>(r % 3), register_row_y(r / 3), crash_format::text(crash_format::kRegister),
              {{gpr_number(r), gpr_low(t, r), 0, 0, 0, 0, 0}});
    const GuestAddr fpcsr_name = fpcsr_cause_name(g, t.fpcsr());
    if (fpcsr_name != 0)
        print(g, 30, register_row_y(10), crash_format::text(crash_format::kFpcsrNamed),
              {{t.fpcsr(), fpcsr_name, 0, 0, 0, 0, 0}});
    else print(g, 30, register_row_y(10), crash_format::text(crash_format::kFpcsr), {{t.fpcsr(), 0, 0, 0, 0, 0, 0}});
    for (u32 k = 0; k < os::GuestThread::fpr_count; ++k) {
        const u32 bits = static_cast<u32>(t.fpr(k));
        const s32 x = 30 + 120 * static_cast<s32>(k % 2);
        const s32 y = register_row_y(11 + k / 2);
        f32 value;
        __builtin_memcpy(&value, &bits, sizeof value);
        if (printable_float(bits))
            print(g, x, y, crash_format::text(crash_format::kFloat), word_and_double(2 * k, static_cast<f64>(value)));
        else print(g, x, y, crash_format::text(crash_format::kFloatUnprintable), {{2 * k, 0, 0, 0, 0, 0, 0}});
    }
}
GAME_ENTRY(8006FC04, crash_page_registers)

// The register page's twin for the debug print, which shows nothing here.
static void crash_log_context(Guest& g, GuestAddr thread) {
    const os::GuestThread t = g.view<os::GuestThread>(thread);
    g.call(gfx::fn::debug_print_stub, crash_format::text(crash_format::kThreadCause), static_cast<u32>(t.id()),
           (t.cause() >> 2) & 31, g.read_u32(kCauseNames + 4 * cause_name_index(t.cause())));
    g.call(gfx::fn::debug_print_stub, crash_format::text(crash_format::kPcSrBadAddress), t.pc(), t.sr(), t.bad_address());
    for (u32 r = 0; r < os::GuestThread::gpr_count; ++r)
        g.call(gfx::fn::debug_print_stub, crash_format::text(crash_format::kRegister), gpr_number(r), gpr_low(t, r), 0u);
    g.call(gfx::fn::debug_print_stub, crash_format::text(crash_format::kFpcsrNamed), t.fpcsr(),
           fpcsr_cause_name(g, t.fpcsr()), 0u);
    for (u32 k = 0; k < os::GuestThread::fpr_count; ++k) {
        const u32 bits = static_cast<u32>(t.fpr(k));
        f32 value;
        __builtin_memcpy(&value, &bits, sizeof value);
        if (!printable_float(bits)) {
            g.call(gfx::fn::debug_print_stub, crash_format::text(crash_format::kFloatUnprintable), 2 * k, 0u, 0u);
            continue;
        }
        const Words w = word_and_double(2 * k, static_cast<f64>(value));
        g.call(gfx::fn::debug_print_stub, crash_format::text(crash_format::kFloat), w.w[0], w.w[1], w.w[2]);
    }
}
GAME_ENTRY(80070038, crash_log_context)

// The first active thread that faulted or hit a break. The list ends at a
// thread of priority -1; a null link (an empty list here) ends it too.
static GuestAddr crash_find_faulted_thread(Guest& g) {
    for (GuestAddr t = g.call(gfx::fn::get_word_800aac0c); t != 0;) {
        const os::GuestThread thread = g.view<os::GuestThread>(t);
        if (thread.priority() == -1) break;
        if (thread.priority() > 0 && thread.priority() < 127 && (thread.flags() & 3) != 0) return t;
        t = thread.active_next();
    }
    return 0;
}
GAME_ENTRY(8007033C, crash_find_faulted_thread)

// Returns once the sequence has been entered on controller 1 within the time
// limit; a wrong press, or a last step that comes too late, starts it again.
static void crash_unlock(Guest& g) {
    u32 step = 0;
    u16 partial = 0;
    u64 started_at = 0;
    const PadState pad = g.view<PadState>(kCrashPads);
    for (;;) {
        read_crash_pads(g);
        const u16 held = g.call(fn::pad_get_held, pad.addr());
        const u16 pressed = g.call(fn::pad_get_pressed, pad.addr());
        if (pressed != 0) {
            const int taken = unlock_step(kUnlockSequence[step], held, pressed, partial);
            if (taken < 0) {
                step = 0;
                partial = 0;
            } else if (taken > 0) {
                if (step == 0) started_at = g.call(os::fn::get_time);
                ++step;
                partial = 0;
                g.call(gfx::fn::debug_print_stub, crash_format::text(crash_format::kDebugUnlockStep), step, 0u, 0u);
                if (step == std::size(kUnlockSequence)) {
                    const u64 ticks = g.call(os::fn::get_time) - started_at;
                    const u64 per_us = g.call(os::fn::div_u64, g.get(gfx::kClockRate), u64{15625});
                    const u64 us = g.call(os::fn::div_u64, g.call(os::fn::mul_64, ticks, u64{64}), per_us);
                    if (static_cast<f32>(us) / g.get(kUnlockTimeScale) <= kUnlockTimeLimit) return;
                    step = 0;
                }
            }
        }
        g.call(fn::sleep_ms, kPollMs);
    }
}
GAME_ENTRY(800703C4, crash_unlock)

static void crash_wait_button_loop(Guest& g) {
    for (;;) {
        read_crash_pads(g);
        if ((g.call(fn::pad_get_pressed, kCrashPads) & kCrashPageButtons) != 0) return;
        g.call(fn::sleep_ms, kPollMs);
    }
}
GAME_ENTRY(80070790, crash_wait_button_loop)

static void crash_wait_button(Guest& g) { g.call(fn::crash_wait_button_loop); }
GAME_ENTRY(8007080C, crash_wait_button)

// One page of the loaded overlays from the page index on, with the one that
// holds the faulting PC above them; moves the index on by a page.
static void crash_page_overlays(Guest& g, GuestAddr thread) {
    const u32 count = static_cast<u32>(g.get(engine::var::type_overlay_count));
    g.call(fn::crash_fill_rect, kBoxX, 16, kBoxWidth, 208);
    set_colour(g, kCrashHeading);
    print(g, kTextX, 24, crash_format::text(crash_format::kOverlayHeading), {{count, 0, 0, 0, 0, 0, 0}});
    bool found = false;
    const u32 holder = overlay_holding(g, g.view<os::GuestThread>(thread).pc(), count, found);
    if (found) {
        set_colour(g, kCrashHighlight);
        print_overlay(g, 32, holder);
    }
    set_colour(g, kCrashWhite);
    const u32 first = static_cast<u32>(g.get(var::crash_page));
    for (u32 row = 4; row < 4 + kOverlaysPerPage && first + row - 4 < count &&
                      in_ram(engine::kTypeOverlayLines + engine::TypeOverlayLine::kSize * (first + row - 4),
                             engine::TypeOverlayLine::kSize);
         ++row)
        print_overlay(g, 16 + 8 * static_cast<s32>(row), first + row - 4);
    g.set(var::crash_page, static_cast<s32>(first + kOverlaysPerPage));
}
GAME_ENTRY(80070988, crash_page_overlays)

// The heap's statistics and the crash framebuffer.
static void crash_page_settings(Guest& g) {
    g.call(fn::crash_fill_rect, kBoxX, 16, kBoxWidth, 208);
    set_colour(g, kCrashSettingsColour);
    const GuestAddr words = var::heap_stats.addr;
    print(g, kTextX, 32, crash_format::kSettingsFirst, {{g.read_u32(words), 0, 0, 0, 0, 0, 0}});
    for (u32 k = 1; k < 5; ++k)
        print(g, kTextX, 32 + 8 * static_cast<s32>(k), crash_format::kSettingsNext + crash_format::kSettingsStride * (k - 1),
              {{g.read_u32(words + 4 * k), 0, 0, 0, 0, 0, 0}});
    const CrashScreen screen = g.get(var::crash_screen);
    print(g, kTextX, 80, crash_format::kFramebuffer, {{screen.framebuffer(), 0, 0, 0, 0, 0, 0}});
    print(g, kTextX, 88, crash_format::kWidth, {{screen.width(), 0, 0, 0, 0, 0, 0}});
    print(g, kTextX, 96, crash_format::kDepth, {{screen.depth(), 0, 0, 0, 0, 0, 0}});
    set_colour(g, kCrashWhite);
}
GAME_ENTRY(80070B60, crash_page_settings)

// The words from the thread's stack pointer on; words outside RAM (a stack
// pointer the fault left wild) are not shown, where the console would fault again.
static void crash_page_stack(Guest& g, GuestAddr thread) {
    const GuestAddr sp = gpr_low(g.view<os::GuestThread>(thread), kGprSp);
    g.call(fn::crash_fill_rect, kBoxX, 16, kBoxWidth, 208);
    print(g, kTitleX, kTitleY, crash_format::text(crash_format::kStackTitle), {{sp, 0, 0, 0, 0, 0, 0}});
    for (u32 row = 0; row < kStackRows; ++row) {
        const GuestAddr a = sp + 16 * row;
        const s32 y = 28 + 9 * static_cast<s32>(row);
        print(g, kTextX, y, crash_format::text(crash_format::kWord), {{a, 0, 0, 0, 0, 0, 0}});
        for (u32 k = 0; k < 4; ++k)
            if (in_ram(a + 4 * k, 4))
                print(g, kWordColumns[k], y, crash_format::text(crash_format::kWord),
                      {{g.read_u32(a + 4 * k), 0, 0, 0, 0, 0, 0}});
    }
}
GAME_ENTRY(80070CA0, crash_page_stack)

static void crash_page_memory(Guest& g) {
    g.call(fn::crash_fill_rect, kBoxX, 16, kBoxWidth, 208);
    print(g, kTitleX, kTitleY, crash_format::text(crash_format::kMemoryTitle), {{kCrashMemoryWords, 0, 0, 0, 0, 0, 0}});
    for (u32 i = 0; i < 16; ++i)
        print(g, kWordColumns[i % 4], 28 + 9 * static_cast<s32>(i / 4), crash_format::text(crash_format::kWord),
              {{g.read_u32(kCrashMemoryWords + 4 * i), 0, 0, 0, 0, 0, 0}});
}
GAME_ENTRY(80070DA0, crash_page_memory)

// Steps the thread past the faulting instruction onto a break of its own.
static void crash_resume_thread(Guest& g, GuestAddr thread) {
    const os::GuestThread t = g.view<os::GuestThread>(thread);
    t.set_cause(0);
    t.set_fpcsr(0);
    const u32 pc = t.pc() + 4;
    t.set_pc(pc);
    if (in_ram(pc, 4)) g.write_u32(pc, kBreakInstruction);
    g.call(os::fn::noop_cache_range_a, pc, 4u);
    g.call(os::fn::noop_cache_range_c, pc, 4u);
    g.call(os::fn::start_thread, thread);
}
GAME_ENTRY(80070EA0, crash_resume_thread)

static void crash_prepare_framebuffer(Guest& g) {
    g.call(os::fn::vi_blank, 0u);
    const GuestAddr shown = g.call(os::fn::vi_get_current_framebuffer);
    if (shown < kCrashDrawableFloor) {
        const GuestAddr top = top_of_ram_buffer(g);
        g.call(fn::set_crash_framebuffer, top, kCrashWidth, kCrashDepth);
        g.call(os::fn::vi_swap_buffer, top);
    } else {
        g.get(var::crash_screen).set_framebuffer(shown);
    }
}
GAME_ENTRY(80070F1C, crash_prepare_framebuffer)

static void fault_thread(Guest& g, u32 /*argument*/) {
    GuestFrame frame(g, 0x20);
    const GuestAddr slot = frame.at(0x1C);
    for (;;) {
        g.call(os::fn::set_event_message, os::kEventCpuBreak, kFaultQueue, kFaultMessageBreak);
        g.call(os::fn::set_event_message, os::kEventFault, kFaultQueue, kFaultMessageFault);
        GuestAddr thread = 0;
        while (thread == 0) {
            g.call(os::fn::recv_message, kFaultQueue, slot, os::kBlock);
            const u32 message = g.read_u32(slot);
            g.set(var::error_state, message == kFaultMessageBreak   ? kErrorCpuBreak
                                    : message == kFaultMessageFault ? kErrorFault
                                                                    : kErrorOtherEvent);
            g.call(gfx::fn::debug_print_stub, crash_format::text(crash_format::kDebugFaultMessage), message, 0u, 0u);
            thread = g.call(gfx::fn::get_word_800aac14);
            if (thread == 0) thread = g.call(fn::crash_find_faulted_thread);
        }
        g.call(fn::crash_log_context, thread);
        wait_for_fault_thread(g);
        g.call(fn::crash_unlock);
        while (g.get(kCrashResume) == 0) {
            g.call(fn::crash_prepare_framebuffer);
            g.set(var::crash_page, 0);
            do {
                g.call(fn::crash_page_overlays, thread);
                g.call(fn::crash_wait_button);
            } while (g.get(var::crash_page) < static_cast<s32>(g.get(engine::var::type_overlay_count)));
            g.call(fn::crash_page_settings);
            g.call(fn::crash_wait_button);
            g.call(fn::crash_page_registers, thread);
            g.call(fn::crash_wait_button);
            g.call(fn::crash_page_memory);
            g.call(fn::crash_wait_button);
            g.call(fn::crash_page_stack, thread);
            g.call(fn::crash_wait_button);
        }
        g.call(fn::crash_resume_thread, thread);
    }
}
GAME_ENTRY(80070FB0, fault_thread)

static void set_crash_framebuffer(Guest& g, GuestAddr framebuffer, u32 width, u32 depth) {
    const CrashScreen screen = g.get(var::crash_screen);
    screen.set_framebuffer(framebuffer);
    screen.set_width(static_cast<u16>(width));
    screen.set_depth(static_cast<u16>(depth));
}
GAME_ENTRY(80071250, set_crash_framebuffer)

static void start_fault_thread(Guest& g) {
    g.set(var::fault_started, 1u);
    const CrashScreen screen = g.get(var::crash_screen);
    screen.set_framebuffer(top_of_ram_buffer(g));
    screen.set_width(kCrashWidth);
    screen.set_depth(kCrashDepth);
    g.call(os::fn::create_message_queue, kFaultQueue, kFaultQueueSlot, 1);
    g.call(fn::stack_register, kFaultStackRecord, kFaultStackStart, kFaultStackRecord, 0u, kFaultStackWarning,
           kFaultStackName);
    g.call(os::fn::create_thread, kFaultThread, kFaultThreadId, kFaultThreadEntry, 0u, kFaultStackRecord,
           kFaultThreadPriority);
    g.call(os::fn::start_thread, kFaultThread);
}
GAME_ENTRY(8007127C, start_fault_thread)

// Stops the calling thread for good. The crash screen shows the file and line
// only after the unlock sequence, so the player would see a frozen game: one
// line on standard error says what happened.
static void game_assert_fail(Guest& g, GuestAddr file, s32 line) {
    g.set(var::error_state, kErrorAssertion);
    const s32 thread = g.call(os::fn::get_thread_id, 0u);
    g.call(gfx::fn::debug_print_stub, crash_format::text(crash_format::kDebugAssertion), file, static_cast<u32>(line),
           static_cast<u32>(thread));
    report_assertion(g, file, line, thread);
    wait_for_fault_thread(g);
    g.call(fn::crash_unlock);
    for (;;) {
        g.call(fn::crash_prepare_framebuffer);
        g.call(fn::crash_fill_rect, kBoxX, 16, kBoxWidth, 24);
        print(g, 30, 20, crash_format::kAssertion, {{file, static_cast<u32>(line), 0, 0, 0, 0, 0}});
        g.call(fn::sleep_ms, 1000u);
    }
}
GAME_ENTRY(80071380, game_assert_fail)

}  // namespace game::core
