// Translated MIPS running as native code: the operations' edge cases on
// hand-assembled functions, and the C kernels translated from real compiler
// output giving what the same C computes on the host.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "N64Kestro/live_generator.h"
#include "N64Kestro/testing/assemble.h"
#include "N64Kestro/testing/live_run.h"
#include "kernels/kernels.h"
#include "kestro/errors.h"
#include "kestro/guest_memory.h"
#include "mips_fixtures/fixtures.h"

extern "C" int g_counter;
extern "C" int g_scratch[4];

using namespace N64Kestro;
using namespace N64Kestro::harness;
using kestro::GuestCpuContext;

namespace {

using Loaded = LoadedMod;

std::uint8_t* rdram() { return guest_rdram(); }
void load(Loaded& l, const std::vector<std::uint8_t>& image) { ASSERT_TRUE(load_and_translate(l, image)); }
void load_hand_mod(Loaded& l, const HandMod& mod) {
    l.ctx = mod.ctx;
    load(l, mod.ctx.rom);
}
void call(const Loaded& l, std::size_t function, GuestCpuContext& c) { call_function(l, function, c); }

std::uint64_t sx(std::int64_t v) { return static_cast<std::uint64_t>(v); }
std::uint64_t sx32(std::uint32_t v) { return sx(static_cast<std::int32_t>(v)); }

// ---- hand-assembled functions -----------------------------------------------

// One function of the given body followed by jr ra; nop.
struct HandRun {
    HandMod mod;
    Loaded loaded;
    explicit HandRun(std::vector<std::uint32_t> body, const std::vector<SymbolReloc>& relocs = {}) {
        body.push_back(jr(ra));
        body.push_back(nop);
        mod.add_function(body);
        for (const auto& r : relocs) mod.add_reloc(r);
        load_hand_mod(loaded, mod);
    }
    void run(GuestCpuContext& c) { call(loaded, 0, c); }
};

std::uint32_t special(unsigned rs, unsigned rt, unsigned rd, unsigned sa, std::uint32_t f) {
    return r_type(rs, rt, rd, sa, f);
}
std::uint32_t mfhi(unsigned rd) { return special(0, 0, rd, 0, 0x10); }
std::uint32_t cop1(std::uint32_t fmt, unsigned ft, unsigned fs, unsigned fd, std::uint32_t f) {
    return (17u << 26) | (fmt << 21) | (ft << 16) | (fs << 11) | (fd << 6) | f;
}
std::uint32_t mtc1(unsigned rt, unsigned fs) { return (17u << 26) | (4u << 21) | (rt << 16) | (fs << 11); }
std::uint32_t mfc1(unsigned rt, unsigned fs) { return (17u << 26) | (rt << 16) | (fs << 11); }
std::uint32_t mem_op(std::uint32_t op, unsigned rt, std::int32_t off, unsigned base) { return i_type(op, base, rt, off); }

TEST(LiveGeneratorTest, MultiplyAndDivideEdges) {
    struct Case {
        const char* name;
        std::uint32_t funct;
        std::uint64_t a, b, lo, hi;
    };
    const std::uint64_t min64 = 0x8000000000000000ull;
    const Case cases[] = {
        {"div 5 / 0", 0x1A, 5, 0, ~0ull, 5},
        {"div -5 / 0", 0x1A, sx(-5), 0, 1, sx(-5)},
        {"divu 5 / 0", 0x1B, 5, 0, ~0ull, 5},
        {"div 0x80000000 / -1", 0x1A, sx32(0x80000000u), sx(-1), sx32(0x80000000u), 0},
        {"div 7 / -2", 0x1A, 7, sx(-2), sx(-3), 1},
        {"divu 0xFFFFFFFF / 2", 0x1B, sx32(0xFFFFFFFFu), 2, 0x7FFFFFFF, 1},
        {"ddiv min / -1", 0x1E, min64, sx(-1), min64, 0},
        {"ddivu by 0", 0x1F, 9, 0, ~0ull, 9},
        {"multu 0xFFFFFFFF²", 0x19, sx32(0xFFFFFFFFu), sx32(0xFFFFFFFFu), 1, sx32(0xFFFFFFFEu)},
        {"mult -3 × 7", 0x18, sx(-3), 7, sx(-21), sx(-1)},
        {"dmultu 2^63 × 4", 0x1D, min64, 4, 0, 2},
        {"dmult -1 × -1", 0x1C, ~0ull, ~0ull, 1, 0},
        {"divu 0x80000000 / 0", 0x1B, sx32(0x80000000u), 0, ~0ull, sx32(0x80000000u)},
        {"div 0 / 0", 0x1A, 0, 0, ~0ull, 0},
        {"mult 0x80000000²", 0x18, sx32(0x80000000u), sx32(0x80000000u), 0, 0x40000000},
        {"mult -1 × 0x80000000", 0x18, sx(-1), sx32(0x80000000u), sx32(0x80000000u), 0},
        // The word kinds read only the low 32 bits of their operands.
        {"multu of registers with high bits", 0x19, 0xABCD000080000003ull, 0x1200000000000002ull, 6, 1},
        {"div of registers with high bits", 0x1A, 0x0000000100000007ull, 0xFFFF0000FFFFFFFEull, sx(-3), 1},
        {"divu of registers with high bits", 0x1B, 0x12345678FFFFFFFFull, 0x0000000F00000010ull, 0x0FFFFFFF, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandRun h({special(a0, a1, 0, 0, c.funct), mflo(v0), mfhi(v1)});
        GuestCpuContext ctx = fresh_context();
        ctx.r[a0] = c.a;
        ctx.r[a1] = c.b;
        h.run(ctx);
        EXPECT_EQ(ctx.r[v0], c.lo);
        EXPECT_EQ(ctx.r[v1], c.hi);
    }
}

TEST(LiveGeneratorTest, LoadsAndStoresInGuestByteOrder) {
    std::uint8_t* mem = rdram();
    const std::uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (std::uint32_t i = 0; i < 8; i++) kestro::mem_u8_ref(mem, 0x80000000u + i) = bytes[i];
    struct Case {
        const char* name;
        std::uint32_t op;
        std::uint32_t address;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {"lb from 0x80000001 reads host byte 2", 32, 0x80000001u, 2},
        {"lh from 0x80000002", 33, 0x80000002u, 0x0304},
        {"lw", 35, 0x80000004u, 0x05060708},
        {"ld", 55, 0x80000000u, 0x0102030405060708ull},
        {"lbu of a high byte", 36, 0x80000007u, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reading the host bytes directly, as the rule says.
        if (c.op == 32) {
            EXPECT_EQ(mem[2], 2);
        }
        HandRun h({mem_op(c.op, v0, 0, a0)});
        GuestCpuContext ctx = fresh_context();
        ctx.r[a0] = sx32(c.address);
        h.run(ctx);
        EXPECT_EQ(ctx.r[v0], c.expected);
    }
    // Stores put the same bytes back.
    HandRun store({mem_op(63, a1, 8, a0), mem_op(41, a2, 18, a0), mem_op(40, a2, 21, a0)});
    GuestCpuContext ctx = fresh_context();
    ctx.r[a0] = sx32(0x80000000u);
    ctx.r[a1] = 0x1122334455667788ull;
    ctx.r[a2] = 0xABCD;
    store.run(ctx);
    EXPECT_EQ(kestro::read_u64(mem, 0x80000008u), 0x1122334455667788ull);
    EXPECT_EQ(kestro::read_u16(mem, 0x80000012u), 0xABCD);
    EXPECT_EQ(kestro::read_u8(mem, 0x80000015u), 0xCD);
}

TEST(LiveGeneratorTest, RegisterZeroIsNeverWritten) {
    // lw to r0 from an address outside guest memory does not even read.
    HandRun h({addu(zero, a0, a1), lui(zero, 0x1234), mem_op(35, zero, 0, a2), addiu(v0, zero, 7)});
    GuestCpuContext ctx = fresh_context();
    ctx.r[a0] = 1;
    ctx.r[a1] = 2;
    ctx.r[a2] = 0x40000000;
    h.run(ctx);
    EXPECT_EQ(ctx.r[0], 0u);
    EXPECT_EQ(ctx.r[v0], 7u);
}

TEST(LiveGeneratorTest, AZeroExtendedAddressReadsItsSignExtendedForm) {
    kestro::mem_u32_ref(rdram(), 0x80000010u) = 0xCAFEF00Du;
    HandRun h({mem_op(35, v0, 0, a0)});
    GuestCpuContext ctx = fresh_context();
    ctx.r[a0] = 0x0000000080000010ull;
    h.run(ctx);
    EXPECT_EQ(ctx.r[v0], sx32(0xCAFEF00Du));
}

TEST(LiveGeneratorDeathTest, ALoadAboveTheWindowFaultsInsideTheReservation) {
    HandRun h({mem_op(35, v0, 0, a0)});
    EXPECT_DEATH(
        {
            GuestCpuContext ctx = fresh_context();
            ctx.r[a0] = 0x40000000;
            h.run(ctx);
        },
        "");
}

TEST(LiveGeneratorTest, PartialAccessesAtEveryAlignment) {
    std::uint8_t* mem = rdram();
    const std::uint32_t base = 0x80001000u;
    auto fill = [&] {
        for (std::uint32_t i = 0; i < 32; i++) kestro::mem_u8_ref(mem, base + i) = static_cast<std::uint8_t>(0x10 + i);
    };
    // The unaligned word and doubleword at every offset, by a lwl/lwr and
    // ldl/ldr pair, as compilers emit them.
    for (std::uint32_t k = 0; k < 8; k++) {
        SCOPED_TRACE(k);
        fill();
        HandRun h({mem_op(34, v0, 0, a0), mem_op(38, v0, 3, a0), mem_op(26, v1, 0, a0), mem_op(27, v1, 7, a0)});
        GuestCpuContext ctx = fresh_context();
        ctx.r[a0] = sx32(base + k);
        h.run(ctx);
        std::uint64_t want64 = 0;
        for (std::uint32_t i = 0; i < 8; i++) want64 = (want64 << 8) | (0x10 + k + i);
        EXPECT_EQ(ctx.r[v0], sx32(static_cast<std::uint32_t>(want64 >> 32)));
        EXPECT_EQ(ctx.r[v1], want64);
    }
    for (std::uint32_t k = 0; k < 8; k++) {
        SCOPED_TRACE(k);
        fill();
        HandRun h({mem_op(42, a1, 0, a0), mem_op(46, a1, 3, a0), mem_op(44, a2, 8, a0), mem_op(45, a2, 15, a0)});
        GuestCpuContext ctx = fresh_context();
        ctx.r[a0] = sx32(base + k);
        ctx.r[a1] = 0xA1A2A3A4;
        ctx.r[a2] = 0xB1B2B3B4B5B6B7B8ull;
        h.run(ctx);
        for (std::uint32_t i = 0; i < 4; i++) EXPECT_EQ(kestro::read_u8(mem, base + k + i), 0xA1 + i);
        for (std::uint32_t i = 0; i < 8; i++) EXPECT_EQ(kestro::read_u8(mem, base + k + 8 + i), 0xB1 + i);
        if (k > 0) {
            EXPECT_EQ(kestro::read_u8(mem, base + k - 1), 0x10 + k - 1);  // the byte before is kept
        }
    }
}

TEST(LiveGeneratorTest, FloatingRegistersAndRoundingModes) {
    // mtc1 to an odd register (FR = 0) writes 4 bytes through the odd pointer;
    // lwc1 to an even one keeps the slot's upper half.
    {
        HandRun h({mtc1(a0, 5), mem_op(49, 6, 0, a1)});
        GuestCpuContext ctx = fresh_context();
        ctx.f[4] = 0x1111111122222222ull;
        ctx.f[6] = 0x3333333344444444ull;
        kestro::mem_u32_ref(rdram(), 0x80002000u) = 0x55555555u;
        ctx.r[a0] = 0xDEADBEEF;
        ctx.r[a1] = sx32(0x80002000u);
        h.run(ctx);
        EXPECT_EQ(ctx.f[4], 0xDEADBEEF22222222ull);
        EXPECT_EQ(ctx.f[6], 0x3333333355555555ull);
    }
    // round.w.s, and cvt.w.s in nearest and upward modes; cfc1 after ctc1.
    const int saved = std::fegetround();
    {
        HandRun h({cop1(16, 0, 12, 0, 0x0C), mfc1(v0, 0), cop1(16, 0, 12, 2, 0x24), mfc1(v1, 2), ctc1(a0, 31),
                   cop1(16, 0, 12, 4, 0x24), mfc1(t0, 4), cfc1(t1, 31), ctc1(zero, 31)});
        for (const float x : {2.5f, -2.5f}) {
            SCOPED_TRACE(x);
            GuestCpuContext ctx = fresh_context();
            kestro::set_fpr_single(ctx, 12, x);
            ctx.r[a0] = 0xFFFFFFFE;  // mode 2 (upward) in the low bits
            h.run(ctx);
            EXPECT_EQ(ctx.r[v0], sx(x > 0 ? 3 : -3));
            EXPECT_EQ(ctx.r[v1], sx(x > 0 ? 2 : -2));
            EXPECT_EQ(ctx.r[t0], sx(x > 0 ? 3 : -2));
            EXPECT_EQ(ctx.r[t1], 2u);
        }
        HandRun all({ctc1(a0, 31), cfc1(v0, 31), ctc1(zero, 31)});
        GuestCpuContext ctx = fresh_context();
        ctx.r[a0] = 0xFFFFFFFF;
        all.run(ctx);
        EXPECT_EQ(ctx.r[v0], 3u);
    }
    std::fesetround(saved);
    // Conversions out of range saturate, NaN gives 0; a NaN compare is false.
    {
        HandRun h({cop1(16, 0, 12, 0, 0x0D), mfc1(v0, 0), cop1(16, 0, 14, 2, 0x0D), mfc1(v1, 2), cop1(16, 14, 14, 0, 0x32),
                   cfc1(t0, 31)});
        GuestCpuContext ctx = fresh_context();
        kestro::set_fpr_single(ctx, 12, 3e9f);
        kestro::set_fpr_single(ctx, 14, std::numeric_limits<float>::quiet_NaN());
        h.run(ctx);
        EXPECT_EQ(ctx.r[v0], sx(std::numeric_limits<std::int32_t>::max()));
        EXPECT_EQ(ctx.r[v1], 0u);
    }
}

TEST(LiveGeneratorTest, FloatComparesWithNaNAreFalse) {
    // c.eq.s / c.lt.s / c.le.s of NaN, then bc1t skips the increments.
    for (const std::uint32_t cond : {0x32u, 0x3Cu, 0x3Eu}) {
        SCOPED_TRACE(cond);
        HandRun h({cop1(16, 14, 12, 0, cond), (17u << 26) | (8u << 21) | (1u << 16) | 2u, nop, addiu(v0, zero, 1)});
        GuestCpuContext ctx = fresh_context();
        kestro::set_fpr_single(ctx, 12, std::numeric_limits<float>::quiet_NaN());
        kestro::set_fpr_single(ctx, 14, 1.0f);
        h.run(ctx);
        EXPECT_EQ(ctx.r[v0], 1u);  // the branch was not taken
    }
}

TEST(LiveGeneratorDeathTest, ASyscallWithoutServiceEndsTheProcess) {
    HandRun h({syscall()});
    EXPECT_EXIT(
        {
            GuestCpuContext ctx = fresh_context();
            h.run(ctx);
        },
        ::testing::ExitedWithCode(1), "");
}

// ---- the C kernels ------------------------------------------------------------

// A fixture as linked, or "moved": its sections' bytes shuffled in the
// image, each section's relocations listed backwards and every section loaded
// away from its link address by a distance of its own.
class KernelRun : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!mips_fixtures::available()) GTEST_SKIP() << "no MIPS toolchain (scripts/setup.sh installs it)";
        std::string fixture = GetParam();
        const bool moved = fixture.ends_with("_moved");
        mips_fixtures::ConvertOptions options;
        if (moved) {
            fixture.resize(fixture.size() - 6);
            options.shuffle_image = true;
            options.reverse_relocs = true;
        }
        mod_ = mips_fixtures::load_fixture(fixture, options);
        ASSERT_EQ(kestro::mods::parse_mod_symbols(mod_.symbols, mod_.binary, mod_.game_sections, loaded_.ctx),
                  kestro::mods::ModSymbolsResult::SymbolsParsed);
        if (moved) loaded_.load_addresses = moved_load_addresses(loaded_.ctx);
        load(loaded_, mod_.binary);
    }
    std::size_t index_of(const std::string& name) const {
        for (std::size_t i = 0; i < mod_.function_names.size(); i++) {
            if (mod_.function_names[i] == name) return i;
        }
        ADD_FAILURE() << "no kernel " << name;
        return 0;
    }
    GuestCpuContext run(const std::string& name, std::initializer_list<std::uint64_t> args) {
        GuestCpuContext ctx = fresh_context();
        unsigned r = a0;
        for (const std::uint64_t a : args) ctx.r[r++] = a;
        call(loaded_, index_of(name), ctx);
        return ctx;
    }
    mips_fixtures::ConvertedMod mod_;
    Loaded loaded_;
};

