#include "N64Kestro/live_generator.h"

#include <asmjit/x86.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <sstream>

namespace N64Kestro {

namespace x86 = asmjit::x86;
using asmjit::imm;
using asmjit::Label;

namespace {

// Host registers of a translated function: callee-saved, so they survive
// the calls it makes.
const x86::Gp kRdram = x86::rbx;  // guest memory base (guest 0x80000000)
const x86::Gp kCtx = x86::r12;
// The FPU condition flag, HI and LO live in the frame, below the saved registers.
const x86::Mem kCond = x86::qword_ptr(x86::rbp, -48);
const x86::Mem kHi = x86::qword_ptr(x86::rbp, -56);
const x86::Mem kLo = x86::qword_ptr(x86::rbp, -64);
// Below rbp: rbx, r12 and the callee-saved pins the function uses, then the
// three slots; rsp ends 16-byte aligned at rbp - 80 whatever was saved.
constexpr std::int32_t kFrameSize = 80;

// The host registers that hold a function's most used guest registers for the
// whole function, so that a value computed by one instruction reaches the next
// without a round trip through the context. The context is brought up to date
// before anything that may read it (calls of other functions, services, the
// return) and read back after anything that may change it; the registers that
// helper calls clobber are saved around them. The same guest registers stay in
// the same host registers at every label, so branches need nothing. rax, rcx
// and rdx stay free as scratch: argument registers of calls are pins too, so a
// call sets its arguments only once the pins are written back.
const x86::Gp kPinHosts[] = {x86::r13, x86::r14, x86::r15, x86::r8, x86::r9, x86::r10, x86::r11, x86::rsi, x86::rdi};
constexpr unsigned kPinCount = 9;
constexpr unsigned kCalleeSavedPins = 3;  // the first three survive calls

// A function that addresses its stack frame often keeps the host address of
// the guest stack pointer in r15 (given up as a pin), so that a word at
// sp + offset is one access. That equals the 32-bit address rule only while
// the stack pointer's offset into the reservation keeps 32 KiB from both of
// its ends (no 16-bit displacement can then wrap), so every write of the stack
// pointer checks that; a stack pointer that close to an end stops the program.
constexpr unsigned kStackBaseHost = 2;  // r15
constexpr unsigned kGuestSp = 29;
constexpr std::uint32_t kStackMargin = 0x8000;

struct PinPlan {
    std::int8_t host[32];   // index into kPinHosts, or -1: the guest register stays in the context
    std::uint32_t written;  // pinned guest registers the function writes
    std::uint32_t saved;    // callee-saved pin hosts (indices below kCalleeSavedPins) in use
    bool stack_base;        // kPinHosts[kStackBaseHost] holds the stack pointer's host address
    Label stack_fault;      // where a failed check of the stack pointer goes
    // The guest registers whose values are still read after the operation
    // being generated (at the entry: after the entry). A reload skips the
    // others: each is written before anything reads it, the context included.
    std::uint32_t live;
    PinPlan() { clear(); }
    void clear() {
        std::memset(host, -1, sizeof host);
        written = 0;
        saved = 0;
        stack_base = false;
        live = ~0u;
    }
    std::int32_t pushes() const { return 2 + std::popcount(saved); }
};

// DWARF numbers of the registers the unwind records name.
constexpr std::uint8_t kDwarfRbx = 3, kDwarfRbp = 6, kDwarfRsp = 7, kDwarfR12 = 12, kDwarfRip = 16;

constexpr std::int32_t kFprBase = 256;
constexpr std::int32_t kOddFprPointer = 528;

// ---- run-time helpers the generated code calls -------------------------------

// Conversions to integers: out of range saturates, NaN gives 0, as the
// hand-written game code converts.
template <typename Int, typename F>
Int saturate(F integral) {
    if (integral != integral) return 0;
    if (integral < static_cast<F>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
    if (integral >= -static_cast<F>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::max();
    return static_cast<Int>(integral);
}
std::int64_t cvt_w_s(float x) { return saturate<std::int32_t>(std::nearbyint(x)); }
std::int64_t cvt_w_d(double x) { return saturate<std::int32_t>(std::nearbyint(x)); }
std::int64_t cvt_l_s(float x) { return saturate<std::int64_t>(std::nearbyint(x)); }
std::int64_t cvt_l_d(double x) { return saturate<std::int64_t>(std::nearbyint(x)); }
std::int64_t trunc_w_s(float x) { return saturate<std::int32_t>(std::trunc(x)); }
std::int64_t trunc_w_d(double x) { return saturate<std::int32_t>(std::trunc(x)); }
std::int64_t trunc_l_s(float x) { return saturate<std::int64_t>(std::trunc(x)); }
std::int64_t trunc_l_d(double x) { return saturate<std::int64_t>(std::trunc(x)); }
std::int64_t round_w_s(float x) { return saturate<std::int32_t>(std::round(x)); }
std::int64_t round_w_d(double x) { return saturate<std::int32_t>(std::round(x)); }
std::int64_t round_l_s(float x) { return saturate<std::int64_t>(std::round(x)); }
std::int64_t round_l_d(double x) { return saturate<std::int64_t>(std::round(x)); }
std::int64_t ceil_w_s(float x) { return saturate<std::int32_t>(std::ceil(x)); }
std::int64_t ceil_w_d(double x) { return saturate<std::int32_t>(std::ceil(x)); }
std::int64_t ceil_l_s(float x) { return saturate<std::int64_t>(std::ceil(x)); }
std::int64_t ceil_l_d(double x) { return saturate<std::int64_t>(std::ceil(x)); }
std::int64_t floor_w_s(float x) { return saturate<std::int32_t>(std::floor(x)); }
std::int64_t floor_w_d(double x) { return saturate<std::int32_t>(std::floor(x)); }
std::int64_t floor_l_s(float x) { return saturate<std::int64_t>(std::floor(x)); }
std::int64_t floor_l_d(double x) { return saturate<std::int64_t>(std::floor(x)); }

// The guest rounding mode (nearest 0, toward zero 1, upward 2, downward 3) of
// this host thread; fesetround sets SSE and x87 alike.
std::int64_t fpu_mode_read() {
    switch (std::fegetround()) {
    case FE_TOWARDZERO: return 1;
    case FE_UPWARD: return 2;
    case FE_DOWNWARD: return 3;
    default: return 0;
    }
}
void fpu_mode_write(std::uint64_t value) {
    static const int modes[4] = {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD};
    std::fesetround(modes[value & 3]);
}

[[noreturn]] void stack_outside_memory(std::uint32_t sp) {
    std::fprintf(stderr, "Stack pointer 0x%08X is outside guest memory\n", sp);
    std::exit(1);
}

// ---- unwind records -------------------------------------------------------------

}  // namespace
}  // namespace N64Kestro

// The unwinder's registry of frame records made at run time (libgcc).
extern "C" void __register_frame(void* begin);
extern "C" void __deregister_frame(void* begin);

namespace N64Kestro {
namespace {

void put_uleb(std::vector<std::uint8_t>& out, std::uint64_t v) {
    do {
        std::uint8_t byte = v & 0x7F;
        v >>= 7;
        if (v) byte |= 0x80;
        out.push_back(byte);
    } while (v);
}
void put_bytes(std::vector<std::uint8_t>& out, std::uint64_t v, unsigned n) {
    for (unsigned i = 0; i < n; i++) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The call-frame program of one code range, in the DWARF rules.
class FrameProgram {
public:
    explicit FrameProgram(std::uint64_t begin) : at_(begin) {}
    void advance_to(std::uint64_t address) {
        const std::uint64_t delta = address - at_;
        at_ = address;
        if (delta == 0) return;
        if (delta < 0x40) {
            bytes.push_back(static_cast<std::uint8_t>(0x40 | delta));  // DW_CFA_advance_loc
        } else {
            bytes.push_back(0x04);  // DW_CFA_advance_loc4
            put_bytes(bytes, delta, 4);
        }
    }
    void cfa_offset(std::uint64_t offset) {
        bytes.push_back(0x0E);  // DW_CFA_def_cfa_offset
        put_uleb(bytes, offset);
    }
    void cfa_register(std::uint8_t reg) {
        bytes.push_back(0x0D);  // DW_CFA_def_cfa_register
        put_uleb(bytes, reg);
    }
    // The register is saved at CFA - 8 * slot.
    void saved(std::uint8_t reg, std::uint64_t slot) {
        bytes.push_back(static_cast<std::uint8_t>(0x80 | reg));  // DW_CFA_offset
        put_uleb(bytes, slot);
    }
    std::vector<std::uint8_t> bytes;

private:
    std::uint64_t at_;
};

struct FrameRange {
    std::uint64_t begin = 0, end = 0;
    std::vector<std::uint8_t> program;
};

void pad_to_8(std::vector<std::uint8_t>& out, std::size_t record_start) {
    while ((out.size() - record_start) % 8 != 0) out.push_back(0);  // DW_CFA_nop
}

// An .eh_frame section: one CIE (the state at a call's target: CFA = rsp + 8,
// the return address at CFA - 8), an FDE per range and the zero terminator.
std::vector<std::uint8_t> eh_frame(const std::vector<FrameRange>& ranges) {
    std::vector<std::uint8_t> out;
    put_bytes(out, 0, 4);  // length, below
    put_bytes(out, 0, 4);  // CIE id
    out.push_back(1);      // version
    out.insert(out.end(), {'z', 'R', 0});
    put_uleb(out, 1);     // code alignment
    out.push_back(0x78);  // data alignment -8
    put_uleb(out, kDwarfRip);
    put_uleb(out, 1);                             // augmentation data: the FDE pointers' encoding
    out.push_back(0);                             // absolute
    out.insert(out.end(), {0x0C, kDwarfRsp, 8});  // DW_CFA_def_cfa rsp 8
    out.insert(out.end(), {static_cast<std::uint8_t>(0x80 | kDwarfRip), 1});  // rip at CFA - 8
    pad_to_8(out, 4);
    const std::uint32_t cie_length = static_cast<std::uint32_t>(out.size() - 4);
    std::memcpy(out.data(), &cie_length, 4);
    for (const FrameRange& r : ranges) {
        const std::size_t start = out.size();
        put_bytes(out, 0, 4);          // length
        put_bytes(out, start + 4, 4);  // back to the CIE at 0
        put_bytes(out, r.begin, 8);
        put_bytes(out, r.end - r.begin, 8);
        put_uleb(out, 0);  // no augmentation data
        out.insert(out.end(), r.program.begin(), r.program.end());
        pad_to_8(out, start + 4);
        const std::uint32_t length = static_cast<std::uint32_t>(out.size() - start - 4);
        std::memcpy(out.data() + start, &length, 4);
    }
    put_bytes(out, 0, 4);
    return out;
}

// A runtime for one code block whose pages are never writable where they
// execute: the allocator maps the code twice, read-execute for running and
// read-write for writing it once.
std::shared_ptr<asmjit::JitRuntime> code_runtime() {
    asmjit::JitAllocator::CreateParams params;
    params.options = asmjit::JitAllocatorOptions::kUseDualMapping;
    return std::make_shared<asmjit::JitRuntime>(&params);
}

// What a call site of an import or a game function calls until the mod
// loader points it at its target.
[[noreturn]] void unresolved_call(std::uint8_t*, kestro::GuestCpuContext*) {
    kestro::show_error_message("Mod code called an import or game function that was never bound");
    std::exit(1);
}

[[noreturn]] void missing_syscall(std::uint32_t vram) {
    std::printf("Encountered syscall at original vram 0x%08X\n", vram);
    std::fflush(stdout);
    std::exit(1);
}

// The host address of a guest address: offset (address - 0x80000000) modulo
// 2^32, so that every access lands inside the guest reservation.
std::uint8_t* host(std::uint8_t* rdram, std::uint32_t address) { return rdram + (address - 0x80000000u); }

std::uint64_t read_unit(std::uint8_t* rdram, std::uint32_t address, unsigned unit) {
    if (unit == 4) {
        std::int32_t w;
        std::memcpy(&w, host(rdram, address), 4);
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(w));
    }
    std::uint64_t v;
    std::memcpy(&v, host(rdram, address), 8);
    return (v << 32) | (v >> 32);
}
void write_unit(std::uint8_t* rdram, std::uint32_t address, unsigned unit, std::uint64_t value) {
    if (unit == 4) {
        const auto w = static_cast<std::uint32_t>(value);
        std::memcpy(host(rdram, address), &w, 4);
        return;
    }
    const std::uint64_t v = (value << 32) | (value >> 32);
    std::memcpy(host(rdram, address), &v, 8);
}
std::uint64_t unit_mask(unsigned unit) { return unit == 4 ? 0xFFFFFFFFull : ~0ull; }

// lwl, lwr, ldl, ldr: `kind` bit 0 = right form, bit 1 = doubleword.
std::uint64_t partial_load(std::uint8_t* rdram, std::uint32_t address, std::uint64_t old, std::uint32_t kind) {
    const bool right = kind & 1;
    const unsigned unit = (kind & 2) ? 8 : 4, m = unit - 1;
    unsigned k = address & m;
    const std::uint64_t v0 = read_unit(rdram, address & ~m, unit);
    if (right) k = m - k;
    const unsigned s = 8 * k;
    std::uint64_t mask = right ? (unit_mask(unit) >> s) : ((unit_mask(unit) << s) & unit_mask(unit));
    if (unit == 4) mask = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(mask)));
    std::uint64_t v = right ? (v0 >> s) : (v0 << s);
    if (unit == 4 && !right) v = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(v)));
    return (v & mask) | (old & ~mask);
}

