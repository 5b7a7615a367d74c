// The printf engine against the host's snprintf where both behave alike, the
// game's own departures, the output-function protocol, the front ends and the
// division helpers.
#include <gtest/gtest.h>

#include <unistd.h>
#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "game/gfx/functions.h"
#include "game/os_bridges.h"
#include "game/testing/fixture.h"

namespace {

using namespace game;
using namespace game::gfx;
namespace fn = game::gfx::fn;

constexpr GuestAddr kFormat = 0x80340000;
constexpr GuestAddr kArgs = 0x80350000;  // 8-aligned
constexpr GuestAddr kStrings = 0x80360000;
constexpr u32 kOutput = 0x80370000;  // the output function's vram
constexpr GuestAddr kResult = 0x80380000;

struct PrintTest : ::testing::Test {
    game::testing::GuestFixture fx;
    Guest& g = fx.guest();
    std::string out;
    std::vector<u32> pieces;
    std::vector<u32> states;
    int refuse_at = -1;  // the piece whose call answers 0

    PrintTest() {
        fx.enter(section0_functions());
        fx.enter_os_bridges();
        // The formatter's tables as the game's data holds them.
        fx.plant_string(kPrintFlagChars, " +-#0");
        const u32 bits[] = {1, 2, 4, 8, 16};
        for (u32 i = 0; i < 5; ++i) g.write_u32(kPrintFlagBits + 4 * i, bits[i]);
        fx.plant_string(kPrintLengthChars, "hlL");
        fx.plant_string(kPrintSpaces, std::string(32, ' '));
        fx.plant_string(kPrintZeros, std::string(32, '0'));
        fx.plant_bytes(kPrintDigitsLower, bytes_of("0123456789abcdef"));
        fx.plant_bytes(kPrintDigitsUpper, bytes_of("0123456789ABCDEF"));
        f64 scale = 10.0;
        for (u32 i = 0; i < 9; ++i, scale *= scale) g.write_f64(kPrintDecimalScales + 8 * i, scale);
        fx.plant_bytes(kPrintNanText, bytes_of("nan"));
        fx.plant_bytes(kPrintInfText, bytes_of("inf"));
        fx.plant_bytes(kPrintOneDigitText, bytes_of("0"));
        g.set(kPrintChunkScale, 1e8);
        // The output function: records each piece and answers its state.
        fx.fake_raw(kOutput, [this](Guest& gg) {
            const u32 state = kestro::reg_u32(*gg.ctx, kestro::kA0);
            const GuestAddr chars = kestro::reg_u32(*gg.ctx, kestro::kA1);
            const u32 n = kestro::reg_u32(*gg.ctx, kestro::kA2);
            states.push_back(state);
            const bool refuse = static_cast<int>(pieces.size()) == refuse_at;
            pieces.push_back(n);
            if (!refuse)
                for (u32 i = 0; i < n; ++i) out += static_cast<char>(gg.read_u8(chars + i));
            kestro::set_reg_u32(*gg.ctx, kestro::kV0, refuse ? 0 : state + 1);
        });
    }
    static std::vector<u8> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