const std::int32_t kInts[] = {0,        1,       -1, 7, -13, 255, 0x7FFFFFFF, static_cast<std::int32_t>(0x80000000u),
                              12345678, -987654, 31, 33};

TEST_P(KernelRun, IntegerKernelsMatchTheHost) {
    using Fn = int (*)(int, int);
    const struct {
        const char* name;
        Fn host;
    } kernels[] = {{"k_add", k_add},           {"k_sub", k_sub},
                   {"k_mul", k_mul},           {"k_div", k_div},
                   {"k_mod", k_mod},           {"k_shifts", k_shifts},
                   {"k_compare", k_compare},   {"k_bits", k_bits},
                   {"k_mul_high", k_mul_high}, {"k_tail", [](int a, int b) { return k_tail(a, b); }}};
    for (const auto& k : kernels) {
        for (const std::int32_t a : kInts) {
            for (const std::int32_t b : kInts) {
                if ((k.host == k_div || k.host == k_mod) && a == INT32_MIN && b == -1) continue;  // host traps
                if (k.host == k_div || k.host == k_mod || std::string(k.name) == "k_tail") {
                    if (std::string(k.name) == "k_tail" && (a < 0 || b < 0)) continue;
                }
                const GuestCpuContext ctx = run(k.name, {sx(a), sx(b)});
                ASSERT_EQ(ctx.r[v0], sx(k.host(a, b))) << k.name << "(" << a << ", " << b << ")";
            }
        }
    }
    for (const std::int32_t a : kInts) {
        for (const std::int32_t b : kInts) {
            const auto ua = static_cast<std::uint32_t>(a), ub = static_cast<std::uint32_t>(b);
            EXPECT_EQ(run("k_divu", {sx(a), sx(b)}).r[v0], sx32(k_divu(ua, ub)));
            EXPECT_EQ(run("k_modu", {sx(a), sx(b)}).r[v0], sx32(k_modu(ua, ub)));
        }
    }
}

TEST_P(KernelRun, LongLongKernelsMatchTheHost) {
    const std::int64_t values[] = {0, 1, -1, 0x123456789ABCDEFll, -0x7FEDCBA987654321ll, 0x100000000ll, 0xFFFFFFFFll};
    auto split = [](std::int64_t v) {
        return std::pair<std::uint64_t, std::uint64_t>{sx32(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) >> 32)),
                                                       sx32(static_cast<std::uint32_t>(v))};
    };
    auto joined = [](const GuestCpuContext& c) {
        return static_cast<std::int64_t>((c.r[v0] << 32) | (c.r[v1] & 0xFFFFFFFFu));
    };
    for (const std::int64_t a : values) {
        for (const std::int64_t b : values) {
            const auto [ah, al] = split(a);
            const auto [bh, bl] = split(b);
            EXPECT_EQ(joined(run("k_ll_add", {ah, al, bh, bl})), k_ll_add(a, b));
            EXPECT_EQ(joined(run("k_ll_mul", {ah, al, bh, bl})), k_ll_mul(a, b));
            EXPECT_EQ(run("k_ll_compare", {ah, al, bh, bl}).r[v0], sx(k_ll_compare(a, b)));
        }
        for (const int s : {0, 1, 31, 32, 33, 63}) {
            const auto [ah, al] = split(a);
            EXPECT_EQ(joined(run("k_ll_shift", {ah, al, sx(s)})), k_ll_shift(a, s));
            EXPECT_EQ(static_cast<std::uint64_t>(joined(run("k_ull_shift", {ah, al, sx(s)}))),
                      k_ull_shift(static_cast<std::uint64_t>(a), s));
        }
    }
}

TEST_P(KernelRun, SwitchesRecursionAndCalls) {
    for (int op = -1; op < 10; op++) {
        for (const std::int32_t b : {0, 3, -5})
            EXPECT_EQ(run("k_switch", {sx(op), 100, sx(b)}).r[v0], sx(k_switch(op, 100, b)));
    }
    for (int x = 8; x < 17; x++) {
        for (int y = 0; y < 9; y++) EXPECT_EQ(run("k_two_switches", {sx(x), sx(y)}).r[v0], sx(k_two_switches(x, y)));
    }
    EXPECT_EQ(run("k_fib", {15}).r[v0], sx(k_fib(15)));
    EXPECT_EQ(run("k_gcd", {1071, 462}).r[v0], sx32(k_gcd(1071, 462)));
    for (int which = 0; which < 4; which++) {
        EXPECT_EQ(run("k_call_through", {sx(which), 21, 4}).r[v0], sx(k_call_through(which, 21, 4)));
    }
    // Globals in .data and .bss, from a fresh image on both sides.
    g_counter = 5;
    std::memset(g_scratch, 0, sizeof g_scratch);
    for (const int v : {3, 4, 7, 3}) EXPECT_EQ(run("k_globals", {sx(v)}).r[v0], sx(k_globals(v)));
}

