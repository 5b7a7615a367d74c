#pragma once
// Specialised raster programs without a compiler: a SPIR-V template is parsed
// once (its instructions indexed, their dependency graph built and sorted so
// that every instruction comes after what it depends on), and each
// specialisation writes constant values into a copy of its words, folds what
// they make constant (32-bit integer and boolean arithmetic, branches and
// switches), removes the blocks no branch reaches any more and the definitions
// left without a use, repairs the phis that lost predecessors and packs what
// is left.
//
// Only the subset of SPIR-V the templates use is accepted: structured control
// flow without loops that carry values (a cycle in the graph fails the load).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vexa {

inline constexpr uint32_t kSpirvNone = 0xFFFFFFFF;

// The opcodes the specializer treats by name.
namespace SpirvOp {
enum : uint32_t {
    Source = 3,
    Name = 5,
    MemberName = 6,
    TypeInt = 21,
    ConstantTrue = 41,
    ConstantFalse = 42,
    Constant = 43,
    SpecConstantTrue = 48,
    SpecConstantFalse = 49,
    SpecConstant = 50,
    Decorate = 71,
    MemberDecorate = 72,
    Bitcast = 124,
    IAdd = 128,
    ISub = 130,
    IMul = 132,
    UDiv = 134,
    SDiv = 135,
    LogicalEqual = 164,
    LogicalNotEqual = 165,
    LogicalOr = 166,
    LogicalAnd = 167,
    LogicalNot = 168,
    Select = 169,
    IEqual = 170,
    INotEqual = 171,
    UGreaterThan = 172,
    SGreaterThan = 173,
    UGreaterThanEqual = 174,
    SGreaterThanEqual = 175,
    ULessThan = 176,
    SLessThan = 177,
    ULessThanEqual = 178,
    SLessThanEqual = 179,
    ShiftRightLogical = 194,
    ShiftRightArithmetic = 195,
    ShiftLeftLogical = 196,
    BitwiseOr = 197,
    BitwiseXor = 198,
    BitwiseAnd = 199,
    Not = 200,
    Phi = 245,
    LoopMerge = 246,
    SelectionMerge = 247,
    Label = 248,
    Branch = 249,
    BranchConditional = 250,
    Switch = 251,
    Unreachable = 255,
};
}  // namespace SpirvOp

// Whether instructions of `opcode` have a result ID and a result type (the
// result ID follows the type when both exist, else it is word 1). From the
// SPIR-V grammar; opcodes it does not define have neither.
struct SpirvResultKind {
    bool hasResult = false;
    bool hasType = false;
};
SpirvResultKind spirvOpcodeHasResult(uint32_t opcode);
// The opcode's name in the SPIR-V specification, or "Unknown".
const char* spirvOpcodeName(uint32_t opcode);

// Where the ID operands of an instruction lie: `count` operands (kToTheEnd:
// up to the end of the instruction, at most 255) from `firstWord`, `stride`
// words apart; operand `literalOperand` (kNoLiteral: none) is a literal that is
// skipped, one word or a zero-terminated string.
struct SpirvOperandLayout {
    static constexpr uint8_t kToTheEnd = 255;
    static constexpr uint8_t kNoLiteral = 255;
    uint8_t firstWord = 0;
    uint8_t count = 0;  // 0: no ID operands
    uint8_t stride = 1;
    uint8_t literalOperand = kNoLiteral;
    bool literalIsString = false;

    bool operator==(const SpirvOperandLayout&) const = default;
};
SpirvOperandLayout spirvOperandLayout(uint32_t opcode);

// Calls `visit(word index)` for each ID operand of the instruction at
// `words[start]` (of `wordCount` words), as `spirvOperandLayout` places them.
template <typename Visit>
void forEachSpirvOperand(const uint32_t* words, uint32_t start, uint32_t wordCount, Visit&& visit) {
    const SpirvOperandLayout layout = spirvOperandLayout(words[start] & 0xFFFF);
    uint32_t word = layout.firstWord;
    for (uint32_t operand = 0; operand < layout.count && word < wordCount; operand++) {
        if (operand == layout.literalOperand) {
            if (!layout.literalIsString) {
                word++;
                continue;
            }
            // Four characters a word, the terminating zero included.
            while (word < wordCount && (words[start + word] >> 24) != 0) word++;
            word++;
            continue;
        }
        visit(start + word);
        word += layout.stride;
    }
}