// swl, swr, sdl, sdr.
void partial_store(std::uint8_t* rdram, std::uint32_t address, std::uint64_t value, std::uint32_t kind) {
    const bool right = kind & 1;
    const unsigned unit = (kind & 2) ? 8 : 4, m = unit - 1;
    unsigned k = address & m;
    const std::uint64_t w = read_unit(rdram, address & ~m, unit);
    if (right) k = m - k;
    const unsigned s = 8 * k;
    const std::uint64_t v = right ? (value << s) : ((value & unit_mask(unit)) >> s);
    const std::uint64_t mask = right ? ((unit_mask(unit) << s) & unit_mask(unit)) : (unit_mask(unit) >> s);
    write_unit(rdram, address & ~m, unit, (v & mask) | (w & ~mask));
}

struct HiLo {
    std::uint64_t lo, hi;
};

// The doubleword multiplies and divides.
HiLo muldiv(std::uint64_t a, std::uint64_t b, std::uint32_t id) {
    switch (static_cast<InstrId>(id)) {
    case InstrId::dmult: {
        const __int128 p = static_cast<__int128>(static_cast<std::int64_t>(a)) * static_cast<std::int64_t>(b);
        return {static_cast<std::uint64_t>(p), static_cast<std::uint64_t>(static_cast<unsigned __int128>(p) >> 64)};
    }
    case InstrId::dmultu: {
        const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
        return {static_cast<std::uint64_t>(p), static_cast<std::uint64_t>(p >> 64)};
    }
    case InstrId::ddiv: {
        const std::int64_t x = static_cast<std::int64_t>(a);
        std::int64_t y = static_cast<std::int64_t>(b);
        if (y == 0) return {x < 0 ? 1ull : ~0ull, a};
        if (x == std::numeric_limits<std::int64_t>::min() && y == -1) y = 1;
        return {static_cast<std::uint64_t>(x / y), static_cast<std::uint64_t>(x % y)};
    }
    case InstrId::ddivu:
        if (b == 0) return {~0ull, a};
        return {a / b, a % b};
    default: return {0, 0};
    }
}

// ---- operand kinds -------------------------------------------------------------

bool is_gpr(OperandKind k) { return k == OperandKind::Rd || k == OperandKind::Rs || k == OperandKind::Rt; }
bool is_word(OperandKind k) { return k == OperandKind::FdWord || k == OperandKind::FsWord || k == OperandKind::FtWord; }
bool is_word_high(OperandKind k) {
    return k == OperandKind::FdWordHigh || k == OperandKind::FsWordHigh || k == OperandKind::FtWordHigh;
}
bool is_single(OperandKind k) {
    return k == OperandKind::FdSingle || k == OperandKind::FsSingle || k == OperandKind::FtSingle;
}
bool is_double(OperandKind k) {
    return k == OperandKind::FdDouble || k == OperandKind::FsDouble || k == OperandKind::FtDouble;
}
bool is_raw(OperandKind k) { return k == OperandKind::FdRaw64 || k == OperandKind::FsRaw64 || k == OperandKind::FtRaw64; }
bool is_immediate(OperandKind k) { return k == OperandKind::Imm16Signed || k == OperandKind::Imm16Unsigned; }
bool word_sized_load(BinaryKind k) {
    return k == BinaryKind::LoadWord || k == BinaryKind::LoadWordUnsigned || k == BinaryKind::LoadDoubleword;
}
bool word_sized_store(StoreKind k) {
    return k == StoreKind::StoreWord || k == StoreKind::StoreFprWord || k == StoreKind::StoreDoubleword ||
           k == StoreKind::StoreFprDoubleword;
}
// The float-to-integer conversions that call a C function.
bool converts_through_helper(UnaryKind k) {
    using U = UnaryKind;
    return k == U::CvtWordFromSingle || k == U::CvtWordFromDouble || k == U::CvtLongFromSingle ||
           k == U::CvtLongFromDouble || k >= U::TruncWordFromSingle;
}

unsigned reg_of(OperandKind k, const InstructionOperands& o) {
    switch (k) {
    case OperandKind::Rd: return o.rd;
    case OperandKind::Rs: return o.rs;
    case OperandKind::Rt: return o.rt;
    case OperandKind::FdSingle:
    case OperandKind::FdDouble:
    case OperandKind::FdWord:
    case OperandKind::FdWordHigh:
    case OperandKind::FdRaw64: return o.fd;
    case OperandKind::FsSingle:
    case OperandKind::FsDouble:
    case OperandKind::FsWord:
    case OperandKind::FsWordHigh:
    case OperandKind::FsRaw64: return o.fs;
    default: return o.ft;
    }
}

x86::Mem gpr_mem(unsigned n) { return x86::qword_ptr(kCtx, static_cast<std::int32_t>(8 * n)); }
x86::Mem fpr_mem(unsigned n) { return x86::qword_ptr(kCtx, kFprBase + static_cast<std::int32_t>(8 * n)); }

}  // namespace

struct SwitchRecord {
    std::vector<std::string> labels;
    const void** array;
    Label exit;
    std::uint32_t jr_vram, table_vram;
};

struct LiveGeneratorState {
    asmjit::CodeHolder code;
    x86::Assembler* a = nullptr;
    std::unique_ptr<x86::Assembler> assembler;
    std::vector<Label> function_starts;
    std::vector<bool> function_started;
    std::string function_name;
    std::size_t function_index = 0;
    std::map<std::string, Label> labels;   // placed
    std::map<std::string, Label> pending;  // gotos waiting for their label
    std::vector<SwitchRecord> switches;    // of the current function
    std::vector<std::unique_ptr<const void*[]>> jump_tables;
    struct ArrayFill {
        const void** array;
        std::vector<Label> targets;
    };
    std::vector<ArrayFill> fills;
    std::vector<std::unique_ptr<char[]>> strings;
    bool branch_open = false;
    Label branch_end;
    struct Site {
        const void* const* slot;  // what the call goes through
        bool import;
        std::uint64_t key;
    };
    std::vector<Site> sites;
    std::vector<std::unique_ptr<const void*>> call_slots;
    // Where each function's frame is set up, for the unwind records.
    struct FrameRecord {
        Label start, after_push, after_mov;  // the entry's prologue
        std::vector<std::uint8_t> saved;     // registers pushed after rbp (DWARF numbers), in order
        bool split = false, frameless = false;
        Label body, body_after_push, body_after_mov;  // the inner body's prologue, when split
        Label end;
    };
    FrameRecord frame;
    std::vector<FrameRecord> frames;
    std::set<std::size_t> called;

    // A function's operations are gathered first and generated at its end,
    // once the guest registers it uses most are known.
    bool gathering = false;
    std::string gathered_name;
    std::size_t gathered_index = 0;
    std::vector<std::function<void()>> gathered;
    struct Use {
        std::uint8_t reg;
        std::uint32_t at;  // the gathered operation's position
    };
    std::vector<Use> uses;
    std::vector<std::uint32_t> stack_accesses;  // positions of word accesses at sp + offset
    std::uint32_t writes = 0;
    std::map<std::string, std::uint32_t> gathered_labels;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> loops;  // from a label to a jump back to it
    bool calls_out = false;  // anything that may clobber the host's caller-saved registers
    PinPlan pins;
    // A function that calls itself gets an inner body that its own calls
    // enter with the guest registers still in their host registers (the same
    // pins on both sides): no spill before such a call, no reload after it, no
    // saving of host registers. Its entry saves the host registers, loads the
    // pins, calls the body and writes the pins back.
    bool calls_itself = false;
    bool split = false;
    Label body;
    // A body that calls nothing but itself and never uses the condition, HI
    // and LO slots needs no frame: nothing it runs cares how its stack is
    // aligned.
    bool outside_calls = false;  // calls of anything but the function itself
    bool uses_slots = false;
    bool frameless = false;

    // How a gathered operation reads, writes and passes on control, for the
    // liveness of the guest registers.
    struct Flow {
        enum Kind : std::uint8_t {
            Next,         // falls through
            Call,         // falls through; whatever it calls may read any register
            Exit,         // leaves the function; the caller may read any register
            Goto,         // jumps to `targets`
            BranchOpen,   // falls through or jumps to the block's close
            BranchClose,  // falls through
            Switch,       // jumps to one of `targets`, or leaves
        };
        std::uint32_t use = 0, def = 0;
        Kind kind = Next;
        std::vector<std::string> targets;
        // The general register a branch tests against zero (beqz, bnez), or 0.
        std::uint8_t zero_test = 0;
    };
    std::vector<Flow> flows;  // one per gathered operation
    Flow next_flow;           // of the operation being gathered
    std::vector<std::uint32_t> live_out;

    // A comparison that sets a register only for the branch right after it
    // to test against zero: the branch takes the comparison's flags instead,
    // and the register is not even written when nothing reads it afterwards.
    struct Fusion {
        std::uint8_t reg = 0;  // the register the branch tests (0: none)
        bool write = true;     // the register is still read after the branch
        bool flags = false;    // the flags hold the comparison
        BinaryKind kind = BinaryKind::Equal;
        bool sign = false;
    };
    Fusion fusion;       // offered to the operation being generated
    Fusion fused_flags;  // left by it for the next one

    void note(unsigned n, bool write) {
        if (!gathering || n == 0 || n >= 32) return;
        uses.push_back({static_cast<std::uint8_t>(n), static_cast<std::uint32_t>(gathered.size())});
        if (write) {
            writes |= 1u << n;
            next_flow.def |= 1u << n;
        } else {
            next_flow.use |= 1u << n;
        }
    }
    void note_flow(Flow::Kind kind, std::vector<std::string> targets = {}) {
        next_flow.kind = kind;
        next_flow.targets = std::move(targets);
    }
    void note_call() {
        calls_out |= gathering;
        outside_calls |= gathering;
    }
    void note_slot(OperandKind k) {
        uses_slots |= gathering && (k == OperandKind::FpuCondition || k == OperandKind::Hi || k == OperandKind::Lo);
    }
    // A call of guest code or of a service that sees the whole context.
    void note_guest_call() {
        note_call();
        note_flow(Flow::Call);
    }
    void note_stack_access(unsigned base) {
        if (gathering && base == kGuestSp) stack_accesses.push_back(static_cast<std::uint32_t>(gathered.size()));
    }
    void note_label(const std::string& name) {
        if (gathering) gathered_labels.emplace(name, static_cast<std::uint32_t>(gathered.size()));
    }
    void note_goto(const std::string& name) {
        if (!gathering) return;
        if (const auto l = gathered_labels.find(name); l != gathered_labels.end())
            loops.emplace_back(l->second, static_cast<std::uint32_t>(gathered.size()));
    }
    void note(OperandKind k, const InstructionOperands& o, bool write) {
        if (is_gpr(k)) note(reg_of(k, o), write);
    }
    // Keeps the operation for later while a function is being gathered.
    bool defer(std::function<void()> op) {
        if (!gathering) return false;
        gathered.push_back(std::move(op));
        flows.push_back(std::move(next_flow));
        next_flow = Flow{};
        return true;
    }
    // live_out for every gathered operation, and the registers live at the
    // entry: a backward pass repeated until nothing changes. Calls and exits
    // read every register.
    std::uint32_t plan_liveness() {
        const std::size_t n = flows.size();
        std::vector<std::vector<std::size_t>> next(n);
        std::vector<bool> leaves(n, false);  // a path out of the function starts here
        const auto label_at = [&](const std::string& name, std::size_t i) {
            const auto l = gathered_labels.find(name);
            if (l == gathered_labels.end()) leaves[i] = true;
            else next[i].push_back(l->second);
        };
        for (std::size_t i = 0; i < n; i++) {
            const Flow& f = flows[i];
            const bool falls = f.kind != Flow::Exit && f.kind != Flow::Goto && f.kind != Flow::Switch;
            if (falls) {
                if (i + 1 < n) next[i].push_back(i + 1);
                else leaves[i] = true;
            }
            if (f.kind == Flow::Goto || f.kind == Flow::Switch) {
                for (const std::string& t : f.targets) label_at(t, i);
            }
            if (f.kind == Flow::BranchOpen) {
                std::size_t close = i + 1;
                while (close < n && flows[close].kind != Flow::BranchClose) close++;
                if (close < n) next[i].push_back(close);
                else leaves[i] = true;
            }
            if (f.kind == Flow::Switch) leaves[i] = true;  // its out-of-range exit
        }
        const auto reads_all = [&](std::size_t i) {
            return flows[i].kind == Flow::Call || flows[i].kind == Flow::Exit || flows[i].kind == Flow::Switch;
        };
        live_out.assign(n, 0);
        std::vector<std::uint32_t> live_in(n, 0);
        for (bool changed = true; changed;) {
            changed = false;
            for (std::size_t i = n; i-- > 0;) {
                std::uint32_t out = leaves[i] ? ~0u : 0u;
                for (const std::size_t j : next[i]) out |= live_in[j];
                const std::uint32_t in = reads_all(i) ? ~0u : (flows[i].use | (out & ~flows[i].def));
                if (out != live_out[i] || in != live_in[i]) {
                    live_out[i] = out;
                    live_in[i] = in;
                    changed = true;
                }
            }
        }
        return n == 0 ? ~0u : live_in[0];
    }
    // The most used guest registers get the host registers, a use inside a
    // loop counting for eight outside it. A function that calls nothing takes
    // the caller-saved hosts first: it then saves fewer registers.
    void plan_pins() {
        pins.clear();
        std::vector<int> depth(gathered.size() + 2, 0);
        for (const auto& [from, to] : loops) {
            depth[from]++;
            depth[to + 1]--;
        }
        for (std::size_t i = 1; i < depth.size(); i++) depth[i] += depth[i - 1];
        const auto weight_at = [&](std::uint32_t at) { return std::uint64_t{1} << (3 * std::min(depth[at], 4)); };
        std::uint64_t weight[32] = {};
        for (const Use& u : uses) weight[u.reg] += weight_at(u.at);
        std::uint64_t stack_weight = 0;
        for (const std::uint32_t at : stack_accesses) stack_weight += weight_at(at);
        unsigned order[31];
        for (unsigned n = 1; n < 32; n++) order[n - 1] = n;
        std::stable_sort(order, order + 31, [&](unsigned x, unsigned y) { return weight[x] > weight[y]; });
        // The stack base pays for itself from a few accesses on.
        pins.stack_base = stack_weight >= 3;
        unsigned hosts[kPinCount], count = 0;
        for (unsigned j = 0; j < kPinCount; j++) {
            const unsigned host = calls_out ? j : (j + kCalleeSavedPins) % kPinCount;
            if (!pins.stack_base || host != kStackBaseHost) hosts[count++] = host;
        }
        for (unsigned i = 0; i < count && weight[order[i]] >= 1; i++) {
            pins.host[order[i]] = static_cast<std::int8_t>(hosts[i]);
            if (hosts[i] < kCalleeSavedPins) pins.saved |= 1u << hosts[i];
        }
        // The stack base follows the pinned stack pointer only.
        if (pins.host[kGuestSp] < 0) pins.stack_base = false;
        if (pins.stack_base) pins.saved |= 1u << kStackBaseHost;
        for (unsigned n = 1; n < 32; n++) {
            if (pins.host[n] >= 0 && (writes >> n & 1u)) pins.written |= 1u << n;
        }
    }
};

