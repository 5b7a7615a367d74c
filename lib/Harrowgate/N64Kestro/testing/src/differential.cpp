#include "N64Kestro/testing/differential.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include "N64Kestro/testing/assemble.h"
#include "N64Kestro/testing/live_run.h"
#include "kestro/guest_memory.h"

namespace N64Kestro::harness {

// ---- choices -------------------------------------------------------------------

Choices::Choices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {
    // The generator that takes over once the bytes run out: seeded by them all.
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (std::size_t i = 0; i < size; i++) h = (h ^ data[i]) * 0x100000001B3ull;
    state_ = h;
}

std::uint64_t Choices::next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint32_t Choices::below(std::uint32_t n) {
    if (used_ < size_) return data_[used_++] % n;
    return static_cast<std::uint32_t>(next() % n);
}

std::uint64_t Choices::bits64() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; i++) v = (v << 8) | below(256);
    return v;
}

namespace {

// ---- encodings -------------------------------------------------------------------

constexpr unsigned kBaseReg = 23;                     // s7: points into the data buffer, never written
constexpr unsigned kLoopReg = 22;                     // s6: counts the loops inside a function
constexpr unsigned kHeadLoopReg = 25;                 // t9: counts the loop back to a function's start
constexpr std::uint32_t kReturnMarker = 0x80001000u;  // the entry's return address
constexpr std::uint32_t kFrame = 32;

std::uint32_t special(unsigned rs, unsigned rt, unsigned rd, unsigned sa, std::uint32_t funct) {
    return r_type(rs, rt, rd, sa, funct);
}
std::uint32_t regimm(unsigned rs, std::uint32_t kind, std::int32_t off) { return i_type(1, rs, kind, off); }

// Registers the random operations write and read; never sp, ra or the
// registers above.
constexpr unsigned kFree[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 24, 26, 27, 28, 30};

struct Function {
    std::vector<std::uint32_t> code;
    bool head_loop = false;  // loops back to its first instruction on t9
    struct Fixup {
        std::size_t at;      // the jal or j
        std::size_t callee;  // call-order index
        bool tail;           // j rather than jal
    };
    std::vector<Fixup> calls;
};

class ProgramMaker {
public:
    explicit ProgramMaker(Choices& c) : c_(c) {}
    RandomProgram make();

private:
    unsigned dest() { return c_.chance(4) ? 0 : kFree[c_.below(std::size(kFree))]; }
    unsigned source() {
        const unsigned r = c_.below(10);
        if (r == 0) return 0;
        if (r == 1) return kBaseReg;
        return kFree[c_.below(std::size(kFree))];
    }
    std::int32_t imm16() {
        switch (c_.below(4)) {
        case 0: return static_cast<std::int32_t>(c_.below(16)) - 8;
        case 1: return static_cast<std::int16_t>(0x8000 | c_.below(0x8000));
        default: return static_cast<std::int16_t>(c_.below(0x10000));
        }
    }
    // An operation that neither branches nor calls; fit for a delay slot.
    void simple(std::vector<std::uint32_t>& out);
    void memory(std::vector<std::uint32_t>& out);
    // `length` simple operations with forward branches among them, each to a
    // place inside the run or just after it.
    void straight(std::vector<std::uint32_t>& out, std::size_t length);
    void make_function(std::size_t index, std::size_t count, Function& f);