    // Prints `format` with the argument words at kArgs.
    s32 print(const std::string& format, GuestAddr args = kArgs) {
        out.clear();
        pieces.clear();
        states.clear();
        fx.plant_string(kFormat, format);
        return fx.call(fn::format_print, kOutput, 0x100u, kFormat, args);
    }
};

// An argument area: words and 8-aligned 64-bit values, as a caller lays them out.
struct ArgArea {
    Guest& g;
    GuestAddr at = kArgs;
    void word(u32 v) {
        g.write_u32(at, v);
        at += 4;
    }
    void dword(u64 v) {
        at = (at + 7) & ~7u;
        g.write_u64(at, v);
        at += 8;
    }
    void real(f64 v) {
        at = (at + 7) & ~7u;
        g.write_f64(at, v);
        at += 8;
    }
};

std::string host(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string host(const char* format, ...) {
    char buffer[4096];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buffer, sizeof buffer, format, ap);
    va_end(ap);
    return buffer;
}

// --- against the host -------------------------------------------------------------

TEST_F(PrintTest, IntegerCharacterAndStringConversionsMatchTheHost) {
    const s32 values[] = {0, 7, -1, 42, -42, 255, 65535, 0x18000, INT32_MIN, INT32_MAX, 123456789};
    const char* const flag_sets[] = {"", "-", "+", " ", "0", "-0", "+0", " -", "+ "};
    const char* const widths[] = {"", "1", "5", "12", "40"};
    const char* const precisions[] = {"", ".0", ".1", ".3", ".8"};
    const char* const lengths[] = {"", "h", "l", "ll"};
    int checked = 0;
    for (const char conv : {'d', 'i', 'u', 'o', 'x', 'X'})
        for (const char* length : lengths)
            for (const char* flags : flag_sets)
                for (const char* width : widths)
                    for (const char* precision : precisions)
                        for (const s32 v : values) {
                            const std::string format = std::string("<%") + flags + width + precision + length + conv + ">";
                            const bool is_signed = conv == 'd' || conv == 'i';
                            std::string expected;
                            ArgArea args{g};
                            if (std::strcmp(length, "ll") == 0) {
                                const s64 wide = s64{v} * 3;
                                args.dword(static_cast<u64>(wide));
                                expected = is_signed ? host(format.c_str(), static_cast<long long>(wide))
                                                     : host(format.c_str(), static_cast<unsigned long long>(wide));
                            } else if (std::strcmp(length, "l") == 0) {
                                args.word(static_cast<u32>(v));  // a 32-bit long, sign-extended
                                expected = is_signed
                                               ? host(format.c_str(), static_cast<long>(v))
                                               : host(format.c_str(), static_cast<unsigned long>(static_cast<long>(v)));
                            } else {
                                args.word(static_cast<u32>(v));
                                expected = is_signed ? host(format.c_str(), v) : host(format.c_str(), static_cast<u32>(v));
                            }
                            const s32 n = print(format);
                            ASSERT_EQ(out, expected) << format << " of " << v;
                            ASSERT_EQ(n, static_cast<s32>(expected.size())) << format;
                            ++checked;
                        }
    // '#' on x and X with non-zero values.
    for (const char conv : {'x', 'X'})
        for (const char* width : widths)
            for (const s32 v : values) {
                if (v == 0) continue;
                const std::string format = std::string("%#") + width + conv;
                ArgArea{g}.word(static_cast<u32>(v));
                print(format);
                EXPECT_EQ(out, host(format.c_str(), static_cast<u32>(v))) << format;
                ++checked;
            }
    // Characters and strings.
    fx.plant_string(kStrings, "hello, world");
    fx.plant_string(kStrings + 0x40, "");
    for (const char* flags : {"", "-"})
        for (const char* width : widths) {
            const std::string c_format = std::string("%") + flags + width + "c";
            ArgArea{g}.word('Q');
            print(c_format);
            EXPECT_EQ(out, host(c_format.c_str(), 'Q')) << c_format;
            for (const char* precision : precisions)
                for (const GuestAddr s : {kStrings, kStrings + 0x40}) {
                    const std::string format = std::string("%") + flags + width + precision + "s";
                    ArgArea{g}.word(s);
                    print(format);
                    EXPECT_EQ(out, host(format.c_str(), s == kStrings ? "hello, world" : "")) << format;
                    ++checked;
                }
        }
    EXPECT_GT(checked, 10000);
}

// The digits at and after the rounding position, from the host's long form:
// a tie, or what may round either way at the game's precision, is left out.
bool near_tie(double v, int kept_significant) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.25e", v);
    std::string digits;
    for (const char* c = buffer; *c != 'e'; ++c)
        if (*c >= '0' && *c <= '9') digits += *c;
    const std::string next = digits.substr(static_cast<std::size_t>(kept_significant), 4);
    return next.rfind("5000", 0) == 0 || next.rfind("4999", 0) == 0 || next.rfind("4998", 0) == 0 ||
           next.rfind("5001", 0) == 0;
}