LiveGenerator::LiveGenerator(std::size_t function_count, const LiveGeneratorInputs& inputs)
    : inputs_(inputs), state_(std::make_unique<LiveGeneratorState>()) {
    auto& s = *state_;
    asmjit::Environment env = asmjit::Environment::host();
    s.code.init(env);
    s.assembler = std::make_unique<x86::Assembler>(&s.code);
    s.a = s.assembler.get();
    for (std::size_t i = 0; i < function_count; i++) s.function_starts.push_back(s.a->newLabel());
    s.function_started.assign(function_count, false);
}

LiveGenerator::~LiveGenerator() = default;

namespace {

// Emission helpers over the state's assembler.
struct Emit {
    x86::Assembler& a;
    const LiveGeneratorInputs& in;
    const PinPlan& pins;

    const x86::Gp* pinned(unsigned n) const { return pins.host[n] >= 0 ? &kPinHosts[pins.host[n]] : nullptr; }
    // Writes the pinned registers the function changes back to the context;
    // `all` false: only those in registers that a C call clobbers.
    void spill(bool all) {
        for (unsigned n = 1; n < 32; n++) {
            if (pins.host[n] >= 0 && (pins.written >> n & 1u) && (all || pins.host[n] >= int{kCalleeSavedPins}))
                a.mov(gpr_mem(n), kPinHosts[pins.host[n]]);
        }
    }
    void reload(bool all) {
        const auto reloads = [&](unsigned n) {
            return pins.host[n] >= 0 && (all || pins.host[n] >= int{kCalleeSavedPins}) && (pins.live >> n & 1u);
        };
        for (unsigned n = 1; n < 32; n++) {
            if (reloads(n)) a.mov(kPinHosts[pins.host[n]], gpr_mem(n));
        }
        if (reloads(kGuestSp)) stack_base_update();
    }
    // After a write of the stack pointer: its host address, checked. Leaves
    // rax and rdx (a call's results) alone.
    void stack_base_update() {
        if (!pins.stack_base) return;
        // ecx = the offset into the reservation less the margin: one unsigned
        // compare checks both ends.
        const auto margin = static_cast<std::int32_t>(kStackMargin);
        a.lea(x86::ecx, x86::ptr(kPinHosts[pins.host[kGuestSp]], static_cast<std::int32_t>(0x80000000u - kStackMargin)));
        a.cmp(x86::ecx, imm(-2 * margin));
        a.jae(pins.stack_fault);
        a.lea(kPinHosts[kStackBaseHost], x86::ptr(kRdram, x86::rcx, 0, margin));
    }
    // The `size`-byte word at general register `base` plus `displacement`
    // through the stack base, when the function keeps one and `base` is the
    // stack pointer.
    bool stack_slot(unsigned base, std::int16_t displacement, std::uint32_t size, x86::Mem& out) const {
        if (!pins.stack_base || base != kGuestSp) return false;
        out = x86::ptr(kPinHosts[kStackBaseHost], displacement, size);
        return true;
    }
    void raw_call(const void* fn) {
        a.mov(x86::rax, imm(reinterpret_cast<std::uint64_t>(fn)));
        a.call(x86::rax);
    }
    // A call of anything that may read or change the guest registers.
    // `arguments` sets the argument registers, from scratch registers and
    // constants, once the pins are written back: some pins are argument
    // registers.
    template <class Arguments>
    void call(const void* fn, Arguments&& arguments) {
        spill(true);
        arguments();
        raw_call(fn);
        reload(true);
    }
    // A call of a helper that sees only its arguments.
    template <class Arguments>
    void call_helper(const void* fn, Arguments&& arguments) {
        spill(false);
        arguments();
        raw_call(fn);
        reload(false);
    }
    void call_helper(const void* fn) {
        call_helper(fn, [] {});
    }
    void args_rdram_ctx() {
        a.mov(x86::rdi, kRdram);
        a.mov(x86::rsi, kCtx);
    }
    // A 64-bit value of a general-register, immediate or special kind into dst.
    bool load_int(OperandKind k, const InstructionOperands& o, const x86::Gp& dst) {
        using O = OperandKind;
        switch (k) {
        case O::Rd:
        case O::Rs:
        case O::Rt: {
            const unsigned n = reg_of(k, o);
            if (n == 0) a.xor_(dst.r32(), dst.r32());
            else if (const x86::Gp* h = pinned(n)) a.mov(dst, *h);
            else a.mov(dst, gpr_mem(n));
            return true;
        }
        case O::Imm16Unsigned: a.mov(dst, imm(static_cast<std::uint64_t>(o.imm16))); return true;
        case O::Imm16Signed: a.mov(dst, imm(static_cast<std::int64_t>(static_cast<std::int16_t>(o.imm16)))); return true;
        case O::ShiftAmount: a.mov(dst, imm(o.sa)); return true;
        case O::ShiftAmountPlus32: a.mov(dst, imm(o.sa + 32)); return true;
        case O::FpuCondition: a.mov(dst, kCond); return true;
        case O::Hi: a.mov(dst, kHi); return true;
        case O::Lo: a.mov(dst, kLo); return true;
        case O::Zero: a.xor_(dst.r32(), dst.r32()); return true;
        default: break;
        }
        if (is_word(k)) {
            word_address(reg_of(k, o), dst);
            a.movsxd(dst, x86::dword_ptr(dst));
            return true;
        }
        if (is_raw(k) || is_single(k) || is_double(k)) {
            a.mov(dst, fpr_mem(reg_of(k, o)));
            return true;
        }
        return false;
    }
    // A general-register or immediate operand as it stands, for an
    // instruction to take without a load first: the pinned host register,
    // the context slot (`wide` false: its low 32 bits) or the immediate.
    // False for other kinds.
    bool operand(OperandKind k, const InstructionOperands& o, bool wide, asmjit::Operand& out) const {
        using O = OperandKind;
        switch (k) {
        case O::Rd:
        case O::Rs:
        case O::Rt: {
            const unsigned n = reg_of(k, o);
            if (n == 0) out = imm(0);
            else if (const x86::Gp* h = pinned(n)) out = wide ? x86::Gp(*h) : x86::Gp(h->r32());
            else out = wide ? gpr_mem(n) : x86::dword_ptr(kCtx, static_cast<std::int32_t>(8 * n));
            return true;
        }
        case O::Imm16Unsigned: out = imm(static_cast<std::int64_t>(o.imm16)); return true;
        case O::Imm16Signed: out = imm(static_cast<std::int64_t>(static_cast<std::int16_t>(o.imm16))); return true;
        case O::ShiftAmount: out = imm(o.sa); return true;
        case O::ShiftAmountPlus32: out = imm(o.sa + 32); return true;
        case O::Zero: out = imm(0); return true;
        default: return false;
        }
    }
    // A general register's 64-bit value in a host register: its pinned one,
    // or `scratch` loaded.
    x86::Gp value_in_register(unsigned n, const x86::Gp& scratch) {
        if (const x86::Gp* h = pinned(n)) return *h;
        InstructionOperands o;
        o.rs = n;
        load_int(OperandKind::Rs, o, scratch);
        return scratch;
    }
    // Flags of general register n (64 bits) compared with an operand as it
    // stands: the context slot is compared in place, a pinned register with
    // zero tested.
    void compare(unsigned n, const asmjit::Operand& right) {
        const x86::Gp* h = n == 0 ? nullptr : pinned(n);
        if (h && right.isImm() && right.as<asmjit::Imm>().value() == 0) a.test(*h, *h);
        else if (n != 0 && !h && !right.isMem()) a.emit(x86::Inst::kIdCmp, gpr_mem(n), right);
        else a.emit(x86::Inst::kIdCmp, value_in_register(n, x86::rax), right);
    }
    // The host address of a floating register's Word view into dst.
    void word_address(unsigned n, const x86::Gp& dst) {
        if (n % 2 == 0) {
            a.lea(dst, x86::ptr(kCtx, kFprBase + static_cast<std::int32_t>(8 * n)));
        } else {
            a.mov(dst, x86::qword_ptr(kCtx, kOddFprPointer));
            a.add(dst, imm(8 * (n - 1)));
        }
    }
    // Stores a 64-bit value to an output kind (4 bytes for a Word view).
    bool store_int(OperandKind k, const InstructionOperands& o, const x86::Gp& src) {
        using O = OperandKind;
        if (is_gpr(k)) {
            const unsigned n = reg_of(k, o);
            if (n == 0) return true;
            if (const x86::Gp* h = pinned(n)) a.mov(*h, src);
            else a.mov(gpr_mem(n), src);
            return true;
        }
        switch (k) {
        case O::FpuCondition: a.mov(kCond, src); return true;
        case O::Hi: a.mov(kHi, src); return true;
        case O::Lo: a.mov(kLo, src); return true;
        default: break;
        }
        if (is_word(k)) {
            const x86::Gp address = src.id() == x86::rcx.id() ? x86::rdx : x86::rcx;
            word_address(reg_of(k, o), address);
            a.mov(x86::dword_ptr(address), src.r32());
            return true;
        }
        if (is_raw(k) || is_double(k)) {
            a.mov(fpr_mem(reg_of(k, o)), src);
            return true;
        }
        if (is_single(k)) {
            a.mov(x86::dword_ptr(kCtx, kFprBase + static_cast<std::int32_t>(8 * reg_of(k, o))), src.r32());
            return true;
        }
        return false;
    }
    void load_float(OperandKind k, const InstructionOperands& o, const x86::Xmm& dst) {
        if (is_single(k)) a.movss(dst, x86::dword_ptr(kCtx, kFprBase + static_cast<std::int32_t>(8 * reg_of(k, o))));
        else a.movsd(dst, fpr_mem(reg_of(k, o)));
    }
    void store_float(OperandKind k, const InstructionOperands& o, const x86::Xmm& src) {
        if (is_single(k)) a.movss(x86::dword_ptr(kCtx, kFprBase + static_cast<std::int32_t>(8 * reg_of(k, o))), src);
        else a.movsd(fpr_mem(reg_of(k, o)), src);
    }
    // X of a relocation: the section's current address plus the target
    // offset, read when the code runs; into dst.
    void relocated_address(const InstructionOperands& o, const x86::Gp& dst) {
        const std::uint32_t* table = o.reloc_tag_as_reference ? in.reference_section_addresses : in.section_addresses;
        a.mov(dst, imm(reinterpret_cast<std::uint64_t>(table + o.reloc_section_index)));
        a.movsxd(dst, x86::dword_ptr(dst));
        if (o.reloc_target_offset != 0) a.add(dst, imm(o.reloc_target_offset));
    }
    // eax = the 32-bit guest address operand0 + operand1 turned into a host
    // offset; the access is then [kRdram + rax].
    void host_offset(const x86::Gp& address32) {
        a.add(address32, imm(0x80000000u));  // (address - 0x80000000) modulo 2^32
    }
    // eax = the host offset of general register n plus a displacement, in one
    // step: a 32-bit lea wraps modulo 2^32 as the address does.
    void host_offset_of(unsigned n, std::int16_t displacement) {
        const auto offset = static_cast<std::int32_t>(static_cast<std::uint32_t>(std::int32_t{displacement}) + 0x80000000u);
        if (n == 0) a.mov(x86::eax, imm(static_cast<std::uint32_t>(offset)));
        else if (const x86::Gp* h = pinned(n)) a.lea(x86::eax, x86::ptr(*h, offset));
        else {
            a.mov(x86::eax, x86::dword_ptr(kCtx, static_cast<std::int32_t>(8 * n)));
            a.add(x86::eax, imm(offset));
        }
    }
};

}  // namespace