// Calls `visit(word index)` for each branch target of the instruction at
// `words[start]`: merge blocks and continue targets of OpLoopMerge and
// OpSelectionMerge, and the labels OpBranch, OpBranchConditional and OpSwitch
// may go to.
template <typename Visit>
void forEachSpirvBranchTarget(const uint32_t* words, uint32_t start, Visit&& visit) {
    const uint32_t count = words[start] >> 16;
    const auto at = [&](uint32_t word) {
        if (word < count) visit(start + word);
    };
    switch (words[start] & 0xFFFF) {
    case SpirvOp::LoopMerge:
        at(1);
        at(2);
        break;
    case SpirvOp::SelectionMerge:
    case SpirvOp::Branch: at(1); break;
    case SpirvOp::BranchConditional:
        at(2);
        at(3);
        break;
    case SpirvOp::Switch:  // the default, then every case
        for (uint32_t word = 2; word < count; word += 2) at(word);
        break;
    default: break;
    }
}

// A loaded template. Read-only once loaded: several threads specialise from it.
class SpirvSpecializer {
public:
    struct Instruction {
        uint32_t wordIndex;
        uint32_t firstEdge;  // head of the list of instructions that depend on it
    };
    struct Edge {
        uint32_t dependent;
        uint32_t next;
    };
    struct SpecIdEntry {
        uint32_t constantInstruction = kSpirvNone;
        uint32_t decorationInstruction = kSpirvNone;
    };

    // Parses, builds the graph and sorts; false (with one line on stderr) when
    // the words are no SPIR-V this accepts. The words must outlive the object.
    bool load(const uint32_t* data, size_t byteCount);
    bool parseWords(const uint32_t* data, size_t byteCount);
    bool buildGraph();
    bool sortInstructions();

    uint32_t bound() const { return wordCount >= 5 ? words[3] : 0; }
    uint32_t opcodeOf(uint32_t instruction) const { return words[instructions[instruction].wordIndex] & 0xFFFF; }
    uint32_t wordCountOf(uint32_t instruction) const { return words[instructions[instruction].wordIndex] >> 16; }

    const uint32_t* words = nullptr;
    uint32_t wordCount = 0;
    std::vector<Instruction> instructions;
    std::vector<uint32_t> dependencyCount;
    std::vector<uint32_t> useCount;
    std::vector<uint32_t> sortedOrder;
    std::vector<uint32_t> resultInstruction;
    std::vector<SpecIdEntry> specIdTable;
    std::vector<uint32_t> decorationList;
    std::vector<uint32_t> phiList;
    std::vector<Edge> edges;
    uint32_t switchConstant = kSpirvNone;
    // The last load succeeded: the object may be specialised.
    bool loaded = false;

private:
    void clear();
    void addEdge(uint32_t from, uint32_t to);
    // The defining instruction of `id`, or kSpirvNone when it is no result.
    uint32_t definition(uint32_t id) const { return id < resultInstruction.size() ? resultInstruction[id] : kSpirvNone; }
};

// A specialisation constant's value words, by SpecId.
struct SpirvSpecConstant {
    uint32_t id = 0;
    std::vector<uint32_t> values;
};

// One thread's scratch state of specialisation, reset at the start of each
// call and kept for the next.
struct SpirvSpecializationState {
    struct Value {
        uint32_t state;  // 0 not evaluated, 1 constant, 2 not constant
        uint32_t value;
    };
    const SpirvSpecializer* specializer = nullptr;
    std::vector<uint32_t>* output = nullptr;
    std::vector<uint32_t> dependencyCount;
    std::vector<uint32_t> useCount;
    std::vector<Value> values;
    std::vector<uint32_t> releaseList;
    std::vector<uint32_t> blockList;
    std::vector<uint32_t> workList;

    bool isRemoved(uint32_t instruction) const;
    void remove(uint32_t instruction);
};

// Writes the constants into a copy of the template's words in `output` and,
// with `optimize`, folds and removes what they make constant or dead and
// strips debug names. False after one line on stderr.
bool specializeSpirv(const SpirvSpecializer& specializer, const SpirvSpecConstant* constants, uint32_t constantCount,
                     std::vector<uint32_t>& output, bool optimize);
// Keeps the (value, parent) pairs of a phi whose parent block still branches
// to the phi's block; false when no live block label precedes the phi.
bool patchPhi(uint32_t phiInstruction, SpirvSpecializationState& state);
// Drops one use of each ID's definition and removes the definitions left
// without a use, with the uses they made.
void releaseResults(SpirvSpecializationState& state, const std::vector<uint32_t>& ids);
// Drops one reference to a block; a block left without references is removed
// with the blocks only it branched to.
void removeBlock(uint32_t label, SpirvSpecializationState& state);

}  // namespace Vexa
