// SPIR-V templates loaded and specialised without a compiler. The fixtures
// are SPIR-V assembly, assembled and validated by SPIRV-Tools; so is every
// specialised output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "spirv-tools/libspirv.hpp"
#include "spirv_specializer.h"

namespace Vexa {
namespace {

// The part every fixture shares: one fragment program writing a colour.
const std::string kHeader = R"(
               OpCapability Shader
               OpCapability Int64
               OpMemoryModel Logical GLSL450
               OpEntryPoint Fragment %main "main" %out
               OpExecutionMode %main OriginUpperLeft
               OpName %main "main"
               OpMemberName %block 0 "member"
               OpDecorate %out Location 0
               OpDecorate %mode SpecId 0
               OpDecorate %other SpecId 1
       %void = OpTypeVoid
         %fn = OpTypeFunction %void
       %uint = OpTypeInt 32 0
        %int = OpTypeInt 32 1
      %ulong = OpTypeInt 64 0
       %bool = OpTypeBool
      %float = OpTypeFloat 32
    %v4float = OpTypeVector %float 4
      %block = OpTypeStruct %uint
 %ptr_output = OpTypePointer Output %v4float
  %ptr_local = OpTypePointer Function %uint
        %out = OpVariable %ptr_output Output
       %mode = OpSpecConstant %uint 0
      %other = OpSpecConstant %uint 0
     %uint_0 = OpConstant %uint 0
     %uint_3 = OpConstant %uint 3
     %uint_7 = OpConstant %uint 7
    %int_min = OpConstant %int -2147483648
  %int_minus = OpConstant %int -1
     %long_3 = OpConstant %ulong 3
    %float_1 = OpConstant %float 1
    %float_0 = OpConstant %float 0
        %red = OpConstantComposite %v4float %float_1 %float_0 %float_0 %float_1
       %blue = OpConstantComposite %v4float %float_0 %float_0 %float_1 %float_1
)";

// Writes red when `condition` holds, else blue, through a phi at the merge.
std::string selection(const std::string& condition) {
    return kHeader + R"(
       %main = OpFunction %void None %fn
      %entry = OpLabel
)" + condition +
           R"(
               OpSelectionMerge %merge None
               OpBranchConditional %cond %then %else
       %then = OpLabel
               OpBranch %merge
       %else = OpLabel
               OpBranch %merge
      %merge = OpLabel
      %color = OpPhi %v4float %red %then %blue %else
               OpStore %out %color
               OpReturn
               OpFunctionEnd
)";
}

// Red for case 7, blue for case 1, and nothing written by default.
const std::string kSwitch = kHeader + R"(
       %main = OpFunction %void None %fn
      %entry = OpLabel
               OpSelectionMerge %merge None
               OpSwitch %mode %default 7 %seven 1 %one
      %seven = OpLabel
               OpStore %out %red
               OpBranch %merge
        %one = OpLabel
               OpStore %out %blue
               OpBranch %merge
    %default = OpLabel
               OpBranch %merge
      %merge = OpLabel
               OpReturn
               OpFunctionEnd
)";