    Choices& c_;
};

void ProgramMaker::simple(std::vector<std::uint32_t>& out) {
    const unsigned kind = c_.below(100);
    if (kind < 25) {
        constexpr std::uint32_t functs[] = {0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x2A, 0x2B,
                                            0x2C, 0x2D, 0x2E, 0x2F, 0x04, 0x06, 0x07, 0x14, 0x16, 0x17};
        out.push_back(special(source(), source(), dest(), 0, functs[c_.below(std::size(functs))]));
    } else if (kind < 45) {
        constexpr std::uint32_t ops[] = {8, 9, 10, 11, 12, 13, 14, 24, 25};
        out.push_back(i_type(ops[c_.below(std::size(ops))], source(), dest(), imm16()));
    } else if (kind < 50) {
        out.push_back(i_type(15, 0, dest(), static_cast<std::int32_t>(c_.below(0x10000))));
    } else if (kind < 65) {
        constexpr std::uint32_t functs[] = {0x00, 0x02, 0x03, 0x38, 0x3A, 0x3B, 0x3C, 0x3E, 0x3F};
        out.push_back(special(0, source(), dest(), c_.below(32), functs[c_.below(std::size(functs))]));
    } else {
        memory(out);
    }
}

void ProgramMaker::memory(std::vector<std::uint32_t>& out) {
    // op, access size (0: any alignment)
    constexpr std::pair<std::uint32_t, std::uint32_t> ops[] = {{32, 1}, {36, 1}, {33, 2}, {37, 2}, {35, 4}, {39, 4}, {55, 8},
                                                               {34, 0}, {38, 0}, {26, 0}, {27, 0}, {40, 1}, {41, 2}, {43, 4},
                                                               {63, 8}, {42, 0}, {46, 0}, {44, 0}, {45, 0}};
    const auto [op, size] = ops[c_.below(std::size(ops))];
    // The base points at the middle of the buffer; every byte reached stays inside.
    const std::int32_t span = static_cast<std::int32_t>(kDataSize / 2) - 8;
    std::int32_t off = static_cast<std::int32_t>(c_.below(2 * span)) - span;
    if (size > 1) off &= ~static_cast<std::int32_t>(size - 1);
    const bool store = (op >= 40 && op <= 46) || op == 63;
    out.push_back(i_type(op, kBaseReg, store ? source() : dest(), off));
}

void ProgramMaker::straight(std::vector<std::uint32_t>& out, std::size_t length) {
    const std::size_t start = out.size();
    struct Branch {
        std::size_t at, target;  // indices relative to the run's start
    };
    std::vector<Branch> branches;
    // Where no branch may land: on an mflo or mfhi, whose multiply it would skip.
    std::vector<bool> no_landing(length + 1, false);
    for (std::size_t p = 0; p < length;) {
        const unsigned kind = c_.below(100);
        if (kind < 12 && p + 2 <= length) {
            // A forward branch and its delay slot; the target lies after the slot.
            const std::size_t target = p + 2 + c_.below(static_cast<std::uint32_t>(length - p - 1));
            branches.push_back({p, target});
            out.push_back(0);  // the branch, filled in below
            simple(out);
            p += 2;
        } else if (kind < 18 && p + 3 <= length) {
            constexpr std::uint32_t functs[] = {0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F};
            out.push_back(special(source(), source(), 0, 0, functs[c_.below(std::size(functs))]));
            out.push_back(special(0, 0, dest(), 0, 0x12));
            out.push_back(special(0, 0, dest(), 0, 0x10));
            no_landing[p + 1] = no_landing[p + 2] = true;
            p += 3;
        } else {
            simple(out);
            p += 1;
        }
    }
    for (Branch& b : branches) {
        while (no_landing[b.target]) b.target++;
        const auto off = static_cast<std::int32_t>(b.target) - static_cast<std::int32_t>(b.at) - 1;
        std::uint32_t word = 0;
        switch (c_.below(12)) {
        case 0: word = i_type(4, source(), source(), off); break;       // beq
        case 1: word = i_type(5, source(), source(), off); break;       // bne
        case 2: word = i_type(6, source(), 0, off); break;              // blez
        case 3: word = i_type(7, source(), 0, off); break;              // bgtz
        case 4: word = regimm(source(), 0, off); break;                 // bltz
        case 5: word = regimm(source(), 1, off); break;                 // bgez
        case 6: word = i_type(20, source(), source(), off); break;      // beql
        case 7: word = i_type(21, source(), source(), off); break;      // bnel
        case 8: word = i_type(22, source(), 0, off); break;             // blezl
        case 9: word = i_type(23, source(), 0, off); break;             // bgtzl
        case 10: word = regimm(source(), 2 + c_.below(2), off); break;  // bltzl, bgezl
        default: word = i_type(4, 0, 0, off); break;                    // b
        }
        out[start + b.at] = word;
    }
}

void ProgramMaker::make_function(std::size_t index, std::size_t count, Function& f) {
    auto& code = f.code;
    if (f.head_loop) {
        // The loop back to the first instruction, counted down in t9 that
        // every caller sets.
        straight(code, 1 + c_.below(5));
        code.push_back(i_type(9, kHeadLoopReg, kHeadLoopReg, -1));
        const auto off = -static_cast<std::int32_t>(code.size()) - 1;
        code.push_back(c_.chance(50) ? i_type(7, kHeadLoopReg, 0, off) : i_type(23, kHeadLoopReg, 0, off));
        simple(code);
    }
    const bool calls = index + 1 < count && c_.chance(70);
    if (calls) {
        code.push_back(i_type(9, 29, 29, -static_cast<std::int32_t>(kFrame)));
        code.push_back(sw(31, kFrame - 4, 29));
    }
    const std::size_t segments = 1 + c_.below(4);
    for (std::size_t s = 0; s < segments; s++) {
        const unsigned kind = c_.below(100);
        if (calls && kind < 35) {
            const std::size_t callee = index + 1 + c_.below(static_cast<std::uint32_t>(count - index - 1));
            code.push_back(i_type(9, 0, kHeadLoopReg, 1 + static_cast<std::int32_t>(c_.below(3))));
            f.calls.push_back({code.size(), callee, false});
            code.push_back(0);  // jal, fixed once the layout is known
            simple(code);
        } else if (kind < 60) {
            // A loop inside the function: its body branches only within itself.
            code.push_back(i_type(9, 0, kLoopReg, 1 + static_cast<std::int32_t>(c_.below(4))));
            const std::size_t head = code.size();
            straight(code, 1 + c_.below(6));
            code.push_back(i_type(9, kLoopReg, kLoopReg, -1));
            const auto off = static_cast<std::int32_t>(head) - static_cast<std::int32_t>(code.size()) - 1;
            code.push_back(c_.chance(50) ? i_type(5, kLoopReg, 0, off) : i_type(21, kLoopReg, 0, off));
            simple(code);
        } else {
            straight(code, 1 + c_.below(10));
        }
    }
    const bool tail = index + 1 < count && c_.chance(40);
    if (tail) code.push_back(i_type(9, 0, kHeadLoopReg, 1 + static_cast<std::int32_t>(c_.below(3))));
    if (calls) code.push_back(lw(31, kFrame - 4, 29));
    const std::uint32_t slot = calls ? i_type(9, 29, 29, static_cast<std::int32_t>(kFrame)) : nop;
    if (tail) {
        const std::size_t callee = index + 1 + c_.below(static_cast<std::uint32_t>(count - index - 1));
        f.calls.push_back({code.size(), callee, true});
        code.push_back(0);  // j
    } else {
        code.push_back(jr(31));
    }
    code.push_back(slot);
}

RandomProgram ProgramMaker::make() {
    disable_decoder_pseudos();
    const std::size_t count = 1 + c_.below(4);
    std::vector<Function> functions(count);
    for (std::size_t i = 0; i < count; i++) {
        functions[i].head_loop = c_.chance(30);
        make_function(i, count, functions[i]);
    }
    // The layout: a random order, so calls and tail calls go both ways.
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; i++) order[i] = i;
    for (std::size_t i = count; i > 1; i--) std::swap(order[i - 1], order[c_.below(static_cast<std::uint32_t>(i))]);
    std::vector<std::uint32_t> vram(count);
    std::size_t words = 0;
    for (const std::size_t i : order) {
        vram[i] = kHandBase + 4 * static_cast<std::uint32_t>(words);
        words += functions[i].code.size();
    }
    for (Function& f : functions) {
        for (const Function::Fixup& call : f.calls) {
            f.code[call.at] = call.tail ? j(vram[call.callee]) : jal(vram[call.callee]);
        }
    }