void LiveGenerator::gen_function_begin(const std::string& name, std::size_t index) {
    auto& s = *state_;
    if (s.gathering) failed_ = true;  // the previous function never ended
    s.gathering = true;
    s.gathered_name = name;
    s.gathered_index = index;
    s.calls_itself = false;
    s.gathered.clear();
    s.uses.clear();
    s.flows.clear();
    s.next_flow = {};
    s.stack_accesses.clear();
    s.writes = 0;
    s.gathered_labels.clear();
    s.loops.clear();
    s.calls_out = false;
    s.outside_calls = false;
    s.uses_slots = false;
}

void LiveGenerator::gen_function_end() {
    auto& s = *state_;
    if (!s.gathering) {
        failed_ = true;
        return;
    }
    s.gathering = false;
    s.plan_pins();
    s.pins.live = s.plan_liveness();
    emit_function_begin(s.gathered_name, s.gathered_index);
    LiveGeneratorState::Fusion carried;  // the flags the previous operation left
    for (std::size_t i = 0; i < s.gathered.size(); i++) {
        s.pins.live = s.live_out[i];
        // A comparison right before a branch on its output against zero may
        // leave its result in the flags for that branch alone.
        LiveGeneratorState::Fusion offer;
        if (i + 1 < s.gathered.size() && s.flows[i + 1].kind == LiveGeneratorState::Flow::BranchOpen &&
            s.flows[i + 1].zero_test != 0 && s.flows[i + 1].zero_test != kGuestSp) {
            offer.reg = s.flows[i + 1].zero_test;
            offer.write = (s.live_out[i + 1] >> offer.reg & 1u) != 0;
        }
        s.fusion = carried.flags ? carried : offer;
        s.fused_flags = {};
        s.gathered[i]();
        carried = s.fused_flags;
    }
    s.fusion = {};
    s.fused_flags = {};
    s.pins.live = ~0u;  // the out-of-range exits of switches
    s.gathered.clear();
    s.flows.clear();
    emit_function_end();
    s.pins.clear();
}

namespace {
void emit_epilogue(x86::Assembler& a, const PinPlan& pins);
// The body's frame below its saved rbp: down to the lowest slot, 16-byte aligned.
constexpr std::int32_t kBodyFrame = 64;
void emit_body_epilogue(x86::Assembler& a, bool frameless) {
    if (!frameless) {
        a.mov(x86::rsp, x86::rbp);
        a.pop(x86::rbp);
    }
    a.ret();
}
}  // namespace

void LiveGenerator::emit_function_begin(const std::string& name, std::size_t index) {
    auto& s = *state_;
    auto& a = *s.a;
    if (index >= s.function_starts.size()) {
        failed_ = true;
        return;
    }
    s.function_name = name;
    s.function_index = index;
    s.labels.clear();
    s.pending.clear();
    s.switches.clear();
    s.branch_open = false;
    a.align(asmjit::AlignMode::kCode, 16);
    a.bind(s.function_starts[index]);
    s.function_started[index] = true;
    // A frame-pointer prologue: rbp, then the saved registers.
    s.frame = {};
    s.frame.start = s.function_starts[index];
    s.frame.after_push = a.newLabel();
    s.frame.after_mov = a.newLabel();
    s.frame.end = a.newLabel();
    a.push(x86::rbp);
    a.bind(s.frame.after_push);
    a.mov(x86::rbp, x86::rsp);
    a.bind(s.frame.after_mov);
    a.push(x86::rbx);
    a.push(x86::r12);
    s.frame.saved = {kDwarfRbx, kDwarfR12};
    for (unsigned i = 0; i < kCalleeSavedPins; i++) {
        if (s.pins.saved >> i & 1u) {
            a.push(kPinHosts[i]);
            s.frame.saved.push_back(static_cast<std::uint8_t>(kPinHosts[i].id()));  // r13 .. r15 keep their numbers
        }
    }
    a.sub(x86::rsp, kFrameSize - 8 * s.pins.pushes());
    if (s.pins.stack_base) s.pins.stack_fault = a.newLabel();
    a.mov(kRdram, x86::rdi);
    a.mov(kCtx, x86::rsi);
    Emit e{a, inputs_, state_->pins};
    if (const auto hook = inputs_.entry_hook_slots.find(index); hook != inputs_.entry_hook_slots.end()) {
        e.args_rdram_ctx();
        a.mov(x86::rdx, imm(hook->second));
        e.raw_call(reinterpret_cast<const void*>(inputs_.run_hook));
    }
    e.reload(true);
    s.split = s.calls_itself && !inputs_.entry_hook_slots.count(index) && !inputs_.return_hook_slots.count(index);
    if (!s.split) return;
    s.body = a.newLabel();
    a.call(s.body);
    e.spill(true);
    emit_epilogue(a, s.pins);
    // The body: a frame for the condition, HI and LO slots, 16-byte aligned,
    // unless it needs none.
    a.align(asmjit::AlignMode::kCode, 16);
    a.bind(s.body);
    s.frameless = !s.outside_calls && !s.uses_slots;
    s.frame.split = true;
    s.frame.body = s.body;
    s.frame.frameless = s.frameless;
    if (s.frameless) return;
    s.frame.body_after_push = a.newLabel();
    s.frame.body_after_mov = a.newLabel();
    a.push(x86::rbp);
    a.bind(s.frame.body_after_push);
    a.mov(x86::rbp, x86::rsp);
    a.bind(s.frame.body_after_mov);
    a.sub(x86::rsp, kBodyFrame);
}

namespace {
void emit_epilogue(x86::Assembler& a, const PinPlan& pins) {
    a.add(x86::rsp, kFrameSize - 8 * pins.pushes());
    for (unsigned i = kCalleeSavedPins; i-- > 0;) {
        if (pins.saved >> i & 1u) a.pop(kPinHosts[i]);
    }
    a.pop(x86::r12);
    a.pop(x86::rbx);
    a.pop(x86::rbp);
    a.ret();
}
}  // namespace

void LiveGenerator::gen_return(const SymbolContext& context, std::size_t index) {
    state_->note_flow(LiveGeneratorState::Flow::Exit);
    if (state_->defer([this, c = &context, index] { gen_return(*c, index); })) return;
    auto& a = *state_->a;
    if (state_->split) {
        emit_body_epilogue(a, state_->frameless);  // the entry writes the pins back
        return;
    }
    Emit e{a, inputs_, state_->pins};
    e.spill(true);
    if (const auto hook = inputs_.return_hook_slots.find(index); hook != inputs_.return_hook_slots.end()) {
        e.args_rdram_ctx();
        a.mov(x86::rdx, imm(hook->second));
        e.raw_call(reinterpret_cast<const void*>(inputs_.run_hook));
    }
    emit_epilogue(a, state_->pins);
}

void LiveGenerator::emit_function_end() {
    auto& s = *state_;
    auto& a = *s.a;
    if (!s.pending.empty() || s.branch_open) failed_ = true;
    // The out-of-range exits of the function's switches, and their arrays.
    for (SwitchRecord& sw : s.switches) {
        LiveGeneratorState::ArrayFill fill{sw.array, {}};
        for (const std::string& name : sw.labels) {
            const auto it = s.labels.find(name);
            if (it == s.labels.end()) {
                failed_ = true;
                continue;
            }
            fill.targets.push_back(it->second);
        }
        s.fills.push_back(std::move(fill));
        a.bind(sw.exit);
        auto name = std::make_unique<char[]>(s.function_name.size() + 1);
        std::memcpy(name.get(), s.function_name.c_str(), s.function_name.size() + 1);
        Emit{a, inputs_, state_->pins}.call(reinterpret_cast<const void*>(inputs_.switch_error), [&] {
            a.mov(x86::rdi, imm(reinterpret_cast<std::uint64_t>(name.get())));
            a.mov(x86::esi, imm(sw.jr_vram));
            a.mov(x86::edx, imm(sw.table_vram));
        });
        s.strings.push_back(std::move(name));
        s.split ? emit_body_epilogue(a, s.frameless) : emit_epilogue(a, s.pins);
    }
    if (s.pins.stack_base) {
        a.bind(s.pins.stack_fault);
        // The guest address again.
        a.lea(x86::edi,
              x86::ptr(x86::rcx, std::numeric_limits<std::int32_t>::min() + static_cast<std::int32_t>(kStackMargin)));
        a.and_(x86::rsp, imm(-16));  // a frameless body's stack need not be aligned; this call never returns
        Emit{a, inputs_, s.pins}.raw_call(reinterpret_cast<const void*>(&stack_outside_memory));
    }
    a.bind(s.frame.end);
    s.frames.push_back(std::move(s.frame));
    s.labels.clear();
    s.pending.clear();
    s.switches.clear();
    s.split = false;
    s.frameless = false;
}

void LiveGenerator::stack_pointer_written(unsigned reg) {
    if (reg == kGuestSp) Emit{*state_->a, inputs_, state_->pins}.stack_base_update();
}

void LiveGenerator::gen_label(const std::string& name) {
    state_->note_label(name);
    if (state_->defer([this, name] { gen_label(name); })) return;
    auto& s = *state_;
    if (s.labels.count(name)) return;  // the first label of a name stays
    Label label;
    if (const auto p = s.pending.find(name); p != s.pending.end()) {
        label = p->second;
        s.pending.erase(p);
    } else {
        label = s.a->newLabel();
    }
    s.a->bind(label);
    s.labels[name] = label;
}

void LiveGenerator::gen_goto(const std::string& name) {
    state_->note_goto(name);
    state_->note_flow(LiveGeneratorState::Flow::Goto, {name});
    if (state_->defer([this, name] { gen_goto(name); })) return;
    auto& s = *state_;
    if (const auto l = s.labels.find(name); l != s.labels.end()) {
        s.a->jmp(l->second);
        return;
    }
    auto p = s.pending.find(name);
    if (p == s.pending.end()) p = s.pending.emplace(name, s.a->newLabel()).first;
    s.a->jmp(p->second);
}

namespace {
void jump_on(x86::Assembler& a, BinaryKind kind, bool sign, bool when, const Label& target);
}  // namespace

void LiveGenerator::gen_branch_condition(const BranchOperation& op, const InstructionOperands& o) {
    state_->note_flow(LiveGeneratorState::Flow::BranchOpen);
    state_->note_slot(op.operands[0]);
    state_->note_slot(op.operands[1]);
    state_->note(op.operands[0], o, false);
    state_->note(op.operands[1], o, false);
    const bool against_zero =
        (is_gpr(op.operands[1]) && reg_of(op.operands[1], o) == 0) || op.operands[1] == OperandKind::Zero;
    if ((op.comparison == BinaryKind::Equal || op.comparison == BinaryKind::NotEqual) && is_gpr(op.operands[0]) &&
        against_zero && op.transforms[1] == UnaryKind::Move && o.reloc_type == 0 &&
        (op.transforms[0] == UnaryKind::Move || op.transforms[0] == UnaryKind::AsSigned64)) {
        state_->next_flow.zero_test = static_cast<std::uint8_t>(reg_of(op.operands[0], o));
    }
    if (state_->defer([this, op, o] { gen_branch_condition(op, o); })) return;
    auto& s = *state_;
    auto& a = *s.a;
    if (s.branch_open || (op.transforms[0] != UnaryKind::Move && op.transforms[0] != UnaryKind::AsSigned64) ||
        op.transforms[1] != UnaryKind::Move || is_word(op.operands[0]) || is_word(op.operands[1]) || o.reloc_type != 0) {
        failed_ = true;
        return;
    }
    if (const auto& f = s.fusion; f.flags && is_gpr(op.operands[0]) && reg_of(op.operands[0], o) == f.reg) {
        // The comparison that set the register left its flags: the block is
        // skipped when the register's test against zero fails.
        s.branch_end = a.newLabel();
        s.branch_open = true;
        jump_on(a, f.kind, f.sign, op.comparison == BinaryKind::Equal, s.branch_end);
        return;
    }
    Emit e{a, inputs_, state_->pins};
    asmjit::Operand right;
    if (is_gpr(op.operands[0]) && e.operand(op.operands[1], o, true, right)) {
        e.compare(reg_of(op.operands[0], o), right);
    } else if (e.load_int(op.operands[0], o, x86::rax) && e.load_int(op.operands[1], o, x86::rcx)) {
        a.cmp(x86::rax, x86::rcx);
    } else {
        failed_ = true;
        return;
    }
    const bool sign = op.transforms[0] == UnaryKind::AsSigned64;
    s.branch_end = a.newLabel();
    s.branch_open = true;
    switch (op.comparison) {
    case BinaryKind::Equal: a.jne(s.branch_end); break;
    case BinaryKind::NotEqual: a.je(s.branch_end); break;
    case BinaryKind::Less: sign ? a.jge(s.branch_end) : a.jae(s.branch_end); break;
    case BinaryKind::LessEqual: sign ? a.jg(s.branch_end) : a.ja(s.branch_end); break;
    case BinaryKind::Greater: sign ? a.jle(s.branch_end) : a.jbe(s.branch_end); break;
    case BinaryKind::GreaterEqual: sign ? a.jl(s.branch_end) : a.jb(s.branch_end); break;
    default: failed_ = true; break;
    }
}