class SpirvSpecializerTest : public ::testing::Test {
protected:
    std::vector<uint32_t> assemble(const std::string& text) {
        std::vector<uint32_t> binary;
        EXPECT_TRUE(tools_.Assemble(text, &binary, SPV_TEXT_TO_BINARY_OPTION_PRESERVE_NUMERIC_IDS)) << text;
        EXPECT_TRUE(tools_.Validate(binary)) << text;
        return binary;
    }
    bool load(SpirvSpecializer& specializer, const std::vector<uint32_t>& words) {
        return specializer.load(words.data(), words.size() * 4);
    }
    // Loading fails with `message` on stderr.
    void expectRefused(const std::vector<uint32_t>& words, size_t bytes, const std::string& message) {
        SpirvSpecializer specializer;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(specializer.load(words.data(), bytes)) << message;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), message);
    }
    // Specialises `text` with optimisation; the output, which must be valid.
    std::vector<uint32_t> specialize(const std::string& text, const std::vector<SpirvSpecConstant>& constants) {
        const std::vector<uint32_t> words = assemble(text);
        SpirvSpecializer specializer;
        EXPECT_TRUE(load(specializer, words));
        std::vector<uint32_t> output;
        EXPECT_TRUE(specializeSpirv(specializer, constants.data(), uint32_t(constants.size()), output, true));
        std::string messages;
        tools_.SetMessageConsumer(
            [&](spv_message_level_t, const char*, const spv_position_t&, const char* message) { messages += message; });
        EXPECT_TRUE(tools_.Validate(output)) << messages;
        return output;
    }
    static std::vector<uint32_t> opcodes(const std::vector<uint32_t>& words) {
        std::vector<uint32_t> list;
        for (size_t w = 5; w < words.size() && (words[w] >> 16) != 0; w += words[w] >> 16) list.push_back(words[w] & 0xFFFF);
        return list;
    }
    static size_t countOf(const std::vector<uint32_t>& words, uint32_t opcode) {
        const std::vector<uint32_t> list = opcodes(words);
        return size_t(std::count(list.begin(), list.end(), opcode));
    }
    // The words of the first instruction with `opcode`.
    static std::vector<uint32_t> first(const std::vector<uint32_t>& words, uint32_t opcode) {
        for (size_t w = 5; w < words.size() && (words[w] >> 16) != 0; w += words[w] >> 16) {
            if ((words[w] & 0xFFFF) == opcode) return {words.begin() + long(w), words.begin() + long(w + (words[w] >> 16))};
        }
        return {};
    }

    spvtools::SpirvTools tools_{SPV_ENV_VULKAN_1_0};
};

constexpr uint32_t kOpName = 5, kOpMemberName = 6, kOpSpecConstant = 50, kOpConstant = 43, kOpPhi = 245,
                   kOpSelectionMerge = 247, kOpLabel = 248, kOpBranch = 249, kOpBranchConditional = 250, kOpSwitch = 251,
                   kOpStore = 62;

TEST(SpirvTables, OperandLayoutsAndResultKinds) {
    using L = SpirvOperandLayout;
    constexpr uint8_t end = L::kToTheEnd;
    struct Row {
        const char* name;
        uint32_t opcode;
        L layout;
    };
    const Row rows[] = {
        {"OpExtInst", 12, {3, end, 1, 1, false}},
        {"OpEntryPoint", 15, {2, end, 1, 1, true}},
        {"OpBranchConditional", 250, {1, 1, 1, L::kNoLiteral, false}},
        {"OpSwitch", 251, {1, 1, 1, L::kNoLiteral, false}},
        {"OpImageWrite", 99, {1, end, 1, 3, false}},
        {"OpPhi", 245, {3, end, 2, L::kNoLiteral, false}},
        {"OpName", 5, {}},
        {"OpLabel", 248, {}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(spirvOperandLayout(row.opcode), row.layout) << row.name;
        EXPECT_STREQ(spirvOpcodeName(row.opcode), row.name);
    }
    EXPECT_STREQ(spirvOpcodeName(9999), "Unknown");
    const auto kind = [](uint32_t opcode) {
        const SpirvResultKind k = spirvOpcodeHasResult(opcode);
        return std::pair{k.hasResult, k.hasType};
    };
    EXPECT_EQ(kind(kOpPhi), std::pair(true, true));
    EXPECT_EQ(kind(kOpLabel), std::pair(true, false));
    EXPECT_EQ(kind(21), std::pair(true, false));  // OpTypeInt
    EXPECT_EQ(kind(kOpStore), std::pair(false, false));
    EXPECT_EQ(kind(9999), std::pair(false, false));
}

TEST_F(SpirvSpecializerTest, LoadingRefusesWhatItCannotSpecialise) {
    const std::vector<uint32_t> good = assemble(selection("%cond = OpIEqual %bool %mode %uint_3"));
    {
        SpirvSpecializer specializer;
        EXPECT_TRUE(load(specializer, good));
    }
    expectRefused(good, 16, "Not enough words in SPIR-V.\n");
    std::vector<uint32_t> swapped = good;
    swapped[0] = 0x03022307;
    expectRefused(swapped, swapped.size() * 4, "Invalid SPIR-V Magic Number on header.\n");
    std::vector<uint32_t> version = good;
    version[1] = 0x10600;
    {
        SpirvSpecializer specializer;
        EXPECT_TRUE(load(specializer, version)) << "SPIR-V 1.6";
    }
    version[1] = 0x10601;
    expectRefused(version, version.size() * 4,
                  "SPIR-V Version is too new for the library. Max version for the library is 0x10600.\n");

    // Word counts are not trusted beyond the module.
    std::vector<uint32_t> zero = good;
    zero[5] &= 0xFFFF;
    expectRefused(zero, zero.size() * 4, "SPIR-V Parsing error. Invalid word count 0 at word 5.\n");
    // The module ends with OpStore (three words), OpReturn and OpFunctionEnd:
    // cut inside the store.
    SpirvSpecializer specializer;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(specializer.load(good.data(), (good.size() - 3) * 4));
    const std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(message.rfind("SPIR-V Parsing error. Invalid word count ", 0), 0u) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);
}