    RandomProgram p;
    HandMod mod(4 * words + 16);
    std::vector<std::size_t> index_of(count);
    for (const std::size_t i : order) index_of[i] = mod.add_function(functions[i].code);
    p.ctx = std::move(mod.ctx);
    p.entry = index_of[0];
    for (const std::size_t i : order) {
        char line[64];
        std::snprintf(line, sizeof line, "function %zu%s:\n", i, functions[i].head_loop ? " (loops to its start)" : "");
        p.listing += line;
        for (std::size_t k = 0; k < functions[i].code.size(); k++) {
            const Instruction in = decode(functions[i].code[k], vram[i] + 4 * static_cast<std::uint32_t>(k));
            std::snprintf(line, sizeof line, "  %08X  %08X  ", in.vram, in.word);
            p.listing += line + in.disassemble() + "\n";
        }
    }
    for (unsigned r = 1; r < 32; r++) {
        switch (c_.below(4)) {
        case 0: p.regs[r] = static_cast<std::uint64_t>(static_cast<std::int64_t>(c_.below(64)) - 32); break;
        case 1:
            p.regs[r] = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(c_.bits64())));
            break;
        default: p.regs[r] = c_.bits64(); break;
        }
    }
    p.regs[kBaseReg] = static_cast<std::uint64_t>(static_cast<std::int32_t>(kDataBase + kDataSize / 2));
    p.regs[29] = static_cast<std::uint64_t>(static_cast<std::int32_t>(kStackTop));
    p.regs[31] = static_cast<std::uint64_t>(static_cast<std::int32_t>(kReturnMarker));
    p.regs[kHeadLoopReg] = 1 + c_.below(3);
    p.data.resize(kDataSize);
    for (auto& b : p.data) b = static_cast<std::uint8_t>(c_.below(256));
    return p;
}