void LiveGenerator::gen_branch_close() {
    state_->note_flow(LiveGeneratorState::Flow::BranchClose);
    if (state_->defer([this] { gen_branch_close(); })) return;
    auto& s = *state_;
    if (!s.branch_open) {
        failed_ = true;
        return;
    }
    s.a->bind(s.branch_end);
    s.branch_open = false;
}

void LiveGenerator::gen_call_lookup(std::uint32_t vram) {
    state_->note_guest_call();
    if (state_->defer([this, vram] { gen_call_lookup(vram); })) return;
    auto& a = *state_->a;
    Emit e{a, inputs_, state_->pins};
    e.spill(true);
    a.mov(x86::edi, imm(vram));
    e.raw_call(reinterpret_cast<const void*>(inputs_.get_function));
    e.args_rdram_ctx();
    a.call(x86::rax);
    e.reload(true);
}

void LiveGenerator::gen_call_register(unsigned reg) {
    state_->note_guest_call();
    state_->note(reg, false);
    if (state_->defer([this, reg] { gen_call_register(reg); })) return;
    auto& a = *state_->a;
    Emit e{a, inputs_, state_->pins};
    InstructionOperands o;
    o.rs = reg;
    e.load_int(OperandKind::Rs, o, x86::rcx);
    e.spill(true);
    a.mov(x86::edi, x86::ecx);
    e.raw_call(reinterpret_cast<const void*>(inputs_.get_function));
    e.args_rdram_ctx();
    a.call(x86::rax);
    e.reload(true);
}

void LiveGenerator::gen_call_reference(const SymbolContext& context, std::uint16_t section, std::size_t symbol,
                                       std::uint32_t offset) {
    state_->note_guest_call();
    if (state_->defer([this, c = &context, section, symbol, offset] { gen_call_reference(*c, section, symbol, offset); }))
        return;
    auto& s = *state_;
    auto& a = *s.a;
    Emit e{a, inputs_, state_->pins};
    e.spill(true);
    e.args_rdram_ctx();
    // A re-pointable site: a call through a slot of its own in writable
    // memory, so that pointing it leaves the code's pages alone.
    auto slot = std::make_unique<const void*>(reinterpret_cast<const void*>(&unresolved_call));
    a.mov(x86::rax, imm(reinterpret_cast<std::uint64_t>(slot.get())));
    a.call(x86::qword_ptr(x86::rax));
    e.reload(true);
    const bool import = section == ImportSectionIndex;
    s.sites.push_back({slot.get(), import, import ? symbol : (std::uint64_t{section} | (std::uint64_t{offset} << 32))});
    s.call_slots.push_back(std::move(slot));
}

void LiveGenerator::gen_call_function(const SymbolContext& context, std::size_t index) {
    if (state_->gathering && index == state_->gathered_index) {
        state_->calls_itself = true;
        state_->calls_out = true;
        state_->note_flow(LiveGeneratorState::Flow::Call);
    } else {
        state_->note_guest_call();
    }
    if (state_->defer([this, c = &context, index] { gen_call_function(*c, index); })) return;
    auto& s = *state_;
    if (index >= s.function_starts.size()) {
        failed_ = true;
        return;
    }
    if (s.split && index == s.function_index) {
        s.a->call(s.body);
        return;
    }
    Emit e{*s.a, inputs_, state_->pins};
    e.spill(true);
    e.args_rdram_ctx();
    s.a->call(s.function_starts[index]);
    e.reload(true);
    s.called.insert(index);
}

void LiveGenerator::gen_call_named(const std::string&) { failed_ = true; }

void LiveGenerator::gen_jump_table_addend(const JumpTableInfo&, unsigned) {}

void LiveGenerator::gen_switch(const SymbolContext& context, const JumpTableInfo& table, unsigned reg) {
    SwitchRecord sw;
    for (const std::uint32_t entry : table.entries) {
        char name[16];
        std::snprintf(name, sizeof name, "L_%08X", entry);
        sw.labels.push_back(name);
    }
    state_->note(reg, false);
    state_->note_flow(LiveGeneratorState::Flow::Switch, sw.labels);
    state_->outside_calls |= state_->gathering;  // its out-of-range exit
    if (state_->defer([this, c = &context, table, reg] { gen_switch(*c, table, reg); })) return;
    auto& s = *state_;
    auto& a = *s.a;
    auto array = std::make_unique<const void*[]>(table.entries.size());
    sw.array = array.get();
    s.jump_tables.push_back(std::move(array));
    sw.exit = a.newLabel();
    sw.jr_vram = table.jr_vram;
    sw.table_vram = table.vram;

    {
        InstructionOperands o;
        o.rs = reg;
        Emit{a, inputs_, state_->pins}.load_int(OperandKind::Rs, o, x86::rax);
    }
    // T: the table's current address, through the section that holds it
    // (the analysis found it; it need not be the function's own).
    const std::size_t section = table.section_index;
    const bool relocatable =
        section < context.sections.size() && (context.sections[section].relocatable || context.all_sections_relocatable);
    if (relocatable) {
        std::size_t index = section;
        if (!inputs_.section_index_remap.empty() && section < inputs_.section_index_remap.size()) {
            index = static_cast<std::size_t>(static_cast<std::int16_t>(inputs_.section_index_remap[section] & 0xFFFF));
        }
        a.mov(x86::rcx, imm(reinterpret_cast<std::uint64_t>(inputs_.section_addresses + index)));
        a.movsxd(x86::rcx, x86::dword_ptr(x86::rcx));
        if (table.vram != context.sections[section].vram) {
            a.add(x86::rcx, imm(table.vram - context.sections[section].vram));
            a.movsxd(x86::rcx, x86::ecx);
        }
    } else {
        a.mov(x86::rcx, imm(static_cast<std::int64_t>(static_cast<std::int32_t>(table.vram))));
    }
    a.sub(x86::rax, x86::rcx);
    a.cmp(x86::rax, imm(4 * table.entries.size()));
    a.jae(sw.exit);
    a.mov(x86::rcx, imm(reinterpret_cast<std::uint64_t>(sw.array)));
    a.jmp(x86::qword_ptr(x86::rcx, x86::rax, 1));  // index R / 4, entries of 8 bytes
    s.switches.push_back(std::move(sw));
}

void LiveGenerator::gen_switch_case(std::size_t, const std::string&) {}
void LiveGenerator::gen_switch_error(std::uint32_t, std::uint32_t) {}
void LiveGenerator::gen_switch_close() {}
void LiveGenerator::gen_check_fr(unsigned) {}
void LiveGenerator::gen_check_nan(unsigned, bool) {}
void LiveGenerator::gen_comment(const std::string&) {}

void LiveGenerator::gen_status_read(unsigned reg) {
    state_->note_guest_call();
    state_->note(reg, true);
    if (state_->defer([this, reg] {
            gen_status_read(reg);
            stack_pointer_written(reg);
        }))
        return;
    if (reg == 0) return;
    auto& a = *state_->a;
    Emit e{a, inputs_, state_->pins};
    e.call(reinterpret_cast<const void*>(inputs_.cop0_status_read), [&] { a.mov(x86::rdi, kCtx); });
    InstructionOperands o;
    o.rd = reg;
    e.store_int(OperandKind::Rd, o, x86::rax);
}

void LiveGenerator::gen_status_write(unsigned reg) {
    state_->note_guest_call();
    state_->note(reg, false);
    if (state_->defer([this, reg] { gen_status_write(reg); })) return;
    auto& a = *state_->a;
    Emit e{a, inputs_, state_->pins};
    InstructionOperands o;
    o.rs = reg;
    e.load_int(OperandKind::Rs, o, x86::rax);
    e.call(reinterpret_cast<const void*>(inputs_.cop0_status_write), [&] {
        a.mov(x86::esi, x86::eax);
        a.mov(x86::rdi, kCtx);
    });
}

void LiveGenerator::gen_fpu_control_read(unsigned reg) {
    state_->note_call();
    state_->note(reg, true);
    if (state_->defer([this, reg] {
            gen_fpu_control_read(reg);
            stack_pointer_written(reg);
        }))
        return;
    if (reg == 0) return;
    auto& a = *state_->a;
    Emit e{a, inputs_, state_->pins};
    e.call_helper(reinterpret_cast<const void*>(&fpu_mode_read));
    InstructionOperands o;
    o.rd = reg;
    e.store_int(OperandKind::Rd, o, x86::rax);
}

void LiveGenerator::gen_fpu_control_write(unsigned reg) {
    state_->note_call();
    state_->note(reg, false);
    if (state_->defer([this, reg] { gen_fpu_control_write(reg); })) return;
    auto& a = *state_->a;
    Emit e{a, inputs_, state_->pins};
    InstructionOperands o;
    o.rs = reg;
    e.load_int(OperandKind::Rs, o, x86::rax);
    e.call_helper(reinterpret_cast<const void*>(&fpu_mode_write), [&] { a.mov(x86::rdi, x86::rax); });
}

void LiveGenerator::gen_muldiv(InstrId id, unsigned rs, unsigned rt) {
    // The doubleword kinds go through a C helper; the word kinds are inline.
    if (id == InstrId::dmult || id == InstrId::dmultu || id == InstrId::ddiv || id == InstrId::ddivu) state_->note_call();
    state_->note_slot(OperandKind::Hi);
    state_->note(rs, false);
    state_->note(rt, false);
    if (state_->defer([this, id, rs, rt] { gen_muldiv(id, rs, rt); })) return;
    switch (id) {
    case InstrId::mult:
    case InstrId::multu:
    case InstrId::dmult:
    case InstrId::dmultu:
    case InstrId::div:
    case InstrId::divu:
    case InstrId::ddiv:
    case InstrId::ddivu: break;
    default: return;
    }
    auto& a = *state_->a;
    Emit e{a, inputs_, state_->pins};
    InstructionOperands o;
    o.rs = rs;
    o.rt = rt;
    e.load_int(OperandKind::Rs, o, x86::rax);
    e.load_int(OperandKind::Rt, o, x86::rcx);
    // LO in rax and HI in rdx, each the sign-extended 32-bit half for the
    // word kinds.
    const Label zero = a.newLabel(), done = a.newLabel();
    switch (id) {
    case InstrId::mult:
    case InstrId::multu:
        // The whole product of two 32-bit values fits 64 bits.
        if (id == InstrId::mult) {
            a.movsxd(x86::rax, x86::eax);
            a.movsxd(x86::rcx, x86::ecx);
        } else {
            a.mov(x86::eax, x86::eax);
            a.mov(x86::ecx, x86::ecx);
        }
        a.imul(x86::rax, x86::rcx);
        a.mov(x86::rdx, x86::rax);
        a.shr(x86::rdx, 32);
        a.movsxd(x86::rdx, x86::edx);
        a.movsxd(x86::rax, x86::eax);
        break;
    case InstrId::div:
        // In 64 bits, so that 0x80000000 / -1 gives 0x80000000 instead of a fault.
        a.movsxd(x86::rax, x86::eax);
        a.movsxd(x86::rcx, x86::ecx);
        a.test(x86::rcx, x86::rcx);
        a.jz(zero);
        a.cqo();
        a.idiv(x86::rcx);
        a.movsxd(x86::rax, x86::eax);
        a.movsxd(x86::rdx, x86::edx);
        a.jmp(done);
        a.bind(zero);  // LO = 1 for a negative dividend, else -1; HI = the dividend
        a.mov(x86::rdx, x86::rax);
        a.sar(x86::rax, 63);
        a.not_(x86::rax);
        a.or_(x86::rax, imm(1));
        break;
    case InstrId::divu:
        a.test(x86::ecx, x86::ecx);
        a.jz(zero);
        a.xor_(x86::edx, x86::edx);
        a.div(x86::ecx);
        a.movsxd(x86::rax, x86::eax);
        a.movsxd(x86::rdx, x86::edx);
        a.jmp(done);
        a.bind(zero);  // LO = all ones; HI = the dividend
        a.movsxd(x86::rdx, x86::eax);
        a.mov(x86::rax, imm(-1));
        break;
    default:
        e.call_helper(reinterpret_cast<const void*>(&muldiv), [&] {
            a.mov(x86::rdi, x86::rax);
            a.mov(x86::rsi, x86::rcx);
            a.mov(x86::edx, imm(static_cast<std::uint32_t>(id)));
        });
        break;
    }
    a.bind(done);
    a.mov(kLo, x86::rax);
    a.mov(kHi, x86::rdx);
}

void LiveGenerator::gen_syscall(std::uint32_t vram) {
    state_->note_guest_call();
    if (state_->defer([this, vram] { gen_syscall(vram); })) return;
    auto& a = *state_->a;
    Emit e{a, inputs_, state_->pins};
    if (inputs_.syscall_service) {
        e.call(reinterpret_cast<const void*>(inputs_.syscall_service), [&] {
            e.args_rdram_ctx();
            a.mov(x86::edx, imm(vram));
        });
    } else {
        e.call(reinterpret_cast<const void*>(&missing_syscall), [&] { a.mov(x86::edi, imm(vram)); });
    }
}

void LiveGenerator::gen_break(std::uint32_t vram) {
    // A break ends the program: it does not count as a call when the host
    // registers are chosen.
    state_->note_flow(LiveGeneratorState::Flow::Exit);
    state_->outside_calls |= state_->gathering;
    if (state_->defer([this, vram] { gen_break(vram); })) return;
    auto& a = *state_->a;
    Emit{a, inputs_, state_->pins}.call(reinterpret_cast<const void*>(inputs_.do_break),
                                        [&] { a.mov(x86::edi, imm(vram)); });
}

