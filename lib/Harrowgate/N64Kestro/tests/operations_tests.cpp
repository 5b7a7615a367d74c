// The four operation maps, row by row as the instruction set's translation
// rules give them, and the edge cases that matter to the generated code.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "N64Kestro/operations.h"
#include "N64Kestro/testing/recording_generator.h"

using namespace N64Kestro;

namespace {

// Rows: instruction, kind, then the record's fields in order (flags as 0/1).
// The double forms of the signalling compares are c.sf.d and c.seq.d.
const char* const kUnaryRows[] = {
    "lui LoadUpperImmediate Rt Imm16Unsigned 0 0",
    "mthi Move Hi Rs 0 0",
    "mtlo Move Lo Rs 0 0",
    "mfhi Move Rd Hi 0 0",
    "mflo Move Rd Lo 0 0",
    "mtc1 Move FsWord Rt 0 0",
    "mfc1 FprToInt32 Rt FsWord 0 0",
    "dmtc1 Move FsRaw64 Rt 0 0",
    "dmfc1 Move Rt FsRaw64 0 0",
    "mov.s Move FdSingle FsSingle 1 0",
    "mov.d Move FdDouble FsDouble 1 0",
    "neg.s NegateSingle FdSingle FsSingle 1 1",
    "neg.d NegateDouble FdDouble FsDouble 1 1",
    "abs.s AbsSingle FdSingle FsSingle 1 1",
    "abs.d AbsDouble FdDouble FsDouble 1 1",
    "sqrt.s SqrtSingle FdSingle FsSingle 1 1",
    "sqrt.d SqrtDouble FdDouble FsDouble 1 1",
    "cvt.s.w CvtSingleFromWord FdSingle FsWord 1 0",
    "cvt.w.s CvtWordFromSingle FdWord FsSingle 1 0",
    "cvt.d.w CvtDoubleFromWord FdDouble FsWord 1 0",
    "cvt.w.d CvtWordFromDouble FdWord FsDouble 1 0",
    "cvt.d.s CvtDoubleFromSingle FdDouble FsSingle 1 1",
    "cvt.s.d CvtSingleFromDouble FdSingle FsDouble 1 1",
    "cvt.d.l CvtDoubleFromLong FdDouble FsRaw64 1 0",
    "cvt.l.d CvtLongFromDouble FdRaw64 FsDouble 1 1",
    "cvt.s.l CvtSingleFromLong FdSingle FsRaw64 1 0",
    "cvt.l.s CvtLongFromSingle FdRaw64 FsSingle 1 1",
    "trunc.w.s TruncWordFromSingle FdWord FsSingle 1 0",
    "trunc.w.d TruncWordFromDouble FdWord FsDouble 1 0",
    "round.w.s RoundWordFromSingle FdWord FsSingle 1 0",
    "round.w.d RoundWordFromDouble FdWord FsDouble 1 0",
    "ceil.w.s CeilWordFromSingle FdWord FsSingle 1 0",
    "ceil.w.d CeilWordFromDouble FdWord FsDouble 1 0",
    "floor.w.s FloorWordFromSingle FdWord FsSingle 1 0",
    "floor.w.d FloorWordFromDouble FdWord FsDouble 1 0",
};
const char* const kBinaryRows[] = {
    "addu Add32 Rd Move Move Rs Rt 0 0",
    "add Add32 Rd Move Move Rs Rt 0 0",
    "negu Sub32 Rd Move Move Rs Rt 0 0",
    "subu Sub32 Rd Move Move Rs Rt 0 0",
    "sub Sub32 Rd Move Move Rs Rt 0 0",
    "daddu Add64 Rd Move Move Rs Rt 0 0",
    "dadd Add64 Rd Move Move Rs Rt 0 0",
    "dsubu Sub64 Rd Move Move Rs Rt 0 0",
    "dsub Sub64 Rd Move Move Rs Rt 0 0",
    "addi Add32 Rt Move Move Rs Imm16Signed 0 0",
    "addiu Add32 Rt Move Move Rs Imm16Signed 0 0",
    "daddi Add64 Rt Move Move Rs Imm16Signed 0 0",
    "daddiu Add64 Rt Move Move Rs Imm16Signed 0 0",
    "and And Rd Move Move Rs Rt 0 0",
    "or Or Rd Move Move Rs Rt 0 0",
    "nor Nor Rd Move Move Rs Rt 0 0",
    "xor Xor Rd Move Move Rs Rt 0 0",
    "andi And Rt Move Move Rs Imm16Unsigned 0 0",
    "ori Or Rt Move Move Rs Imm16Unsigned 0 0",
    "xori Xor Rt Move Move Rs Imm16Unsigned 0 0",
    "sllv ShiftLeft32 Rd Move MaskShift5 Rt Rs 0 0",
    "dsllv ShiftLeft64 Rd Move MaskShift6 Rt Rs 0 0",
    "srlv ShiftRightLogical32 Rd ZeroExtend32 MaskShift5 Rt Rs 0 0",
    "dsrlv ShiftRightLogical64 Rd AsUnsigned64 MaskShift6 Rt Rs 0 0",
    "srav ShiftRightArith32 Rd AsSigned64 MaskShift5 Rt Rs 0 0",
    "dsrav ShiftRightArith64 Rd AsSigned64 MaskShift6 Rt Rs 0 0",
    "sll ShiftLeft32 Rd Move Move Rt ShiftAmount 0 0",
    "dsll ShiftLeft64 Rd Move Move Rt ShiftAmount 0 0",
    "dsll32 ShiftLeft64 Rd Move Move Rt ShiftAmountPlus32 0 0",
    "srl ShiftRightLogical32 Rd ZeroExtend32 Move Rt ShiftAmount 0 0",
    "dsrl ShiftRightLogical64 Rd AsUnsigned64 Move Rt ShiftAmount 0 0",
    "dsrl32 ShiftRightLogical64 Rd AsUnsigned64 Move Rt ShiftAmountPlus32 0 0",
    "sra ShiftRightArith32 Rd AsSigned64 Move Rt ShiftAmount 0 0",
    "dsra ShiftRightArith64 Rd AsSigned64 Move Rt ShiftAmount 0 0",
    "dsra32 ShiftRightArith64 Rd AsSigned64 Move Rt ShiftAmountPlus32 0 0",
    "slt Less Rd AsSigned64 AsSigned64 Rs Rt 0 0",
    "sltu Less Rd AsUnsigned64 AsUnsigned64 Rs Rt 0 0",
    "slti Less Rt AsSigned64 Move Rs Imm16Signed 0 0",
    "sltiu Less Rt AsUnsigned64 Move Rs Imm16Signed 0 0",
    "add.s AddSingle FdSingle Move Move FsSingle FtSingle 1 1",
    "add.d AddDouble FdDouble Move Move FsDouble FtDouble 1 1",
    "sub.s SubSingle FdSingle Move Move FsSingle FtSingle 1 1",
    "sub.d SubDouble FdDouble Move Move FsDouble FtDouble 1 1",
    "mul.s MulSingle FdSingle Move Move FsSingle FtSingle 1 1",
    "mul.d MulDouble FdDouble Move Move FsDouble FtDouble 1 1",
    "div.s DivSingle FdSingle Move Move FsSingle FtSingle 1 1",
    "div.d DivDouble FdDouble Move Move FsDouble FtDouble 1 1",
    "c.f.s AlwaysFalse FpuCondition Move Move FsSingle FtSingle 1 0",
    "c.sf.s AlwaysFalse FpuCondition Move Move FsSingle FtSingle 1 0",
    "c.un.s AlwaysFalse FpuCondition Move Move FsSingle FtSingle 1 0",
    "c.ngle.s AlwaysFalse FpuCondition Move Move FsSingle FtSingle 1 0",
    "c.eq.s EqualSingle FpuCondition Move Move FsSingle FtSingle 1 0",
    "c.seq.s EqualSingle FpuCondition Move Move FsSingle FtSingle 1 0",
    "c.ueq.s EqualSingle FpuCondition Move Move FsSingle FtSingle 1 0",
    "c.ngl.s EqualSingle FpuCondition Move Move FsSingle FtSingle 1 0",
    "c.olt.s LessSingle FpuCondition Move Move FsSingle FtSingle 1 0",
    "c.lt.s LessSingle FpuCondition Move Move FsSingle FtSingle 1 0",
    "c.ult.s LessSingle FpuCondition Move Move FsSingle FtSingle 1 0",
    "c.nge.s LessSingle FpuCondition Move Move FsSingle FtSingle 1 0",
    "c.ole.s LessEqualSingle FpuCondition Move Move FsSingle FtSingle 1 0",
    "c.le.s LessEqualSingle FpuCondition Move Move FsSingle FtSingle 1 0",
    "c.ule.s LessEqualSingle FpuCondition Move Move FsSingle FtSingle 1 0",
    "c.ngt.s LessEqualSingle FpuCondition Move Move FsSingle FtSingle 1 0",
    "c.f.d AlwaysFalse FpuCondition Move Move FsDouble FtDouble 1 0",
    "c.sf.d AlwaysFalse FpuCondition Move Move FsDouble FtDouble 1 0",
    "c.un.d AlwaysFalse FpuCondition Move Move FsDouble FtDouble 1 0",
    "c.ngle.d AlwaysFalse FpuCondition Move Move FsDouble FtDouble 1 0",
    "c.eq.d EqualDouble FpuCondition Move Move FsDouble FtDouble 1 0",
    "c.seq.d EqualDouble FpuCondition Move Move FsDouble FtDouble 1 0",
    "c.ueq.d EqualDouble FpuCondition Move Move FsDouble FtDouble 1 0",
    "c.ngl.d EqualDouble FpuCondition Move Move FsDouble FtDouble 1 0",
    "c.olt.d LessDouble FpuCondition Move Move FsDouble FtDouble 1 0",
    "c.lt.d LessDouble FpuCondition Move Move FsDouble FtDouble 1 0",
    "c.ult.d LessDouble FpuCondition Move Move FsDouble FtDouble 1 0",
    "c.nge.d LessDouble FpuCondition Move Move FsDouble FtDouble 1 0",
    "c.ole.d LessEqualDouble FpuCondition Move Move FsDouble FtDouble 1 0",
    "c.le.d LessEqualDouble FpuCondition Move Move FsDouble FtDouble 1 0",
    "c.ule.d LessEqualDouble FpuCondition Move Move FsDouble FtDouble 1 0",
    "c.ngt.d LessEqualDouble FpuCondition Move Move FsDouble FtDouble 1 0",
    "ld LoadDoubleword Rt Move Move Rs Imm16Signed 0 0",
    "lw LoadWord Rt Move Move Rs Imm16Signed 0 0",
    "lwu LoadWordUnsigned Rt Move Move Rs Imm16Signed 0 0",
    "lh LoadHalf Rt Move Move Rs Imm16Signed 0 0",
    "lhu LoadHalfUnsigned Rt Move Move Rs Imm16Signed 0 0",
    "lb LoadByte Rt Move Move Rs Imm16Signed 0 0",
    "lbu LoadByteUnsigned Rt Move Move Rs Imm16Signed 0 0",
    "ldl LoadDoublewordLeft Rt Move Move Rs Imm16Signed 0 0",
    "ldr LoadDoublewordRight Rt Move Move Rs Imm16Signed 0 0",
    "lwl LoadWordLeft Rt Move Move Rs Imm16Signed 0 0",
    "lwr LoadWordRight Rt Move Move Rs Imm16Signed 0 0",
    "lwc1 LoadWord FtWord Move Move Rs Imm16Signed 0 0",
    "ldc1 LoadDoubleword FtRaw64 Move Move Rs Imm16Signed 1 0",
};
const char* const kBranchRows[] = {
    "beq Equal Move Move Rs Rt 0 0",
    "beql Equal Move Move Rs Rt 0 1",
    "bne NotEqual Move Move Rs Rt 0 0",
    "bnel NotEqual Move Move Rs Rt 0 1",
    "bgez GreaterEqual AsSigned64 Move Rs Zero 0 0",
    "bgezl GreaterEqual AsSigned64 Move Rs Zero 0 1",
    "bgtz Greater AsSigned64 Move Rs Zero 0 0",
    "bgtzl Greater AsSigned64 Move Rs Zero 0 1",
    "blez LessEqual AsSigned64 Move Rs Zero 0 0",
    "blezl LessEqual AsSigned64 Move Rs Zero 0 1",
    "bltz Less AsSigned64 Move Rs Zero 0 0",
    "bltzl Less AsSigned64 Move Rs Zero 0 1",
    "bgezal GreaterEqual AsSigned64 Move Rs Zero 1 0",
    "bgezall GreaterEqual AsSigned64 Move Rs Zero 1 1",
    "bltzal Less AsSigned64 Move Rs Zero 1 0",
    "bltzall Less AsSigned64 Move Rs Zero 1 1",
    "bc1f Equal Move Move FpuCondition Zero 0 0",
    "bc1fl Equal Move Move FpuCondition Zero 0 1",
    "bc1t NotEqual Move Move FpuCondition Zero 0 0",
    "bc1tl NotEqual Move Move FpuCondition Zero 0 1",
};
const char* const kStoreRows[] = {
    "sd StoreDoubleword Rt",
    "sdl StoreDoublewordLeft Rt",
    "sdr StoreDoublewordRight Rt",
    "sw StoreWord Rt",
    "swl StoreWordLeft Rt",
    "swr StoreWordRight Rt",
    "sh StoreHalf Rt",
    "sb StoreByte Rt",
    "sdc1 StoreFprDoubleword FtRaw64",
    "swc1 StoreFprWord FtWord",
};
// The enumeration value with that name.
template <typename E>
E named(const char* (*name_of)(E), std::size_t count, const std::string& name) {
    for (std::size_t i = 0; i < count; i++) {
        if (name == name_of(static_cast<E>(i))) return static_cast<E>(i);
    }
    ADD_FAILURE() << "unknown name " << name;
    return static_cast<E>(0);
}

InstrId id_of(const std::string& mnemonic) {
    for (std::size_t i = 0; i < kInstrIdCount; i++) {
        if (mnemonic == instr_name(static_cast<InstrId>(i))) return static_cast<InstrId>(i);
    }
    ADD_FAILURE() << "no instruction " << mnemonic;
    return InstrId::invalid;
}

std::vector<std::string> words(const char* row) {
    std::istringstream in(row);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

OperandKind op(const std::string& s) { return named(harness::operand_kind_name, harness::kOperandKindCount, s); }
UnaryKind un(const std::string& s) { return named(harness::unary_kind_name, harness::kUnaryKindCount, s); }
BinaryKind bin(const std::string& s) { return named(harness::binary_kind_name, harness::kBinaryKindCount, s); }

TEST(OperationsTest, EveryMapHoldsExactlyItsRows) {
    EXPECT_EQ(unary_operations().size(), 35u);
    EXPECT_EQ(binary_operations().size(), 92u);
    EXPECT_EQ(branch_operations().size(), 20u);
    EXPECT_EQ(store_operations().size(), 10u);
    for (const char* row : kUnaryRows) {
        SCOPED_TRACE(row);
        const auto w = words(row);
        const UnaryOperation& r = unary_operations().at(id_of(w[0]));
        EXPECT_EQ(r.kind, un(w[1]));
        EXPECT_EQ(r.output, op(w[2]));
        EXPECT_EQ(r.input, op(w[3]));
        EXPECT_EQ(r.check_fr, w[4] == "1");
        EXPECT_EQ(r.check_nan, w[5] == "1");
    }
    for (const char* row : kBinaryRows) {
        SCOPED_TRACE(row);
        const auto w = words(row);
        const BinaryOperation& r = binary_operations().at(id_of(w[0]));
        EXPECT_EQ(r.kind, bin(w[1]));
        EXPECT_EQ(r.output, op(w[2]));
        EXPECT_EQ(r.transforms[0], un(w[3]));
        EXPECT_EQ(r.transforms[1], un(w[4]));
        EXPECT_EQ(r.operands[0], op(w[5]));
        EXPECT_EQ(r.operands[1], op(w[6]));
        EXPECT_EQ(r.check_fr, w[7] == "1");
        EXPECT_EQ(r.check_nan, w[8] == "1");
    }
    for (const char* row : kBranchRows) {
        SCOPED_TRACE(row);
        const auto w = words(row);
        const BranchOperation& r = branch_operations().at(id_of(w[0]));
        EXPECT_EQ(r.comparison, bin(w[1]));
        EXPECT_EQ(r.transforms[0], un(w[2]));
        EXPECT_EQ(r.transforms[1], un(w[3]));
        EXPECT_EQ(r.operands[0], op(w[4]));
        EXPECT_EQ(r.operands[1], op(w[5]));
        EXPECT_EQ(r.link, w[6] == "1");
        EXPECT_EQ(r.likely, w[7] == "1");
    }
    for (const char* row : kStoreRows) {
        SCOPED_TRACE(row);
        const auto w = words(row);
        const StoreOperation& r = store_operations().at(id_of(w[0]));
        EXPECT_EQ(r.kind, named(harness::store_kind_name, harness::kStoreKindCount, w[1]));
        EXPECT_EQ(r.value, op(w[2]));
    }
}

int maps_holding(InstrId id) {
    return static_cast<int>(unary_operations().count(id) + binary_operations().count(id) + branch_operations().count(id) +
                            store_operations().count(id));
}

TEST(OperationsTest, AnInstructionIsInOneMapAtMost) {
    for (std::size_t i = 0; i < kInstrIdCount; i++) EXPECT_LE(maps_holding(static_cast<InstrId>(i)), 1) << i;
}

// What the front end handles itself, and what nothing translates, is in no map.
TEST(OperationsTest, ServiceControlAndUntranslatableInstructionsAreInNoMap) {
    for (const char* name :
         {"sync", "cache", "tge",    "tgeu",  "tlt",   "tltu",    "teq",   "tne",  "tgei", "tgeiu", "tlti", "tltiu", "teqi",
          "tnei", "tlbr",  "tlbwi",  "tlbwr", "tlbp",  "eret",    "j",     "jal",  "jr",   "jalr",  "mult", "multu", "div",
          "divu", "dmult", "dmultu", "ddiv",  "ddivu", "syscall", "break", "mfc0", "mtc0", "cfc1",  "ctc1", "nop",   "b"}) {
        EXPECT_EQ(maps_holding(id_of(name)), 0) << name;
    }
}

TEST(OperationsTest, ImmediatesShiftsAndCompares) {
    const auto& b = binary_operations();
    // sltiu compares unsigned against the sign-extended immediate.
    EXPECT_EQ(b.at(InstrId::sltiu).transforms[0], UnaryKind::AsUnsigned64);
    EXPECT_EQ(b.at(InstrId::sltiu).operands[1], OperandKind::Imm16Signed);
    for (InstrId id : {InstrId::andi, InstrId::ori, InstrId::xori}) {
        EXPECT_EQ(b.at(id).operands[1], OperandKind::Imm16Unsigned);
    }
    for (InstrId id : {InstrId::addi, InstrId::addiu, InstrId::slti, InstrId::sltiu, InstrId::lw, InstrId::lbu, InstrId::ld,
                       InstrId::lwc1}) {
        EXPECT_EQ(b.at(id).operands[1], OperandKind::Imm16Signed);
    }
    for (InstrId id : {InstrId::dsll32, InstrId::dsrl32, InstrId::dsra32}) {
        EXPECT_EQ(b.at(id).operands[1], OperandKind::ShiftAmountPlus32);
    }
    for (InstrId id : {InstrId::sllv, InstrId::srlv, InstrId::srav}) {
        EXPECT_EQ(b.at(id).transforms[1], UnaryKind::MaskShift5);
    }
    for (InstrId id : {InstrId::dsllv, InstrId::dsrlv, InstrId::dsrav}) {
        EXPECT_EQ(b.at(id).transforms[1], UnaryKind::MaskShift6);
    }
    EXPECT_EQ(b.at(InstrId::c_un_s).kind, BinaryKind::AlwaysFalse);
    EXPECT_EQ(b.at(InstrId::c_un_d).kind, BinaryKind::AlwaysFalse);
    EXPECT_EQ(b.at(InstrId::negu).operands[0], OperandKind::Rs);
}

}  // namespace