TEST_P(KernelRun, StructuresArraysAndUnalignedData) {
    std::uint8_t* mem = rdram();
    const std::uint32_t at = 0x80010000u;
    // Three particles laid out as the console does: 16 bytes each.
    struct Particle {
        int x, y;
        short vx, vy;
        unsigned char life;
        signed char spin;
    } host[3] = {{10, 20, 3, -4, 2, 5}, {-7, 0, -1, 9, 0, -60}, {1000, -1000, 300, 200, 1, 100}};
    for (int i = 0; i < 3; i++) {
        const std::uint32_t p = at + 16 * i;
        kestro::mem_u32_ref(mem, p) = static_cast<std::uint32_t>(host[i].x);
        kestro::mem_u32_ref(mem, p + 4) = static_cast<std::uint32_t>(host[i].y);
        kestro::mem_u16_ref(mem, p + 8) = static_cast<std::uint16_t>(host[i].vx);
        kestro::mem_u16_ref(mem, p + 10) = static_cast<std::uint16_t>(host[i].vy);
        kestro::mem_u8_ref(mem, p + 12) = host[i].life;
        kestro::mem_u8_ref(mem, p + 13) = static_cast<std::uint8_t>(host[i].spin);
    }
    EXPECT_EQ(run("k_struct_step", {sx32(at), 3}).r[v0], sx(k_struct_step(reinterpret_cast<struct ::Particle*>(host), 3)));
    for (int i = 0; i < 3; i++) {
        const std::uint32_t p = at + 16 * i;
        EXPECT_EQ(kestro::read_s32(mem, p), host[i].x);
        EXPECT_EQ(kestro::read_s32(mem, p + 4), host[i].y);
        EXPECT_EQ(kestro::read_s16(mem, p + 10), host[i].vy);
        EXPECT_EQ(kestro::read_u8(mem, p + 12), host[i].life);
        EXPECT_EQ(kestro::read_s8(mem, p + 13), host[i].spin);
    }
    // A packed record at an odd address, read and written with partial loads.
    const std::uint32_t packed = 0x80010101u;
    const std::uint8_t bytes[15] = {0x05, 0x00, 0x01, 0x02, 0x03, 0xFF, 0xFE, 0x11,
                                    0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    for (std::uint32_t i = 0; i < 15; i++) kestro::mem_u8_ref(mem, packed + i) = bytes[i];
    const std::int32_t value = 0x00010203, half = -2;
    const std::int64_t wide = 0x1122334455667788ll;
    EXPECT_EQ(run("k_unaligned_sum", {sx32(packed)}).r[v0], sx(5 + value + half + static_cast<std::int32_t>(wide >> 8)));
    run("k_unaligned_store", {sx32(packed), sx(-123456)});
    EXPECT_EQ(kestro::read_u8(mem, packed), 0x05);
    std::uint32_t stored = 0;
    for (std::uint32_t i = 0; i < 4; i++) stored = (stored << 8) | kestro::read_u8(mem, packed + 1 + i);
    EXPECT_EQ(static_cast<std::int32_t>(stored), -123456);
    std::uint64_t stored_wide = 0;
    for (std::uint32_t i = 0; i < 8; i++) stored_wide = (stored_wide << 8) | kestro::read_u8(mem, packed + 7 + i);
    EXPECT_EQ(static_cast<std::int64_t>(stored_wide), -123456ll * 3);
    // Byte copies and array sums.
    for (std::uint32_t i = 0; i < 40; i++) kestro::mem_u8_ref(mem, 0x80011000u + i) = static_cast<std::uint8_t>(i * 7);
    run("k_copy_bytes", {sx32(0x80011103u), sx32(0x80011000u), 37});
    for (std::uint32_t i = 0; i < 37; i++)
        ASSERT_EQ(kestro::read_u8(mem, 0x80011103u + i), static_cast<std::uint8_t>(i * 7));
    std::int32_t values[9] = {5, -3, 100, 7, 0, -50, 12, 1 << 30, 1 << 30};
    for (std::uint32_t i = 0; i < 9; i++)
        kestro::mem_u32_ref(mem, 0x80012000u + 4 * i) = static_cast<std::uint32_t>(values[i]);
    EXPECT_EQ(run("k_sum_array", {sx32(0x80012000u), 9}).r[v0], sx(k_sum_array(values, 9)));
}

TEST_P(KernelRun, FloatKernelsMatchTheHost) {
    const float fs[] = {0.0f, 1.5f, -2.25f, 3.0e7f, -1.0e-3f, 1234.5678f};
    const double ds[] = {0.0, 1.5, -2.25, 3.0e17, -1.0e-9, 1234.5678};
    auto with_floats = [&](const std::string& name, float a, float b) {
        GuestCpuContext ctx = fresh_context();
        kestro::set_fpr_single(ctx, 12, a);
        kestro::set_fpr_single(ctx, 14, b);
        call(loaded_, index_of(name), ctx);
        return ctx;
    };
    auto with_doubles = [&](const std::string& name, double a, double b) {
        GuestCpuContext ctx = fresh_context();
        kestro::set_fpr_double(ctx, 12, a);
        kestro::set_fpr_double(ctx, 14, b);
        call(loaded_, index_of(name), ctx);
        return ctx;
    };
    for (const float a : fs) {
        for (const float b : fs) {
            GuestCpuContext c = with_floats("k_fadd", a, b);
            EXPECT_EQ(kestro::fpr_single(c, 0), k_fadd(a, b));
            if (b != 0.0f) {
                c = with_floats("k_fdiv", a, b);
                EXPECT_EQ(kestro::fpr_single(c, 0), k_fdiv(a, b));
            }
            EXPECT_EQ(with_floats("k_fcompare", a, b).r[v0], sx(k_fcompare(a, b)));
        }
        EXPECT_EQ(kestro::fpr_single(*std::make_unique<GuestCpuContext>(with_floats("k_fsqrt", std::fabs(a), 0)), 0),
                  k_fsqrt(std::fabs(a)));
        GuestCpuContext c = with_floats("k_fabs_neg", a, 0);
        EXPECT_EQ(kestro::fpr_single(c, 0), k_fabs_neg(a));
        EXPECT_EQ(with_floats("k_ftoi", a, 0).r[v0], sx(k_ftoi(a)));
        c = with_floats("k_ftod", a, 0);
        EXPECT_EQ(kestro::fpr_double(c, 0), k_ftod(a));
    }
    for (const double a : ds) {
        for (const double b : ds) {
            GuestCpuContext c = with_doubles("k_dadd", a, b);
            EXPECT_EQ(kestro::fpr_double(c, 0), k_dadd(a, b));
            c = with_doubles("k_dmul_sub", a, b);
            EXPECT_EQ(kestro::fpr_double(c, 0), k_dmul_sub(a, b));
            if (b != 0.0) {
                c = with_doubles("k_ddiv", a, b);
                EXPECT_EQ(kestro::fpr_double(c, 0), k_ddiv(a, b));
            }
            EXPECT_EQ(with_doubles("k_dcompare", a, b).r[v0], sx(k_dcompare(a, b)));
        }
        GuestCpuContext c = with_doubles("k_poly", a, 0);
        EXPECT_EQ(kestro::fpr_double(c, 0), k_poly(a));
        c = with_doubles("k_dtof", a, 0);
        EXPECT_EQ(kestro::fpr_single(c, 0), k_dtof(a));
        if (std::fabs(a) < 2e9) {
            EXPECT_EQ(with_doubles("k_dtoi", a, 0).r[v0], sx(k_dtoi(a)));
        }
    }
    for (const std::int32_t i : kInts) {
        GuestCpuContext c = run("k_itof", {sx(i)});
        EXPECT_EQ(kestro::fpr_single(c, 0), k_itof(i));
        c = run("k_itod", {sx(i)});
        EXPECT_EQ(kestro::fpr_double(c, 0), k_itod(i));
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, KernelRun, ::testing::Values("c_O0", "c_O2", "c_O0_moved", "c_O2_moved"));

// The assembly kernels: 64-bit operations checked against plain C++.
TEST(LiveGeneratorAsmTest, SixtyFourBitKernels) {
    if (!mips_fixtures::available()) GTEST_SKIP() << "no MIPS toolchain (scripts/setup.sh installs it)";
    auto mod = mips_fixtures::load_fixture("asm");
    Loaded l;
    ASSERT_EQ(kestro::mods::parse_mod_symbols(mod.symbols, mod.binary, mod.game_sections, l.ctx),
              kestro::mods::ModSymbolsResult::SymbolsParsed);
    load(l, mod.binary);
    auto index = [&](const std::string& n) {
        for (std::size_t i = 0; i < mod.function_names.size(); i++) {
            if (mod.function_names[i] == n) return i;
        }
        return std::size_t{0};
    };
    std::uint8_t* mem = rdram();
    const std::uint32_t p = 0x80020000u;
    const std::uint64_t x = 0x8123456789ABCDEFull, y = 0x0FEDCBA987654321ull;
    kestro::write_u64(mem, p, x);
    kestro::write_u64(mem, p + 8, y);
    GuestCpuContext c = fresh_context();
    c.r[a0] = sx32(p);
    call(l, index("a_dadd"), c);
    EXPECT_EQ(((c.r[v0] << 32) | (c.r[v1] & 0xFFFFFFFFu)), x + y);

    c = fresh_context();
    c.r[a0] = sx32(p);
    c.r[a1] = 13;
    call(l, index("a_dshifts"), c);
    EXPECT_EQ(kestro::read_u64(mem, p + 8), x << 13);
    EXPECT_EQ(kestro::read_u64(mem, p + 16), x >> 36);
    EXPECT_EQ(kestro::read_u64(mem, p + 24), static_cast<std::uint64_t>(static_cast<std::int64_t>(x << 7) >> 3));

    kestro::write_u64(mem, p, x);
    kestro::write_u64(mem, p + 8, y);
    c = fresh_context();
    c.r[a0] = sx32(p);
    call(l, index("a_dmul"), c);
    const unsigned __int128 prod = static_cast<unsigned __int128>(x) * y;
    EXPECT_EQ(kestro::read_u64(mem, p + 16), static_cast<std::uint64_t>(prod));
    EXPECT_EQ(kestro::read_u64(mem, p + 24), static_cast<std::uint64_t>(prod >> 64));
    EXPECT_EQ(kestro::read_u64(mem, p + 32),
              static_cast<std::uint64_t>(static_cast<std::int64_t>(x) / static_cast<std::int64_t>(y)));
    EXPECT_EQ(kestro::read_u64(mem, p + 40),
              static_cast<std::uint64_t>(static_cast<std::int64_t>(x) % static_cast<std::int64_t>(y)));

    for (const int n : {0, 1, 5}) {
        c = fresh_context();
        c.r[a0] = sx(n);
        call(l, index("a_count_likely"), c);
        EXPECT_EQ(c.r[v0], sx(n)) << n;
    }
    c = fresh_context();
    c.r[a0] = 40;
    c.r[a1] = 2;
    call(l, index("a_call_other_link"), c);
    EXPECT_EQ(c.r[v0], 42u);
    c = fresh_context();
    c.r[a0] = 40;
    c.r[a1] = 3;
    call(l, index("a_tail"), c);
    EXPECT_EQ(c.r[v0], 43u);

    kestro::write_u64(mem, p, 0x3FF8000000000000ull);  // 1.5
    c = fresh_context();
    c.r[a0] = sx32(p);
    call(l, index("a_float_bits"), c);
    double sum;
    const std::uint64_t bits = kestro::read_u64(mem, p + 8);
    std::memcpy(&sum, &bits, 8);
    EXPECT_EQ(sum, 2.5);
}

}  // namespace

namespace {

// The translated kernels print, line for line, what the same C prints when
// qemu-mips-static runs it as a static o32 program.
TEST_P(KernelRun, IntegerAndFloatKernelsMatchQemu) {
    const std::string command = mips_fixtures::qemu_kernels_command();
    if (command.empty()) GTEST_SKIP() << "no qemu-mips-static or MIPS C library (scripts/setup.sh installs them)";
    const std::string reference = mips_fixtures::run_command(command);
    ASSERT_FALSE(reference.empty());
    std::ostringstream ours;
    char line[96];
    for (const char* name : {"k_add", "k_sub", "k_mul", "k_shifts", "k_compare", "k_bits", "k_mul_high"}) {
        for (const std::int32_t a : kInts) {
            for (const std::int32_t b : kInts) {
                std::snprintf(line, sizeof line, "%d\n", static_cast<std::int32_t>(run(name, {sx(a), sx(b)}).r[v0]));
                ours << line;
            }
        }
    }
    for (const std::int32_t a : kInts) {
        for (const std::int32_t b : kInts) {
            std::snprintf(line, sizeof line, "%u %u\n", static_cast<std::uint32_t>(run("k_divu", {sx(a), sx(b)}).r[v0]),
                          static_cast<std::uint32_t>(run("k_modu", {sx(a), sx(b)}).r[v0]));
            ours << line;
        }
    }
    const float fs[] = {0.0f, 1.5f, -2.25f, 3.0e7f, -1.0e-3f, 1234.5678f};
    for (const float a : fs) {
        for (const float b : fs) {
            GuestCpuContext c = fresh_context();
            kestro::set_fpr_single(c, 12, a);
            kestro::set_fpr_single(c, 14, b);
            call(loaded_, index_of("k_fadd"), c);
            std::uint32_t sb;
            const float s = kestro::fpr_single(c, 0);
            std::memcpy(&sb, &s, 4);
            c = fresh_context();
            kestro::set_fpr_double(c, 12, a);
            kestro::set_fpr_double(c, 14, b);
            call(loaded_, index_of("k_dmul_sub"), c);
            const std::uint64_t db = c.f[0];
            c = fresh_context();
            kestro::set_fpr_single(c, 12, a);
            kestro::set_fpr_single(c, 14, b);
            call(loaded_, index_of("k_fcompare"), c);
            std::snprintf(line, sizeof line, "%08x %016llx %d\n", sb, static_cast<unsigned long long>(db),
                          static_cast<std::int32_t>(c.r[v0]));
            ours << line;
        }
    }
    EXPECT_EQ(ours.str(), reference);
}

// The table's section is the one whose range holds it: with the read-only
// data placed elsewhere than the code, the switch still indexes right.
TEST_P(KernelRun, ATableInAnotherSectionIsFoundThroughThatSection) {
    ASSERT_GE(loaded_.ctx.sections.size(), 2u);
    const SymbolSection& rodata = loaded_.ctx.sections[1];
    std::uint8_t* mem = rdram();
    const std::uint32_t from = loaded_.section_addresses[1], moved = from + 0x8000;
    for (std::uint32_t i = 0; i < rodata.size; i++) kestro::mem_u8_ref(mem, moved + i) = kestro::read_u8(mem, from + i);
    loaded_.section_addresses[1] = moved;
    for (int op = 0; op < 9; op++) EXPECT_EQ(run("k_switch", {sx(op), 9, 4}).r[v0], sx(k_switch(op, 9, 4))) << op;
}

TEST(LiveGeneratorDeathTest, AJumpTableIndexOnePastTheEndReachesSwitchError) {
    // Three entries at 0x100; the index a0 scaled by 4 added to the table.
    HandMod mod;
    mod.add_function({lui(v0, 0x8100), sll(t0, a0, 2), addu(v0, v0, t0), mem_op(35, v0, 0x100, v0), jr(v0), nop,
                      addiu(v0, zero, 10), jr(ra), nop, addiu(v0, zero, 11), jr(ra), nop});
    mod.put_word(0x100, kHandBase + 0x18);
    mod.put_word(0x104, kHandBase + 0x24);
    mod.put_word(0x108, kHandBase + 0x18);
    Loaded l;
    l.ctx = mod.ctx;
    load(l, mod.ctx.rom);
    for (const auto& [index, result] : {std::pair<int, int>{0, 10}, {1, 11}, {2, 10}}) {
        GuestCpuContext c = fresh_context();
        c.r[a0] = sx(index);
        call(l, 0, c);
        EXPECT_EQ(c.r[v0], sx(result));
    }
    EXPECT_EXIT(
        {
            GuestCpuContext c = fresh_context();
            c.r[a0] = 3;
            call(l, 0, c);
        },
        ::testing::ExitedWithCode(1), "");
}

}  // namespace

namespace {

// A word for an instruction id: its selector found by decoding, with the
// operand fields rs = a0 (sa = 3 instead for the shifts by a constant), rt
// and rd as given (rt = v0 for immediate forms), and the immediate 0x8003.
std::uint32_t encode(InstrId id, unsigned rt, unsigned rd) {
    // The shifts by sa have no rs; the others no sa.
    for (const auto& [rs, sa] : {std::pair<unsigned, std::uint32_t>{a0, 0}, {zero, 3}}) {
        for (std::uint32_t f = 0; f < 64; f++) {
            const std::uint32_t word = f | (rs << 21) | (rt << 16) | (rd << 11) | (sa << 6);
            if (decode(word, 0x81000000u).id == id) return word;
        }
    }
    for (std::uint32_t op = 1; op < 64; op++) {
        const std::uint32_t word = (op << 26) | (a0 << 21) | (v0 << 16) | 0x8003u;
        if (decode(word, 0x81000000u).id == id) return word;
    }
    return 0;
}

// The rules of the integer kinds, written from their definitions.
std::uint64_t model(BinaryKind kind, UnaryKind first, std::uint64_t a, std::uint64_t b) {
    const auto lo = [](std::uint64_t v) { return static_cast<std::uint32_t>(v); };
    const bool sign = first == UnaryKind::AsSigned64;
    const auto s = [](std::uint64_t v) { return static_cast<std::int64_t>(v); };
    switch (kind) {
    case BinaryKind::Add32: return sx32(lo(a) + lo(b));
    case BinaryKind::Sub32: return sx32(lo(a) - lo(b));
    case BinaryKind::Add64: return a + b;
    case BinaryKind::Sub64: return a - b;
    case BinaryKind::And: return a & b;
    case BinaryKind::Or: return a | b;
    case BinaryKind::Xor: return a ^ b;
    case BinaryKind::Nor: return ~(a | b);
    case BinaryKind::ShiftLeft32: return sx32(lo(a) << (b & 31));
    case BinaryKind::ShiftRightLogical32: return sx32(lo(a) >> (b & 31));
    case BinaryKind::ShiftRightArith32: return sx32(static_cast<std::uint32_t>(s(a) >> (b & 31)));
    case BinaryKind::ShiftLeft64: return a << (b & 63);
    case BinaryKind::ShiftRightLogical64: return a >> (b & 63);
    case BinaryKind::ShiftRightArith64: return static_cast<std::uint64_t>(s(a) >> (b & 63));
    case BinaryKind::Less: return sign ? s(a) < s(b) : a < b;
    case BinaryKind::LessEqual: return sign ? s(a) <= s(b) : a <= b;
    case BinaryKind::Greater: return sign ? s(a) > s(b) : a > b;
    case BinaryKind::GreaterEqual: return sign ? s(a) >= s(b) : a >= b;
    case BinaryKind::Equal: return a == b;
    case BinaryKind::NotEqual: return a != b;
    default: return 0xDEAD;
    }
}

// Every integer binary kind of the map, over a few register values, against
// the model: with the output a register of its own or the second operand
// itself, with register zero as the second operand (copies), and with the
// registers in host registers or, crowded out by nine busier ones, in the
// context.
TEST(LiveGeneratorTest, IntegerBinaryKindsFollowTheirRules) {
    disable_decoder_pseudos();
    const std::pair<std::uint64_t, std::uint64_t> values[] = {
        {0xFFFFFFFF87654321ull, 5}, {0x123456789ABCDEF0ull, 0xFFFFFFFFFFFFFFFEull}, {7, 40}, {0, 0x8000000000000000ull}};
    // Nine busier registers take every host register; with `keep` they read
    // it, and it keeps a host register while theirs shrink to eight.
    const auto crowd = [](unsigned keep) {
        std::vector<std::uint32_t> code;
        for (const unsigned n : {16u, 17u, 18u, 19u, 20u, 21u, 22u, 23u, unsigned{gp}}) {
            if (keep != zero && n == gp) break;
            code.push_back(addu(n, n, keep == zero ? n : keep));
            code.push_back(addu(n, n, keep == zero ? n : keep));
        }
        return code;
    };
    constexpr int kNone = -1;
    struct Variant {
        const char* name;
        unsigned rt, rd;
        int crowded;  // kNone, or the register that keeps its host register
    };
    const Variant variants[] = {{"", a1, v0, kNone},
                                {"rd = rt", a1, a1, kNone},
                                {"rt = zero", zero, v0, kNone},
                                {"in the context", a1, v0, zero},
                                {"rd = rt in the context", a1, a1, zero},
                                {"rt = zero in the context", zero, v0, zero},
                                {"rd = rt, rs in the context", a1, a1, a1},
                                {"rt = zero, rd in the context", zero, v0, a0}};
    std::size_t checked = 0;
    for (const auto& [id, op] : binary_operations()) {
        const bool floating = op.kind >= BinaryKind::AddSingle && op.kind <= BinaryKind::DivDouble;
        const bool to_register = op.output == OperandKind::Rd || op.output == OperandKind::Rt;
        // negu is subu with rs = 0, checked through subu.
        if (op.kind > BinaryKind::GreaterEqual || floating || !to_register || id == InstrId::negu) {
            continue;
        }
        for (const Variant& variant : variants) {
            const std::uint32_t word = encode(id, variant.rt, variant.rd);
            ASSERT_NE(word, 0u) << instr_name(id);
            std::vector<std::uint32_t> body = {word};
            if (variant.crowded != kNone) {
                const std::vector<std::uint32_t> code = crowd(static_cast<unsigned>(variant.crowded));
                body.insert(body.end(), code.begin(), code.end());
            }
            HandRun h(body);
            const unsigned out = op.output == OperandKind::Rd ? variant.rd : unsigned{v0};
            for (const auto& [a, b] : values) {
                GuestCpuContext c = fresh_context();
                c.r[a0] = a;
                c.r[a1] = b;
                h.run(c);
                const std::uint64_t rt_value = variant.rt == zero ? 0 : b;
                auto operand = [&](OperandKind k) -> std::uint64_t {
                    switch (k) {
                    case OperandKind::Rs: return a;
                    case OperandKind::Rt: return rt_value;
                    case OperandKind::Imm16Signed: return sx(static_cast<std::int16_t>(0x8003));
                    case OperandKind::Imm16Unsigned: return 0x8003;
                    case OperandKind::ShiftAmount: return 3;
                    case OperandKind::ShiftAmountPlus32: return 35;
                    default: return 0;
                    }
                };
                EXPECT_EQ(c.r[out], model(op.kind, op.transforms[0], operand(op.operands[0]), operand(op.operands[1])))
                    << instr_name(id) << " " << variant.name << " " << a << " " << b;
                checked++;
            }
        }
    }
    EXPECT_GE(checked, 4u * 8 * 30);
}

}  // namespace

namespace {

// With FR = 1 (set through Status), an odd register is a slot of its own.
TEST(LiveGeneratorTest, OddRegistersInBothFloatingModes) {
    HandRun h({mtc0(a2, 12), mtc1(a0, 5), mfc1(v0, 5), mtc0(zero, 12)});
    for (const bool fr : {false, true}) {
        SCOPED_TRACE(fr);
        GuestCpuContext c = fresh_context();
        c.f[4] = 0x1111111122222222ull;
        c.f[5] = 0x3333333344444444ull;
        c.r[a0] = 0xCAFEF00D;
        c.r[a2] = fr ? kestro::kStatusFR : 0;
        h.run(c);
        EXPECT_EQ(c.r[v0], sx32(0xCAFEF00Du));
        EXPECT_EQ(c.f[4], fr ? 0x1111111122222222ull : 0xCAFEF00D22222222ull);
        EXPECT_EQ(c.f[5], fr ? 0x33333333CAFEF00Dull : 0x3333333344444444ull);
    }
}

}  // namespace

namespace {

// Guest registers live in host registers within a function: values must
// survive labels, loops, delay slots and calls exactly as if every
// instruction went through the context. Eight registers are live at once,
// more than the host registers that hold them, so both kinds meet.
TEST(LiveGeneratorTest, RegistersStayExactAcrossLabelsLoopsAndDelaySlots) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> body;
        std::uint64_t a0_in, a1_in;
        std::uint64_t v0, v1, t0, t1;
    };
    const Case cases[] = {
        // v0 = a0 + (a0-1) + ... + 1 while v1 counts in the delay slot and
        // t0..t2, a2, a3 carry values around the loop.
        {"a loop with a delay slot",
         {addiu(v0, zero, 0), addiu(v1, zero, 0), addiu(t0, zero, 3), addiu(t1, zero, 0), addiu(t2, zero, 1),
          addiu(a2, zero, 2), addiu(a3, zero, 0),
          /* loop: */ addu(v0, v0, a0), addu(t1, t1, t0), addu(a3, a3, a2), addiu(a0, a0, -1), bne(a0, zero, -5),
          addiu(v1, v1, 1), addu(t0, a3, t2)},
         10,
         0,
         55,
         10,
         21,
         30},
        // The likely branch runs its delay slot only when taken.
        {"a likely branch taken",
         {addiu(v0, zero, 1), beql(a0, zero, 2), addiu(v0, v0, 10), addiu(v0, v0, 100), addu(v1, v0, a1), or_(t0, zero, v0)},
         0,
         5,
         11,
         16,
         11,
         0},
        {"a likely branch not taken",
         {addiu(v0, zero, 1), beql(a0, zero, 2), addiu(v0, v0, 10), addiu(v0, v0, 100), addu(v1, v0, a1), or_(t0, zero, v0)},
         1,
         5,
         101,
         106,
         101,
         0},
        // Writes to $zero vanish, in the delay slot too.
        {"register zero",
         {addiu(zero, a0, 5), bne(a0, zero, 1), addu(zero, a0, a1), addu(v0, zero, a1), or_(v1, zero, zero),
          addiu(t0, zero, -1), addu(t1, zero, zero)},
         3,
         4,
         4,
         0,
         sx(-1),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandRun h(c.body);
        GuestCpuContext ctx = fresh_context();
        ctx.r[a0] = c.a0_in;
        ctx.r[a1] = c.a1_in;
        h.run(ctx);
        EXPECT_EQ(ctx.r[v0], c.v0);
        EXPECT_EQ(ctx.r[v1], c.v1);
        EXPECT_EQ(ctx.r[t0], c.t0);
        EXPECT_EQ(ctx.r[t1], c.t1);
        EXPECT_EQ(ctx.r[zero], 0u);
    }
}

// A call sees the caller's registers as the caller left them (including the
// call's delay slot), and the caller sees every register the callee changed.
TEST(LiveGeneratorTest, ACallSeesAndChangesTheCallersRegisters) {
    HandMod mod;
    const std::uint32_t callee = kHandBase + 4 * 12;
    mod.add_function({addiu(sp, sp, -8), sw(ra, 0, sp), addiu(s0, zero, 40), addu(a0, a0, a1), jal(callee),
                      addiu(t0, zero, 5),  // delay slot
                      addu(v0, v0, t0), addu(v1, a1, s0), lw(ra, 0, sp), addiu(t1, t1, 1), jr(ra), addiu(sp, sp, 8)});
    mod.add_function({addu(v0, a0, s0), addu(t0, t0, t0), addiu(a1, a1, 1000), addiu(s0, s0, 2), jr(ra), nop});
    Loaded loaded;
    load_hand_mod(loaded, mod);
    GuestCpuContext ctx = fresh_context();
    const std::uint64_t stack = ctx.r[sp];
    ctx.r[a0] = 1;
    ctx.r[a1] = 2;
    ctx.r[t1] = 7;
    call(loaded, 0, ctx);
    EXPECT_EQ(ctx.r[v0], 1u + 2u + 40u + 10u);  // a0 + a1 + s0, then the doubled t0
    EXPECT_EQ(ctx.r[t0], 10u);
    EXPECT_EQ(ctx.r[a1], 1002u);
    EXPECT_EQ(ctx.r[s0], 42u);
    EXPECT_EQ(ctx.r[v1], 1002u + 42u);
    EXPECT_EQ(ctx.r[t1], 8u);
    EXPECT_EQ(ctx.r[sp], stack);
}

// A function that calls itself runs its own calls with the registers in host
// registers; every level's changes reach the caller, the stack and the context.
TEST(LiveGeneratorTest, ARecursiveFunctionKeepsEveryLevelsRegisterChanges) {
    HandMod mod;
    mod.add_function({addiu(sp, sp, -8), sw(ra, 0, sp), beq(a0, zero, 5), addiu(t2, t2, 3),  // delay slot, on every level
                      addiu(a0, a0, -1), jal(kHandBase), addu(v0, v0, a0),                   // delay slot: before the call
                      addiu(s0, s0, 10),
                      /* end: */ lw(ra, 0, sp), addiu(t9, t9, 1), jr(ra), addiu(sp, sp, 8)});
    Loaded loaded;
    load_hand_mod(loaded, mod);
    GuestCpuContext ctx = fresh_context();
    const std::uint64_t stack = ctx.r[sp];
    ctx.r[a0] = 4;
    call(loaded, 0, ctx);
    EXPECT_EQ(ctx.r[a0], 0u);
    EXPECT_EQ(ctx.r[v0], 3u + 2u + 1u + 0u);
    EXPECT_EQ(ctx.r[t2], 5u * 3u);
    EXPECT_EQ(ctx.r[s0], 4u * 10u);
    EXPECT_EQ(ctx.r[t9], 5u);
    EXPECT_EQ(ctx.r[sp], stack);
}

// A set-on-less-than right before a branch on its result against zero, in
// every form: the branch follows the comparison, and the result register
// holds 0 or 1 wherever it is read afterwards (and the caller's later write
// where it is not).
TEST(LiveGeneratorTest, ComparisonsFeedingABranchOnTheirResult) {
    struct Compare {
        const char* name;
        std::uint32_t word;
        std::function<bool(std::uint64_t, std::uint64_t)> holds;
    };
    const auto s = [](std::uint64_t v) { return static_cast<std::int64_t>(v); };
    const Compare compares[] = {
        {"slt", r_type(a0, a1, t0, 0, 0x2A), [&](std::uint64_t x, std::uint64_t y) { return s(x) < s(y); }},
        {"sltu", r_type(a0, a1, t0, 0, 0x2B), [](std::uint64_t x, std::uint64_t y) { return x < y; }},
        {"slti -2", i_type(10, a0, t0, -2), [&](std::uint64_t x, std::uint64_t) { return s(x) < -2; }},
        {"sltiu -2", i_type(11, a0, t0, -2), [](std::uint64_t x, std::uint64_t) { return x < sx(-2); }},
        {"slti 100", i_type(10, a0, t0, 100), [&](std::uint64_t x, std::uint64_t) { return s(x) < 100; }},
    };
    const std::pair<std::uint64_t, std::uint64_t> values[] = {
        {sx(-1), 1}, {1, sx(-1)}, {5, 5}, {sx32(0x80000000u), 3}, {sx(-3), sx(-2)}, {99, 100}, {sx(-2), 0}};
    for (const Compare& c : compares) {
        for (const bool on_zero : {true, false}) {
            for (const bool read_after : {true, false}) {
                SCOPED_TRACE(std::string(c.name) + (on_zero ? " beqz" : " bnez") + (read_after ? " read" : " rewritten"));
                HandRun h({c.word, on_zero ? beq(t0, zero, 2) : bne(t0, zero, 2), addiu(v0, zero, 1), addiu(v0, v0, 10),
                           /* target: */ read_after ? addu(v1, t0, zero) : addiu(t0, zero, 7)});
                for (const auto& [x, y] : values) {
                    GuestCpuContext ctx = fresh_context();
                    ctx.r[a0] = x;
                    ctx.r[a1] = y;
                    ctx.r[v1] = 1234;
                    h.run(ctx);
                    const bool holds = c.holds(x, y);
                    const bool taken = on_zero ? !holds : holds;
                    EXPECT_EQ(ctx.r[v0], taken ? 1u : 11u) << x << " " << y;
                    EXPECT_EQ(ctx.r[t0], read_after ? std::uint64_t{holds} : 7u) << x << " " << y;
                    EXPECT_EQ(ctx.r[v1], read_after ? std::uint64_t{holds} : 1234u) << x << " " << y;
                }
            }
        }
    }
}

// HI and LO belong to one call: every level of a recursive function reads
// back the product it formed before calling itself, whatever the deeper
// levels formed.
TEST(LiveGeneratorTest, EveryLevelOfARecursiveFunctionKeepsItsOwnHiAndLo) {
    HandMod mod;
    mod.add_function({addiu(sp, sp, -8), sw(ra, 0, sp), mult(a0, a0), beq(a0, zero, 5), nop, addiu(a0, a0, -1),
                      jal(kHandBase), nop, addiu(a0, a0, 1),
                      /* end: */ mflo(t0), addu(v0, v0, t0), lw(ra, 0, sp), jr(ra), addiu(sp, sp, 8)});
    Loaded loaded;
    load_hand_mod(loaded, mod);
    GuestCpuContext ctx = fresh_context();
    const std::uint64_t stack = ctx.r[sp];
    ctx.r[a0] = 3;
    ctx.r[v0] = 100;
    call(loaded, 0, ctx);
    EXPECT_EQ(ctx.r[v0], 100u + 9 + 4 + 1 + 0);
    EXPECT_EQ(ctx.r[t0], 9u);
    EXPECT_EQ(ctx.r[a0], 3u);
    EXPECT_EQ(ctx.r[sp], stack);
}

int g_native_calls = 0;
int g_misaligned_calls = 0;

// Native code called from translated code: it counts the calls that reach it
// with a stack the host's calling convention would not allow (its frame
// pointer is 16-byte aligned exactly when the caller's stack was).
void count_stack_alignment(std::uint8_t*, GuestCpuContext* c) {
    const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    g_native_calls++;
    if (frame % 16 != 0) g_misaligned_calls++;
    c->r[v1] += 1;
}

// A recursive function that calls out at every level, at odd and even depths
// alike, calls with the stack aligned as the host's calling convention wants.
TEST(LiveGeneratorTest, CallsOutOfARecursiveFunctionFindAnAlignedStackAtEveryDepth) {
    constexpr std::uint32_t native = kHandBase + 0x1000;
    HandMod mod;
    mod.add_function({addiu(sp, sp, -8), sw(ra, 0, sp), lui(t9, native >> 16), ori(t9, t9, native & 0xFFFF), jalr(ra, t9),
                      nop, beq(a0, zero, 4), nop, addiu(a0, a0, -1), jal(kHandBase), nop,
                      /* end: */ lw(ra, 0, sp), jr(ra), addiu(sp, sp, 8)});
    Loaded loaded;
    load_hand_mod(loaded, mod);
    loaded.by_vram[native] = &count_stack_alignment;
    g_native_calls = g_misaligned_calls = 0;
    GuestCpuContext ctx = fresh_context();
    ctx.r[a0] = 4;
    call(loaded, 0, ctx);
    EXPECT_EQ(g_native_calls, 5);
    EXPECT_EQ(g_misaligned_calls, 0);
    EXPECT_EQ(ctx.r[v1], 5u);
}

}  // namespace

