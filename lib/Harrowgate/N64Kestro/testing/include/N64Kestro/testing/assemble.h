#pragma once
// Hand-assembled MIPS for the translator's tests: encoders of the
// instructions the tests use, and a small mod built from them.
#include <cstdint>
#include <map>
#include <vector>

#include "N64Kestro/decoder.h"
#include "kestro/mod_symbols.h"

namespace N64Kestro::harness {

enum : unsigned {
    zero = 0,
    at = 1,
    v0 = 2,
    v1 = 3,
    a0 = 4,
    a1 = 5,
    a2 = 6,
    a3 = 7,
    t0 = 8,
    t1 = 9,
    t2 = 10,
    s0 = 16,
    t9 = 25,
    gp = 28,
    sp = 29,
    s8 = 30,
    ra = 31,
};

std::uint32_t i_type(std::uint32_t op, unsigned rs, unsigned rt, std::int32_t imm);
std::uint32_t r_type(unsigned rs, unsigned rt, unsigned rd, unsigned sa, std::uint32_t funct);

inline std::uint32_t lui(unsigned rt, std::uint32_t imm) { return i_type(15, 0, rt, static_cast<std::int32_t>(imm)); }
inline std::uint32_t addiu(unsigned rt, unsigned rs, std::int32_t imm) { return i_type(9, rs, rt, imm); }
inline std::uint32_t ori(unsigned rt, unsigned rs, std::int32_t imm) { return i_type(13, rs, rt, imm); }
inline std::uint32_t lw(unsigned rt, std::int32_t off, unsigned base) { return i_type(35, base, rt, off); }
inline std::uint32_t sw(unsigned rt, std::int32_t off, unsigned base) { return i_type(43, base, rt, off); }
inline std::uint32_t addu(unsigned rd, unsigned rs, unsigned rt) { return r_type(rs, rt, rd, 0, 0x21); }
inline std::uint32_t or_(unsigned rd, unsigned rs, unsigned rt) { return r_type(rs, rt, rd, 0, 0x25); }
inline std::uint32_t daddu(unsigned rd, unsigned rs, unsigned rt) { return r_type(rs, rt, rd, 0, 0x2D); }
inline std::uint32_t sll(unsigned rd, unsigned rt, unsigned sa) { return r_type(0, rt, rd, sa, 0); }
inline std::uint32_t jr(unsigned rs) { return r_type(rs, 0, 0, 0, 8); }
inline std::uint32_t jalr(unsigned rd, unsigned rs) { return r_type(rs, 0, rd, 0, 9); }
inline std::uint32_t mult(unsigned rs, unsigned rt) { return r_type(rs, rt, 0, 0, 0x18); }
inline std::uint32_t mflo(unsigned rd) { return r_type(0, 0, rd, 0, 0x12); }
inline std::uint32_t syscall() { return 0x0000000Cu; }
inline std::uint32_t break_(std::uint32_t code = 0) { return (code << 16) | 0x0Du; }
inline std::uint32_t sync_() { return 0x0000000Fu; }
// Branches take the offset in instructions from the delay slot.
inline std::uint32_t beq(unsigned rs, unsigned rt, std::int32_t off) { return i_type(4, rs, rt, off); }
inline std::uint32_t bne(unsigned rs, unsigned rt, std::int32_t off) { return i_type(5, rs, rt, off); }
inline std::uint32_t beql(unsigned rs, unsigned rt, std::int32_t off) { return i_type(20, rs, rt, off); }
inline std::uint32_t bnel(unsigned rs, unsigned rt, std::int32_t off) { return i_type(21, rs, rt, off); }
inline std::uint32_t b(std::int32_t off) { return beq(0, 0, off); }
inline std::uint32_t bgezal(unsigned rs, std::int32_t off) { return i_type(1, rs, 17, off); }
inline std::uint32_t j(std::uint32_t target) { return (2u << 26) | ((target >> 2) & 0x03FFFFFFu); }
inline std::uint32_t jal(std::uint32_t target) { return (3u << 26) | ((target >> 2) & 0x03FFFFFFu); }
inline std::uint32_t mfc0(unsigned rt, unsigned rd) { return (16u << 26) | (rt << 16) | (rd << 11); }
inline std::uint32_t mtc0(unsigned rt, unsigned rd) { return (16u << 26) | (4u << 21) | (rt << 16) | (rd << 11); }
inline std::uint32_t cfc1(unsigned rt, unsigned fs) { return (17u << 26) | (2u << 21) | (rt << 16) | (fs << 11); }
inline std::uint32_t ctc1(unsigned rt, unsigned fs) { return (17u << 26) | (6u << 21) | (rt << 16) | (fs << 11); }
inline std::uint32_t add_s(unsigned fd, unsigned fs, unsigned ft) {
    return (17u << 26) | (16u << 21) | (ft << 16) | (fs << 11) | (fd << 6);
}
inline std::uint32_t sdc1(unsigned ft, std::int32_t off, unsigned base) { return i_type(61, base, ft, off); }
inline constexpr std::uint32_t nop = 0;

inline constexpr std::uint32_t kHandBase = 0x81000000u;

// A mod of one code section at kHandBase: functions placed one after the
// other, plus words at given image offsets (tables) and relocations.
class HandMod {
public:
    explicit HandMod(std::size_t image_size = 0x400);
    // Appends a function; returns its index.
    std::size_t add_function(const std::vector<std::uint32_t>& code);
    void put_word(std::uint32_t offset, std::uint32_t word);
    void add_reloc(const SymbolReloc& reloc);  // kept in address order
    // The decoded instructions of a function.
    std::vector<Instruction> instructions(std::size_t function) const;

    SymbolContext ctx;

private:
    std::uint32_t next_offset_ = 0;
};

}  // namespace N64Kestro::harness
