#pragma once
// The game's printf engine: `format_print` walks a format in guest memory,
// converts the arguments an argument pointer walks over (the caller's home
// slots, then its stack words) and hands the text piece by piece to an output
// function named by its vram, with a state word the function returns anew
// (0 ends the print). The stream front ends print to an object whose first
// word is its output function.
#include "game/entry.h"
#include "game/record.h"

namespace game::gfx {

// One conversion's state, kept on `format_print`'s guest frame: the converted
// value and the pieces the field is emitted in (prefix, zeros, text, zeros,
// text, zeros).
#define GAME_GFX_PRINT_FIELD_FIELDS(FIELD, ARRAY)               \
    FIELD(value, u64, 0x00) /* a 64-bit integer or a double */  \
    FIELD(text, GuestAddr, 0x08)                                \
    FIELD(prefix_len, s32, 0x0C)                                \
    FIELD(zeros_1, s32, 0x10)                                   \
    FIELD(len_1, s32, 0x14)                                     \
    FIELD(zeros_2, s32, 0x18)                                   \
    FIELD(len_2, s32, 0x1C)                                     \
    FIELD(zeros_3, s32, 0x20)                                   \
    FIELD(precision, s32, 0x24) /* -1: none given */            \
    FIELD(width, s32, 0x28)                                     \
    FIELD(count, u32, 0x2C) /* characters handed over so far */ \
    FIELD(flags, u32, 0x30)                                     \
    FIELD(length, u8, 0x34) /* 0, 'h', 'l' or 'L' */
KESTRO_RECORD(PrintField, 56, GAME_GFX_PRINT_FIELD_FIELDS);

// Flag bits.
inline constexpr u32 kPrintSpace = 1;
inline constexpr u32 kPrintPlus = 2;
inline constexpr u32 kPrintLeft = 4;
inline constexpr u32 kPrintAlternate = 8;
inline constexpr u32 kPrintZeroPad = 16;

// The formatter's tables in the game's read-only data.
inline constexpr GuestAddr kPrintLengthChars = 0x800B32F0u;  // NUL-terminated
inline constexpr GuestAddr kPrintFlagChars = 0x800B32F4u;    // NUL-terminated
inline constexpr GuestAddr kPrintFlagBits = 0x800B32FCu;     // a u32 per flag character
inline constexpr GuestAddr kPrintSpaces = 0x800AB9D0u;       // at least 32
inline constexpr GuestAddr kPrintZeros = 0x800AB9F4u;        // at least 32
inline constexpr GuestAddr kPrintDigitsLower = 0x800ABB90u;
inline constexpr GuestAddr kPrintDigitsUpper = 0x800ABBA4u;
inline constexpr GuestAddr kPrintDecimalScales = 0x800B3450u;  // nine doubles, 10^(2^i)
inline constexpr GuestAddr kPrintNanText = 0x800B3498u;
inline constexpr GuestAddr kPrintInfText = 0x800B349Cu;
inline constexpr GuestAddr kPrintOneDigitText = 0x800B34A0u;
inline constexpr Global<f64> kPrintChunkScale{0x800B34A8u};  // 1e8

#define GAME_GFX_PRINT_FUNCTIONS(X)                                             \
    X(80082140, 0x34, stream_vprint, s32(GuestAddr, GuestAddr, GuestAddr))      \
    X(80082174, 0x2C, stream_print, s32(GuestAddr, GuestAddr, u32, u32))        \
    X(8008A510, 0x650, format_print, s32(GuestAddr, u32, GuestAddr, GuestAddr)) \
    X(8008AD5C, 0x24, debug_print_stub, void(GuestAddr, u32, u32, u32))         \
    X(8008FD20, 0x550, format_float_field, void(GuestAddr, u32))                \
    X(80090270, 0x100, div_rem_s64, void(GuestAddr, s64, s64))                  \
    X(80090370, 0x90, div_rem_s32, GuestAddr(GuestAddr, s32, s32))              \
    X(80090400, 0x310, format_integer_field, void(GuestAddr, u32))
GAME_GFX_PRINT_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::gfx