namespace {

std::uint32_t ld(unsigned rt, std::int32_t off, unsigned base) { return mem_op(55, rt, off, base); }
std::uint32_t sd(unsigned rt, std::int32_t off, unsigned base) { return mem_op(63, rt, off, base); }

// A function that addresses its frame a lot reaches it through a host
// pointer: the frame is still plain guest memory, reached through pointers
// into it, shared with its callees and kept in guest word order.
TEST(LiveGeneratorTest, TheStackFrameIsGuestMemoryForCalleesAndPointers) {
    HandMod mod;
    const std::uint32_t callee = kHandBase + 4 * 17;
    mod.add_function({addiu(sp, sp, -32), sw(ra, 28, sp), sw(a0, 16, sp), sd(a1, 0, sp),
                      addiu(a0, sp, 16),            // a pointer into the frame
                      jal(callee), sw(a2, 20, sp),  // delay slot: stored before the call
                      lw(v0, 16, sp), ld(v1, 0, sp), lw(t0, 20, sp), lw(t1, 4, a0), lw(ra, 28, sp), jr(ra),
                      addiu(sp, sp, 32), nop, nop, nop});
    // The callee adds one to the word its argument points at, keeping the
    // pointer in a frame of its own.
    mod.add_function({addiu(sp, sp, -16), sw(a0, 8, sp), lw(t2, 0, a0), addiu(t2, t2, 1), sw(t2, 0, a0), lw(a0, 8, sp),
                      jr(ra), addiu(sp, sp, 16)});
    Loaded loaded;
    load_hand_mod(loaded, mod);
    GuestCpuContext ctx = fresh_context();
    const std::uint64_t stack = ctx.r[sp];
    ctx.r[a0] = 41;
    ctx.r[a1] = 0x0123456789ABCDEFull;
    ctx.r[a2] = sx32(0xF00DF00Du);
    call(loaded, 0, ctx);
    EXPECT_EQ(ctx.r[v0], 42u);
    EXPECT_EQ(ctx.r[v1], 0x0123456789ABCDEFull);
    EXPECT_EQ(ctx.r[t0], sx32(0xF00DF00Du));
    EXPECT_EQ(ctx.r[t1], sx32(0xF00DF00Du));
    EXPECT_EQ(ctx.r[sp], stack);
    const auto frame = static_cast<std::uint32_t>(stack) - 32;
    EXPECT_EQ(kestro::mem_u32_ref(rdram(), frame + 16), 42u);
    EXPECT_EQ(kestro::mem_u32_ref(rdram(), frame + 0), 0x01234567u);  // the high word first, as on the console
    EXPECT_EQ(kestro::mem_u32_ref(rdram(), frame + 4), 0x89ABCDEFu);
    EXPECT_EQ(kestro::mem_u32_ref(rdram(), frame + 20), 0xF00DF00Du);
}

// The stack pointer may move several times in a function, and a stack as
// close to the bottom of memory as a 16-bit offset reaches still works.
TEST(LiveGeneratorTest, AStackPointerMovedTwiceFindsBothFrames) {
    HandRun h({addiu(sp, sp, -8), sw(a0, 0, sp), sw(a1, 4, sp), addiu(sp, sp, -8), sw(a2, 0, sp), lw(v0, 8, sp),
               lw(v1, 12, sp), lw(t0, 0, sp), addiu(sp, sp, 16)});
    for (const std::uint32_t top : {kStackTop, 0x80008010u}) {
        SCOPED_TRACE(top);
        GuestCpuContext ctx = fresh_context();
        ctx.r[sp] = sx32(top);
        ctx.r[a0] = 1;
        ctx.r[a1] = 2;
        ctx.r[a2] = 3;
        h.run(ctx);
        EXPECT_EQ(ctx.r[v0], 1u);
        EXPECT_EQ(ctx.r[v1], 2u);
        EXPECT_EQ(ctx.r[t0], 3u);
        EXPECT_EQ(ctx.r[sp], sx32(top));
        EXPECT_EQ(kestro::mem_u32_ref(rdram(), top - 16), 3u);
    }
}

// A stack pointer within 32 KiB of either end of the guest address space
// could make sp + offset wrap; the program stops with a message instead of
// reaching memory outside the reservation.
TEST(LiveGeneratorDeathTest, AStackPointerAtTheEdgeOfTheAddressSpaceStopsTheProgram) {
    HandRun h({sw(a0, 0, sp), sw(a0, 4, sp), lw(v0, 0, sp)});
    for (const std::uint32_t top : {0x80000010u, 0x7FFFFFF0u}) {
        SCOPED_TRACE(top);
        char message[64];
        std::snprintf(message, sizeof message, "Stack pointer 0x%08X is outside guest memory", top);
        EXPECT_EXIT(
            {
                GuestCpuContext ctx = fresh_context();
                ctx.r[sp] = sx32(top);
                h.run(ctx);
            },
            ::testing::ExitedWithCode(1), message);
    }
}

// Thirteen registers live through a loop with helper calls (a doubleword
// multiply, an unaligned load) in it: more than the host registers that hold
// guest registers, so every kind of host register meets a helper call.
TEST(LiveGeneratorTest, RegistersSurviveHelperCallsInEveryHostRegister) {
    const unsigned t3 = 11, s1 = 17;
    std::uint8_t* mem = rdram();
    const std::uint32_t data = 0x80002000u;
    for (std::uint32_t i = 0; i < 8; i++) kestro::mem_u8_ref(mem, data + i) = static_cast<std::uint8_t>(0x81 + i);
    HandRun h({/* loop: */ special(a1, a2, 0, 0, 0x1D), mflo(t0), addu(a3, a3, t1), mem_op(34, t2, 1, a0),
               mem_op(38, t2, 4, a0), addu(s0, s0, gp), addu(t9, t9, s8), addu(t3, t3, s1), addiu(v0, v0, -1),
               bne(v0, zero, -10), addu(v1, v1, a1)});
    GuestCpuContext ctx = fresh_context();
    const std::uint64_t in[32] = {0,
                                  0,
                                  3,
                                  1000,
                                  sx32(data),
                                  0x100000001ull,
                                  0x300000005ull,
                                  7,
                                  0,
                                  11,
                                  0,
                                  13,
                                  0,
                                  0,
                                  0,
                                  0,
                                  17,
                                  19,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  23,
                                  0,
                                  0,
                                  29,
                                  0,
                                  31,
                                  0};
    for (unsigned n = 1; n < 32; n++) {
        if (n != sp && n != ra) ctx.r[n] = in[n];
    }
    h.run(ctx);
    EXPECT_EQ(ctx.r[v0], 0u);
    EXPECT_EQ(ctx.r[v1], 1000u + 3 * 1u);                   // addu reads a1's low word
    EXPECT_EQ(ctx.r[t0], 0x100000001ull * 0x300000005ull);  // LO of the doubleword product
    EXPECT_EQ(ctx.r[a3], 7u + 3 * 11u);
    EXPECT_EQ(ctx.r[t2], sx32(0x82838485u));  // the unaligned word at data + 1
    EXPECT_EQ(ctx.r[s0], 17u + 3 * 29u);
    EXPECT_EQ(ctx.r[t9], 23u + 3 * 31u);
    EXPECT_EQ(ctx.r[t3], 13u + 3 * 19u);
    for (const unsigned n : std::initializer_list<unsigned>{a0, a1, a2, t1, gp, s8, s1}) EXPECT_EQ(ctx.r[n], in[n]) << n;
}

// A register the caller writes again after a call on every path need not be
// read back from the context, but one it reads, or writes on one path only,
// must show what the callee left; likewise at the entry for the values the
// caller passed in.
TEST(LiveGeneratorTest, RegistersAfterCallsAndAtTheEntryFollowEveryPath) {
    const unsigned t3 = 11;
    HandMod mod;
    const std::uint32_t callee = kHandBase + 4 * 12;
    mod.add_function({addiu(sp, sp, -8), sw(ra, 0, sp), addiu(t1, zero, 5), jal(callee),
                      addiu(t2, zero, 1),                    // delay slot; the callee adds 100
                      addu(t2, t2, t2),                      // read after the call
                      beq(a0, zero, 2), addiu(t0, zero, 3),  // delay slot: written again on both paths
                      addiu(t3, zero, 4),                    // written again on one path only
                      lw(ra, 0, sp), jr(ra), addiu(sp, sp, 8)});
    mod.add_function({addiu(t2, t2, 100), addiu(t0, zero, 50), addiu(t3, zero, 60), jr(ra), addiu(v0, zero, 70)});
    // v0 is read before it is written on one path only; t0 on none.
    mod.add_function(
        {addiu(t0, zero, 1), beq(a0, zero, 2), addu(t1, t0, t0), addiu(v0, zero, 9), addu(v1, v0, zero), jr(ra), nop});
    Loaded loaded;
    load_hand_mod(loaded, mod);
    for (const std::uint64_t path : {0u, 1u}) {
        SCOPED_TRACE(path);
        GuestCpuContext ctx = fresh_context();
        ctx.r[a0] = path;
        ctx.r[t3] = 1234;
        call(loaded, 0, ctx);
        EXPECT_EQ(ctx.r[t1], 5u);
        EXPECT_EQ(ctx.r[t2], 202u);
        EXPECT_EQ(ctx.r[t0], 3u);
        EXPECT_EQ(ctx.r[t3], path ? 4u : 60u);
        EXPECT_EQ(ctx.r[v0], 70u);

        ctx = fresh_context();
        ctx.r[a0] = path;
        ctx.r[v0] = 77;
        ctx.r[t0] = 88;
        call(loaded, 2, ctx);
        EXPECT_EQ(ctx.r[t0], 1u);
        EXPECT_EQ(ctx.r[t1], 2u);
        EXPECT_EQ(ctx.r[v0], path ? 9u : 77u);
        EXPECT_EQ(ctx.r[v1], path ? 9u : 77u);
    }
}

// A register that a caller still reads after a call, on any path (around a
// loop's back edge, on the path a branch skips, in a likely branch's delay
// slot, in one case of a switch, after a helper call), shows what the callee
// left; one written before it is read on every path shows the caller's write
// alone, and a callee that reads a register its caller writes only after the
// call sees the value the caller was given. The whole register file is
// compared, so a stale host register written back anywhere shows up. The
// callee is function 0 at kHandBase: t0 += 100, v0 = t0, t1 = 50, t2 = 60,
// v1 = 80, and first it doubles a few registers of its own, which then fill
// the host registers it need not preserve.
TEST(LiveGeneratorTest, RegistersLiveAfterCallsAndBranchesSurviveAndDeadOnesAreRewritten) {
    const unsigned t3 = 11, s1 = 17;
    const unsigned scratch[] = {a1, a3, 12, 13, 14, 15};
    std::vector<std::uint32_t> callee;
    for (const unsigned n : scratch) {
        callee.push_back(addiu(n, zero, static_cast<std::int32_t>(n)));
        callee.push_back(addu(n, n, n));
    }
    callee.insert(callee.end(), {addiu(t0, t0, 100), addiu(t1, zero, 50), addiu(t2, zero, 60), addiu(v1, zero, 80), jr(ra),
                                 addu(v0, t0, zero)});
    const std::uint32_t caller_base = kHandBase + 4 * static_cast<std::uint32_t>(callee.size());
    const auto framed = [](std::vector<std::uint32_t> body) {
        body.insert(body.begin(), {addiu(sp, sp, -8), sw(ra, 0, sp)});
        body.insert(body.end(), {lw(ra, 0, sp), jr(ra), addiu(sp, sp, 8)});
        return body;
    };
    using Registers = std::uint64_t[32];
    const auto called = [&](Registers& r) {
        for (const unsigned n : scratch) r[n] = 2 * n;
        r[t0] += 100;
        r[v0] = r[t0];
        r[t1] = 50;
        r[t2] = 60;
        r[v1] = 80;
    };
    // After the call, a switch on a0 through a table at image offset 0x100:
    // case 0 reads the callee's t1 and t2, case 1 the caller's t3 from the
    // delay slot, case 2 writes t1 before reading it.
    const std::vector<std::uint32_t> switch_caller =
        framed({jal(kHandBase), addiu(t3, zero, 5), lui(v0, kHandBase >> 16), sll(a2, a0, 2), addu(v0, v0, a2),
                lw(v0, 0x100, v0), jr(v0), nop,
                /* case 0: */ addu(v0, t1, t2), b(6), nop,
                /* case 1: */ addu(v0, t3, zero), b(3), nop,
                /* case 2: */ addiu(t1, zero, 7), addu(v0, t1, a0)});
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> switch_table = {
        {0x100, caller_base + 4 * 10}, {0x104, caller_base + 4 * 13}, {0x108, caller_base + 4 * 16}};
    // The likely branch's delay slot reads the callee's t0 and t1 when taken;
    // the path it skips reads the callee's t2 and v0, which the target writes.
    const std::vector<std::uint32_t> likely_caller = framed({jal(kHandBase), nop, beql(a0, zero, 2), addu(v1, t0, t1),
                                                             addu(v1, t2, v0), addiu(t2, zero, 5), addiu(v0, zero, 6)});
    // A doubleword multiply (a helper call) with more registers live across
    // it than the host registers it leaves alone; t0 and t1 are written after
    // it before any read, t2 changes after it on one path only.
    const std::vector<std::uint32_t> helper_caller = {special(a1, a3, 0, 0, 0x1D),
                                                      mflo(t0),
                                                      addiu(t1, zero, 3),
                                                      addu(v0, t0, t1),
                                                      addu(v1, s0, s1),
                                                      addu(t3, a1, a3),
                                                      beq(a0, zero, 2),
                                                      addiu(gp, gp, 1),
                                                      addu(t2, t2, a1),
                                                      jr(ra),
                                                      addu(s8, s8, gp)};
    const auto helped = [](Registers& r) {
        r[t0] = 42;
        r[t1] = 3;
        r[v0] = 45;
        r[v1] = r[s0] + r[s1];
        r[t3] = 13;
        r[gp] += 1;
        r[s8] += r[gp];
    };
    struct Case {
        const char* name;
        std::vector<std::uint32_t> caller;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> table;  // image offset, word
        std::vector<std::pair<unsigned, std::uint64_t>> in;          // over the default inputs
        std::function<void(Registers&)> effect;                      // from the inputs to the outputs
    };
    const std::vector<Case> cases = {
        // t0 is read at the loop's head only, each time as the callee left
        // it, and written after the loop.
        {"live around a loop's back edge",
         framed({addiu(s0, zero, 3), addiu(t3, zero, 0), /* loop: */ addu(t3, t3, t0), jal(kHandBase), nop,
                 addiu(s0, s0, -1), bne(s0, zero, -5), nop, addiu(t0, zero, 7)}),
         {},
         {},
         [&](Registers& r) {
             const std::uint64_t first = r[t0];
             for (int i = 0; i < 3; i++) called(r);
             r[t3] = 3 * first + 300;
             r[s0] = 0;
             r[t0] = 7;
         }},
        {"live into one case of a switch, case 0",
         switch_caller,
         switch_table,
         {{a0, 0}},
         [&](Registers& r) {
             called(r);
             r[t3] = 5;
             r[a2] = 0;
             r[v0] = 50 + 60;
         }},
        {"live into one case of a switch, case 1",
         switch_caller,
         switch_table,
         {{a0, 1}},
         [&](Registers& r) {
             called(r);
             r[t3] = 5;
             r[a2] = 4;
             r[v0] = 5;
         }},
        {"live into one case of a switch, case 2",
         switch_caller,
         switch_table,
         {{a0, 2}},
         [&](Registers& r) {
             called(r);
             r[t3] = 5;
             r[a2] = 8;
             r[t1] = 7;
             r[v0] = 9;
         }},
        {"a likely branch taken",
         likely_caller,
         {},
         {{a0, 0}},
         [&](Registers& r) {
             called(r);
             r[v1] = r[t0] + 50;
             r[t2] = 5;
             r[v0] = 6;
         }},
        {"a likely branch not taken",
         likely_caller,
         {},
         {{a0, 1}},
         [&](Registers& r) {
             called(r);
             r[v1] = 60 + r[v0];
             r[t2] = 5;
             r[v0] = 6;
         }},
        // A call through a register: t9 and the delay slot's t3 are read
        // after it; t0, which the callee reads, is written only after it.
        {"live across a call through a register",
         framed({lui(t9, kHandBase >> 16), jalr(ra, t9), addiu(t3, t3, 1), addu(v0, v0, t9), addu(s1, s1, t3),
                 addiu(t0, zero, 3)}),
         {},
         {},
         [&](Registers& r) {
             r[t3] += 1;
             called(r);
             r[t9] = sx32(kHandBase);
             r[v0] = sx32(kHandBase + static_cast<std::uint32_t>(r[v0]));
             r[s1] += r[t3];
             r[t0] = 3;
         }},
        {"live across a helper call, the changing path",
         helper_caller,
         {},
         {{a0, 1}, {a1, 6}, {a3, 7}},
         [&](Registers& r) {
             helped(r);
             r[t2] += 6;
         }},
        {"live across a helper call, the other path", helper_caller, {}, {{a0, 0}, {a1, 6}, {a3, 7}}, helped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandMod mod;
        mod.add_function(callee);
        mod.add_function(c.caller);
        for (const auto& [offset, word] : c.table) mod.put_word(offset, word);
        Loaded loaded;
        load_hand_mod(loaded, mod);
        GuestCpuContext ctx = fresh_context();
        for (unsigned n = 1; n < 32; n++) {
            if (n != sp) ctx.r[n] = 0x1000 + n;
        }
        for (const auto& [n, v] : c.in) ctx.r[n] = v;
        Registers want;
        std::memcpy(want, ctx.r, sizeof want);
        c.effect(want);
        call(loaded, 1, ctx);
        for (unsigned n = 0; n < 32; n++) EXPECT_EQ(ctx.r[n], want[n]) << "register " << n;
    }
}

// Every floating unary kind the operation tables use, against its rule: the
// host's arithmetic, the current rounding mode for cvt.w and cvt.l (nearest
// here), halfway cases away from zero for round, and integer results that
// saturate (NaN gives 0).
TEST(LiveGeneratorTest, FloatingUnaryKindsFollowTheirRules) {
    constexpr std::uint32_t S = 16, D = 17, W = 20, L = 21;
    const auto fs = [](float x) {
        std::uint32_t b;
        std::memcpy(&b, &x, 4);
        return std::uint64_t{b};
    };
    const auto fd = [](double x) {
        std::uint64_t b;
        std::memcpy(&b, &x, 8);
        return b;
    };
    const auto w = [](std::int32_t x) { return std::uint64_t{static_cast<std::uint32_t>(x)}; };
    const auto l = [](std::int64_t x) { return static_cast<std::uint64_t>(x); };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr std::int32_t wmax = std::numeric_limits<std::int32_t>::max(), wmin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t lmax = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* name;
        std::uint32_t fmt, funct;
        std::uint64_t in, want;
        bool wide;  // a 64-bit result; otherwise the low 32 bits of the slot
    };
    const Case cases[] = {
        {"neg.s", S, 0x07, fs(1.5f), fs(-1.5f), false},
        {"abs.s", S, 0x05, fs(-2.0f), fs(2.0f), false},
        {"neg.d", D, 0x07, fd(0.25), fd(-0.25), true},
        {"abs.d", D, 0x05, fd(-1e300), fd(1e300), true},
        {"sqrt.s", S, 0x04, fs(2.25f), fs(1.5f), false},
        {"sqrt.d", D, 0x04, fd(2.0), fd(std::sqrt(2.0)), true},
        {"cvt.s.w", W, 0x20, w(-7), fs(-7.0f), false},
        {"cvt.d.w", W, 0x21, w(wmin), fd(-2147483648.0), true},
        {"cvt.s.l", L, 0x20, l(std::int64_t{1} << 40), fs(1099511627776.0f), false},
        {"cvt.d.l", L, 0x21, l(-3), fd(-3.0), true},
        {"cvt.d.s", S, 0x21, fs(0.1f), fd(static_cast<double>(0.1f)), true},
        {"cvt.s.d", D, 0x20, fd(0.1), fs(static_cast<float>(0.1)), false},
        {"cvt.w.s halfway to even", S, 0x24, fs(2.5f), w(2), false},
        {"cvt.w.d", D, 0x24, fd(-3.5), w(-4), false},
        {"cvt.w.s below the range", S, 0x24, fs(-3e9f), w(wmin), false},
        {"cvt.l.s", S, 0x25, fs(1e10f), l(10000000000), true},
        {"cvt.l.d", D, 0x25, fd(-2.5), l(-2), true},
        {"cvt.l.d above the range", D, 0x25, fd(1e19), l(lmax), true},
        {"trunc.w.s", S, 0x0D, fs(-2.7f), w(-2), false},
        {"trunc.w.d NaN", D, 0x0D, fd(nan), w(0), false},
        {"round.w.s halfway away from zero", S, 0x0C, fs(2.5f), w(3), false},
        {"round.w.d", D, 0x0C, fd(-0.4), w(0), false},
        {"ceil.w.s", S, 0x0E, fs(-2.5f), w(-2), false},
        {"ceil.w.d above the range", D, 0x0E, fd(3e9), w(wmax), false},
        {"floor.w.d", D, 0x0F, fd(-2.1), w(-3), false},
        {"floor.w.s above the range", S, 0x0F, fs(3e9f), w(wmax), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandRun h({cop1(c.fmt, 0, 12, 0, c.funct)});
        GuestCpuContext ctx = fresh_context();
        ctx.f[0] = 0xA5A5A5A5A5A5A5A5ull;
        ctx.f[12] = c.in;
        h.run(ctx);
        if (c.wide) EXPECT_EQ(ctx.f[0], c.want);
        else EXPECT_EQ(ctx.f[0] & 0xFFFFFFFFu, c.want);
    }
}

}  // namespace

namespace {

std::uint32_t bgtz(unsigned rs, std::int32_t off) { return i_type(7, rs, 0, off); }

// Mods laid out as a compiler lays them out, run from their first listed
// function: the branch targets and the ends of functions decide the result.
TEST(LiveGeneratorTest, LabelsAndFunctionEndsFollowTheLayout) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::uint32_t>> functions;
        std::size_t entry;
        std::uint64_t a0_in, a1_in, v0;
    };
    const Case cases[] = {
        // GCC -O2 of: noinline int helper(int x) { return x + 1000; }
        // int f(int x, int n) { do x = x * 3 + 1; while (--n > 0); return helper(x); }
        // f loops back to its first instruction and tail-calls the helper
        // below it: the loop's label belongs to f's start.
        {"a loop to the first instruction with a tail call below it",
         {{jr(ra), addiu(v0, a0, 1000)},
          {sll(v0, a0, 1), addu(a0, v0, a0), addiu(a1, a1, -1), bgtz(a1, -4), addiu(a0, a0, 1), j(kHandBase), nop}},
         1,
         0,
         10,
         0x773C},
        {"the same with the helper above it",
         {{sll(v0, a0, 1), addu(a0, v0, a0), addiu(a1, a1, -1), bgtz(a1, -4), addiu(a0, a0, 1), j(kHandBase + 28), nop},
          {jr(ra), addiu(v0, a0, 1000)}},
         0,
         0,
         10,
         0x773C},
        // A function whose last instruction is no return runs on into the
        // next one, as on the console.
        {"falling into the next function", {{addiu(v0, a0, 1)}, {jr(ra), addiu(v0, v0, 2)}}, 0, 40, 0, 43},
        {"a branch past a return to the end falls into the next function",
         {{beq(a0, zero, 2), addiu(v0, zero, 5), jr(ra), nop}, {jr(ra), addiu(v0, v0, 2)}},
         0,
         0,
         0,
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandMod mod;
        for (const auto& f : c.functions) mod.add_function(f);
        Loaded l;
        l.ctx = mod.ctx;
        testing::internal::CaptureStdout();
        load(l, mod.ctx.rom);
        testing::internal::GetCapturedStdout();
        GuestCpuContext ctx = fresh_context();
        ctx.r[a0] = c.a0_in;
        ctx.r[a1] = c.a1_in;
        call(l, c.entry, ctx);
        EXPECT_EQ(ctx.r[v0], c.v0);
    }
}

TEST(LiveGeneratorDeathTest, RunningPastTheLastFunctionOfASectionIsAFatalReportNamingIt) {
    HandMod mod;
    mod.add_function({jr(ra), nop});
    mod.add_function({beq(a0, zero, 2), nop, jr(ra), addiu(v0, zero, 1)});
    Loaded l;
    l.ctx = mod.ctx;
    testing::internal::CaptureStderr();
    load(l, mod.ctx.rom);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Warn] Function mod_func_1 can run past its end (0x81000018)\n");
    GuestCpuContext ctx = fresh_context();
    ctx.r[a0] = 1;
    call(l, 1, ctx);
    EXPECT_EQ(ctx.r[v0], 1u);
    EXPECT_EXIT(
        {
            GuestCpuContext c = fresh_context();
            call(l, 1, c);
        },
        ::testing::ExitedWithCode(1), "Mod code ran past the end of mod_func_1 at 0x81000018\n");
}

}  // namespace