TEST_F(PrintTest, FloatConversionsMatchTheHostAwayFromTies) {
    const double values[] = {3.14159,   -2.71828, 123.456,  0.0123,      98765.4321, 1.0,      0.0,
                             1234567.0, 6.02e23,  -1.6e-19, 0.000123456, 42.0,       99.99994, 0.5};
    const char* const flag_sets[] = {"", "-", "+", " ", "0", "+0"};
    const char* const widths[] = {"", "3", "12", "30"};
    const int precisions[] = {-1, 0, 1, 3, 6, 9};
    int checked = 0;
    for (const char conv : {'e', 'E', 'f', 'g', 'G'})
        for (const double v : values)
            for (const int precision : precisions) {
                const int p = precision < 0 ? 6 : precision;
                const double magnitude = std::fabs(v);
                const int lead = magnitude == 0 ? 0 : static_cast<int>(std::floor(std::log10(magnitude)));
                int kept = 0;
                if (conv == 'f') {
                    if (magnitude != 0 && lead < -p) continue;  // first significant digit beyond the precision
                    kept = lead + 1 + p;
                } else if (conv == 'e' || conv == 'E') {
                    kept = p + 1;
                } else {
                    kept = p == 0 ? 1 : p;
                }
                if (kept > 15) continue;
                if (magnitude != 0 && near_tie(magnitude, kept)) continue;
                for (const char* flags : flag_sets)
                    for (const char* width : widths) {
                        const std::string prec = precision < 0 ? "" : "." + std::to_string(precision);
                        const std::string format = std::string("%") + flags + width + prec + conv;
                        ArgArea{g}.real(v);
                        const s32 n = print(format);
                        const std::string expected = host(format.c_str(), v);
                        ASSERT_EQ(out, expected) << format << " of " << v;
                        ASSERT_EQ(n, static_cast<s32>(expected.size()));
                        ++checked;
                    }
            }
    EXPECT_GT(checked, 1000);
}

// --- the game's own cases ---------------------------------------------------------

TEST_F(PrintTest, WorkedCases) {
    fx.plant_string(kStrings, "abcdef");
    fx.plant_string(kStrings + 16, "ab");
    const struct {
        const char* format;
        std::vector<u32> words;
        std::vector<f64> reals;
        std::string expected;
    } cases[] = {
        {"%12345d", {7}, {}, std::string(1233, ' ') + "7"},
        {"%5%", {}, {}, "    %"},
        {"%-3c|", {65}, {}, "A  |"},
        {"%.0d|", {0}, {}, "|"},
        {"%3.0d|", {0}, {}, "   |"},
        {"%#o", {0}, {}, "00"},
        {"%#x", {0}, {}, "0x0"},
        {"%#X", {255}, {}, "0XFF"},
        {"%05d", {static_cast<u32>(-42)}, {}, "-0042"},
        {"%-05d|", {42}, {}, "42   |"},
        {"%08.3d", {7}, {}, "     007"},
        {"%hd", {0x18000}, {}, "-32768"},
        {"%hu", {0xFFFFFFFF}, {}, "65535"},
        {"%u", {0x80000000}, {}, "2147483648"},
        {"%lu", {0x80000000}, {}, "18446744071562067968"},
        {"%p", {0x80001234}, {}, "ffffffff80001234"},
        {"%.2s", {kStrings}, {}, "ab"},
        {"%05s", {kStrings + 16}, {}, "   ab"},
        {"%.0f", {}, {2.5}, "3"},
        {"%.2f", {}, {0.009}, "0.00"},
        // No digit is made for a value this far below the precision: the
        // leading-zero skip stops at once, with what the last print left.
        {"%.9f", {}, {0.000000001}, "0.000000001"},
        {"%.0f", {}, {1e-20}, "0"},
        {"%.3f", {}, {-1e-30}, "-0.000"},
        {"%.3e", {}, {12345.678}, "1.235e+04"},
        {"%g", {}, {100000.0}, "100000"},
        {"%g", {}, {1000000.0}, "1e+06"},
        {"%#g", {}, {1.5}, "1.50000"},
        {"%F|%q|", {}, {}, "F|q|"},
        {"%010f|%-6f|%+6e",
         {},
         {std::numeric_limits<f64>::quiet_NaN(), std::numeric_limits<f64>::infinity(),
          -std::numeric_limits<f64>::infinity()},
         "       nan|inf   |  -inf"},
        {"[%*d]", {static_cast<u32>(-5), 42}, {}, "[42   ]"},
        {"[%*.*d]", {6, 3, 7}, {}, "[   007]"},
    };
    for (const auto& c : cases) {
        ArgArea args{g};
        for (const u32 w : c.words) args.word(w);
        for (const f64 r : c.reals) args.real(r);
        EXPECT_EQ(print(c.format), static_cast<s32>(c.expected.size())) << c.format;
        EXPECT_EQ(out, c.expected) << c.format;
    }
}