TEST_F(SpirvSpecializerTest, UnsupportedInstructionsAreRefusedByName) {
    const std::string body = R"(
       %main = OpFunction %void None %fn
      %entry = OpLabel
               OpReturn
               OpFunctionEnd
)";
    std::string withString = kHeader + body;
    const std::string mode = "OpExecutionMode %main OriginUpperLeft\n";
    withString.insert(withString.find(mode) + mode.size(), "%file = OpString \"a.frag\"\n");
    const std::vector<uint32_t> string = assemble(withString);
    expectRefused(string, string.size() * 4, "OpString is not supported yet.\n");
    const std::vector<uint32_t> flag = assemble(kHeader + "%flag = OpSpecConstantTrue %bool\n" + body);
    expectRefused(flag, flag.size() * 4, "OpSpecConstantTrue is not supported yet.\n");
    // An OpLine (four words, as the first OpConstant) without the OpString it names.
    std::vector<uint32_t> line = assemble(kHeader + body);
    for (size_t w = 5; w < line.size(); w += line[w] >> 16) {
        if (line[w] == (4u << 16 | kOpConstant)) {
            line[w] = 4u << 16 | 8u;
            break;
        }
    }
    expectRefused(line, line.size() * 4, "OpLine is not supported yet.\n");
}

TEST_F(SpirvSpecializerTest, ALoopCarryingAValueIsACycle) {
    const std::vector<uint32_t> words = assemble(kHeader + R"(
       %main = OpFunction %void None %fn
      %entry = OpLabel
               OpBranch %header
     %header = OpLabel
          %i = OpPhi %uint %uint_0 %entry %next %body
               OpLoopMerge %exit %body None
               OpBranch %body
       %body = OpLabel
       %next = OpIAdd %uint %i %mode
       %more = OpULessThan %bool %next %uint_7
               OpBranchConditional %more %header %exit
       %exit = OpLabel
               OpReturn
               OpFunctionEnd
)");
    expectRefused(words, words.size() * 4,
                  "Sorting shader failed, possibly due to a cyclic dependency in the instruction graph (possibly from "
                  "loop operations).\n");
}

TEST_F(SpirvSpecializerTest, ASwitchNeedsAnIntegerConstantToFoldInto) {
    // Without any integer OpConstant (the selector is a spec constant).
    std::string without = kSwitch;
    for (const char* line : {"     %uint_0 = OpConstant %uint 0\n", "     %uint_3 = OpConstant %uint 3\n",
                             "     %uint_7 = OpConstant %uint 7\n", "    %int_min = OpConstant %int -2147483648\n",
                             "  %int_minus = OpConstant %int -1\n", "     %long_3 = OpConstant %ulong 3\n"}) {
        without.erase(without.find(line), std::strlen(line));
    }
    const std::vector<uint32_t> words = assemble(without);
    expectRefused(words, words.size() * 4,
                  "Unable to find an OpConstantInt to use as replacement for switches. Adding this instruction "
                  "automatically is not supported yet.\n");
    SpirvSpecializer specializer;
    EXPECT_TRUE(load(specializer, assemble(kSwitch)));
    EXPECT_NE(specializer.switchConstant, kSpirvNone);
}