// ---- the reference interpreter -----------------------------------------------------

std::uint64_t sx32(std::uint64_t v) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(v)));
}

class Interpreter {
public:
    explicit Interpreter(const RandomProgram& p) : p_(p), data_(p.data), stack_(kStackBytes, 0) {
        std::memcpy(r_, p.regs, sizeof r_);
    }
    // Runs from the entry until it returns; an error text when the run left
    // what the programs may do.
    std::optional<std::string> run();
    const std::uint64_t* regs() const { return r_; }
    const std::vector<std::uint8_t>& data() const { return data_; }

private:
    static constexpr std::uint32_t kStackBytes = 0x1000;
    std::uint8_t* byte(std::uint64_t address) {
        const auto a = static_cast<std::uint32_t>(address);
        if (a - kDataBase < kDataSize) return &data_[a - kDataBase];
        if (a - (kStackTop - kStackBytes) < kStackBytes) return &stack_[a - (kStackTop - kStackBytes)];
        bad_ = true;
        return &scratch_;
    }
    std::uint64_t load(std::uint64_t address, unsigned size) {
        std::uint64_t v = 0;
        for (unsigned i = 0; i < size; i++) v = (v << 8) | *byte(address + i);
        return v;
    }
    void store(std::uint64_t address, unsigned size, std::uint64_t v) {
        for (unsigned i = 0; i < size; i++) *byte(address + i) = static_cast<std::uint8_t>(v >> (8 * (size - 1 - i)));
    }
    void set(unsigned n, std::uint64_t v) {
        if (n != 0) r_[n] = v;
    }
    const Instruction* at(std::uint32_t pc) const {
        for (const SymbolFunction& f : p_.ctx.functions) {
            if (pc >= f.vram && pc - f.vram < 4 * f.words.size()) {
                decoded_ = decode(__builtin_bswap32(f.words[(pc - f.vram) / 4]), pc);
                return &decoded_;
            }
        }
        return nullptr;
    }
    // Runs one instruction that is no branch; false for one it does not know.
    bool execute(const Instruction& in);
    void muldiv(InstrId id, std::uint64_t a, std::uint64_t b);

