// The interpreter state's developer records and its reaction to a new
// antialiasing level, on the CPU (render targets without textures).
#include <gtest/gtest.h>

#include <cstring>

#include "interpreter_state.h"
#include "user_configuration.h"

namespace Vexa {
namespace {

using UC = UserConfiguration;

TEST(DeveloperState, StartsWithTheEditorTextsAndNoSelection) {
    InterpreterState state;
    EXPECT_STREQ(state.presetEditor.newPresetName, "New preset name");
    EXPECT_STREQ(state.presetEditor.deletePresetName, "Delete preset");
    EXPECT_EQ(state.presetEditor.searchText[0], '\0');
    EXPECT_EQ(state.debugger.selectedPair, -1);
    EXPECT_EQ(state.debugger.selectedProjection, -1);
    EXPECT_EQ(state.debugger.selectedDrawCall, -1);
    EXPECT_TRUE(state.textureDumpFolder.empty());
    EXPECT_FALSE(state.saveConfiguration);
}

// The state with targets of every kind it owns, as after frames rendered at once.
void fillTargets(InterpreterState& state, uint32_t& dummyReleases) {
    const vorne::RenderMultisampling& multisampling = state.renderTargetManager->multisampling;
    RenderTarget& color = state.renderTargetManager->get(RenderTargetKey(0x100000, 320, 2, 1), true);
    state.renderTargetManager->get(RenderTargetKey(0x200000, 320, 2, 2), true);
    state.framebufferObjectCache = std::make_unique<FramebufferObjectCache>(nullptr);
    FramebufferObjectCache::Entry& entry = state.framebufferObjectCache->entries[1];
    entry.colorTarget = &color;
    state.renderTarget = std::make_unique<RenderTarget>(0x300000, 1, multisampling, false);
    state.releaseDummyTargets = [&dummyReleases] { ++dummyReleases; };
}

TEST(DeveloperState, ANewSampleCountReleasesEveryTargetAndSetsTheShift) {
    const struct {
        UC::Antialiasing from, to;
        bool sampleLocations;
        uint32_t shiftBefore, shiftAfter, samplesAfter;
    } cases[] = {
        {UC::Antialiasing::MSAA4X, UC::Antialiasing::None, true, 2, 0, 1},
        {UC::Antialiasing::None, UC::Antialiasing::MSAA8X, true, 0, 3, 8},
        {UC::Antialiasing::MSAA2X, UC::Antialiasing::MSAA4X, true, 1, 2, 4},
        // Without programmable sample positions the device draws single-sampled.
        {UC::Antialiasing::None, UC::Antialiasing::MSAA4X, false, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.to));
        UC config;
        config.antialiasing = c.from;
        InterpreterState state;
        state.userConfig = &config;
        state.sampleLocations = c.sampleLocations;
        state.updateMultisampling();
        EXPECT_EQ(state.sampleCountShift, c.shiftBefore);

        uint32_t dummyReleases = 0;
        fillTargets(state, dummyReleases);
        config.antialiasing = c.to;
        state.updateMultisampling();
        EXPECT_EQ(state.sampleCountShift, c.shiftAfter);
        EXPECT_EQ(state.renderTargetManager->multisampling.sampleCount, c.samplesAfter);
        EXPECT_TRUE(state.renderTargetManager->targets.empty());
        EXPECT_TRUE(state.framebufferObjectCache->entries.empty());
        EXPECT_EQ(state.renderTarget, nullptr);
        EXPECT_EQ(dummyReleases, 1u);
        // Targets made from now on have the new sample count.
        RenderTarget& made = state.renderTargetManager->get(RenderTargetKey(0x100000, 320, 2, 1), true);
        EXPECT_EQ(made.multisampling.sampleCount, c.samplesAfter);
    }
}

}  // namespace
}  // namespace Vexa
