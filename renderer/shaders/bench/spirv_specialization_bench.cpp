// Specialised raster programs are made on the shader threads while the game
// runs: specialising a template with five constants (the raster pixel
// program's, and a larger one of many selections) should take at most a
// tenth of the time SPIRV-Tools' optimiser takes for the same result (spec
// constants set and frozen, constants propagated, dead branches and code
// removed).
#include <string>
#include <unordered_map>
#include <vector>

#include "specialized_raster_shader.h"
#include "spirv-tools/libspirv.hpp"
#include "spirv-tools/optimizer.hpp"
#include "spirv_specializer.h"
#include "velmoran_bench/goal.h"

namespace {

constexpr uint32_t kConstants = 5;
constexpr uint32_t kSelections = 200;

// A fragment program of `kSelections` selections, each on one of five uint
// spec constants equalling a value, each arm with a little arithmetic, the
// colour chosen by a phi at each merge.
std::string templateText() {
    std::string text = R"(
               OpCapability Shader
               OpMemoryModel Logical GLSL450
               OpEntryPoint Fragment %main "main" %out
               OpExecutionMode %main OriginUpperLeft
               OpDecorate %out Location 0
)";
    for (uint32_t c = 0; c < kConstants; c++) {
        text += "OpDecorate %c" + std::to_string(c) + " SpecId " + std::to_string(c) + "\n";
    }
    text += R"(
       %void = OpTypeVoid
         %fn = OpTypeFunction %void
       %uint = OpTypeInt 32 0
       %bool = OpTypeBool
      %float = OpTypeFloat 32
 %ptr_output = OpTypePointer Output %float
        %out = OpVariable %ptr_output Output
    %float_1 = OpConstant %float 1
    %float_2 = OpConstant %float 2
)";
    for (uint32_t c = 0; c < kConstants; c++) text += "%c" + std::to_string(c) + " = OpSpecConstant %uint 0\n";
    for (uint32_t v = 0; v < 8; v++) text += "%u" + std::to_string(v) + " = OpConstant %uint " + std::to_string(v) + "\n";
    text += "%main = OpFunction %void None %fn\n%entry = OpLabel\nOpBranch %b0\n";
    std::string value = "%float_1";
    for (uint32_t s = 0; s < kSelections; s++) {
        const std::string n = std::to_string(s);
        const std::string c = "%c" + std::to_string(s % kConstants);
        const std::string u = "%u" + std::to_string(s % 8);
        text += "%b" + n + " = OpLabel\n";
        text += "%x" + n + " = OpIAdd %uint " + c + " " + u + "\n";
        text += "%cond" + n + " = OpIEqual %bool %x" + n + " %u7\n";
        text += "OpSelectionMerge %m" + n + " None\nOpBranchConditional %cond" + n + " %t" + n + " %e" + n + "\n";
        text += "%t" + n + " = OpLabel\n%vt" + n + " = OpFAdd %float " + value + " %float_1\nOpBranch %m" + n + "\n";
        text += "%e" + n + " = OpLabel\n%ve" + n + " = OpFMul %float " + value + " %float_2\nOpBranch %m" + n + "\n";
        text += "%m" + n + " = OpLabel\n%v" + n + " = OpPhi %float %vt" + n + " %t" + n + " %ve" + n + " %e" + n + "\n";
        text += "OpBranch %b" + std::to_string(s + 1) + "\n";
        value = "%v" + n;
    }
    text += "%b" + std::to_string(kSelections) + " = OpLabel\nOpStore %out " + value + "\nOpReturn\nOpFunctionEnd\n";
    return text;
}

// Times specialising `words` with the five constants against the optimiser
// reaching the same program.
void measure(benchmark::State& state, const std::vector<uint32_t>& words) {
    spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_0);
    Vexa::SpirvSpecializer specializer;
    if (!specializer.load(words.data(), words.size() * 4)) {
        state.SkipWithError("the template does not load");
        return;
    }
    const uint32_t values[kConstants] = {7, 3, 6, 0, 5};
    std::vector<Vexa::SpirvSpecConstant> constants;
    std::unordered_map<uint32_t, std::string> defaults;
    for (uint32_t c = 0; c < kConstants; c++) {
        constants.push_back({c, {values[c]}});
        defaults[c] = std::to_string(values[c]);
    }
    std::vector<uint32_t> output;
    if (!Vexa::specializeSpirv(specializer, constants.data(), kConstants, output, true) || !tools.Validate(output)) {
        state.SkipWithError("the template does not specialise");
        return;
    }
    std::vector<uint32_t> optimized;
    size_t sink = 0;
    velmoran_bench::measure_against(
        state, 0.1,
        [&] {
            Vexa::specializeSpirv(specializer, constants.data(), kConstants, output, true);
            sink += output.size();
        },
        [&] {
            spvtools::Optimizer optimizer(SPV_ENV_VULKAN_1_0);
            optimizer.RegisterPass(spvtools::CreateSetSpecConstantDefaultValuePass(defaults))
                .RegisterPass(spvtools::CreateFreezeSpecConstantValuePass())
                .RegisterPass(spvtools::CreateFoldSpecConstantOpAndCompositePass())
                .RegisterPass(spvtools::CreateCCPPass())
                .RegisterPass(spvtools::CreateDeadBranchElimPass())
                .RegisterPass(spvtools::CreateAggressiveDCEPass());
            optimizer.Run(words.data(), words.size(), &optimized);
            sink += optimized.size();
        },
        4);
    benchmark::DoNotOptimize(sink);
}

// The raster pixel program's template (one sample, flat colours).
void SpecializeTheRasterPixelTemplate(benchmark::State& state) {
    Vexa::SpirvTemplates templates;
    Vexa::loadRasterTemplates(templates);
    const Vexa::SpirvSpecializer& pixel = *templates[Vexa::pixelTemplateSlot(0, 1)];
    measure(state, std::vector<uint32_t>(pixel.words, pixel.words + pixel.wordCount));
}
VELMORAN_GOAL_BENCHMARK(SpecializeTheRasterPixelTemplate);

// A template of many selections on the five constants.
void SpecializeATemplateWithFiveConstants(benchmark::State& state) {
    spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_0);
    std::vector<uint32_t> words;
    if (!tools.Assemble(templateText(), &words)) {
        state.SkipWithError("the template does not assemble");
        return;
    }
    measure(state, words);
}
VELMORAN_GOAL_BENCHMARK(SpecializeATemplateWithFiveConstants);

}  // namespace
