// Loading a SPIR-V template: parsing, the dependency graph and its order.
#include "spirv_specializer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

namespace Vexa {

namespace {

namespace Op = SpirvOp;

struct OpcodeEntry {
    uint32_t opcode;
    const char* name;
    bool hasResult;
    bool hasType;
};

constexpr OpcodeEntry kGrammar[] = {
#include "spirv/spirv_opcodes.inc"
};

// Result kinds by opcode, 0 to 65535: bit 0 a result, bit 1 a result type.
const std::array<uint8_t, 65536>& resultKinds() {
    static const std::unique_ptr<std::array<uint8_t, 65536>> kinds = [] {
        auto table = std::make_unique<std::array<uint8_t, 65536>>();
        table->fill(0);
        for (const OpcodeEntry& entry : kGrammar) {
            (*table)[entry.opcode & 0xFFFF] = uint8_t((entry.hasResult ? 1 : 0) | (entry.hasType ? 2 : 0));
        }
        return table;
    }();
    return *kinds;
}

bool isSupported(uint32_t opcode) {
    const auto within = [opcode](uint32_t first, uint32_t last) { return opcode >= first && opcode <= last; };
    switch (opcode) {
    case 1:
    case 3:
    case 5:
    case 6:
    case 10:
    case 11:
    case 12:
    case 14:
    case 15:
    case 16:
    case 17:
    case 32:
    case 33:
    case 41:
    case 42:
    case 43:
    case 44:
    case 46:
    case 50:
    case 59:
    case 61:
    case 62:
    case 65:
    case 71:
    case 72:
    case 103:
    case 106:
    case 124:
    case 154:
    case 155:
    case 400: return true;
    default:
        return within(19, 30) || within(54, 57) || within(79, 84) || within(86, 100) || within(109, 112) ||
               within(126, 152) || within(164, 191) || within(194, 205) || within(207, 209) || within(245, 255);
    }
}

// Above this the template is no program of ours: its tables would not fit.
constexpr uint32_t kMaxBound = 1u << 22;
constexpr uint32_t kMaxSpecId = 1u << 16;

}  // namespace

SpirvResultKind spirvOpcodeHasResult(uint32_t opcode) {
    if (opcode > 0xFFFF) return {};
    const uint8_t kind = resultKinds()[opcode];
    return {(kind & 1) != 0, (kind & 2) != 0};
}

const char* spirvOpcodeName(uint32_t opcode) {
    for (const OpcodeEntry& entry : kGrammar) {
        if (entry.opcode == opcode) return entry.name;
    }
    return "Unknown";
}

SpirvOperandLayout spirvOperandLayout(uint32_t opcode) {
    constexpr uint8_t end = SpirvOperandLayout::kToTheEnd;
    const auto within = [opcode](uint32_t first, uint32_t last) { return opcode >= first && opcode <= last; };
    switch (opcode) {
    case 12: return {3, end, 1, 1, false};  // OpExtInst: the instruction number
    case 15: return {2, end, 1, 1, true};   // OpEntryPoint: the name
    case 16:
    case 71:
    case 72:
    case 250:
    case 251:
    case 254: return {1, 1};
    case 23:
    case 25:
    case 27:
    case 29: return {2, 1};
    case 28: return {2, 2};
    case 30:
    case 33: return {2, end};
    case 32:
    case 61:
    case 81:
    case 83:
    case 84:
    case 100:
    case 106:
    case 124:
    case 126:
    case 127:
    case 154:
    case 155:
    case 168:
    case 200:
    case 204:
    case 205:
    case 400: return {3, 1};
    case 44:
    case 57:
    case 65:
    case 80: return {3, end};
    case 54:
    case 59: return {4, 1};
    case 62: return {1, 2};
    case 79:
    case 82:
    case 86:
    case 103: return {3, 2};
    case 87:
    case 88:
    case 91:
    case 92:
    case 95:
    case 98: return {3, end, 1, 2, false};
    case 89:
    case 90:
    case 93:
    case 94:
    case 96:
    case 97: return {3, end, 1, 3, false};
    case 99: return {1, end, 1, 3, false};
    case 169:
    case 202:
    case 203: return {3, 3};
    case 201: return {3, 4};
    case 245: return {3, end, 2};
    default:
        if (within(109, 112) || within(207, 209)) return {3, 1};
        if (within(128, 152) || within(164, 167) || within(170, 191) || within(194, 199)) return {3, 2};
        return {};
    }
}

void SpirvSpecializer::clear() {
    words = nullptr;
    wordCount = 0;
    instructions.clear();
    dependencyCount.clear();
    useCount.clear();
    sortedOrder.clear();
    resultInstruction.clear();
    specIdTable.clear();
    decorationList.clear();
    phiList.clear();
    edges.clear();
    switchConstant = kSpirvNone;
    loaded = false;
}

bool SpirvSpecializer::load(const uint32_t* data, size_t byteCount) {
    clear();
    loaded = parseWords(data, byteCount) && buildGraph() && sortInstructions();
    return loaded;
}

bool SpirvSpecializer::parseWords(const uint32_t* data, size_t byteCount) {
    words = data;
    wordCount = uint32_t(std::min<size_t>(byteCount / 4, 0xFFFFFFFF));
    if (byteCount < 20 || data == nullptr) {
        std::fprintf(stderr, "Not enough words in SPIR-V.\n");
        return false;
    }
    if (words[0] != 0x07230203) {
        std::fprintf(stderr, "Invalid SPIR-V Magic Number on header.\n");
        return false;
    }
    if (words[1] >= 0x10601) {
        std::fprintf(stderr, "SPIR-V Version is too new for the library. Max version for the library is 0x%X.\n", 0x10600);
        return false;
    }
    const uint32_t idBound = bound();
    if (idBound > kMaxBound) {
        std::fprintf(stderr, "SPIR-V Parsing error. The ID bound %u is too large.\n", idBound);
        return false;
    }
    instructions.reserve(idBound);
    edges.reserve(idBound);
    resultInstruction.assign(idBound, kSpirvNone);
    for (uint32_t w = 5; w < wordCount;) {
        const uint32_t count = words[w] >> 16;
        const uint32_t opcode = words[w] & 0xFFFF;
        // The word counts are trusted no further than the module reaches.
        if (count == 0 || count > wordCount - w) {
            std::fprintf(stderr, "SPIR-V Parsing error. Invalid word count %u at word %u.\n", count, w);
            return false;
        }
        const auto index = uint32_t(instructions.size());
        const SpirvResultKind kind = spirvOpcodeHasResult(opcode);
        if (kind.hasResult) {
            const uint32_t at = kind.hasType ? 2 : 1;
            const uint32_t id = at < count ? words[w + at] : kSpirvNone;
            if (id >= idBound) {
                std::fprintf(stderr, "SPIR-V Parsing error. Invalid Result ID: %u.\n", id);
                return false;
            }
            resultInstruction[id] = index;
        }
        if (opcode == Op::Decorate || opcode == Op::MemberDecorate) decorationList.push_back(index);
        if (opcode == Op::Phi) phiList.push_back(index);
        instructions.push_back({w, kSpirvNone});
        w += count;
    }
    return true;
}

void SpirvSpecializer::addEdge(uint32_t from, uint32_t to) {
    edges.push_back({to, instructions[from].firstEdge});
    instructions[from].firstEdge = uint32_t(edges.size() - 1);
}

bool SpirvSpecializer::buildGraph() {
    const uint32_t idBound = bound();
    bool sawSwitch = false;
    for (uint32_t i = 0; i < instructions.size(); i++) {
        const uint32_t start = instructions[i].wordIndex;
        const uint32_t opcode = words[start] & 0xFFFF;
        const uint32_t count = words[start] >> 16;
        if (!isSupported(opcode)) {
            std::fprintf(stderr, "%s is not supported yet.\n", spirvOpcodeName(opcode));
            return false;
        }
        const SpirvResultKind kind = spirvOpcodeHasResult(opcode);
        if (kind.hasType) {
            const uint32_t type = words[start + 1];
            if (type >= idBound) {
                std::fprintf(stderr, "SPIR-V Parsing error. Invalid Type ID: %u.\n", type);
                return false;
            }
            const uint32_t typeInstruction = definition(type);
            if (typeInstruction == kSpirvNone) {
                std::fprintf(stderr, "SPIR-V Parsing error. Result %u is not valid.\n", type);
                return false;
            }
            addEdge(typeInstruction, i);
            if (opcode == Op::Constant && switchConstant == kSpirvNone && opcodeOf(typeInstruction) == Op::TypeInt &&
                count > 2) {
                switchConstant = words[start + 2];
            }
        }
        bool valid = true;
        forEachSpirvOperand(words, start, count, [&](uint32_t word) {
            if (!valid) return;
            const uint32_t id = words[word];
            if (id >= idBound) {
                std::fprintf(stderr, "SPIR-V Parsing error. Invalid Operand ID: %u.\n", id);
                valid = false;
            } else if (definition(id) == kSpirvNone) {
                std::fprintf(stderr, "SPIR-V Parsing error. Result %u is not valid.\n", id);
                valid = false;
            } else {
                addEdge(definition(id), i);
            }
        });
        if (!valid) return false;
        if (opcode == Op::Phi) {
            for (uint32_t word = 4; word < count; word += 2) {
                const uint32_t parent = words[start + word];
                if (definition(parent) == kSpirvNone) {
                    std::fprintf(stderr, "SPIR-V Parsing error. Invalid Parent ID: %u.\n", parent);
                    return false;
                }
                addEdge(definition(parent), i);
            }
        }
        forEachSpirvBranchTarget(words, start, [&](uint32_t word) {
            if (!valid) return;
            const uint32_t target = words[word];
            if (definition(target) == kSpirvNone) {
                std::fprintf(stderr, "SPIR-V Parsing error. Invalid Operand ID: %u.\n", target);
                valid = false;
            } else {
                addEdge(i, definition(target));
            }
        });
        if (!valid) return false;
        if (opcode == Op::Switch) sawSwitch = true;
        // SpecId decorations name the constants that specialisation patches.
        if (opcode == Op::Decorate && count >= 4 && words[start + 2] == 1) {
            const uint32_t target = words[start + 1];
            const uint32_t specId = words[start + 3];
            if (definition(target) == kSpirvNone) {
                std::fprintf(stderr, "SPIR-V Parsing error. Invalid Operand ID: %u.\n", target);
                return false;
            }
            if (specId >= kMaxSpecId) {
                std::fprintf(stderr, "SPIR-V Parsing error. SpecId %u is too large.\n", specId);
                return false;
            }
            if (specIdTable.size() <= specId) specIdTable.resize(specId + 1);
            specIdTable[specId] = {definition(target), i};
        }
    }
    if (sawSwitch && switchConstant == kSpirvNone) {
        std::fprintf(stderr,
                     "Unable to find an OpConstantInt to use as replacement for switches. Adding this instruction "
                     "automatically is not supported yet.\n");
        return false;
    }
    return true;
}

bool SpirvSpecializer::sortInstructions() {
    const auto count = uint32_t(instructions.size());
    dependencyCount.assign(count, 0);
    useCount.assign(count, 0);
    for (uint32_t i = 0; i < count; i++) {
        for (uint32_t e = instructions[i].firstEdge; e != kSpirvNone; e = edges[e].next) {
            dependencyCount[edges[e].dependent]++;
            useCount[i]++;
        }
    }
    std::vector<uint32_t> remaining = dependencyCount;
    std::vector<uint32_t> stack;
    for (uint32_t i = 0; i < count; i++) {
        if (remaining[i] == 0) stack.push_back(i);
    }
    sortedOrder.clear();
    sortedOrder.reserve(count);
    while (!stack.empty()) {
        const uint32_t i = stack.back();
        stack.pop_back();
        sortedOrder.push_back(i);
        for (uint32_t e = instructions[i].firstEdge; e != kSpirvNone; e = edges[e].next) {
            if (--remaining[edges[e].dependent] == 0) stack.push_back(edges[e].dependent);
        }
    }
    if (sortedOrder.size() < count) {
        std::fprintf(stderr,
                     "Sorting shader failed, possibly due to a cyclic dependency in the instruction graph (possibly "
                     "from loop operations).\n");
        return false;
    }
    // The longest dependency path to each instruction; one level keeps module order.
    std::vector<uint32_t> level(count, 0);
    for (uint32_t i : sortedOrder) {
        for (uint32_t e = instructions[i].firstEdge; e != kSpirvNone; e = edges[e].next) {
            level[edges[e].dependent] = std::max(level[edges[e].dependent], level[i] + 1);
        }
    }
    for (uint32_t i = 0; i < count; i++) sortedOrder[i] = i;
    std::stable_sort(sortedOrder.begin(), sortedOrder.end(), [&](uint32_t a, uint32_t b) { return level[a] < level[b]; });
    return true;
}

}  // namespace Vexa