    const RandomProgram& p_;
    std::uint64_t r_[32];
    std::uint64_t hi_ = 0, lo_ = 0;
    std::vector<std::uint8_t> data_, stack_;
    std::uint8_t scratch_ = 0;
    bool bad_ = false;
    mutable Instruction decoded_;
};

void Interpreter::muldiv(InstrId id, std::uint64_t a, std::uint64_t b) {
    using I = InstrId;
    const auto s64 = [](std::uint64_t v) { return static_cast<std::int64_t>(v); };
    switch (id) {
    case I::mult:
    case I::multu: {
        const std::uint64_t x = id == I::mult ? sx32(a) : (a & 0xFFFFFFFFu), y = id == I::mult ? sx32(b) : (b & 0xFFFFFFFFu);
        const std::uint64_t product = x * y;
        lo_ = sx32(product);
        hi_ = sx32(product >> 32);
        break;
    }
    case I::dmult: {
        const __int128 product = static_cast<__int128>(s64(a)) * s64(b);
        lo_ = static_cast<std::uint64_t>(product);
        hi_ = static_cast<std::uint64_t>(static_cast<unsigned __int128>(product) >> 64);
        break;
    }
    case I::dmultu: {
        const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
        lo_ = static_cast<std::uint64_t>(product);
        hi_ = static_cast<std::uint64_t>(product >> 64);
        break;
    }
    case I::div: {
        const std::int64_t x = s64(sx32(a)), y = s64(sx32(b));
        if (y == 0) {
            hi_ = static_cast<std::uint64_t>(x);
            lo_ = x < 0 ? 1 : ~0ull;
        } else {
            lo_ = sx32(static_cast<std::uint64_t>(x / y));
            hi_ = sx32(static_cast<std::uint64_t>(x % y));
        }
        break;
    }
    case I::divu: {
        const std::uint32_t x = static_cast<std::uint32_t>(a), y = static_cast<std::uint32_t>(b);
        if (y == 0) {
            hi_ = sx32(x);
            lo_ = ~0ull;
        } else {
            lo_ = sx32(x / y);
            hi_ = sx32(x % y);
        }
        break;
    }
    case I::ddiv: {
        std::int64_t x = s64(a), y = s64(b);
        if (y == 0) {
            hi_ = a;
            lo_ = x < 0 ? 1 : ~0ull;
            break;
        }
        if (x == INT64_MIN && y == -1) y = 1;
        lo_ = static_cast<std::uint64_t>(x / y);
        hi_ = static_cast<std::uint64_t>(x % y);
        break;
    }
    case I::ddivu:
        if (b == 0) {
            hi_ = a;
            lo_ = ~0ull;
        } else {
            lo_ = a / b;
            hi_ = a % b;
        }
        break;
    default: break;
    }
}

