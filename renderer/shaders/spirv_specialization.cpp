// Specialising a loaded SPIR-V template: constants written in, then one pass
// in dependency order that folds 32-bit integer and boolean arithmetic and
// the branches it decides, removing dead blocks and unused definitions in
// place (their words become 0xFFFFFFFF) before the words are packed.
#include <algorithm>
#include <climits>
#include <cstdio>

#include "spirv_specializer.h"

namespace Vexa {

namespace {

constexpr uint32_t kRemoved = 0xFFFFFFFF;
namespace Op = SpirvOp;

using Value = SpirvSpecializationState::Value;
constexpr Value kUnknown = {0, 0};
constexpr Value kNotConstant = {2, 0};
Value constant(uint32_t value) { return {1, value}; }

bool isTerminator(uint32_t opcode) { return opcode >= Op::Branch && opcode <= Op::Unreachable; }

// Calls `visit(id)` for each branch target of the instruction at `start` in
// the output's current words.
template <typename Visit>
void forEachTarget(const std::vector<uint32_t>& words, uint32_t start, Visit&& visit) {
    forEachSpirvBranchTarget(words.data(), start, [&](uint32_t word) { visit(words[word]); });
}

uint32_t definitionOf(const SpirvSpecializer& s, uint32_t id) {
    return id < s.resultInstruction.size() ? s.resultInstruction[id] : kSpirvNone;
}

// The value of a foldable instruction from its operands' values, all constant.
Value fold(uint32_t opcode, const uint32_t* words, uint32_t count, const SpirvSpecializationState& state) {
    // Operand n is word 3 + n; opcodes without ID operands never use them.
    const auto operand = [&](uint32_t n) -> Value {
        if (3 + n >= count || words[3 + n] >= state.values.size()) return kNotConstant;
        return state.values[words[3 + n]];
    };
    const uint32_t a = operand(0).value;
    const uint32_t b = operand(1).value;
    const auto sa = int32_t(a), sb = int32_t(b);
    switch (opcode) {
    case Op::ConstantTrue: return constant(1);
    case Op::ConstantFalse: return constant(0);
    case Op::Constant: {
        // 32-bit integers only; floats and wider integers stay as they are.
        const uint32_t typeInstruction = definitionOf(*state.specializer, words[1]);
        if (typeInstruction == kSpirvNone) return kNotConstant;
        const uint32_t typeStart = state.specializer->instructions[typeInstruction].wordIndex;
        const uint32_t* type = state.specializer->words + typeStart;
        const bool int32 = (type[0] & 0xFFFF) == Op::TypeInt && (type[0] >> 16) >= 3 && type[2] == 32;
        return int32 && count >= 4 ? constant(words[3]) : kNotConstant;
    }
    case Op::Bitcast: return constant(a);
    case Op::IAdd: return constant(a + b);
    case Op::ISub: return constant(a - b);
    case Op::IMul: return constant(a * b);
    case Op::UDiv: return b != 0 ? constant(a / b) : kNotConstant;
    case Op::SDiv:
        // Division by zero and INT_MIN / -1 have no 32-bit result.
        if (b == 0 || (sa == INT_MIN && sb == -1)) return kNotConstant;
        return constant(uint32_t(sa / sb));
    case Op::LogicalEqual: return constant((a != 0) == (b != 0));
    case Op::LogicalNotEqual: return constant((a != 0) != (b != 0));
    case Op::LogicalOr: return constant(a != 0 || b != 0);
    case Op::LogicalAnd: return constant(a != 0 && b != 0);
    case Op::LogicalNot: return constant(a == 0);
    case Op::Select: return a != 0 ? operand(1) : operand(2);
    case Op::IEqual: return constant(a == b);
    case Op::INotEqual: return constant(a != b);
    case Op::UGreaterThan: return constant(a > b);
    case Op::SGreaterThan: return constant(sa > sb);
    case Op::UGreaterThanEqual: return constant(a >= b);
    case Op::SGreaterThanEqual: return constant(sa >= sb);
    case Op::ULessThan: return constant(a < b);
    case Op::SLessThan: return constant(sa < sb);
    case Op::ULessThanEqual: return constant(a <= b);
    case Op::SLessThanEqual: return constant(sa <= sb);
    case Op::ShiftRightLogical: return constant(a >> (b & 31));
    case Op::ShiftRightArithmetic: return constant(uint32_t(sa >> (b & 31)));
    case Op::ShiftLeftLogical: return constant(a << (b & 31));
    case Op::BitwiseOr: return constant(a | b);
    case Op::BitwiseXor: return constant(a ^ b);
    case Op::BitwiseAnd: return constant(a & b);
    case Op::Not: return constant(~a);
    default: return kNotConstant;
    }
}

// Gives the instruction with a result its value record; false when an
// operand was never evaluated or a phi cannot be repaired.
bool evaluate(uint32_t instruction, SpirvSpecializationState& state) {
    std::vector<uint32_t>& out = *state.output;
    const uint32_t start = state.specializer->instructions[instruction].wordIndex;
    const uint32_t opcode = out[start] & 0xFFFF;
    const SpirvResultKind kind = spirvOpcodeHasResult(opcode);
    const uint32_t result = out[start + (kind.hasType ? 2 : 1)];
    if (opcode == Op::Phi) {
        if (!patchPhi(instruction, state)) return false;
        const uint32_t count = out[start] >> 16;
        for (uint32_t word = 3; word < count; word += 2) {
            if (state.values[out[start + word]].state == 2) {
                state.values[result] = kNotConstant;
                return true;
            }
        }
        state.values[result] = count == 5 ? state.values[out[start + 3]] : kNotConstant;
        return true;
    }
    bool unsolved = false;
    bool variable = false;
    uint32_t unsolvedId = 0;
    forEachSpirvOperand(out.data(), start, out[start] >> 16, [&](uint32_t word) {
        const uint32_t id = out[word];
        const uint32_t s = id < state.values.size() ? state.values[id].state : 0;
        if (s == 0 && !unsolved) {
            unsolved = true;
            unsolvedId = id;
        }
        if (s == 2) variable = true;
    });
    if (unsolved) {
        std::fprintf(stderr, "Error in resolution of the operations. Operand %u was not solved.\n", unsolvedId);
        return false;
    }
    state.values[result] = variable ? kNotConstant : fold(opcode, out.data() + start, out[start] >> 16, state);
    return true;
}

// Releases the IDs of the state's work list (see releaseResults).
void releaseWork(SpirvSpecializationState& state) {
    const SpirvSpecializer& s = *state.specializer;
    std::vector<uint32_t>& out = *state.output;
    std::vector<uint32_t>& work = state.workList;
    while (!work.empty()) {
        const uint32_t id = work.back();
        work.pop_back();
        const uint32_t definition = definitionOf(s, id);
        if (definition == kSpirvNone || state.isRemoved(definition)) continue;
        if (state.useCount[definition] > 0) state.useCount[definition]--;
        if (state.useCount[definition] > 0) continue;
        const uint32_t start = s.instructions[definition].wordIndex;
        forEachSpirvOperand(out.data(), start, out[start] >> 16, [&](uint32_t word) { work.push_back(out[word]); });
        state.remove(definition);
    }
}

// Replaces a branch or switch whose condition is known by an unconditional one.
void foldBranch(uint32_t instruction, SpirvSpecializationState& state) {
    std::vector<uint32_t>& out = *state.output;
    const SpirvSpecializer& s = *state.specializer;
    const uint32_t start = s.instructions[instruction].wordIndex;
    const uint32_t opcode = out[start] & 0xFFFF;
    const uint32_t count = out[start] >> 16;
    const uint32_t condition = out[start + 1];
    const uint32_t value = state.values[condition].value;
    if (opcode == Op::BranchConditional) {
        const uint32_t taken = out[start + (value != 0 ? 2 : 3)];
        removeBlock(out[start + (value != 0 ? 3 : 2)], state);
        // The merge of this branch is the instruction just before it; a
        // branch out of a construct has none.
        uint32_t rewrite = start;
        if (instruction > 0 && !state.isRemoved(instruction - 1) &&
            (out[s.instructions[instruction - 1].wordIndex] & 0xFFFF) == Op::SelectionMerge) {
            rewrite = s.instructions[instruction - 1].wordIndex;
            removeBlock(out[rewrite + 1], state);
        }
        const uint32_t end = start + count;
        out[rewrite] = 0x000200F9;
        out[rewrite + 1] = taken;
        for (uint32_t w = rewrite + 2; w < end; w++) out[w] = kRemoved;
    } else {
        uint32_t target = kSpirvNone;
        for (uint32_t word = 3; word + 1 < count; word += 2) {
            if (out[start + word] == value && target == kSpirvNone) {
                target = out[start + word + 1];
            } else {
                removeBlock(out[start + word + 1], state);
            }
        }
        if (target == kSpirvNone) {
            target = out[start + 2];
        } else {
            removeBlock(out[start + 2], state);
        }
        out[start] = 0x000300FB;
        out[start + 1] = s.switchConstant;
        out[start + 2] = target;
        for (uint32_t w = start + 3; w < start + count; w++) out[w] = kRemoved;
        const uint32_t definition = definitionOf(s, s.switchConstant);
        if (definition != kSpirvNone) state.useCount[definition]++;
    }
    state.workList.assign(1, condition);
    releaseWork(state);
}

SpirvSpecializationState& threadState() {
    thread_local SpirvSpecializationState state;
    return state;
}

}  // namespace

bool SpirvSpecializationState::isRemoved(uint32_t instruction) const {
    return (*output)[specializer->instructions[instruction].wordIndex] == kRemoved;
}

void SpirvSpecializationState::remove(uint32_t instruction) {
    std::vector<uint32_t>& out = *output;
    const uint32_t start = specializer->instructions[instruction].wordIndex;
    const uint32_t count = std::max<uint32_t>(out[start] >> 16, 1);
    for (uint32_t w = start; w < start + count && w < out.size(); w++) out[w] = kRemoved;
}

bool patchPhi(uint32_t phi, SpirvSpecializationState& state) {
    const SpirvSpecializer& s = *state.specializer;
    std::vector<uint32_t>& out = *state.output;
    uint32_t label = kSpirvNone;
    for (uint32_t i = phi; i-- > 1;) {
        if (s.opcodeOf(i) == Op::Label) {
            label = i;
            break;
        }
    }
    if (label == kSpirvNone || state.isRemoved(label)) {
        std::fprintf(stderr, "Unable to find a label before OpPhi.\n");
        return false;
    }
    const uint32_t block = s.words[s.instructions[label].wordIndex + 1];
    const uint32_t start = s.instructions[phi].wordIndex;
    const uint32_t count = out[start] >> 16;
    std::vector<uint32_t>& dropped = state.releaseList;
    dropped.clear();
    uint32_t kept = 3;
    for (uint32_t word = 3; word + 1 < count; word += 2) {
        const uint32_t value = out[start + word];
        const uint32_t parent = out[start + word + 1];
        const uint32_t parentLabel = definitionOf(s, parent);
        bool reaches = false;
        if (parentLabel != kSpirvNone && !state.isRemoved(parentLabel)) {
            for (uint32_t i = parentLabel + 1; i < s.instructions.size(); i++) {
                if (state.isRemoved(i)) continue;
                const uint32_t at = s.instructions[i].wordIndex;
                const uint32_t opcode = out[at] & 0xFFFF;
                if (!isTerminator(opcode)) continue;
                if (opcode == Op::Branch || opcode == Op::BranchConditional || opcode == Op::Switch) {
                    forEachTarget(out, at, [&](uint32_t target) { reaches = reaches || target == block; });
                }
                break;
            }
        }
        if (reaches) {
            out[start + kept] = value;
            out[start + kept + 1] = parent;
            kept += 2;
        } else {
            dropped.push_back(value);
        }
    }
    out[start] = (kept << 16) | Op::Phi;
    for (uint32_t w = start + kept; w < start + count; w++) out[w] = kRemoved;
    state.workList.assign(dropped.begin(), dropped.end());
    releaseWork(state);
    return true;
}

void releaseResults(SpirvSpecializationState& state, const std::vector<uint32_t>& ids) {
    state.workList.assign(ids.begin(), ids.end());
    releaseWork(state);
}

void removeBlock(uint32_t label, SpirvSpecializationState& state) {
    const SpirvSpecializer& s = *state.specializer;
    std::vector<uint32_t>& out = *state.output;
    std::vector<uint32_t>& blocks = state.blockList;
    std::vector<uint32_t>& released = state.releaseList;
    blocks.assign(1, label);
    released.clear();
    while (!blocks.empty()) {
        const uint32_t id = blocks.back();
        blocks.pop_back();
        const uint32_t first = definitionOf(s, id);
        if (first == kSpirvNone || state.dependencyCount[first] == 0) continue;
        if (--state.dependencyCount[first] > 0) continue;
        for (uint32_t i = first; i < s.instructions.size(); i++) {
            if (state.isRemoved(i)) continue;
            const uint32_t at = s.instructions[i].wordIndex;
            const uint32_t opcode = out[at] & 0xFFFF;
            forEachTarget(out, at, [&](uint32_t target) { blocks.push_back(target); });
            forEachSpirvOperand(out.data(), at, out[at] >> 16, [&](uint32_t word) { released.push_back(out[word]); });
            state.remove(i);
            if (isTerminator(opcode)) break;
        }
    }
    state.workList.assign(released.begin(), released.end());
    releaseWork(state);
}

bool specializeSpirv(const SpirvSpecializer& specializer, const SpirvSpecConstant* constants, uint32_t constantCount,
                     std::vector<uint32_t>& output, bool optimize) {
    SpirvSpecializationState& state = threadState();
    state.specializer = &specializer;
    state.output = &output;
    state.values.assign(specializer.bound(), kUnknown);
    state.dependencyCount.assign(specializer.dependencyCount.begin(), specializer.dependencyCount.end());
    state.useCount.assign(specializer.useCount.begin(), specializer.useCount.end());
    output.assign(specializer.words, specializer.words + specializer.wordCount);

    for (uint32_t c = 0; c < constantCount; c++) {
        const SpirvSpecConstant& spec = constants[c];
        if (spec.id >= specializer.specIdTable.size()) continue;
        const SpirvSpecializer::SpecIdEntry& entry = specializer.specIdTable[spec.id];
        if (entry.constantInstruction == kSpirvNone) continue;
        const uint32_t start = specializer.instructions[entry.constantInstruction].wordIndex;
        const uint32_t opcode = output[start] & 0xFFFF;
        const uint32_t count = output[start] >> 16;
        if (opcode == Op::SpecConstantTrue || opcode == Op::SpecConstantFalse) {
            const bool value = !spec.values.empty() && spec.values[0] != 0;
            output[start] = (count << 16) | (value ? Op::ConstantTrue : Op::ConstantFalse);
        } else if (opcode == Op::SpecConstant) {
            if (count < 4) {
                std::fprintf(stderr, "Optimization error. Specialization constant has less words than expected.\n");
                return false;
            }
            if (spec.values.size() != count - 3) {
                std::fprintf(stderr,
                             "Optimization error. Value count for specialization constant %u differs from the expected "
                             "size.\n",
                             spec.id);
                return false;
            }
            output[start] = (count << 16) | Op::Constant;
            for (uint32_t v = 0; v < spec.values.size(); v++) output[start + 3 + v] = spec.values[v];
        } else {
            std::fprintf(stderr, "Optimization error. Can't patch opCode %u.\n", opcode);
            return false;
        }
        if (entry.decorationInstruction != kSpirvNone) state.remove(entry.decorationInstruction);
    }

    if (optimize) {
        for (uint32_t i : specializer.sortedOrder) {
            if (state.isRemoved(i)) continue;
            const uint32_t start = specializer.instructions[i].wordIndex;
            const uint32_t opcode = output[start] & 0xFFFF;
            if (spirvOpcodeHasResult(opcode).hasResult) {
                if (!evaluate(i, state)) return false;
            } else if (((opcode == Op::BranchConditional && (output[start] >> 16) >= 4) ||
                        (opcode == Op::Switch && (output[start] >> 16) >= 3)) &&
                       state.values[output[start + 1]].state == 1) {
                foldBranch(i, state);
            }
        }
        for (uint32_t decoration : specializer.decorationList) {
            if (state.isRemoved(decoration)) continue;
            const uint32_t target = definitionOf(specializer, output[specializer.instructions[decoration].wordIndex + 1]);
            if (target != kSpirvNone && state.isRemoved(target)) state.remove(decoration);
        }
    }
    for (uint32_t phi : specializer.phiList) {
        if (!state.isRemoved(phi) && !patchPhi(phi, state)) return false;
    }

    // Pack what is left after the header.
    uint32_t next = 5;
    for (uint32_t i = 0; i < specializer.instructions.size(); i++) {
        if (state.isRemoved(i)) continue;
        const uint32_t start = specializer.instructions[i].wordIndex;
        const uint32_t opcode = output[start] & 0xFFFF;
        if (optimize && (opcode == Op::Source || opcode == Op::Name || opcode == Op::MemberName)) continue;
        const uint32_t count = output[start] >> 16;
        for (uint32_t w = 0; w < count; w++) output[next + w] = output[start + w];
        next += count;
    }
    output.resize(std::min<size_t>(next, output.size()));
    return true;
}

}  // namespace Vexa