namespace {

std::uint32_t g_import_calls = 0;
void count_import(std::uint8_t*, GuestCpuContext* c) {
    g_import_calls++;
    c->r[v0] += 1;
}
void add_hundred(std::uint8_t*, GuestCpuContext* c) { c->r[v0] += 100; }

SymbolReloc call_reloc(std::uint32_t address, std::uint16_t section, std::uint32_t symbol, std::uint32_t offset) {
    SymbolReloc r;
    r.address = address;
    r.type = 4;
    r.target_section = section;
    r.symbol_index = symbol;
    r.target_offset = offset;
    r.reference_symbol = true;
    return r;
}

// Whether the mapping that holds the address may be written, from
// /proc/self/maps.
bool writable(const void* address) {
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps) return true;
    char line[512];
    bool result = true;
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long long from = 0, to = 0;
        char perms[5] = {};
        if (std::sscanf(line, "%llx-%llx %4s", &from, &to, perms) == 3 && at >= from && at < to) {
            result = perms[1] == 'w';
            break;
        }
    }
    std::fclose(maps);
    return result;
}

// Calls of imports and of game functions go through slots that are pointed
// at their targets after translation, also after the code first ran; the
// code's pages stay read and execute only.
TEST(LiveGeneratorTest, CallSitesArePointedAtTheirTargetsWithoutWritingTheCode) {
    HandMod mod;
    mod.add_function({addiu(v0, zero, 0), jal(0x8F000000u), nop, jal(0x8F000000u), nop, jal(0x80100020u), nop, jr(ra), nop});
    mod.add_reloc(call_reloc(kHandBase + 4, ImportSectionIndex, 0, 0));
    mod.add_reloc(call_reloc(kHandBase + 12, ImportSectionIndex, 0, 0));
    mod.add_reloc(call_reloc(kHandBase + 20, 0, 0, 0x20));
    Loaded l;
    l.ctx = mod.ctx;
    load(l, mod.ctx.rom);
    EXPECT_EQ(l.out.import_sites.count(0), 2u);
    ASSERT_EQ(live_output_reference_count(l.out), 1u);
    EXPECT_EQ(live_output_reference_key(l.out, 0), std::uint64_t{0} | (std::uint64_t{0x20} << 32));

    live_output_set_import(l.out, 0, count_import);
    live_output_set_reference(l.out, 0, count_import);
    g_import_calls = 0;
    GuestCpuContext c = fresh_context();
    call(l, 0, c);
    EXPECT_EQ(g_import_calls, 3u);
    EXPECT_EQ(c.r[v0], 3u);

    live_output_set_reference(l.out, 0, add_hundred);
    c = fresh_context();
    call(l, 0, c);
    EXPECT_EQ(c.r[v0], 102u);
    EXPECT_FALSE(writable(reinterpret_cast<const void*>(l.out.functions[0])));
}

