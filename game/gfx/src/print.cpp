// The printf engine, its conversions and its front ends.
#include "game/gfx/print.h"

#include <bit>
#include <cstdint>

#include "game/arith.h"
#include "game/gfx/memory.h"
#include "game/os_bridges.h"

namespace game::gfx {

namespace {

constexpr u32 kPieceMax = 32;  // padding is handed over in pieces of at most this

bool is_digit(u8 c) { return c >= '0' && c <= '9'; }
bool is_general(u32 conv) { return conv == 'g' || conv == 'G'; }

// A word at any address, byte by byte: the double fetch rules for odd
// argument pointers read at addresses that need not be word-aligned.
u32 read_word_bytes(const Guest& g, GuestAddr at) {
    u32 w = 0;
    for (u32 i = 0; i < 4; ++i) w = w << 8 | g.read_u8(at + i);
    return w;
}

// The argument pointer lives in a guest word; each fetch advances it there.
class Args {
public:
    Args(const Guest& g, GuestAddr slot) : g_(g), slot_(slot) {}
    u32 word() {
        const GuestAddr p = ((pointer() + 3) & ~3u) + 4;
        set(p);
        return g_.read_u32(p - 4);
    }
    u64 dword() {
        const GuestAddr p = ((pointer() + 7) & ~7u) + 8;
        set(p);
        return u64{g_.read_u32(p - 8)} << 32 | g_.read_u32(p - 4);
    }
    u64 double_bits() {
        const GuestAddr p = pointer();
        if (p & 1) return fetch_at(p + 7, 30);
        if (p & 2) return fetch_at(p + 10, 48);
        return dword();
    }

private:
    GuestAddr pointer() const { return g_.read_u32(slot_); }
    void set(GuestAddr p) const { g_.write_u32(slot_, p); }
    u64 fetch_at(GuestAddr next, u32 back) {
        set(next);
        return u64{read_word_bytes(g_, next - back)} << 32 | read_word_bytes(g_, next - back + 4);
    }
    const Guest& g_;
    GuestAddr slot_;
};

void set_prefix_char(const Guest& g, const PrintField& f, GuestAddr prefix, u8 c) {
    g.write_u8(prefix + static_cast<u32>(f.prefix_len()), c);
    f.set_prefix_len(f.prefix_len() + 1);
}

// The sign of a signed or float conversion: '-', or '+' or ' ' by the flags.
void set_sign(const Guest& g, const PrintField& f, GuestAddr prefix, bool negative) {
    if (negative) set_prefix_char(g, f, prefix, '-');
    else if (f.flags() & kPrintPlus) set_prefix_char(g, f, prefix, '+');
    else if (f.flags() & kPrintSpace) set_prefix_char(g, f, prefix, ' ');
}

// An integer argument as 'd' fetches it: a 64-bit one for 'L', else a word
// sign-extended; 'h' keeps the sign-extended low halfword.
s64 fetch_signed(Args& args, u8 length) {
    s64 v = length == 'L' ? static_cast<s64>(args.dword()) : s64{static_cast<s32>(args.word())};
    if (length == 'h') v = static_cast<s16>(v);
    return v;
}

// Converts one argument into the field (the game's internal routine, called
// only from `format_print`).
void format_field(Guest& g, const PrintField& f, u32 conv, GuestAddr args_slot, GuestAddr prefix) {
    f.set_prefix_len(0);
    f.set_zeros_1(0);
    f.set_len_1(0);
    f.set_zeros_2(0);
    f.set_len_2(0);
    f.set_zeros_3(0);
    Args args(g, args_slot);
    const u8 length = f.length();
    switch (conv) {
    case '%': set_prefix_char(g, f, prefix, '%'); break;
    case 'd':
    case 'i': {
        const s64 v = fetch_signed(args, length);
        f.set_value(static_cast<u64>(v));
        set_sign(g, f, prefix, v < 0);
        f.set_text(prefix + static_cast<u32>(f.prefix_len()));
        g.call(fn::format_integer_field, f.addr(), conv);
        break;
    }
    case 'o':
    case 'u':
    case 'x':
    case 'X': {
        u64 v = static_cast<u64>(fetch_signed(args, length));
        if (length == 0) v &= 0xFFFFFFFFu;
        else if (length == 'h') v &= 0xFFFFu;
        f.set_value(v);
        if (f.flags() & kPrintAlternate) {
            set_prefix_char(g, f, prefix, '0');
            if (conv == 'x' || conv == 'X') set_prefix_char(g, f, prefix, static_cast<u8>(conv));
        }
        f.set_text(prefix + static_cast<u32>(f.prefix_len()));
        g.call(fn::format_integer_field, f.addr(), conv);
        break;
    }
    case 'E':
    case 'G':
    case 'e':
    case 'f':
    case 'g': {
        const u64 bits = args.double_bits();
        f.set_value(bits);
        set_sign(g, f, prefix, (bits >> 63) != 0);
        f.set_text(prefix + static_cast<u32>(f.prefix_len()));
        g.call(fn::format_float_field, f.addr(), conv);
        break;
    }
    case 'c': set_prefix_char(g, f, prefix, static_cast<u8>(args.word())); break;
    case 's': {
        // Guest address 0 is unmapped here: a null string prints nothing.
        const GuestAddr text = args.word();
        f.set_text(text);
        if (text == 0) break;
        s32 len = static_cast<s32>(g.call(fn::string_length, text));
        if (f.precision() >= 0 && f.precision() < len) len = f.precision();
        f.set_len_1(len);
        break;
    }
    case 'n': {
        // A null pointer stores nothing: guest address 0 is unmapped here.
        const GuestAddr at = args.word();
        if (at == 0) break;
        if (length == 'h') {
            g.write_u16(at, static_cast<u16>(f.count()));
        } else if (length == 'L') {
            g.write_u32(at, 0);
            g.write_u32(at + 4, f.count());
        } else {
            g.write_u32(at, f.count());
        }
        break;
    }
    case 'p':
        f.set_value(static_cast<u64>(s64{static_cast<s32>(args.word())}));
        f.set_text(prefix + static_cast<u32>(f.prefix_len()));
        g.call(fn::format_integer_field, f.addr(), u32{'x'});
        break;
    default: set_prefix_char(g, f, prefix, static_cast<u8>(conv)); break;
    }
}

// Lays a float's significant digits out as fixed or exponential text (the
// game's internal routine, called only from `format_float_field`).
void format_float_digits(Guest& g, const PrintField& f, GuestAddr p, s32 exponent, s32 significant, u32 conv) {
    const GuestAddr s = f.text();
    const u32 flags = f.flags();
    s32 precision = f.precision();
    s32 len_1 = f.len_1();
    s32 len_2 = f.len_2();
    s32 zeros_2 = f.zeros_2();
    s32 zeros_3 = f.zeros_3();
    auto put = [&](s32 at, u8 c) { g.write_u8(s + static_cast<u32>(at), c); };
    auto copy = [&](s32 at, GuestAddr from, s32 n) {
        g.call(fn::copy_bytes_up, s + static_cast<u32>(at), from, static_cast<u32>(n));
    };
    if (significant <= 0) {
        p = kPrintOneDigitText;
        significant = 1;
    }
    const bool fixed = conv == 'f' || (is_general(conv) && exponent >= -4 && exponent < precision);
    if (fixed) {
        exponent += 1;
        if (is_general(conv)) {
            if (!(flags & kPrintAlternate) && significant < precision) precision = significant;
            precision -= exponent;
            if (precision < 0) precision = 0;
        }
        const bool with_point = precision > 0 || (flags & kPrintAlternate);
        if (exponent <= 0) {
            put(len_1++, '0');
            if (with_point) put(len_1++, '.');
            if (precision < -exponent) exponent = -precision;
            zeros_2 = -exponent;
            precision += exponent;
            if (significant > precision) significant = precision;
            copy(len_1, p, significant);
            len_2 = significant;
            zeros_3 = precision - significant;
        } else if (significant < exponent) {
            copy(len_1, p, significant);
            len_1 += significant;
            zeros_2 = exponent - significant;
            if (with_point) {
                put(len_1, '.');
                len_2 += 1;
            }
            zeros_3 = precision;
        } else {
            copy(len_1, p, exponent);
            len_1 += exponent;
            significant -= exponent;
            if (with_point) put(len_1++, '.');
            if (significant > precision) significant = precision;
            copy(len_1, p + static_cast<u32>(exponent), significant);
            len_1 += significant;
            zeros_2 = precision - significant;
        }
    } else {
        if (is_general(conv)) {
            precision = (precision < significant ? precision : significant) - 1;
            if (precision < 0) precision = 0;
            conv = conv == 'g' ? 'e' : 'E';
        }
        put(len_1++, g.read_u8(p));
        if (precision > 0 || (flags & kPrintAlternate)) put(len_1++, '.');
        if (precision > 0) {
            significant -= 1;
            if (significant > precision) significant = precision;
            copy(len_1, p + 1, significant);
            len_1 += significant;
            zeros_2 = precision - significant;
        }
        const s32 e = len_1;
        auto put_exp = [&](u8 c) { put(e + len_2++, c); };
        put_exp(static_cast<u8>(conv));
        if (exponent >= 0) {
            put_exp('+');
        } else {
            put_exp('-');
            exponent = -exponent;
        }
        if (exponent >= 1000) put_exp(static_cast<u8>('0' + exponent / 1000));
        if (exponent >= 100) put_exp(static_cast<u8>('0' + exponent / 100 % 10));
        put_exp(static_cast<u8>('0' + exponent / 10 % 10));
        put_exp(static_cast<u8>('0' + exponent % 10));
    }
    f.set_precision(precision);
    f.set_len_1(len_1);
    f.set_len_2(len_2);
    f.set_zeros_2(zeros_2);
    f.set_zeros_3(zeros_3);
    if ((flags & (kPrintLeft | kPrintZeroPad)) == kPrintZeroPad) {
        const s32 n = f.prefix_len() + len_1 + zeros_2 + len_2 + zeros_3;
        if (n < f.width()) f.set_zeros_1(f.width() - n);
    }
}

}  // namespace

// The front ends keep frames of their own: `format_print` keeps its argument
// pointer in its caller's home slots.
static s32 stream_vprint(Guest& g, GuestAddr stream, GuestAddr format, GuestAddr args) {
    const GuestFrame frame(g, 0x18);
    return g.call(fn::format_print, g.read_u32(stream), stream, format, args);
}
GAME_ENTRY(80082140, stream_vprint)

// Variadic: the register arguments go to the caller's home slots, so that the
// argument pointer walks on into the caller's stack words.
static s32 stream_print(Guest& g, GuestAddr stream, GuestAddr format, u32, u32) {
    abi::home_register_args(g.rdram, *g.ctx, 1);
    const GuestAddr args = abi::slot_address(g.sp(), 2);
    const GuestFrame frame(g, 0x18);
    return g.call(fn::stream_vprint, stream, format, args);
}
GAME_ENTRY(80082174, stream_print)

static s32 format_print(Guest& g, GuestAddr out, u32 state, GuestAddr format, GuestAddr args) {
    GuestFrame frame(g, 0xD8);
    const PrintField f = g.view<PrintField>(frame.at(0xA0));
    const GuestAddr prefix = frame.at(0x74);
    const GuestAddr args_slot = frame.at(0xE4);  // the caller's a3 home slot
    g.write_u32(args_slot, args);
    f.set_count(0);
    // Hands a piece over; false when the output function answered 0.
    auto emit = [&](GuestAddr chars, s32 n) {
        if (n <= 0) return true;
        state = g.call_address<u32(u32, GuestAddr, u32)>(out, state, chars, static_cast<u32>(n));
        if (state == 0) return false;
        f.set_count(f.count() + static_cast<u32>(n));
        return true;
    };
    auto pad = [&](GuestAddr text, s32 n) {
        for (; n > 0; n -= static_cast<s32>(kPieceMax))
            if (!emit(text, n < static_cast<s32>(kPieceMax) ? n : static_cast<s32>(kPieceMax))) return false;
        return true;
    };
    auto number = [&](GuestAddr& at) {
        s32 v = 0;
        for (u8 c = g.read_u8(at); is_digit(c); c = g.read_u8(++at))
            if (v < 999) v = v * 10 + (c - '0');
        return v;
    };
    Args fetch(g, args_slot);
    GuestAddr at = format;
    for (;;) {
        const GuestAddr run = at;
        while (g.read_u8(at) != 0 && g.read_u8(at) != '%') ++at;
        if (!emit(run, static_cast<s32>(at - run))) return static_cast<s32>(f.count());
        if (g.read_u8(at) == 0) return static_cast<s32>(f.count());
        ++at;
        // A format that ends inside a conversion ends the print there (the
        // flag search would match its own list's terminator and run on).
        u32 flags = 0;
        for (;;) {
            const u8 c = g.read_u8(at);
            if (c == 0) return static_cast<s32>(f.count());
            const GuestAddr found = g.call(fn::find_char, kPrintFlagChars, u32{c});
            if (found == 0) break;
            flags |= g.read_u32(kPrintFlagBits + 4 * (found - kPrintFlagChars));
            ++at;
        }
        s32 width = 0;
        if (g.read_u8(at) == '*') {
            width = static_cast<s32>(fetch.word());
            if (width < 0) {
                width = -width;
                flags |= kPrintLeft;
            }
            ++at;
        } else {
            width = number(at);
        }
        s32 precision = -1;
        if (g.read_u8(at) == '.') {
            ++at;
            if (g.read_u8(at) == '*') {
                precision = static_cast<s32>(fetch.word());
                ++at;
            } else {
                precision = number(at);
            }
        }
        u8 length = 0;
        const u8 c = g.read_u8(at);
        if (c != 0 && g.call(fn::find_char, kPrintLengthChars, u32{c}) != 0) {
            length = c;
            ++at;
            if (length == 'l' && g.read_u8(at) == 'l') {
                length = 'L';
                ++at;
            }
        }
        const u8 conv = g.read_u8(at);
        if (conv == 0) return static_cast<s32>(f.count());
        f.set_flags(flags);
        f.set_width(width);
        f.set_precision(precision);
        f.set_length(length);
        format_field(g, f, conv, args_slot, prefix);
        width -= f.prefix_len() + f.zeros_1() + f.len_1() + f.zeros_2() + f.len_2() + f.zeros_3();
        const bool left = (flags & kPrintLeft) != 0;
        const GuestAddr text = f.text();
        const bool whole = (left || pad(kPrintSpaces, width)) && emit(prefix, f.prefix_len()) &&
                           pad(kPrintZeros, f.zeros_1()) && emit(text, f.len_1()) && pad(kPrintZeros, f.zeros_2()) &&
                           emit(text + static_cast<u32>(f.len_1()), f.len_2()) && pad(kPrintZeros, f.zeros_3()) &&
                           (!left || pad(kPrintSpaces, width));
        if (!whole) return static_cast<s32>(f.count());
        ++at;
    }
}
GAME_ENTRY(8008A510, format_print)

// Prints nothing; the register arguments go to their home slots as the
// variadic routine's prologue leaves them.
static void debug_print_stub(Guest& g, GuestAddr, u32, u32, u32) { abi::home_register_args(g.rdram, *g.ctx, 0); }
GAME_ENTRY(8008AD5C, debug_print_stub)

static void format_float_field(Guest& g, GuestAddr field, u32 conv) {
    const PrintField f = g.view<PrintField>(field);
    s32 precision = f.precision();
    if (precision < 0) precision = 6;
    if (precision == 0 && is_general(conv)) precision = 1;
    f.set_precision(precision);
    const u64 bits = f.value();
    const u32 h = static_cast<u32>(bits >> 48);
    const u32 e = (h & 0x7FF0u) >> 4;
    GuestFrame frame(g, 0x58);
    const GuestAddr buffer = frame.at(0x20);  // 32 digits
    if (e == 0x7FF) {
        const bool nan = (h & 0xFu) != 0 || (bits & 0xFFFFFFFFFFFFull) != 0;
        f.set_len_1(3);
        g.call(fn::copy_bytes_up, f.text(), nan ? kPrintNanText : kPrintInfText, 3u);
        return;
    }
    if (e == 0) {
        format_float_digits(g, f, buffer + 1, 0, 0, conv);
        return;
    }
    const s32 binary_exponent = static_cast<s32>(e) - 1022;
    f.set_value((bits & 0x0000FFFFFFFFFFFFull) | u64{(h & 0x800Fu) | 0x3FF0u} << 48);
    f64 x = std::bit_cast<f64>(bits & 0x7FFFFFFFFFFFFFFFull);
    const s32 d = binary_exponent * 30103 / 100000 - 4;
    s32 exponent = 0;
    if (d < 0) {
        const s32 n = (-d + 3) & ~3;
        exponent = -n;
        for (u32 i = 0; i < 9; ++i)
            if (n & (1 << i)) x = x * g.read_f64(kPrintDecimalScales + 8 * i);
    } else if (d > 0) {
        exponent = d & ~3;
        f64 factor = 1.0;
        for (u32 i = 0; i < 9; ++i)
            if (exponent & (1 << i)) factor = factor * g.read_f64(kPrintDecimalScales + 8 * i);
        x = x / factor;
    }
    s32 budget = precision + (conv == 'f' ? exponent + 10 : 6);
    if (budget > 19) budget = 19;
    g.write_u8(buffer, '0');
    GuestAddr p = buffer + 1;
    const GuestAddr pair = frame.at(0x48);  // div_rem_s32's result
    while (budget > 0 && x > 0.0) {
        s32 lo = trunc_to_s32(x);
        budget -= 8;
        if (budget > 0) x = (x - static_cast<f64>(lo)) * g.get(kPrintChunkScale);
        for (u32 k = 8; k-- > 0;) {
            g.call(fn::div_rem_s32, pair, lo, 10);
            g.write_u8(p + k, static_cast<u8>('0' + g.read_s32(pair + 4)));
            lo = g.read_s32(pair);
        }
        p += 8;
    }
    s32 digits = static_cast<s32>(p - (buffer + 1));
    p = buffer + 1;
    exponent += 7;
    // Bounded by the digits written: with none, nothing here was written.
    while (digits > 0 && g.read_u8(p) == '0') {
        ++p;
        --digits;
        --exponent;
    }
    s32 significant = precision + (conv == 'f' ? exponent + 1 : (conv == 'e' || conv == 'E') ? 1 : 0);
    if (significant > digits) significant = digits;
    if (significant > 0) {
        const u8 drop = significant < digits && g.read_u8(p + static_cast<u32>(significant)) >= '5' ? '9' : '0';
        s32 n = significant - 1;
        while (n >= 0 && g.read_u8(p + static_cast<u32>(n)) == drop) {
            --significant;
            --n;
        }
        if (drop == '9') {
            const GuestAddr digit = p + static_cast<u32>(n);
            g.write_u8(digit, static_cast<u8>(g.read_u8(digit) + 1));
        }
        if (n < 0) {
            --p;
            ++significant;
            ++exponent;
        }
    }
    format_float_digits(g, f, p, exponent, significant, conv);
}
GAME_ENTRY(8008FD20, format_float_field)

// Quotients truncate toward zero; a negative quotient with a positive
// remainder is moved up by one and the remainder down by the denominator.
static void div_rem_s64(Guest& g, GuestAddr result, s64 numerator, s64 denominator) {
    s64 q = g.call(os::fn::div_s64, numerator, denominator);
    s64 r = numerator - static_cast<s64>(g.call(os::fn::mul_64, static_cast<u64>(q), static_cast<u64>(denominator)));
    if (q < 0 && r > 0) {
        q += 1;
        r -= denominator;
    }
    g.write_u64(result, static_cast<u64>(q));
    g.write_u64(result + 8, static_cast<u64>(r));
}
GAME_ENTRY(80090270, div_rem_s64)

static GuestAddr div_rem_s32(Guest& g, GuestAddr result, s32 numerator, s32 denominator) {
    if (denominator == 0) kestro::do_break(0x80090384u);
    if (numerator == INT32_MIN && denominator == -1) kestro::do_break(0x8009039Cu);
    s32 q = numerator / denominator;
    s32 r = numerator - q * denominator;
    if (q < 0 && r > 0) {
        q += 1;
        r -= denominator;
    }
    g.write_u32(result, static_cast<u32>(q));
    g.write_u32(result + 4, static_cast<u32>(r));
    return result;
}
GAME_ENTRY(80090370, div_rem_s32)

static void format_integer_field(Guest& g, GuestAddr field, u32 conv) {
    const PrintField f = g.view<PrintField>(field);
    const GuestAddr digits = conv == 'X' ? kPrintDigitsUpper : kPrintDigitsLower;
    const u64 base = conv == 'o' ? 8 : (conv == 'x' || conv == 'X') ? 16 : 10;
    u64 v = f.value();
    if ((conv == 'd' || conv == 'i') && static_cast<s64>(v) < 0) v = 0 - v;
    GuestFrame frame(g, 0x48);
    const GuestAddr buffer = frame.at(0x18);  // 24 digits, filled from the end
    const GuestAddr pair = frame.at(0x30);    // div_rem_s64's result
    s32 n = 0;
    auto put_digit = [&](u64 d) {
        ++n;
        g.write_u8(buffer + 24 - static_cast<u32>(n), g.read_u8(digits + static_cast<u32>(d)));
    };
    if (v != 0 || f.precision() != 0) put_digit(g.call(os::fn::rem_u64, v, base));
    u64 value = g.call(os::fn::div_u64, v, base);
    while (static_cast<s64>(value) > 0 && n < 24) {
        g.call(fn::div_rem_s64, pair, static_cast<s64>(value), static_cast<s64>(base));
        value = g.read_u64(pair);
        put_digit(g.read_u64(pair + 8));
    }
    f.set_value(value);
    f.set_len_1(n);
    g.call(fn::copy_bytes_up, f.text(), buffer + 24 - static_cast<u32>(n), static_cast<u32>(n));
    if (n < f.precision()) f.set_zeros_1(f.precision() - n);
    if (f.precision() < 0 && (f.flags() & (kPrintLeft | kPrintZeroPad)) == kPrintZeroPad) {
        const s32 pad = f.width() - f.prefix_len() - f.zeros_1() - n;
        if (pad > 0) f.set_zeros_1(f.zeros_1() + pad);
    }
}
GAME_ENTRY(80090400, format_integer_field)

}  // namespace game::gfx