void LiveGenerator::gen_end_reached(std::uint32_t end_vram) {
    // Like a break: the report ends the program.
    state_->note_flow(LiveGeneratorState::Flow::Exit);
    state_->outside_calls |= state_->gathering;
    if (state_->defer([this, end_vram] { gen_end_reached(end_vram); })) return;
    auto& s = *state_;
    auto& a = *s.a;
    auto name = std::make_unique<char[]>(s.function_name.size() + 1);
    std::memcpy(name.get(), s.function_name.c_str(), s.function_name.size() + 1);
    Emit{a, inputs_, s.pins}.call(reinterpret_cast<const void*>(inputs_.function_end_error), [&] {
        a.mov(x86::rdi, imm(reinterpret_cast<std::uint64_t>(name.get())));
        a.mov(x86::esi, imm(end_vram));
    });
    s.strings.push_back(std::move(name));
}

void LiveGenerator::gen_pause_self() {
    state_->note_guest_call();
    if (state_->defer([this] { gen_pause_self(); })) return;
    auto& a = *state_->a;
    Emit{a, inputs_, state_->pins}.call(reinterpret_cast<const void*>(inputs_.pause_self_service),
                                        [&] { a.mov(x86::rdi, kRdram); });
}

void LiveGenerator::gen_trigger_event(std::uint32_t index) {
    state_->note_guest_call();
    if (state_->defer([this, index] { gen_trigger_event(index); })) return;
    auto& a = *state_->a;
    Emit e{a, inputs_, state_->pins};
    e.call(reinterpret_cast<const void*>(inputs_.trigger_event), [&] {
        e.args_rdram_ctx();
        a.mov(x86::edx, imm(inputs_.base_event_index + index));
    });
}

void LiveGenerator::gen_unary(const UnaryOperation& op, const InstructionOperands& o) {
    if (converts_through_helper(op.kind)) state_->note_call();
    state_->note_slot(op.input);
    state_->note_slot(op.output);
    state_->note(op.input, o, false);
    state_->note(op.output, o, true);
    if (state_->defer([this, op, o] {
            gen_unary(op, o);
            stack_pointer_written(is_gpr(op.output) ? reg_of(op.output, o) : 0);
        }))
        return;
    auto& a = *state_->a;
    Emit e{a, inputs_, state_->pins};
    using U = UnaryKind;
    if (is_gpr(op.output) && reg_of(op.output, o) == 0) return;
    if ((is_word(op.output) && is_word(op.input)) || is_word_high(op.output) || is_word_high(op.input)) {
        failed_ = true;
        return;
    }
    if (o.reloc_type != 0 &&
        !(op.kind == U::LoadUpperImmediate && o.reloc_type == 5 && op.input == OperandKind::Imm16Unsigned)) {
        failed_ = true;
        return;
    }
    // A C helper on the input in xmm0; its integer result stored.
    auto helper = [&](const void* fn) {
        e.load_float(op.input, o, x86::xmm0);
        e.call_helper(fn);
        if (!e.store_int(op.output, o, x86::rax)) failed_ = true;
    };
    const bool dbl = is_double(op.input);
    switch (op.kind) {
    case U::Move:
        if (!e.load_int(op.input, o, x86::rax)) {
            failed_ = true;
            return;
        }
        // Whole 8-byte slots, or 4 bytes into a Word view.
        if (is_single(op.output)) a.mov(fpr_mem(reg_of(op.output, o)), x86::rax);
        else if (!e.store_int(op.output, o, x86::rax)) failed_ = true;
        return;
    case U::SignExtend32:
    case U::FprToInt32:
        if (!e.load_int(op.input, o, x86::rax)) {
            failed_ = true;
            return;
        }
        a.movsxd(x86::rax, x86::eax);
        e.store_int(op.output, o, x86::rax);
        return;
    case U::LoadUpperImmediate:
        if (!is_immediate(op.input)) {
            failed_ = true;
            return;
        }
        if (o.reloc_type == 5) {
            const x86::Gp* pin = is_gpr(op.output) ? e.pinned(reg_of(op.output, o)) : nullptr;
            const x86::Gp dst = pin ? *pin : x86::rax;
            e.relocated_address(o, dst);
            a.movsx(x86::rcx, dst.r16());
            a.sub(dst, x86::rcx);
            if (!pin) e.store_int(op.output, o, x86::rax);
            return;
        }
        {
            const auto value = imm(static_cast<std::int64_t>(static_cast<std::int32_t>(std::uint32_t{o.imm16} << 16)));
            if (!is_gpr(op.output)) {
                a.mov(x86::rax, value);
                e.store_int(op.output, o, x86::rax);
            } else if (const x86::Gp* h = e.pinned(reg_of(op.output, o))) {
                a.mov(*h, value);
            } else {
                a.mov(gpr_mem(reg_of(op.output, o)), value);  // a sign-extended 32-bit immediate
            }
        }
        return;
    case U::NegateSingle:
    case U::AbsSingle:
        a.mov(x86::eax, x86::dword_ptr(kCtx, kFprBase + static_cast<std::int32_t>(8 * reg_of(op.input, o))));
        op.kind == U::NegateSingle ? a.xor_(x86::eax, imm(0x80000000u)) : a.and_(x86::eax, imm(0x7FFFFFFF));
        a.mov(x86::dword_ptr(kCtx, kFprBase + static_cast<std::int32_t>(8 * reg_of(op.output, o))), x86::eax);
        return;
    case U::NegateDouble:
    case U::AbsDouble:
        a.mov(x86::rax, fpr_mem(reg_of(op.input, o)));
        a.mov(x86::rcx, imm(op.kind == U::NegateDouble ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull));
        op.kind == U::NegateDouble ? a.xor_(x86::rax, x86::rcx) : a.and_(x86::rax, x86::rcx);
        a.mov(fpr_mem(reg_of(op.output, o)), x86::rax);
        return;
    case U::SqrtSingle:
        e.load_float(op.input, o, x86::xmm0);
        a.sqrtss(x86::xmm0, x86::xmm0);
        e.store_float(op.output, o, x86::xmm0);
        return;
    case U::SqrtDouble:
        e.load_float(op.input, o, x86::xmm0);
        a.sqrtsd(x86::xmm0, x86::xmm0);
        e.store_float(op.output, o, x86::xmm0);
        return;
    case U::CvtSingleFromWord:
    case U::CvtDoubleFromWord:
    case U::CvtSingleFromLong:
    case U::CvtDoubleFromLong: {
        const bool word = op.kind == U::CvtSingleFromWord || op.kind == U::CvtDoubleFromWord;
        if (!e.load_int(op.input, o, x86::rax)) {
            failed_ = true;
            return;
        }
        const bool to_single = op.kind == U::CvtSingleFromWord || op.kind == U::CvtSingleFromLong;
        if (word) a.movsxd(x86::rax, x86::eax);
        to_single ? a.cvtsi2ss(x86::xmm0, x86::rax) : a.cvtsi2sd(x86::xmm0, x86::rax);
        e.store_float(op.output, o, x86::xmm0);
        return;
    }
    case U::CvtDoubleFromSingle:
        e.load_float(op.input, o, x86::xmm0);
        a.cvtss2sd(x86::xmm0, x86::xmm0);
        e.store_float(op.output, o, x86::xmm0);
        return;
    case U::CvtSingleFromDouble:
        e.load_float(op.input, o, x86::xmm0);
        a.cvtsd2ss(x86::xmm0, x86::xmm0);
        e.store_float(op.output, o, x86::xmm0);
        return;
    case U::CvtWordFromSingle:
    case U::CvtWordFromDouble:
        return helper(dbl ? reinterpret_cast<const void*>(&cvt_w_d) : reinterpret_cast<const void*>(&cvt_w_s));
    case U::CvtLongFromSingle:
    case U::CvtLongFromDouble:
        return helper(dbl ? reinterpret_cast<const void*>(&cvt_l_d) : reinterpret_cast<const void*>(&cvt_l_s));
    case U::TruncWordFromSingle:
    case U::TruncWordFromDouble:
        return helper(dbl ? reinterpret_cast<const void*>(&trunc_w_d) : reinterpret_cast<const void*>(&trunc_w_s));
    case U::TruncLongFromSingle:
    case U::TruncLongFromDouble:
        return helper(dbl ? reinterpret_cast<const void*>(&trunc_l_d) : reinterpret_cast<const void*>(&trunc_l_s));
    case U::RoundWordFromSingle:
    case U::RoundWordFromDouble:
        return helper(dbl ? reinterpret_cast<const void*>(&round_w_d) : reinterpret_cast<const void*>(&round_w_s));
    case U::RoundLongFromSingle:
    case U::RoundLongFromDouble:
        return helper(dbl ? reinterpret_cast<const void*>(&round_l_d) : reinterpret_cast<const void*>(&round_l_s));
    case U::CeilWordFromSingle:
    case U::CeilWordFromDouble:
        return helper(dbl ? reinterpret_cast<const void*>(&ceil_w_d) : reinterpret_cast<const void*>(&ceil_w_s));
    case U::CeilLongFromSingle:
    case U::CeilLongFromDouble:
        return helper(dbl ? reinterpret_cast<const void*>(&ceil_l_d) : reinterpret_cast<const void*>(&ceil_l_s));
    case U::FloorWordFromSingle:
    case U::FloorWordFromDouble:
        return helper(dbl ? reinterpret_cast<const void*>(&floor_w_d) : reinterpret_cast<const void*>(&floor_w_s));
    case U::FloorLongFromSingle:
    case U::FloorLongFromDouble:
        return helper(dbl ? reinterpret_cast<const void*>(&floor_l_d) : reinterpret_cast<const void*>(&floor_l_s));
    default: failed_ = true; return;
    }
}