TEST(LiveGeneratorDeathTest, ACallSiteNobodyPointedEndsTheProgram) {
    HandMod mod;
    mod.add_function({jal(0x8F000000u), nop, jr(ra), nop});
    mod.add_reloc(call_reloc(kHandBase, ImportSectionIndex, 0, 0));
    Loaded l;
    l.ctx = mod.ctx;
    load(l, mod.ctx.rom);
    EXPECT_EXIT(
        {
            GuestCpuContext c = fresh_context();
            call(l, 0, c);
        },
        ::testing::ExitedWithCode(1), "never bound");
}

std::uint64_t g_constant = 0;
void takes_constant(std::uint8_t*, GuestCpuContext* c, std::uint64_t constant) {
    g_constant = constant;
    c->r[v0] = constant * 2;
}

TEST(LiveGeneratorTest, AnExportTrampolineHandsOnItsConstant) {
    ExecutableCode code = make_export_trampoline(takes_constant, 21);
    ASSERT_NE(code.entry, nullptr);
    GuestCpuContext c = fresh_context();
    code.entry(rdram(), &c);
    EXPECT_EQ(g_constant, 21u);
    EXPECT_EQ(c.r[v0], 42u);
    executable_code_release(code);
    EXPECT_EQ(code.entry, nullptr);
    EXPECT_EQ(code.block, nullptr);
}

}  // namespace