TEST_F(PrintTest, CountsAreStoredByN) {
    constexpr GuestAddr kCount = 0x80390000;
    const struct {
        const char* format;
        std::vector<u8> stored;  // 8 bytes from kCount
    } cases[] = {
        {"abc%n", {0, 0, 0, 3, 0xEE, 0xEE, 0xEE, 0xEE}},
        {"abc%ln", {0, 0, 0, 3, 0xEE, 0xEE, 0xEE, 0xEE}},
        {"abc%hn", {0, 3, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
        {"abc%Ln", {0, 0, 0, 0, 0, 0, 0, 3}},
        {"abc%lln", {0, 0, 0, 0, 0, 0, 0, 3}},
    };
    for (const auto& c : cases) {
        fx.plant_bytes(kCount, std::vector<u8>(8, 0xEE));
        ArgArea{g}.word(kCount);
        EXPECT_EQ(print(c.format), 3) << c.format;
        EXPECT_EQ(fx.bytes(kCount, 8), c.stored) << c.format;
    }
}

TEST_F(PrintTest, SixtyFourBitArgumentsStartAtTheNextEightByteBoundary) {
    g.write_u32(kArgs, 5);
    g.write_u32(kArgs + 4, 0xDEAD);  // skipped
    g.write_u64(kArgs + 8, 0x123456789ull);
    print("%d %lld|");
    EXPECT_EQ(out, "5 4886718345|");
    g.write_u64(kArgs + 16, 77);
    print("%d %lld %Ld|");
    EXPECT_EQ(out, "5 4886718345 77|");
}

TEST_F(PrintTest, DoublesAtOddArgumentPointers) {
    auto plant_double = [&](GuestAddr at, f64 v) {
        const u64 bits = std::bit_cast<u64>(v);
        std::vector<u8> bytes;
        for (int i = 7; i >= 0; --i) bytes.push_back(static_cast<u8>(bits >> (8 * i)));
        fx.plant_bytes(at, bytes);
    };
    // Bit 0 set: the pointer moves by 7 and the double is read 30 bytes back.
    plant_double(kArgs + 0x40 + 1 + 7 - 30, 1.5);
    EXPECT_EQ(print("%.1f", kArgs + 0x40 + 1), 3);
    EXPECT_EQ(out, "1.5");
    // Bit 1 set: by 10, 48 bytes back.
    plant_double(kArgs + 0x80 + 2 + 10 - 48, -2.25);
    print("%.2f", kArgs + 0x80 + 2);
    EXPECT_EQ(out, "-2.25");
}

TEST_F(PrintTest, AFormatEndingInsideAConversionEndsThePrintThere) {
    ArgArea{g}.word(12);
    for (const char* format : {"ab%", "ab%-", "ab%5", "ab%5.", "ab%.3", "ab%-08.2", "ab%l", "ab%*"}) {
        EXPECT_EQ(print(format), 2) << format;
        EXPECT_EQ(out, "ab") << format;
    }
}

TEST_F(PrintTest, NullStringsAndCountPointersAreSkipped) {
    ArgArea args{g};
    args.word(0);
    args.word(0);
    args.word(0);
    args.word(4);
    EXPECT_EQ(print("[%s][%5s][%n]%d"), 12);
    EXPECT_EQ(out, "[][     ][]4");
}

// --- the output-function protocol ------------------------------------------------

TEST_F(PrintTest, TextGoesOverInPiecesAndTheStateIsHandedOn) {
    EXPECT_EQ(print("plain text"), 10);
    EXPECT_EQ(pieces, (std::vector<u32>{10}));
    EXPECT_EQ(print(""), 0);
    EXPECT_TRUE(pieces.empty());
    ArgArea{g}.word(5);
    EXPECT_EQ(print("a%-70dz"), 72);
    EXPECT_EQ(pieces, (std::vector<u32>{1, 1, 32, 32, 5, 1}));
    EXPECT_EQ(states, (std::vector<u32>{0x100, 0x101, 0x102, 0x103, 0x104, 0x105}));
    ArgArea{g}.word(static_cast<u32>(-3));
    EXPECT_EQ(print("%+040d"), 40);
    EXPECT_EQ(pieces, (std::vector<u32>{1, 32, 6, 1}));
}

TEST_F(PrintTest, AnAnswerOfZeroEndsThePrintWithTheCountSoFar) {
    ArgArea{g}.word(5);
    refuse_at = 0;
    EXPECT_EQ(print("first %d"), 0);
    EXPECT_EQ(pieces.size(), 1u);
    refuse_at = 2;
    ArgArea{g}.word(5);
    EXPECT_EQ(print("ab%5dcd"), 6);  // "ab", 4 spaces, then the refused "5"
    EXPECT_EQ(pieces, (std::vector<u32>{2, 4, 1}));
    EXPECT_EQ(out, "ab    ");
}

// --- front ends ---------------------------------------------------------------------

TEST_F(PrintTest, TheStreamFrontEndsPrintThroughTheObjectsFunction) {
    constexpr GuestAddr kStream = 0x80390100;
    g.write_u32(kStream, kOutput);
    fx.plant_string(kFormat, "%d|%d|%d|%.1f");
    // Further arguments land in the caller's stack words: the double at its aligned pair.
    const s32 n = fx.call_vram<s32(GuestAddr, GuestAddr, u32, u32, u32, u32, f64)>(fn::stream_print.vram, kStream, kFormat,
                                                                                   1u, 2u, 3u, 0u, 4.5);
    EXPECT_EQ(out, "1|2|3|4.5");
    EXPECT_EQ(n, 9);
    EXPECT_EQ(states.front(), kStream) << "the object is the first state";

    ArgArea args{g};
    args.word(8);
    args.word(9);
    fx.plant_string(kFormat, "%d%d");
    out.clear();
    EXPECT_EQ(fx.call(fn::stream_vprint, kStream, kFormat, kArgs), 2);
    EXPECT_EQ(out, "89");
}

TEST_F(PrintTest, TheDebugStubPrintsNothing) {
    fx.plant_string(kFormat, "%d");
    out.clear();
    kestro::set_reg_u32(*g.ctx, kestro::kV0, 0x5EED);
    fx.call_vram<void(GuestAddr, u32, u32, u32, u32)>(fn::debug_print_stub.vram, kFormat, 1u, 2u, 3u, 4u);
    EXPECT_TRUE(pieces.empty());
    EXPECT_EQ(out, "");
    EXPECT_EQ(kestro::reg_u32(*g.ctx, kestro::kV0), 0x5EEDu) << "v0 is left as it was";
}

// --- division helpers ---------------------------------------------------------------

TEST_F(PrintTest, DivisionsFloorANegativeQuotientWithAPositiveRemainder) {
    const struct {
        s32 n, d, q, r;
    } cases[] = {{7, 2, 3, 1},
                 {-7, 2, -3, -1},
                 {7, -2, -2, 3},
                 {-7, -2, 3, -1},
                 {6, 3, 2, 0},
                 {0, 5, 0, 0},
                 {-6, 4, -1, -2},
                 {1, -3, 0, 1},
                 {INT32_MIN, 1, INT32_MIN, 0},
                 {INT32_MAX, -1, -INT32_MAX, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(fx.call(fn::div_rem_s32, kResult, c.n, c.d), kResult);
        EXPECT_EQ(std::make_pair(g.read_s32(kResult), g.read_s32(kResult + 4)), std::make_pair(c.q, c.r))
            << c.n << " / " << c.d;
        fx.call(fn::div_rem_s64, kResult, s64{c.n} * 1000000007, s64{c.d});
        const s64 n = s64{c.n} * 1000000007;
        s64 q = n / c.d, r = n - q * c.d;
        if (q < 0 && r > 0) {
            q += 1;
            r -= c.d;
        }
        EXPECT_EQ(std::make_pair(static_cast<s64>(g.read_u64(kResult)), static_cast<s64>(g.read_u64(kResult + 8))),
                  std::make_pair(q, r))
            << n << " / " << c.d;
    }
}

using PrintDeathTest = PrintTest;

TEST_F(PrintDeathTest, DivisionTrapsReachTheBreakReport) {
    // The report goes to stdout; the child sends it to stderr for the matcher.
    auto to_stderr = [] {
        std::fflush(stdout);
        dup2(2, 1);
    };
    EXPECT_EXIT(
        {
            to_stderr();
            fx.call(fn::div_rem_s32, kResult, 5, 0);
        },
        ::testing::ExitedWithCode(1), "Encountered break at original vram 0x80090384");
    EXPECT_EXIT(
        {
            to_stderr();
            fx.call(fn::div_rem_s32, kResult, INT32_MIN, -1);
        },
        ::testing::ExitedWithCode(1), "Encountered break at original vram 0x8009039C");
}

}  // namespace