TEST_F(SpirvSpecializerTest, InstructionsComeAfterWhatTheyDependOnAndInModuleOrderWithinALevel) {
    const std::vector<uint32_t> words = assemble(selection("%cond = OpIEqual %bool %mode %uint_3"));
    SpirvSpecializer specializer;
    ASSERT_TRUE(load(specializer, words));
    const auto count = uint32_t(specializer.instructions.size());
    ASSERT_EQ(specializer.sortedOrder.size(), count);
    std::vector<uint32_t> position(count);
    for (uint32_t p = 0; p < count; p++) position[specializer.sortedOrder[p]] = p;
    for (uint32_t i = 0; i < count; i++) {
        for (uint32_t e = specializer.instructions[i].firstEdge; e != kSpirvNone; e = specializer.edges[e].next) {
            EXPECT_LT(position[i], position[specializer.edges[e].dependent]);
        }
    }
    // Level 0 (no dependencies) first, in module order: the capabilities and
    // the void, int and float types; then %uint's constants (level 1) in order.
    EXPECT_EQ(specializer.sortedOrder[0], 0u);
    EXPECT_EQ(specializer.sortedOrder[1], 1u);
    std::vector<uint32_t> constants;
    for (uint32_t i : specializer.sortedOrder) {
        if (specializer.opcodeOf(i) == kOpConstant || specializer.opcodeOf(i) == kOpSpecConstant) constants.push_back(i);
    }
    EXPECT_TRUE(std::is_sorted(constants.begin(), constants.end()));
    // An OpVariable without initializer depends on its type only.
    for (uint32_t i = 0; i < count; i++) {
        if (specializer.opcodeOf(i) == 59) {
            EXPECT_EQ(specializer.dependencyCount[i], 1u);
        }
    }
}

TEST_F(SpirvSpecializerTest, WithoutConstantsOrOptimisationTheTemplateComesBack) {
    const std::vector<uint32_t> words = assemble(selection("%cond = OpIEqual %bool %mode %uint_3"));
    SpirvSpecializer specializer;
    ASSERT_TRUE(load(specializer, words));
    std::vector<uint32_t> output;
    ASSERT_TRUE(specializeSpirv(specializer, nullptr, 0, output, false));
    EXPECT_EQ(output, words);
    // Names stay without optimisation, go with it.
    EXPECT_EQ(countOf(output, kOpName), 1u);
    EXPECT_EQ(countOf(output, kOpMemberName), 1u);
    ASSERT_TRUE(specializeSpirv(specializer, nullptr, 0, output, true));
    EXPECT_EQ(countOf(output, kOpName), 0u);
    EXPECT_EQ(countOf(output, kOpMemberName), 0u);
    EXPECT_TRUE(tools_.Validate(output));
}

TEST_F(SpirvSpecializerTest, ConstantsArePatchedByTheirSpecId) {
    const std::vector<uint32_t> words = assemble(selection("%cond = OpIEqual %bool %mode %other"));
    SpirvSpecializer specializer;
    ASSERT_TRUE(load(specializer, words));
    std::vector<uint32_t> output;
    // Id 9 is no constant of the template: ignored.
    const std::vector<SpirvSpecConstant> constants = {{9, {5}}, {1, {42}}};
    ASSERT_TRUE(specializeSpirv(specializer, constants.data(), 2, output, false));
    EXPECT_EQ(countOf(output, kOpSpecConstant), 1u) << "%mode is left alone";
    const std::vector<uint32_t> patched = first(output, kOpConstant);
    ASSERT_EQ(patched.size(), 4u);
    EXPECT_EQ(patched[3], 42u);
    EXPECT_TRUE(tools_.Validate(output));

    const std::vector<SpirvSpecConstant> twoWords = {{1, {1, 2}}};
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(specializeSpirv(specializer, twoWords.data(), 1, output, true));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Optimization error. Value count for specialization constant 1 differs from the expected size.\n");
}

TEST_F(SpirvSpecializerTest, AKnownSelectionKeepsOnlyItsTakenBlock) {
    const std::string text = selection("%cond = OpIEqual %bool %mode %uint_3");
    const std::vector<uint32_t> words = assemble(text);
    const std::vector<uint32_t> output = specialize(text, {{0, {3}}});
    // The merge and the conditional branch became one branch to the then-block;
    // the else-block is gone, the merge block stays and its phi keeps one pair.
    EXPECT_EQ(countOf(output, kOpSelectionMerge), 0u);
    EXPECT_EQ(countOf(output, kOpBranchConditional), 0u);
    EXPECT_EQ(countOf(output, kOpLabel), 3u) << "entry, then, merge";
    EXPECT_EQ(first(output, kOpPhi).size(), 5u);
    // The words gone: merge and branch (3 + 4) rewritten into an OpBranch of
    // 2 and five removed words, the else-block (4), the comparison (5) with
    // %uint_3 (4), %blue (7) with the phi's second pair (2), the names (4 +
    // 5) and the patched constant's SpecId decoration (4).
    EXPECT_EQ(words.size() - output.size(), size_t(5 + 4 + 5 + 4 + 7 + 2 + 4 + 5 + 4));

    // Any other value takes the else-block.
    const std::vector<uint32_t> other = specialize(text, {{0, {4}}});
    EXPECT_EQ(countOf(other, kOpLabel), 3u);
    EXPECT_EQ(first(other, kOpPhi).size(), 5u);
}

