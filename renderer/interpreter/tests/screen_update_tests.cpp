#include <gtest/gtest.h>

#include <vector>

#include "configurations.h"
#include "display_list_harness.h"
#include "user_configuration.h"
#include "vi_pictures.h"

namespace Vexa {
namespace {

constexpr uint32_t kShown = 0x100000;

class ScreenUpdateTest : public ::testing::Test {
public:
    ScreenUpdateTest() : memory_(0x400000) {
        state_.rdram = RDRAM(memory_.data(), memory_.size());
        state_.enhancementConfig = &enhancement_;
        state_.userConfig = &user_;
    }
    // The records queued so far, as present ids.
    uint64_t presents() const { return state_.presentCounter; }
    const PresentRecord& lastRecord() { return state_.presents->records[state_.presents->lastIndex()]; }

    std::vector<uint8_t> memory_;
    EnhancementConfiguration enhancement_;
    UserConfiguration user_;
    testing::WalkState state_;
};

TEST_F(ScreenUpdateTest, AChangedVIQueuesOnePresentAndARepeatNone) {
    std::fill_n(memory_.begin() + kShown, 320 * 240 * 2, 0x5A);
    state_.updateScreen(testing::visiblePicture(kShown), false);
    ASSERT_EQ(presents(), 1u);
    EXPECT_EQ(lastRecord().presentId, 1u);
    EXPECT_EQ(lastRecord().vi.framebufferAddress(), kShown);
    EXPECT_EQ(lastRecord().rdramCopy.size(), 320u * 240 * 2);
    EXPECT_EQ(lastRecord().rdramCopy[100], 0x5A);
    state_.updateScreen(testing::visiblePicture(kShown), false);
    EXPECT_EQ(presents(), 1u);
    // The game drew a new image into the same buffer: shown although the VI stayed.
    memory_[kShown + 10] = 0x33;
    state_.updateScreen(testing::visiblePicture(kShown), false);
    EXPECT_EQ(presents(), 2u);
}

TEST_F(ScreenUpdateTest, TheCPUWritingIntoTheShownFramebufferQueuesItsUpload) {
    Framebuffer& framebuffer = state_.framebufferManager->get(kShown, 2, 320, 240);
    framebuffer.maxDrawnBytes = 320 * 240 * 2;
    framebuffer.rdramHash = FramebufferManager::hashDrawnBytes(state_.rdram, framebuffer);
    state_.updateScreen(testing::visiblePicture(kShown), false);
    EXPECT_TRUE(lastRecord().framebufferOperations.empty());

    memory_[kShown + 64] = 0x77;
    state_.updateScreen(testing::visiblePicture(kShown), false);
    ASSERT_EQ(presents(), 2u);
    ASSERT_EQ(lastRecord().framebufferOperations.size(), 1u);
    EXPECT_EQ(lastRecord().framebufferOperations[0].kind, FramebufferOperation::WriteChanges);
    EXPECT_EQ(lastRecord().framebufferOperations[0].address, kShown);
    EXPECT_EQ(framebuffer.rdramHash, FramebufferManager::hashDrawnBytes(state_.rdram, framebuffer));
}

TEST_F(ScreenUpdateTest, PresentEarlyLeavesThePresentToTheFullSync) {
    enhancement_.presentationMode = EnhancementConfiguration::Presentation::PresentEarly;
    state_.updateScreen(testing::visiblePicture(kShown), false);
    state_.updateScreen(testing::visiblePicture(0x200000), false);
    EXPECT_EQ(presents(), 0u);
    // The VI history still follows: the full sync finds the shown buffers there.
    EXPECT_EQ(state_.viSnapshots.latest().framebufferAddress(), 0x200000u);
    EXPECT_EQ(state_.viSnapshots.recent(1).framebufferAddress(), kShown);
    state_.updateScreen(testing::visiblePicture(kShown), true);
    EXPECT_EQ(presents(), 1u);
}

TEST_F(ScreenUpdateTest, AnInvisibleVIStillQueuesABlackPresentWhenItChanged) {
    state_.updateScreen(testing::visiblePicture(kShown), false);
    VI blank = testing::visiblePicture(kShown);
    blank.status = 0;
    state_.updateScreen(blank, false);
    ASSERT_EQ(presents(), 2u);
    EXPECT_FALSE(lastRecord().vi.isVisible());
    EXPECT_TRUE(lastRecord().rdramCopy.empty());
    state_.updateScreen(blank, false);
    EXPECT_EQ(presents(), 2u);
}

TEST_F(ScreenUpdateTest, TheGameRateIsEstimatedFromTheUpdatesBetweenChanges) {
    // A new picture every second screen update: 30 frames per second.
    for (uint32_t frame = 0; frame < 4; ++frame) {
        const uint32_t address = frame % 2 == 0 ? kShown : 0x200000;
        state_.updateScreen(testing::visiblePicture(address), false);
        state_.updateScreen(testing::visiblePicture(address), false);
    }
    EXPECT_EQ(state_.viSnapshots.estimateRefreshRate(), 30u);
}

TEST_F(ScreenUpdateTest, TheDeveloperPauseShowsTheLastFrameAgain) {
    state_.updateScreen(testing::visiblePicture(kShown), false);
    state_.fullSync();
    uint32_t waits = 0;
    state_.waitForFrameThreads = [&] { ++waits; };
    state_.debuggerPaused = true;
    // The free camera moved while paused: the repeated frame draws from there.
    state_.inspectorCamera.enabled = true;
    state_.inspectorCamera.view.m[3][0] = 5.0f;
    state_.updateScreen(testing::visiblePicture(kShown), false);
    EXPECT_EQ(waits, 1u);
    const Workload& last = state_.workloads->workloads[state_.workloads->lastWorkloadIndex()];
    EXPECT_TRUE(last.paused);
    EXPECT_TRUE(last.inspectorCamera.enabled);
    EXPECT_EQ(last.inspectorCamera.view, state_.inspectorCamera.view);
    EXPECT_EQ(last.workloadId, 2u);
    EXPECT_TRUE(lastRecord().paused);
    EXPECT_EQ(lastRecord().presentId, 2u);
    EXPECT_EQ(lastRecord().workloadId, 2u);
}

}  // namespace
}  // namespace Vexa