// The unwinder's lookup of a code address's frame record (libgcc).
extern "C" const void* _Unwind_Find_FDE(const void* pc, void* bases);

namespace {

struct ThreadEnds {};
void throws_thread_end(std::uint8_t*, GuestCpuContext*) { throw ThreadEnds{}; }

// A console thread ends by an exception thrown from the runtime, through
// whatever translated frames are on its stack: a recursive function (entry
// and inner body) calling a function of the block calling an import that
// throws. Once the block is released no record of it remains.
TEST(LiveGeneratorTest, AnExceptionFromANativeCallPassesTranslatedFrames) {
    HandMod mod;
    // 0: a0 == 0 ? call 1 : recurse with a0 - 1.   1: calls the import.
    mod.add_function({addiu(sp, sp, -16), sw(ra, 12, sp), bne(a0, zero, 5), addiu(a0, a0, -1), jal(kHandBase + 52), nop,
                      b(3), nop, jal(kHandBase), nop, mem_op(35, ra, 12, sp), jr(ra), addiu(sp, sp, 16)});
    mod.add_function(
        {addiu(sp, sp, -16), sw(ra, 12, sp), jal(0x8F000000u), nop, mem_op(35, ra, 12, sp), jr(ra), addiu(sp, sp, 16)});
    mod.add_reloc(call_reloc(kHandBase + 52 + 8, ImportSectionIndex, 0, 0));
    ASSERT_EQ(mod.ctx.functions[1].vram, kHandBase + 52);
    Loaded l;
    l.ctx = mod.ctx;
    load(l, mod.ctx.rom);
    live_output_set_import(l.out, 0, throws_thread_end);
    for (const std::uint64_t depth : {0u, 3u}) {
        SCOPED_TRACE(depth);
        bool caught = false;
        try {
            GuestCpuContext c = fresh_context();
            c.r[a0] = depth;
            call(l, 0, c);
        } catch (const ThreadEnds&) {
            caught = true;
        }
        EXPECT_TRUE(caught);
    }
    const void* code = reinterpret_cast<const void*>(l.out.functions[1]);
    void* bases[3];
    EXPECT_NE(_Unwind_Find_FDE(static_cast<const std::uint8_t*>(code) + 8, bases), nullptr);
    l.out = {};
    EXPECT_EQ(_Unwind_Find_FDE(static_cast<const std::uint8_t*>(code) + 8, bases), nullptr);
}

}  // namespace

