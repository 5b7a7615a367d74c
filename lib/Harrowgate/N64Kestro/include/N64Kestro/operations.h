#pragma once
// The operation tables: most MIPS instructions are translated without code of
// their own, by looking their id up in one of four maps and handing the
// record found, with the instruction's operand fields, to the generator.
// Control flow and instructions that need a runtime service are handled by
// the front end and appear in no map.
#include <cstdint>
#include <unordered_map>

#include "N64Kestro/decoder.h"

namespace N64Kestro {

// Where a value comes from or goes to.
enum class OperandKind : std::uint32_t {
    Rd,
    Rs,
    Rt,
    FdSingle,
    FsSingle,
    FtSingle,
    FdDouble,
    FsDouble,
    FtDouble,
    FdWord,
    FsWord,
    FtWord,  // the 32-bit word at the register's FR-dependent place
    FdWordHigh,
    FsWordHigh,
    FtWordHigh,  // in no map
    FdRaw64,
    FsRaw64,
    FtRaw64,  // the whole 64-bit slot
    Imm16Unsigned,
    Imm16Signed,
    ShiftAmount,
    ShiftAmountPlus32,
    FpuCondition,
    Hi,
    Lo,
    Zero,
};

// A unary operation's kind, also the per-operand transform of binary and
// branch records.
enum class UnaryKind : std::uint32_t {
    Move,
    SignExtend32,
    ZeroExtend32,
    AsSigned64,
    AsUnsigned64,
    LoadUpperImmediate,
    MaskShift5,
    MaskShift6,
    FprToInt32,
    NegateSingle,
    NegateDouble,
    AbsSingle,
    AbsDouble,
    SqrtSingle,
    SqrtDouble,
    CvtSingleFromWord,
    CvtWordFromSingle,
    CvtDoubleFromWord,
    CvtWordFromDouble,
    CvtDoubleFromSingle,
    CvtSingleFromDouble,
    CvtDoubleFromLong,
    CvtLongFromDouble,
    CvtSingleFromLong,
    CvtLongFromSingle,
    TruncWordFromSingle,
    TruncWordFromDouble,
    TruncLongFromSingle,
    TruncLongFromDouble,
    RoundWordFromSingle,
    RoundWordFromDouble,
    RoundLongFromSingle,
    RoundLongFromDouble,
    CeilWordFromSingle,
    CeilWordFromDouble,
    CeilLongFromSingle,
    CeilLongFromDouble,
    FloorWordFromSingle,
    FloorWordFromDouble,
    FloorLongFromSingle,
    FloorLongFromDouble,
};

enum class BinaryKind : std::uint32_t {
    Add32,
    Sub32,
    Add64,
    Sub64,
    AddSingle,
    AddDouble,
    SubSingle,
    SubDouble,
    MulSingle,
    MulDouble,
    DivSingle,
    DivDouble,
    And,
    Or,
    Nor,
    Xor,
    ShiftLeft32,
    ShiftLeft64,
    ShiftRightLogical32,
    ShiftRightLogical64,
    ShiftRightArith32,
    ShiftRightArith64,
    // Signed when the first operand's transform is AsSigned64, else unsigned.
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    EqualSingle,
    LessSingle,
    LessEqualSingle,
    EqualDouble,
    LessDouble,
    LessEqualDouble,
    LoadDoubleword,
    LoadWord,
    LoadWordUnsigned,
    LoadHalf,
    LoadHalfUnsigned,
    LoadByte,
    LoadByteUnsigned,
    LoadDoublewordLeft,
    LoadDoublewordRight,
    LoadWordLeft,
    LoadWordRight,
    AlwaysTrue,
    AlwaysFalse,
};

// Every store takes its address from Rs plus the sign-extended immediate.
enum class StoreKind : std::uint32_t {
    StoreDoubleword,
    StoreDoublewordLeft,
    StoreDoublewordRight,
    StoreWord,
    StoreWordLeft,
    StoreWordRight,
    StoreHalf,
    StoreByte,
    StoreFprDoubleword,
    StoreFprWord,
};

struct UnaryOperation {
    UnaryKind kind;
    OperandKind output;
    OperandKind input;
    bool check_fr;
    bool check_nan;
};

struct BinaryOperation {
    BinaryKind kind;
    OperandKind output;
    UnaryKind transforms[2];
    OperandKind operands[2];
    bool check_fr;
    bool check_nan;
};

struct BranchOperation {
    BinaryKind comparison;
    UnaryKind transforms[2];
    OperandKind operands[2];
    bool link;    // the branch also calls
    bool likely;  // the delay slot runs only when the branch is taken
};

struct StoreOperation {
    StoreKind kind;
    OperandKind value;
};

// The operand fields of one instruction, filled by the front end.
struct InstructionOperands {
    std::uint32_t rd = 0, rs = 0, rt = 0, sa = 0, fd = 0, fs = 0, ft = 0;
    std::uint32_t cop1_cs = 0;  // the FPU control register of cfc1 / ctc1
    std::uint16_t imm16 = 0;
    bool reloc_tag_as_reference = false;
    std::uint8_t reloc_type = 0;  // 0 none, 5 high half, 6 low half
    std::uint32_t reloc_section_index = 0;
    std::uint32_t reloc_target_offset = 0;
};

// The maps, filled before main and never changed; an id is in one at most.
const std::unordered_map<InstrId, UnaryOperation>& unary_operations();
const std::unordered_map<InstrId, BinaryOperation>& binary_operations();
const std::unordered_map<InstrId, BranchOperation>& branch_operations();
const std::unordered_map<InstrId, StoreOperation>& store_operations();

}  // namespace N64Kestro