TEST_F(SpirvSpecializerTest, AKnownSwitchBranchesToItsCaseOrItsDefault) {
    struct Case {
        uint32_t value;
        size_t labels;  // entry, target, merge
        size_t stores;
    };
    for (const Case& c : {Case{7, 3, 1}, Case{1, 3, 1}, Case{5, 3, 0}}) {
        const std::vector<uint32_t> output = specialize(kSwitch, {{0, {c.value}}});
        const std::vector<uint32_t> branch = first(output, kOpSwitch);
        ASSERT_EQ(branch.size(), 3u) << c.value;
        EXPECT_EQ(countOf(output, kOpLabel), c.labels) << c.value;
        EXPECT_EQ(countOf(output, kOpStore), c.stores) << c.value;
    }
}

TEST_F(SpirvSpecializerTest, WhatIsNotA32BitIntegerConstantStays) {
    struct Case {
        const char* name;
        std::string condition;
    };
    const Case cases[] = {
        {"an addition of a parameter", "%sum = OpIAdd %uint %mode %param\n%cond = OpIEqual %bool %sum %uint_3"},
        {"a select with a variable operand",
         "%known = OpIEqual %bool %mode %uint_3\n%pick = OpSelect %uint %known %uint_3 %param\n"
         "%cond = OpIEqual %bool %pick %uint_3"},
        {"64-bit", "%cond = OpIEqual %bool %long_3 %long_3"},
        {"a float", "%cond = OpFOrdEqual %bool %float_1 %float_0"},
        {"division by zero", "%q = OpUDiv %uint %uint_3 %mode\n%cond = OpIEqual %bool %q %uint_3"},
        {"INT_MIN / -1",
         "%m = OpBitcast %int %mode\n%q = OpSDiv %int %int_min %m\n%s = OpBitcast %uint %q\n"
         "%cond = OpIEqual %bool %s %uint_3"},
    };
    for (const Case& c : cases) {
        std::string text = selection(c.condition);
        // A parameter for the cases that need one: read from a local variable.
        text.replace(text.find("      %entry = OpLabel\n"), std::strlen("      %entry = OpLabel\n"),
                     "      %entry = OpLabel\n%local = OpVariable %ptr_local Function\n%param = OpLoad %uint %local\n");
        const uint32_t value = std::string(c.name) == "INT_MIN / -1" ? 0xFFFFFFFF : 0;
        const std::vector<uint32_t> output = specialize(text, {{0, {value}}});
        EXPECT_EQ(countOf(output, kOpBranchConditional), 1u) << c.name;
        EXPECT_EQ(first(output, kOpPhi).size(), 7u) << c.name;
    }
}

TEST_F(SpirvSpecializerTest, AConditionalBreakIsFoldedWithoutTakingAMergeFromItsNeighbours) {
    // %247 is the word three before the inner branch, which has no merge of
    // its own: it breaks out of the selection to %merge.
    const std::string text = kHeader + R"(
       %main = OpFunction %void None %fn
      %entry = OpLabel
               OpSelectionMerge %merge None
               OpBranchConditional %true_ %inner %merge
      %inner = OpLabel
        %247 = OpIEqual %bool %mode %uint_3
               OpBranchConditional %247 %merge %store
      %store = OpLabel
               OpStore %out %red
               OpBranch %merge
      %merge = OpLabel
               OpReturn
               OpFunctionEnd
)";
    std::string withTrue = text;
    withTrue.insert(withTrue.find("       %main = OpFunction"), "%true_ = OpConstantTrue %bool\n");
    for (uint32_t value : {3u, 4u}) {
        const std::vector<uint32_t> output = specialize(withTrue, {{0, {value}}});
        EXPECT_EQ(countOf(output, kOpStore), value == 3 ? 0u : 1u) << value;
        EXPECT_EQ(countOf(output, kOpLabel), value == 3 ? 3u : 4u) << value;
    }
}

}  // namespace
}  // namespace Vexa