namespace {

// A jump taken when the comparison of the flags a cmp left is `when`.
void jump_on(x86::Assembler& a, BinaryKind kind, bool sign, bool when, const Label& target) {
    using B = BinaryKind;
    if (!when) {
        switch (kind) {
        case B::Equal: kind = B::NotEqual; break;
        case B::NotEqual: kind = B::Equal; break;
        case B::Less: kind = B::GreaterEqual; break;
        case B::LessEqual: kind = B::Greater; break;
        case B::Greater: kind = B::LessEqual; break;
        default: kind = B::Less; break;
        }
    }
    switch (kind) {
    case B::Equal: a.je(target); break;
    case B::NotEqual: a.jne(target); break;
    case B::Less: sign ? a.jl(target) : a.jb(target); break;
    case B::LessEqual: sign ? a.jle(target) : a.jbe(target); break;
    case B::Greater: sign ? a.jg(target) : a.ja(target); break;
    default: sign ? a.jge(target) : a.jae(target); break;
    }
}

// al = the comparison of the flags a cmp left, as 0 or 1.
void set_condition(x86::Assembler& a, BinaryKind kind, bool sign) {
    using B = BinaryKind;
    switch (kind) {
    case B::Equal: a.sete(x86::al); break;
    case B::NotEqual: a.setne(x86::al); break;
    case B::Less: sign ? a.setl(x86::al) : a.setb(x86::al); break;
    case B::LessEqual: sign ? a.setle(x86::al) : a.setbe(x86::al); break;
    case B::Greater: sign ? a.setg(x86::al) : a.seta(x86::al); break;
    default: sign ? a.setge(x86::al) : a.setae(x86::al); break;
    }
}

// Integer arithmetic, logic, shifts by a constant and comparisons of general
// registers and immediates, with the second operand taken as it stands and
// the result formed in the output's pinned register where it has one: about
// half the instructions of loading both operands first. False (nothing
// emitted) for the forms the general path handles.
bool integer_in_place(Emit& e, const BinaryOperation& op, const InstructionOperands& o,
                      const LiveGeneratorState::Fusion& fusion, LiveGeneratorState::Fusion& fused) {
    using B = BinaryKind;
    auto& a = e.a;
    asmjit::InstId inst = x86::Inst::kIdNone;
    bool word = false, shift = false, compare = false;
    switch (op.kind) {
    case B::Add32:
        inst = x86::Inst::kIdAdd;
        word = true;
        break;
    case B::Sub32:
        inst = x86::Inst::kIdSub;
        word = true;
        break;
    case B::Add64: inst = x86::Inst::kIdAdd; break;
    case B::Sub64: inst = x86::Inst::kIdSub; break;
    case B::And: inst = x86::Inst::kIdAnd; break;
    case B::Or: inst = x86::Inst::kIdOr; break;
    case B::Xor: inst = x86::Inst::kIdXor; break;
    case B::ShiftLeft32:
        inst = x86::Inst::kIdShl;
        word = shift = true;
        break;
    case B::ShiftRightLogical32:
        inst = x86::Inst::kIdShr;
        word = shift = true;
        break;
    case B::ShiftLeft64:
        inst = x86::Inst::kIdShl;
        shift = true;
        break;
    case B::ShiftRightLogical64:
        inst = x86::Inst::kIdShr;
        shift = true;
        break;
    case B::ShiftRightArith64:
        inst = x86::Inst::kIdSar;
        shift = true;
        break;
    case B::Equal:
    case B::NotEqual:
    case B::Less:
    case B::LessEqual:
    case B::Greater:
    case B::GreaterEqual: compare = true; break;
    default: return false;
    }
    if (!is_gpr(op.operands[0]) || !is_gpr(op.output)) return false;
    asmjit::Operand src;
    if (!e.operand(op.operands[1], o, !word, src) || (shift && !src.isImm())) return false;
    const unsigned n0 = reg_of(op.operands[0], o);
    if (compare) {
        const bool sign = op.transforms[0] == UnaryKind::AsSigned64;
        e.compare(n0, src);
        if (fusion.reg != 0 && !fusion.flags && fusion.reg == reg_of(op.output, o)) {
            fused = fusion;
            fused.flags = true;
            fused.kind = op.kind;
            fused.sign = sign;
            if (!fusion.write) return true;
        }
        set_condition(a, op.kind, sign);
        if (const x86::Gp* out = e.pinned(reg_of(op.output, o))) {
            a.movzx(out->r32(), x86::al);
        } else {
            a.movzx(x86::eax, x86::al);
            e.store_int(op.output, o, x86::rax);
        }
        return true;
    }
    // The result's register: the output's own unless the second operand
    // lives there and would be overwritten before it is read.
    const x86::Gp* out_pin = e.pinned(reg_of(op.output, o));
    const bool src_is_out = out_pin && src.isReg() && src.as<x86::Gp>().id() == out_pin->id();
    const x86::Gp dst = out_pin && !src_is_out ? *out_pin : x86::rax;
    const bool nothing = src.isImm() && src.as<asmjit::Imm>().value() == 0 && inst != x86::Inst::kIdAnd;
    const x86::Gp* pin0 = n0 == 0 ? nullptr : e.pinned(n0);
    if (n0 == 0 && src.isImm() && !shift &&
        (inst == x86::Inst::kIdAdd || inst == x86::Inst::kIdOr || inst == x86::Inst::kIdXor)) {
        // li and its kin: a constant, sign-extended from 32 bits for a word.
        std::int64_t value = src.as<asmjit::Imm>().value();
        if (word) value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
        if (out_pin) a.mov(*out_pin, imm(value));
        else a.mov(gpr_mem(reg_of(op.output, o)), imm(value));  // 16-bit immediates: a sign-extended 32-bit one
        return true;
    }
    if (nothing && pin0) {
        // A copy (or, for a word, the sign-extended low word) of the first
        // operand, straight from its register.
        if (word) a.movsxd(dst, pin0->r32());
        else if (!out_pin) a.mov(gpr_mem(reg_of(op.output, o)), *pin0);
        else if (pin0->id() != out_pin->id()) a.mov(*out_pin, *pin0);
        if (word && dst.id() == x86::rax.id()) e.store_int(op.output, o, x86::rax);
        return true;
    }
    const bool commutes = inst == x86::Inst::kIdAdd ||
                          (!word && (inst == x86::Inst::kIdAnd || inst == x86::Inst::kIdOr || inst == x86::Inst::kIdXor));
    if (src_is_out && commutes && n0 != 0) {
        // The second operand is the output's own register: the first is
        // combined into it.
        const x86::Gp out = word ? out_pin->r32() : *out_pin;
        if (pin0) a.emit(inst, out, word ? x86::Gp(pin0->r32()) : *pin0);
        else a.emit(inst, out, word ? x86::dword_ptr(kCtx, static_cast<std::int32_t>(8 * n0)) : gpr_mem(n0));
        if (word) a.movsxd(*out_pin, out);
        return true;
    }
    if (word && inst == x86::Inst::kIdAdd && src.isImm() && pin0) {
        if (!nothing || pin0->id() != dst.id())
            a.lea(dst.r32(), x86::ptr(*pin0, static_cast<std::int32_t>(src.as<asmjit::Imm>().value())));
    } else {
        if (n0 == 0) a.xor_(dst.r32(), dst.r32());
        else if (pin0) {
            if (pin0->id() != dst.id()) a.mov(dst, *pin0);
        } else {
            a.mov(dst, gpr_mem(n0));
        }
        if (!nothing) a.emit(inst, word ? x86::Gp(dst.r32()) : dst, src);
    }
    if (word) a.movsxd(dst, dst.r32());
    if (dst.id() == x86::rax.id()) e.store_int(op.output, o, x86::rax);
    return true;
}

}  // namespace

void LiveGenerator::gen_binary(const BinaryOperation& op, const InstructionOperands& o) {
    if (op.kind >= BinaryKind::LoadDoublewordLeft && op.kind <= BinaryKind::LoadWordRight) state_->note_call();
    state_->note_slot(op.operands[0]);
    state_->note_slot(op.operands[1]);
    state_->note_slot(op.output);
    if (word_sized_load(op.kind) && o.reloc_type == 0 && is_gpr(op.operands[0]) &&
        op.operands[1] == OperandKind::Imm16Signed)
        state_->note_stack_access(reg_of(op.operands[0], o));
    state_->note(op.operands[0], o, false);
    state_->note(op.operands[1], o, false);
    if (op.kind >= BinaryKind::LoadDoublewordLeft && op.kind <= BinaryKind::LoadWordRight)
        state_->note(op.output, o, false);  // merged with the loaded bytes
    state_->note(op.output, o, true);
    if (state_->defer([this, op, o] {
            gen_binary(op, o);
            stack_pointer_written(is_gpr(op.output) ? reg_of(op.output, o) : 0);
        }))
        return;
    auto& a = *state_->a;
    Emit e{a, inputs_, state_->pins};
    using B = BinaryKind;
    using U = UnaryKind;
    if (is_gpr(op.output) && reg_of(op.output, o) == 0) return;
    const U t0 = op.transforms[0], t1 = op.transforms[1];
    const bool is_load = op.kind >= B::LoadDoubleword && op.kind <= B::LoadWordRight;
    if (is_word(op.operands[0]) || is_word(op.operands[1]) || (is_word(op.output) && op.kind != B::LoadWord) ||
        !(t0 == U::Move || t0 == U::ZeroExtend32 || t0 == U::AsSigned64 || t0 == U::AsUnsigned64) ||
        !(t1 == U::Move || t1 == U::AsSigned64 || t1 == U::AsUnsigned64 || t1 == U::MaskShift5 || t1 == U::MaskShift6) ||
        op.kind == B::AlwaysTrue || is_word_high(op.output)) {
        failed_ = true;
        return;
    }
    if (o.reloc_type != 0 &&
        !(o.reloc_type == 6 && (op.kind == B::Add32 || op.kind == B::Add64 || is_load) && is_immediate(op.operands[1]))) {
        failed_ = true;
        return;
    }
    switch (op.kind) {
    case B::AddSingle:
    case B::AddDouble:
    case B::SubSingle:
    case B::SubDouble:
    case B::MulSingle:
    case B::MulDouble:
    case B::DivSingle:
    case B::DivDouble: {
        e.load_float(op.operands[0], o, x86::xmm0);
        e.load_float(op.operands[1], o, x86::xmm1);
        switch (op.kind) {
        case B::AddSingle: a.addss(x86::xmm0, x86::xmm1); break;
        case B::AddDouble: a.addsd(x86::xmm0, x86::xmm1); break;
        case B::SubSingle: a.subss(x86::xmm0, x86::xmm1); break;
        case B::SubDouble: a.subsd(x86::xmm0, x86::xmm1); break;
        case B::MulSingle: a.mulss(x86::xmm0, x86::xmm1); break;
        case B::MulDouble: a.mulsd(x86::xmm0, x86::xmm1); break;
        case B::DivSingle: a.divss(x86::xmm0, x86::xmm1); break;
        default: a.divsd(x86::xmm0, x86::xmm1); break;
        }
        e.store_float(op.output, o, x86::xmm0);
        return;
    }
    case B::EqualSingle:
    case B::LessSingle:
    case B::LessEqualSingle:
    case B::EqualDouble:
    case B::LessDouble:
    case B::LessEqualDouble: {
        const bool dbl = op.kind >= B::EqualDouble;
        e.load_float(op.operands[0], o, x86::xmm0);
        e.load_float(op.operands[1], o, x86::xmm1);
        a.xor_(x86::eax, x86::eax);
        // A NaN operand gives 0: unordered sets ZF, PF and CF at once.
        if (op.kind == B::EqualSingle || op.kind == B::EqualDouble) {
            dbl ? a.ucomisd(x86::xmm0, x86::xmm1) : a.ucomiss(x86::xmm0, x86::xmm1);
            a.sete(x86::al);
            a.setnp(x86::cl);
            a.and_(x86::al, x86::cl);
        } else {
            dbl ? a.ucomisd(x86::xmm1, x86::xmm0) : a.ucomiss(x86::xmm1, x86::xmm0);
            (op.kind == B::LessSingle || op.kind == B::LessDouble) ? a.seta(x86::al) : a.setae(x86::al);
        }
        e.store_int(op.output, o, x86::rax);
        return;
    }
    case B::AlwaysFalse:
        a.xor_(x86::eax, x86::eax);
        e.store_int(op.output, o, x86::rax);
        return;
    default: break;
    }

    if (!is_load && o.reloc_type == 0 && integer_in_place(e, op, o, state_->fusion, state_->fused_flags)) return;

    // A whole load from a register plus its offset, and the arithmetic of a
    // register with an immediate, take the immediate straight into the instruction.
    const bool folded_load = is_load && op.kind < B::LoadDoublewordLeft && o.reloc_type == 0 && is_gpr(op.operands[0]) &&
                             op.operands[1] == OperandKind::Imm16Signed && t0 == U::Move && t1 == U::Move;
    const bool immediate =
        o.reloc_type == 0 && is_immediate(op.operands[1]) && t1 == U::Move &&
        (op.kind == B::Add32 || op.kind == B::Add64 || op.kind == B::And || op.kind == B::Or || op.kind == B::Xor);
    const std::int32_t immediate_value = op.operands[1] == OperandKind::Imm16Signed
                                             ? std::int32_t{static_cast<std::int16_t>(o.imm16)}
                                             : std::int32_t{o.imm16};
    if (!is_load && o.reloc_type == 6 && op.kind == B::Add32 && is_gpr(op.operands[0]) && is_gpr(op.output) &&
        e.pinned(reg_of(op.output, o))) {
        // The low half of a relocated address added in the output's register.
        const x86::Gp dst = *e.pinned(reg_of(op.output, o));
        e.relocated_address(o, x86::rcx);
        a.movsx(x86::rcx, x86::cx);
        const unsigned n0 = reg_of(op.operands[0], o);
        if (n0 == 0) a.xor_(dst.r32(), dst.r32());
        else if (const x86::Gp* h = e.pinned(n0)) {
            if (h->id() != dst.id()) a.mov(dst, *h);
        } else {
            a.mov(dst, gpr_mem(n0));
        }
        a.add(dst.r32(), x86::ecx);
        a.movsxd(dst, dst.r32());
        return;
    }
    // A word or doubleword at sp + offset goes through the stack base.
    x86::Mem slot;
    const bool on_stack = folded_load && word_sized_load(op.kind) &&
                          e.stack_slot(reg_of(op.operands[0], o), static_cast<std::int16_t>(o.imm16),
                                       op.kind == B::LoadDoubleword ? 8 : 4, slot);
    if (on_stack) {
    } else if (folded_load) {
        e.host_offset_of(reg_of(op.operands[0], o), static_cast<std::int16_t>(o.imm16));
    } else {
        if (!e.load_int(op.operands[0], o, x86::rax)) {
            failed_ = true;
            return;
        }
        if (o.reloc_type == 6) {
            e.relocated_address(o, x86::rcx);
            a.movsx(x86::rcx, x86::cx);
        } else if (!immediate && !e.load_int(op.operands[1], o, x86::rcx)) {
            failed_ = true;
            return;
        }
    }

    if (is_load && !folded_load) {
        // The effective address in 32 bits, as an offset into the reservation.
        a.add(x86::eax, x86::ecx);
        if (op.kind >= B::LoadDoublewordLeft) {
            static constexpr std::uint32_t kinds[] = {2, 3, 0, 1};  // ldl, ldr, lwl, lwr
            if (!e.load_int(op.output, o, x86::rdx)) {
                failed_ = true;
                return;
            }
            e.call_helper(reinterpret_cast<const void*>(&partial_load), [&] {
                a.mov(x86::esi, x86::eax);
                a.mov(x86::rdi, kRdram);
                a.mov(x86::ecx, imm(kinds[static_cast<int>(op.kind) - static_cast<int>(B::LoadDoublewordLeft)]));
            });
            e.store_int(op.output, o, x86::rax);
            return;
        }
        e.host_offset(x86::eax);
    }
    if (is_load) {
        // Straight into the output's pinned register where it has one.
        const x86::Gp* pin = is_gpr(op.output) ? e.pinned(reg_of(op.output, o)) : nullptr;
        const x86::Gp dst = pin ? *pin : x86::rax;
        switch (op.kind) {
        case B::LoadDoubleword:
            a.mov(dst, on_stack ? slot : x86::qword_ptr(kRdram, x86::rax));
            a.rol(dst, 32);
            break;
        case B::LoadWord: a.movsxd(dst, on_stack ? slot : x86::dword_ptr(kRdram, x86::rax)); break;
        case B::LoadWordUnsigned: a.mov(dst.r32(), on_stack ? slot : x86::dword_ptr(kRdram, x86::rax)); break;
        case B::LoadHalf:
            a.xor_(x86::eax, imm(2));
            a.movsx(dst, x86::word_ptr(kRdram, x86::rax));
            break;
        case B::LoadHalfUnsigned:
            a.xor_(x86::eax, imm(2));
            a.movzx(dst.r32(), x86::word_ptr(kRdram, x86::rax));
            break;
        case B::LoadByte:
            a.xor_(x86::eax, imm(3));
            a.movsx(dst, x86::byte_ptr(kRdram, x86::rax));
            break;
        case B::LoadByteUnsigned:
            a.xor_(x86::eax, imm(3));
            a.movzx(dst.r32(), x86::byte_ptr(kRdram, x86::rax));
            break;
        default: failed_ = true; return;
        }
        if (pin) return;
        e.store_int(op.output, o, x86::rax);
        return;
    }

    const bool sign = t0 == U::AsSigned64;
    if (immediate) {
        const auto value = imm(immediate_value);
        switch (op.kind) {
        case B::Add32:
            a.add(x86::eax, value);
            a.movsxd(x86::rax, x86::eax);
            break;
        case B::Add64: a.add(x86::rax, value); break;
        case B::And: a.and_(x86::rax, value); break;
        case B::Or: a.or_(x86::rax, value); break;
        default: a.xor_(x86::rax, value); break;
        }
        e.store_int(op.output, o, x86::rax);
        return;
    }
    switch (op.kind) {
    case B::Add32:
        a.add(x86::eax, x86::ecx);
        a.movsxd(x86::rax, x86::eax);
        break;
    case B::Sub32:
        a.sub(x86::eax, x86::ecx);
        a.movsxd(x86::rax, x86::eax);
        break;
    case B::Add64: a.add(x86::rax, x86::rcx); break;
    case B::Sub64: a.sub(x86::rax, x86::rcx); break;
    case B::And: a.and_(x86::rax, x86::rcx); break;
    case B::Or: a.or_(x86::rax, x86::rcx); break;
    case B::Xor: a.xor_(x86::rax, x86::rcx); break;
    case B::Nor:
        a.or_(x86::rax, x86::rcx);
        a.not_(x86::rax);
        break;
    case B::ShiftLeft32:
        a.shl(x86::eax, x86::cl);
        a.movsxd(x86::rax, x86::eax);
        break;
    case B::ShiftRightLogical32:
        a.shr(x86::eax, x86::cl);
        a.movsxd(x86::rax, x86::eax);
        break;
    case B::ShiftRightArith32:
        a.and_(x86::ecx, imm(31));
        a.sar(x86::rax, x86::cl);
        a.movsxd(x86::rax, x86::eax);
        break;
    case B::ShiftLeft64: a.shl(x86::rax, x86::cl); break;
    case B::ShiftRightLogical64: a.shr(x86::rax, x86::cl); break;
    case B::ShiftRightArith64: a.sar(x86::rax, x86::cl); break;
    case B::Equal:
    case B::NotEqual:
    case B::Less:
    case B::LessEqual:
    case B::Greater:
    case B::GreaterEqual:
        a.cmp(x86::rax, x86::rcx);
        set_condition(a, op.kind, sign);
        a.movzx(x86::eax, x86::al);
        break;
    default: failed_ = true; return;
    }
    e.store_int(op.output, o, x86::rax);
}