bool Interpreter::execute(const Instruction& in) {
    using I = InstrId;
    const std::uint64_t rs = r_[in.rs()], rt = r_[in.rt()];
    const std::uint64_t simm = static_cast<std::uint64_t>(static_cast<std::int64_t>(in.simm16()));
    const std::uint64_t uimm = in.imm16();
    const unsigned sa = in.sa();
    const std::uint64_t address = rs + simm;
    const auto s64 = [](std::uint64_t v) { return static_cast<std::int64_t>(v); };
    switch (in.id) {
    case I::nop: break;
    case I::add:
    case I::addu: set(in.rd(), sx32(rs + rt)); break;
    case I::sub:
    case I::subu:
    case I::negu: set(in.rd(), sx32(rs - rt)); break;
    case I::dadd:
    case I::daddu: set(in.rd(), rs + rt); break;
    case I::dsub:
    case I::dsubu: set(in.rd(), rs - rt); break;
    case I::and_: set(in.rd(), rs & rt); break;
    case I::or_: set(in.rd(), rs | rt); break;
    case I::xor_: set(in.rd(), rs ^ rt); break;
    case I::nor: set(in.rd(), ~(rs | rt)); break;
    case I::slt: set(in.rd(), s64(rs) < s64(rt)); break;
    case I::sltu: set(in.rd(), rs < rt); break;
    case I::addi:
    case I::addiu: set(in.rt(), sx32(rs + simm)); break;
    case I::daddi:
    case I::daddiu: set(in.rt(), rs + simm); break;
    case I::slti: set(in.rt(), s64(rs) < s64(simm)); break;
    case I::sltiu: set(in.rt(), rs < simm); break;
    case I::andi: set(in.rt(), rs & uimm); break;
    case I::ori: set(in.rt(), rs | uimm); break;
    case I::xori: set(in.rt(), rs ^ uimm); break;
    case I::lui: set(in.rt(), sx32(uimm << 16)); break;
    case I::sll: set(in.rd(), sx32(rt << sa)); break;
    case I::srl: set(in.rd(), sx32((rt & 0xFFFFFFFFu) >> sa)); break;
    case I::sra: set(in.rd(), sx32(static_cast<std::uint64_t>(s64(rt) >> sa))); break;
    case I::sllv: set(in.rd(), sx32(rt << (rs & 31))); break;
    case I::srlv: set(in.rd(), sx32((rt & 0xFFFFFFFFu) >> (rs & 31))); break;
    case I::srav: set(in.rd(), sx32(static_cast<std::uint64_t>(s64(rt) >> (rs & 31)))); break;
    case I::dsll: set(in.rd(), rt << sa); break;
    case I::dsrl: set(in.rd(), rt >> sa); break;
    case I::dsra: set(in.rd(), static_cast<std::uint64_t>(s64(rt) >> sa)); break;
    case I::dsll32: set(in.rd(), rt << (sa + 32)); break;
    case I::dsrl32: set(in.rd(), rt >> (sa + 32)); break;
    case I::dsra32: set(in.rd(), static_cast<std::uint64_t>(s64(rt) >> (sa + 32))); break;
    case I::dsllv: set(in.rd(), rt << (rs & 63)); break;
    case I::dsrlv: set(in.rd(), rt >> (rs & 63)); break;
    case I::dsrav: set(in.rd(), static_cast<std::uint64_t>(s64(rt) >> (rs & 63))); break;
    case I::mult:
    case I::multu:
    case I::div:
    case I::divu:
    case I::dmult:
    case I::dmultu:
    case I::ddiv:
    case I::ddivu: muldiv(in.id, rs, rt); break;
    case I::mfhi: set(in.rd(), hi_); break;
    case I::mflo: set(in.rd(), lo_); break;
    case I::lb: set(in.rt(), static_cast<std::uint64_t>(static_cast<std::int8_t>(load(address, 1)))); break;
    case I::lbu: set(in.rt(), load(address, 1)); break;
    case I::lh: set(in.rt(), static_cast<std::uint64_t>(static_cast<std::int16_t>(load(address, 2)))); break;
    case I::lhu: set(in.rt(), load(address, 2)); break;
    case I::lw: set(in.rt(), sx32(load(address, 4))); break;
    case I::lwu: set(in.rt(), load(address, 4)); break;
    case I::ld: set(in.rt(), load(address, 8)); break;
    // The partial forms, big-endian: the left forms take the bytes from the
    // address to the end of its aligned unit into the register's high end,
    // the right forms those from the unit's start to the address into its
    // low end. A word form that fills the whole word sign-extends it;
    // lwr of part of a word keeps the register's upper half.
    case I::lwl: {
        const unsigned k = static_cast<unsigned>(address & 3), s = 8 * k;
        const std::uint64_t w = load(address & ~3ull, 4);
        const std::uint64_t keep = s ? (rt & ((1ull << s) - 1)) : 0;
        set(in.rt(), sx32(((w << s) & 0xFFFFFFFFu) | keep));
        break;
    }
    case I::lwr: {
        const unsigned k = static_cast<unsigned>(address & 3), s = 8 * (3 - k);
        const std::uint64_t w = load(address & ~3ull, 4);
        const std::uint64_t mask = 0xFFFFFFFFull >> s;
        const std::uint64_t low = (w >> s) | (rt & 0xFFFFFFFFu & ~mask);
        set(in.rt(), k == 3 ? sx32(low) : ((rt & 0xFFFFFFFF00000000ull) | low));
        break;
    }
    case I::ldl: {
        const unsigned s = 8 * static_cast<unsigned>(address & 7);
        const std::uint64_t d = load(address & ~7ull, 8);
        set(in.rt(), (d << s) | (s ? (rt & ((1ull << s) - 1)) : 0));
        break;
    }
    case I::ldr: {
        const unsigned s = 8 * (7 - static_cast<unsigned>(address & 7));
        const std::uint64_t d = load(address & ~7ull, 8);
        const std::uint64_t mask = ~0ull >> s;
        set(in.rt(), (d >> s) | (rt & ~mask));
        break;
    }
    case I::sb: store(address, 1, rt); break;
    case I::sh: store(address, 2, rt); break;
    case I::sw: store(address, 4, rt); break;
    case I::sd: store(address, 8, rt); break;
    case I::swl: {
        const unsigned s = 8 * static_cast<unsigned>(address & 3);
        const std::uint64_t w = load(address & ~3ull, 4), mask = 0xFFFFFFFFull >> s;
        store(address & ~3ull, 4, (w & ~mask) | ((rt & 0xFFFFFFFFu) >> s));
        break;
    }
    case I::swr: {
        const unsigned s = 8 * (3 - static_cast<unsigned>(address & 3));
        const std::uint64_t w = load(address & ~3ull, 4), mask = (0xFFFFFFFFull << s) & 0xFFFFFFFFu;
        store(address & ~3ull, 4, (w & ~mask) | ((rt << s) & mask));
        break;
    }
    case I::sdl: {
        const unsigned s = 8 * static_cast<unsigned>(address & 7);
        const std::uint64_t d = load(address & ~7ull, 8), mask = ~0ull >> s;
        store(address & ~7ull, 8, (d & ~mask) | (rt >> s));
        break;
    }
    case I::sdr: {
        const unsigned s = 8 * (7 - static_cast<unsigned>(address & 7));
        const std::uint64_t d = load(address & ~7ull, 8), mask = ~0ull << s;
        store(address & ~7ull, 8, (d & ~mask) | (rt << s));
        break;
    }
    default: return false;
    }
    return true;
}