namespace {

// The generator driven directly, as the front end would.
TEST(LiveGeneratorTest, ABlockWithoutCallsHasOneAddressPerFunction) {
    SymbolContext ctx;
    LiveGeneratorInputs in;
    LiveGenerator gen(3, in);
    for (std::size_t i = 0; i < 3; i++) {
        gen.gen_function_begin("f" + std::to_string(i), i);
        gen.gen_return(ctx, i);
        gen.gen_function_end();
    }
    LiveGeneratorOutput out = gen.finish();
    ASSERT_TRUE(out.good);
    EXPECT_NE(out.code, nullptr);
    ASSERT_EQ(out.functions.size(), 3u);
    EXPECT_NE(out.functions[0], out.functions[1]);
    EXPECT_NE(out.functions[1], out.functions[2]);
    EXPECT_NE(out.functions[2], nullptr);
}

TEST(LiveGeneratorTest, ACallOfAFunctionNeverBegunFailsTheOutput) {
    SymbolContext ctx;
    LiveGeneratorInputs in;
    LiveGenerator gen(2, in);
    gen.gen_function_begin("f0", 0);
    gen.gen_call_function(ctx, 1);
    gen.gen_return(ctx, 0);
    gen.gen_function_end();
    const LiveGeneratorOutput out = gen.finish();
    EXPECT_FALSE(out.good);
    EXPECT_EQ(out.code, nullptr);
}

// A switch of the first of two functions names that function when its index
// is out of range.
TEST(LiveGeneratorDeathTest, AnOutOfRangeSwitchNamesTheFunctionThatHoldsIt) {
    HandMod mod;
    mod.add_function({lui(v0, 0x8100), sll(t0, a0, 2), addu(v0, v0, t0), mem_op(35, v0, 0x100, v0), jr(v0), nop,
                      addiu(v0, zero, 10), jr(ra), nop, addiu(v0, zero, 11), jr(ra), nop});
    mod.add_function({jr(ra), nop});
    mod.put_word(0x100, kHandBase + 0x18);
    mod.put_word(0x104, kHandBase + 0x24);
    mod.put_word(0x108, 0);
    Loaded l;
    l.ctx = mod.ctx;
    load(l, mod.ctx.rom);
    EXPECT_EXIT(
        {
            // The report goes to standard output; the death test reads the error stream.
            dup2(2, 1);
            GuestCpuContext c = fresh_context();
            c.r[a0] = 2;
            call(l, 0, c);
        },
        ::testing::ExitedWithCode(1),
        "^Switch-case out of bounds in mod_func_0 at 0x81000010 for jump table at 0x81000100\n$");
}

}  // namespace