namespace {
// Stores rdx at the host offset in rax, in guest byte order.
bool store_at_offset(x86::Assembler& a, StoreKind kind) {
    using S = StoreKind;
    switch (kind) {
    case S::StoreDoubleword:
    case S::StoreFprDoubleword:
        a.rol(x86::rdx, 32);
        a.mov(x86::qword_ptr(kRdram, x86::rax), x86::rdx);
        return true;
    case S::StoreWord:
    case S::StoreFprWord: a.mov(x86::dword_ptr(kRdram, x86::rax), x86::edx); return true;
    case S::StoreHalf:
        a.xor_(x86::eax, imm(2));
        a.mov(x86::word_ptr(kRdram, x86::rax), x86::dx);
        return true;
    case S::StoreByte:
        a.xor_(x86::eax, imm(3));
        a.mov(x86::byte_ptr(kRdram, x86::rax), x86::dl);
        return true;
    default: return false;
    }
}
}  // namespace

void LiveGenerator::gen_store(const StoreOperation& op, const InstructionOperands& o) {
    const bool partial = op.kind == StoreKind::StoreDoublewordLeft || op.kind == StoreKind::StoreDoublewordRight ||
                         op.kind == StoreKind::StoreWordLeft || op.kind == StoreKind::StoreWordRight;
    if (partial) state_->note_call();
    if (word_sized_store(op.kind) && o.reloc_type == 0) state_->note_stack_access(o.rs);
    state_->note(o.rs, false);
    state_->note(op.value, o, false);
    if (state_->defer([this, op, o] { gen_store(op, o); })) return;
    auto& a = *state_->a;
    Emit e{a, inputs_, state_->pins};
    using S = StoreKind;
    if (o.reloc_type != 0 && o.reloc_type != 6) {
        failed_ = true;
        return;
    }
    if (o.reloc_type == 0 && !partial) {
        // A word, halfword or byte goes straight from a pinned register.
        const x86::Gp* pin = is_gpr(op.value) && reg_of(op.value, o) != 0 ? e.pinned(reg_of(op.value, o)) : nullptr;
        const bool doubleword = op.kind == S::StoreDoubleword || op.kind == S::StoreFprDoubleword;
        x86::Mem slot;
        if (word_sized_store(op.kind) && e.stack_slot(o.rs, static_cast<std::int16_t>(o.imm16), doubleword ? 8 : 4, slot)) {
            if (pin && op.kind == S::StoreWord) {
                a.mov(slot, pin->r32());
                return;
            }
            if (!e.load_int(op.value, o, x86::rdx)) {
                failed_ = true;
                return;
            }
            if (doubleword) a.rol(x86::rdx, 32);
            a.mov(slot, doubleword ? x86::Gp(x86::rdx) : x86::Gp(x86::edx));
            return;
        }
        e.host_offset_of(o.rs, static_cast<std::int16_t>(o.imm16));
        if (pin && op.kind == S::StoreWord) {
            a.mov(x86::dword_ptr(kRdram, x86::rax), pin->r32());
            return;
        }
        if (pin && op.kind == S::StoreHalf) {
            a.xor_(x86::eax, imm(2));
            a.mov(x86::word_ptr(kRdram, x86::rax), pin->r16());
            return;
        }
        if (pin && op.kind == S::StoreByte) {
            a.xor_(x86::eax, imm(3));
            a.mov(x86::byte_ptr(kRdram, x86::rax), pin->r8());
            return;
        }
        if (!e.load_int(op.value, o, x86::rdx)) {
            failed_ = true;
            return;
        }
        if (!store_at_offset(a, op.kind)) failed_ = true;
        return;
    }
    InstructionOperands base = o;
    e.load_int(OperandKind::Rs, base, x86::rax);
    if (o.reloc_type == 6) {
        e.relocated_address(o, x86::rcx);
        a.movsx(x86::rcx, x86::cx);
    } else {
        a.mov(x86::rcx, imm(static_cast<std::int64_t>(static_cast<std::int16_t>(o.imm16))));
    }
    a.add(x86::eax, x86::ecx);  // the 32-bit guest address
    if (!e.load_int(op.value, o, x86::rdx)) {
        failed_ = true;
        return;
    }
    switch (op.kind) {
    case S::StoreDoublewordLeft:
    case S::StoreDoublewordRight:
    case S::StoreWordLeft:
    case S::StoreWordRight: {
        static constexpr std::uint32_t kinds[] = {2, 3, 0, 0, 1};  // sdl, sdr, (sw), swl, swr
        e.call_helper(reinterpret_cast<const void*>(&partial_store), [&] {
            a.mov(x86::esi, x86::eax);
            a.mov(x86::rdi, kRdram);
            a.mov(x86::ecx, imm(kinds[static_cast<int>(op.kind) - static_cast<int>(S::StoreDoublewordLeft)]));
        });
        return;
    }
    default: break;
    }
    e.host_offset(x86::eax);
    if (!store_at_offset(a, op.kind)) failed_ = true;
}

LiveGeneratorOutput LiveGenerator::finish() {
    LiveGeneratorOutput out;
    auto& s = *state_;
    // A function called but never translated leaves its call without a target.
    for (const std::size_t called : s.called) {
        if (!s.function_started[called]) failed_ = true;
    }
    if (failed_) return out;
    auto runtime = code_runtime();
    void* code = nullptr;
    if (runtime->_add(&code, &s.code) != asmjit::kErrorOk) return out;
    auto* base = static_cast<std::uint8_t*>(code);
    out.code = code;
    out.code_size = s.code.codeSize();
    out.code_owner = std::shared_ptr<void>(code, [runtime](void* p) { runtime->_release(p); });
    for (std::size_t i = 0; i < s.function_starts.size(); i++) {
        out.functions.push_back(s.function_started[i] ? reinterpret_cast<kestro::TranslatedFunc*>(
                                                            base + s.code.labelOffsetFromBase(s.function_starts[i]))
                                                      : nullptr);
    }
    for (const auto& fill : s.fills) {
        for (std::size_t i = 0; i < fill.targets.size(); i++) {
            fill.array[i] = base + s.code.labelOffsetFromBase(fill.targets[i]);
        }
    }
    for (const auto& site : s.sites) {
        const auto address = reinterpret_cast<std::uint64_t>(site.slot);
        if (site.import) out.import_sites.emplace(static_cast<std::size_t>(site.key), address);
        else out.reference_sites.push_back({site.key, address});
    }
    out.call_slots = std::move(s.call_slots);
    // Unwind records: the entry of every function, and the inner body of a
    // function that calls itself.
    const auto address = [&](const Label& l) {
        return reinterpret_cast<std::uint64_t>(base + s.code.labelOffsetFromBase(l));
    };
    std::vector<FrameRange> ranges;
    for (const auto& f : s.frames) {
        // push rbp; mov rbp, rsp: from then on the frame is found from rbp.
        const auto frame_pointer = [&](FrameProgram& p, const Label& after_push, const Label& after_mov) {
            p.advance_to(address(after_push));
            p.cfa_offset(16);
            p.saved(kDwarfRbp, 2);
            p.advance_to(address(after_mov));
            p.cfa_register(kDwarfRbp);
        };
        FrameRange entry{address(f.start), address(f.split ? f.body : f.end), {}};
        FrameProgram p(entry.begin);
        frame_pointer(p, f.after_push, f.after_mov);
        for (std::size_t k = 0; k < f.saved.size(); k++) p.saved(f.saved[k], 3 + k);
        entry.program = std::move(p.bytes);
        ranges.push_back(std::move(entry));
        if (!f.split) continue;
        FrameRange body{address(f.body), address(f.end), {}};
        if (!f.frameless) {
            FrameProgram b(body.begin);
            frame_pointer(b, f.body_after_push, f.body_after_mov);
            body.program = std::move(b.bytes);
        }
        ranges.push_back(std::move(body));
    }
    if (!ranges.empty()) {
        auto* frames = new std::vector<std::uint8_t>(eh_frame(ranges));
        __register_frame(frames->data());
        out.unwind_owner = std::shared_ptr<void>(frames, [](void* p) {
            auto* bytes = static_cast<std::vector<std::uint8_t>*>(p);
            __deregister_frame(bytes->data());
            delete bytes;
        });
    }
    out.strings = std::move(s.strings);
    out.jump_tables = std::move(s.jump_tables);
    out.executable_offset = 0;
    out.good = true;
    failed_ = false;
    return out;
}

std::size_t live_output_reference_count(const LiveGeneratorOutput& output) { return output.reference_sites.size(); }

std::uint64_t live_output_reference_key(const LiveGeneratorOutput& output, std::size_t index) {
    return output.reference_sites.at(index).key;
}

void live_output_set_reference(LiveGeneratorOutput& output, std::size_t index, kestro::TranslatedFunc* target) {
    *reinterpret_cast<const void**>(output.reference_sites.at(index).site) = reinterpret_cast<const void*>(target);
}

void live_output_set_import(LiveGeneratorOutput& output, std::size_t import_index, kestro::TranslatedFunc* target) {
    const auto [first, last] = output.import_sites.equal_range(import_index);
    for (auto it = first; it != last; ++it) {
        *reinterpret_cast<const void**>(it->second) = reinterpret_cast<const void*>(target);
    }
}

ExecutableCode make_export_trampoline(void (*function)(std::uint8_t*, kestro::GuestCpuContext*, std::uint64_t),
                                      std::uint64_t constant) {
    asmjit::CodeHolder code;
    code.init(asmjit::Environment::host());
    x86::Assembler a(&code);
    // rdram and the context stay in their argument registers; the constant
    // becomes the third, and the function returns to the trampoline's caller.
    a.mov(x86::rdx, imm(constant));
    a.mov(x86::rax, imm(reinterpret_cast<std::uint64_t>(function)));
    a.jmp(x86::rax);
    auto runtime = code_runtime();
    void* block = nullptr;
    if (runtime->_add(&block, &code) != asmjit::kErrorOk) return {};
    ExecutableCode out;
    out.block = std::shared_ptr<void>(block, [runtime](void* p) { runtime->_release(p); });
    out.entry = reinterpret_cast<kestro::TranslatedFunc*>(block);
    return out;
}

void executable_code_release(ExecutableCode& code) {
    code.block.reset();
    code.entry = nullptr;
}

LiveGeneratorOutput live_translate_mod(const SymbolContext& context, const LiveGeneratorInputs& inputs) {
    LiveGenerator generator(context.functions.size(), inputs);
    std::vector<std::vector<std::uint32_t>> statics;
    for (std::size_t i = 0; i < context.functions.size(); i++) {
        std::ostringstream text;
        if (!live_translate_function(generator, context, i, text, statics, true)) return {};
    }
    return generator.finish();
}

}  // namespace N64Kestro