std::optional<std::string> Interpreter::run() {
    using I = InstrId;
    std::uint32_t pc = p_.ctx.functions[p_.entry].vram;
    for (std::size_t steps = 0; steps < 1000000; steps++) {
        if (pc == kReturnMarker) return std::nullopt;
        const Instruction* found = at(pc);
        if (!found) return "the reference ran to 0x" + std::to_string(pc);
        const Instruction in = *found;
        std::optional<bool> taken;  // for branches: whether the branch goes
        std::uint32_t target = 0;
        bool likely = false;
        const std::int64_t rs = static_cast<std::int64_t>(r_[in.rs()]);
        switch (in.id) {
        case I::b: taken = true; break;
        case I::beq: taken = r_[in.rs()] == r_[in.rt()]; break;
        case I::bne: taken = r_[in.rs()] != r_[in.rt()]; break;
        case I::blez: taken = rs <= 0; break;
        case I::bgtz: taken = rs > 0; break;
        case I::bltz: taken = rs < 0; break;
        case I::bgez: taken = rs >= 0; break;
        case I::beql: taken = r_[in.rs()] == r_[in.rt()], likely = true; break;
        case I::bnel: taken = r_[in.rs()] != r_[in.rt()], likely = true; break;
        case I::blezl: taken = rs <= 0, likely = true; break;
        case I::bgtzl: taken = rs > 0, likely = true; break;
        case I::bltzl: taken = rs < 0, likely = true; break;
        case I::bgezl: taken = rs >= 0, likely = true; break;
        case I::j:
        case I::jal:
        case I::jr: taken = true; break;
        default: break;
        }
        if (!taken) {
            if (!execute(in)) return "the reference does not know " + in.disassemble();
            if (bad_) return "a memory access outside the buffer at " + in.disassemble();
            pc += 4;
            continue;
        }
        if (in.id == I::j || in.id == I::jal) target = in.jump_target();
        else if (in.id == I::jr) target = static_cast<std::uint32_t>(r_[in.rs()]);
        else target = in.branch_target();
        if (in.id == I::jal) r_[31] = sx32(pc + 8);
        if (*taken || !likely) {
            const Instruction* slot = at(pc + 4);
            if (!slot || !execute(*slot)) return "a bad delay slot after " + in.disassemble();
            if (bad_) return "a memory access outside the buffer in a delay slot";
        }
        pc = *taken ? target : pc + 8;
    }
    return "the reference ran for a million steps";
}

