#pragma once
// Two or three hand-built game frames in the queue's four workload slots, with
// a recording device behind the uploads, for the matching and stage tests.
#include <gtest/gtest.h>

#include <memory>

#include "buffer_uploader.h"
#include "command_worker.h"
#include "frame_builder.h"
#include "game_frame.h"
#include "recording_device.h"

namespace Vexa::test {

class MatchingTest : public ::testing::Test {
protected:
    std::shared_ptr<RecordingLog> log_ = std::make_shared<RecordingLog>();
    std::unique_ptr<vorne::RenderDevice> device_ = makeRecordingDevice(log_);
    CommandWorker worker_{device_.get(), "Workload Graphics", vorne::RenderCommandListType::DIRECT};
    BufferUploader uploader_{device_.get()};
    std::unique_ptr<WorkloadSlots> slots_ = std::make_unique<WorkloadSlots>();
    WorkloadSlots& workloads = *slots_;
    GameFrame frames[3];

    // Starts the workload of `slot` afresh and groups it into `frame` once the
    // builder is done.
    void group(uint32_t slot, GameFrame& frame) { frame.setWorkloads(workloads, &slot, 1); }

    MatchResult match(GameFrame& current, const GameFrame& previous) {
        const MatchResult result = current.match(&worker_, workloads, previous, &uploader_);
        uploader_.waitForIdle();
        return result;
    }

    // One camera whose group matches automatically, one framebuffer pair with
    // that camera's perspective projection; returns the builder.
    static uint32_t standardCamera(FrameBuilder& b, float viewX = 0.0f) {
        const uint32_t g = b.group(TransformGroup());
        const uint32_t t = b.camera(translated(viewX, 0, -10), perspectiveProjection(), g);
        b.pair(0x100000);
        b.project(t);
        return t;
    }
};

}  // namespace Vexa::test
