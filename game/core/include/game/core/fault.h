#pragma once
// The game's crash module: the fatal assertion, the fault thread and a text
// screen drawn straight into a 16-bit framebuffer with an 8 x 8 font. The
// screens stay hidden until a button sequence is entered on controller 1.
#include "game/core/boot.h"
#include "game/core/controller.h"
#include "game/entry.h"
#include "game/os_bridges.h"
#include "game/record.h"

namespace game::core {

// What stopped the game.
inline constexpr u32 kErrorNone = 0;
inline constexpr u32 kErrorCpuBreak = 1;
inline constexpr u32 kErrorFault = 2;
inline constexpr u32 kErrorOtherEvent = 3;
inline constexpr u32 kErrorAssertion = 4;

// The framebuffer the crash screen draws on.
#define GAME_CORE_CRASH_SCREEN_FIELDS(FIELD, ARRAY) \
    FIELD(framebuffer, GuestAddr, 0x0)              \
    FIELD(width, u16, 0x4)                          \
    FIELD(depth, u16, 0x6)
KESTRO_RECORD(CrashScreen, 8, GAME_CORE_CRASH_SCREEN_FIELDS);

namespace var {
// Read by the controller thread, which keeps every motor stopped while it is set.
inline constexpr Global<u32> error_state{0x800A8004u};
// 1 once the fault thread has been started.
inline constexpr Global<u32> fault_started{0x800A8008u};
inline constexpr Global<u16> crash_text_colour{0x800A846Cu};
inline constexpr Global<CrashScreen> crash_screen{0x80108C64u};
// The first overlay entry the overlay page shows.
inline constexpr Global<s32> crash_page{0x80108690u};
}  // namespace var

// ROM data: the page loop runs while the resume word is 0; the font (64 bytes
// per eight character codes); the names of the CPU causes and of the FPU's
// cause bits (17 down to 12); the time scale of the unlock sequence.
inline constexpr Global<u32> kCrashResume{0x800A8000u};
inline constexpr GuestAddr kCrashFont = 0x800A800Cu;
inline constexpr GuestAddr kCauseNames = 0x800A840Cu;
inline constexpr u32 kCauseNameCount = 18;
inline constexpr GuestAddr kFpcsrCauseNames = 0x800A8454u;
inline constexpr u32 kFpcsrCauseCount = 6;
inline constexpr Global<f32> kUnlockTimeScale{0x800B1AC0u};
inline constexpr f32 kUnlockTimeLimit = 50.0f;

// The crash screen's pads (mode 0 reads of the four states) and the words the
// memory page shows.
inline constexpr GuestAddr kCrashPads = 0x80108630u;
inline constexpr GuestAddr kCrashMemoryWords = 0x80109090u;

// The fault thread (id 2), its event queue and its stack.
inline constexpr GuestAddr kFaultThread = 0x80108698u;
inline constexpr s32 kFaultThreadId = 2;
inline constexpr s32 kFaultThreadPriority = 127;
inline constexpr GuestAddr kFaultQueue = 0x80108C48u;
inline constexpr GuestAddr kFaultQueueSlot = 0x80108C60u;
inline constexpr GuestAddr kFaultStackStart = 0x80108C70u;
inline constexpr GuestAddr kFaultStackRecord = 0x80109070u;
inline constexpr s32 kFaultStackWarning = 256;
inline constexpr GuestAddr kFaultStackName = 0x800B1A38u;
inline constexpr u32 kFaultMessageBreak = 1;
inline constexpr u32 kFaultMessageFault = 2;

// The crash screen's colours (RGBA 5551).
inline constexpr u16 kCrashWhite = 0xFFFF;
inline constexpr u16 kCrashHeading = 0x7FC1;
inline constexpr u16 kCrashHighlight = 0xFFC1;
inline constexpr u16 kCrashSettingsColour = 0x7BFF;
inline constexpr u16 kCrashBoxFill = 0x0001;
// The top-of-RAM buffer: 320 x 240 pixels of 16 bits below the end of RAM.
inline constexpr u32 kCrashWidth = 320;
inline constexpr u32 kCrashDepth = 16;
inline constexpr u32 kCrashBufferBytes = 153600;
// Below this the VI shows a buffer that the crash screen does not draw over.
inline constexpr GuestAddr kCrashDrawableFloor = 0x80100000u;

// The crash screen shows a console thread record (os::GuestThread): its saved
// registers, exception state and even floating registers.
inline constexpr u32 kGprSp = 26;  // index of sp among the saved registers

// The ROM's format strings: the assertion's and the settings page's at their
// known places, the module's other texts 16 bytes apart after those.
namespace crash_format {
inline constexpr GuestAddr kAssertion = 0x800B1A84u;  // file name, line
inline constexpr GuestAddr kSettingsFirst = 0x800B1820u;
inline constexpr GuestAddr kSettingsNext = 0x800B183Cu;  // then 28 bytes apart
inline constexpr u32 kSettingsStride = 28;
// The settings page's last three lines: the crash framebuffer's address, width and depth.
inline constexpr GuestAddr kFramebuffer = kSettingsNext + 4 * kSettingsStride;
inline constexpr GuestAddr kWidth = kFramebuffer + kSettingsStride;
inline constexpr GuestAddr kDepth = kWidth + kSettingsStride;
enum Text : u32 {
    kOverlayHeading,
    kOverlayEntry,  // count; start, id and the two size words
    kThreadCause,
    kPcSrBadAddress,  // id, cause code, name; three words
    kRegister,        // index, low word
    kFpcsr,
    kFpcsrNamed,  // the word (and the name of its cause)
    kFloat,
    kFloatUnprintable,  // index and value, or the index alone
    kMemoryTitle,
    kStackTitle,
    kWord,  // address; stack pointer; a word
    kDebugAssertion,
    kDebugFaultMessage,
    kDebugUnlockStep,
    kTextCount
};
inline constexpr GuestAddr kTextBase = 0x800B1900u;
inline constexpr GuestAddr text(u32 t) { return kTextBase + 0x10 * t; }
static_assert(kDepth + kSettingsStride <= kTextBase && text(kTextCount) <= kFaultStackName);
}  // namespace crash_format

// The unlock sequence: eleven steps on controller 1, each a press of exactly
// the given buttons while the held ones are down (pressing a held one at the
// same moment is fine): Z with up, up, down, down, left, right, left, right on
// the control pad, then B, then A, then L and R together or one after the
// other in either order. The whole sequence must be entered within the time
// limit from its first step; any other press starts it again.
struct UnlockStep {
    u16 held;
    u16 pressed;
    bool either;
};
inline constexpr UnlockStep kUnlockSequence[] = {
    {pad_button::kZ, pad_button::kUp, false},
    {pad_button::kZ, pad_button::kUp, false},
    {pad_button::kZ, pad_button::kDown, false},
    {pad_button::kZ, pad_button::kDown, false},
    {pad_button::kZ, pad_button::kLeft, false},
    {pad_button::kZ, pad_button::kRight, false},
    {pad_button::kZ, pad_button::kLeft, false},
    {pad_button::kZ, pad_button::kRight, false},
    {0, pad_button::kB, false},
    {0, pad_button::kA, false},
    {0, pad_button::kL | pad_button::kR, true},
};
// The buttons that turn a page: A, B, Start and the four C buttons.
inline constexpr u16 kCrashPageButtons = 0xD00F;

#define GAME_CORE_FAULT_FUNCTIONS(X)                                                              \
    X(8006F600, 0x9C, crash_fill_rect, void(s32, s32, s32, s32))                                  \
    X(8006F69C, 0x11C, crash_draw_char, void(s32, s32, u32))                                      \
    X(8006F7B8, 0x44, crash_draw_chars, void(s32, s32, u32))                                      \
    X(8006F7FC, 0x88, crash_print_out, GuestAddr(GuestAddr, GuestAddr, u32))                      \
    X(8006F884, 0x6C, crash_printf, void(s32, s32, GuestAddr, u32, u32, u32, u32, u32, u32, u32)) \
    X(8006F8F0, 0x314, sleep_ms, void(u32))                                                       \
    X(8006FC04, 0x434, crash_page_registers, void(GuestAddr))                                     \
    X(80070038, 0x304, crash_log_context, void(GuestAddr))                                        \
    X(8007033C, 0x88, crash_find_faulted_thread, GuestAddr())                                     \
    X(800703C4, 0x3CC, crash_unlock, void())                                                      \
    X(80070790, 0x7C, crash_wait_button_loop, void())                                             \
    X(8007080C, 0x17C, crash_wait_button, void())                                                 \
    X(80070988, 0x1D8, crash_page_overlays, void(GuestAddr))                                      \
    X(80070B60, 0x140, crash_page_settings, void())                                               \
    X(80070CA0, 0x100, crash_page_stack, void(GuestAddr))                                         \
    X(80070DA0, 0x100, crash_page_memory, void())                                                 \
    X(80070EA0, 0x7C, crash_resume_thread, void(GuestAddr))                                       \
    X(80070F1C, 0x94, crash_prepare_framebuffer, void())                                          \
    X(80070FB0, 0x2A0, fault_thread, void(u32))                                                   \
    X(80071250, 0x2C, set_crash_framebuffer, void(GuestAddr, u32, u32))                           \
    X(8007127C, 0x104, start_fault_thread, void())                                                \
    X(80071380, 0x140, game_assert_fail, void(GuestAddr, s32))
GAME_CORE_FAULT_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::core