// Standard output (the translator's tail-call notes) goes nowhere while it lives.
class QuietStdout {
public:
    QuietStdout() {
        std::fflush(stdout);
        saved_ = dup(1);
        if (FILE* null = std::fopen("/dev/null", "w")) {
            dup2(fileno(null), 1);
            std::fclose(null);
        }
    }
    ~QuietStdout() {
        std::fflush(stdout);
        if (saved_ >= 0) {
            dup2(saved_, 1);
            close(saved_);
        }
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int saved_ = -1;
};

std::string hex64(std::uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(v));
    return text;
}

}  // namespace

RandomProgram make_random_program(Choices& choices) { return ProgramMaker(choices).make(); }

DifferentialOutcome run_differential(const RandomProgram& program) {
    DifferentialOutcome outcome;
    Interpreter reference(program);
    if (const auto error = reference.run()) {
        outcome.report = *error + "\n" + program.listing;
        return outcome;
    }

    LoadedMod mod;
    mod.ctx = program.ctx;
    bool translated;
    {
        QuietStdout quiet;
        translated = load_and_translate(mod, program.ctx.rom);
    }
    if (!translated) {
        outcome.report = "the program did not translate\n" + program.listing;
        return outcome;
    }
    std::uint8_t* mem = guest_rdram();
    for (std::uint32_t i = 0; i < kDataSize; i++) kestro::mem_u8_ref(mem, kDataBase + i) = program.data[i];
    kestro::GuestCpuContext ctx = fresh_context();
    std::memcpy(ctx.r, program.regs, sizeof ctx.r);
    call_function(mod, program.entry, ctx);

    std::string diff;
    for (unsigned r = 1; r < 31; r++) {
        if (ctx.r[r] != reference.regs()[r]) {
            diff += std::string("register ") + gpr_name(r) + ": translated " + hex64(ctx.r[r]) + ", reference " +
                    hex64(reference.regs()[r]) + "\n";
        }
    }
    for (std::uint32_t i = 0; i < kDataSize; i++) {
        const std::uint8_t ours = kestro::mem_u8_ref(mem, kDataBase + i), theirs = reference.data()[i];
        if (ours != theirs) {
            char line[96];
            std::snprintf(line, sizeof line, "data byte 0x%08X: translated %02X, reference %02X\n", kDataBase + i, ours,
                          theirs);
            diff += line;
        }
    }
    outcome.same = diff.empty();
    if (!outcome.same) {
        std::string start;
        for (unsigned r = 1; r < 32; r++) start += std::string("  ") + gpr_name(r) + " = " + hex64(program.regs[r]) + "\n";
        outcome.report = diff + "registers at the start:\n" + start + program.listing;
    }
    return outcome;
}

}  // namespace N64Kestro::harness
