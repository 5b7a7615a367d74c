// The vertex-interpolation job on Mesa's software Vulkan device under
// validation: its dispatch over a few hundred vertices against a CPU
// computation of the same formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "command_worker.h"
#include "gpu_images.h"
#include "library_gpu_test.h"
#include "matrix.h"
#include "vertex_interpolation_job.h"

namespace Vexa {
namespace {

using vorne::RenderBufferFlags;
using vorne::RenderFormat;

class VertexInterpolationJobTest : public test::LibraryGpuTest {
protected:
    void TearDown() override {
        targets_.clear();
        keep_.clear();
        LibraryGpuTest::TearDown();
    }

    // A GPU-visible buffer holding `items`, with a formatted view when a
    // format is given.
    template <typename T>
    UploadTarget* target(const std::vector<T>& items, RenderBufferFlags flags, RenderFormat format = RenderFormat::UNKNOWN) {
        auto owned = std::make_unique<UploadTarget>();
        vorne::RenderBufferDesc desc;
        desc.size = std::max<size_t>(items.size() * sizeof(T), 64);
        desc.heapType = vorne::RenderHeapType::UPLOAD;
        desc.flags = flags;
        owned->gpuBuffer = device_->create_buffer(desc);
        std::memcpy(owned->gpuBuffer->map(), items.data(), items.size() * sizeof(T));
        owned->gpuBuffer->unmap();
        if (format != RenderFormat::UNKNOWN)
            owned->formattedViews.push_back(owned->gpuBuffer->create_buffer_formatted_view(format));
        owned->capacity = desc.size;
        targets_.push_back(std::move(owned));
        return targets_.back().get();
    }

    vorne::RenderBuffer* output(uint64_t bytes) {
        vorne::RenderBufferDesc desc;
        desc.size = bytes;
        desc.heapType = vorne::RenderHeapType::DEFAULT;
        desc.flags = RenderBufferFlags::STORAGE;
        keep_.push_back(device_->create_buffer(desc));
        return keep_.back().get();
    }

    // Copies a GPU buffer into a read-back buffer on the worker's list.
    vorne::RenderBuffer* readBack(CommandWorker& worker, vorne::RenderBuffer* source, uint64_t bytes) {
        vorne::RenderBufferDesc desc;
        desc.size = bytes;
        desc.heapType = vorne::RenderHeapType::READBACK;
        keep_.push_back(device_->create_buffer(desc));
        const vorne::RenderBufferBarrier toCopy = {source, vorne::RenderBufferAccess::READ};
        worker.commandList->barriers(vorne::RenderBarrierStages::COPY, &toCopy, 1, nullptr, 0);
        worker.commandList->copy_buffer_region({keep_.back().get(), 0}, {source, 0}, bytes);
        return keep_.back().get();
    }

    std::vector<std::unique_ptr<UploadTarget>> targets_;
    std::vector<std::unique_ptr<vorne::RenderBuffer>> keep_;
};

Float4x4 randomMatrix(std::mt19937& rng) {
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    Float4x4 m = Float4x4::identity();
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) m.m[r][c] = value(rng);
    }
    m.m[3][3] = 1.0f;
    return m;
}

void multiply(const float in[4], const Float4x4& m, float out[4]) { transformPoint(m, in, out); }

TEST_F(VertexInterpolationJobTest, DispatchMatchesTheFormulasPerVertex) {
    constexpr uint32_t kVertices = 300, kStart = 20, kMatrices = 4;
    constexpr float kWeight = 0.75f, kPreviousWeight = 0.25f;
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> value(-50.0f, 50.0f);
    std::uniform_int_distribution<int> normal(-127, 127);
    std::vector<float> positions(3 * kVertices), deltas(3 * kVertices);
    std::vector<int8_t> normals(4 * kVertices);
    std::vector<uint16_t> indices(kVertices);
    for (uint32_t v = 0; v < kVertices; ++v) {
        for (int c = 0; c < 3; ++c) {
            positions[3 * v + c] = value(rng);
            deltas[3 * v + c] = value(rng) * 0.1f;
            normals[4 * v + c] = v % 7 == 0 ? 0 : int8_t(normal(rng));
        }
        normals[4 * v + 3] = int8_t(normal(rng));
        indices[v] = uint16_t(v % kMatrices);
    }
    std::vector<Float4x4> world, previousWorld, normalMatrices;
    for (uint32_t i = 0; i < kMatrices; ++i) {
        world.push_back(randomMatrix(rng));
        previousWorld.push_back(randomMatrix(rng));
        Float4x4 invT;
        const Float4x4 inv = inverse(world.back());
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) invT.m[r][c] = inv.m[c][r];
        }
        normalMatrices.push_back(invT);
    }

    CommandWorker worker(device_.get(), "Workload Graphics", vorne::RenderCommandListType::DIRECT);
    VertexOutputLists outputs;
    outputs.positions = output(kVertices * 16);
    outputs.normals = output(kVertices * 16);
    outputs.velocities = output(kVertices * 16);
    for (uint64_t& offset : outputs.byteOffsets) offset = kStart * 16;
    VertexInterpolationJobContext context;
    context.worker = &worker;
    context.vertexCount = kVertices;
    context.positions = target(positions, RenderBufferFlags::FORMATTED, RenderFormat::R32_FLOAT);
    context.positionDeltas = target(deltas, RenderBufferFlags::FORMATTED, RenderFormat::R32_FLOAT);
    context.normals = target(normals, RenderBufferFlags::FORMATTED, RenderFormat::R8_SINT);
    context.worldIndices = target(indices, RenderBufferFlags::FORMATTED, RenderFormat::R16_UINT);
    context.world = target(world, RenderBufferFlags::STORAGE);
    context.normalMatrices = target(normalMatrices, RenderBufferFlags::STORAGE);
    context.previousWorld = target(previousWorld, RenderBufferFlags::STORAGE);
    context.outputs = &outputs;
    context.weight = kWeight;
    context.previousWeight = kPreviousWeight;

    VertexInterpolationJob job(device_.get());
    job.prepare(context);
    EXPECT_EQ(job.job().vertexStart, kStart);
    EXPECT_EQ(job.job().vertexCount, kVertices - kStart);
    for (uint64_t offset : outputs.byteOffsets) EXPECT_EQ(offset, kVertices * 16u);

    worker.commandList->begin();
    job.record(&worker, *library_, outputs);
    vorne::RenderBuffer* readPositions = readBack(worker, outputs.positions, kVertices * 16);
    vorne::RenderBuffer* readNormals = readBack(worker, outputs.normals, kVertices * 16);
    vorne::RenderBuffer* readVelocities = readBack(worker, outputs.velocities, kVertices * 16);
    worker.commandList->end();
    worker.execute();
    worker.wait();
    const std::vector<uint8_t> gotPositions = test::readBytes(*readPositions, kVertices * 16);
    const std::vector<uint8_t> gotNormals = test::readBytes(*readNormals, kVertices * 16);
    const std::vector<uint8_t> gotVelocities = test::readBytes(*readVelocities, kVertices * 16);

    for (uint32_t v = kStart; v < kVertices; ++v) {
        const uint32_t m = indices[v];
        float now[4], before[4], expectedPosition[4], previousPosition[4], normalOut[4];
        for (int c = 0; c < 3; ++c) {
            now[c] = positions[3 * v + c] - deltas[3 * v + c] * (1.0f - kWeight);
            before[c] = positions[3 * v + c] - deltas[3 * v + c] * (1.0f - kPreviousWeight);
        }
        now[3] = before[3] = 1.0f;
        multiply(now, world[m], expectedPosition);
        multiply(before, previousWorld[m], previousPosition);
        const float n[4] = {float(normals[4 * v]), float(normals[4 * v + 1]), float(normals[4 * v + 2]), 0.0f};
        float expectedNormal[4] = {0, 0, 0, 1};
        if (n[0] != 0 || n[1] != 0 || n[2] != 0) {
            multiply(n, normalMatrices[m], normalOut);
            const float length =
                std::sqrt(normalOut[0] * normalOut[0] + normalOut[1] * normalOut[1] + normalOut[2] * normalOut[2]);
            for (int c = 0; c < 3; ++c) expectedNormal[c] = normalOut[c] / length;
        }
        float p[4], nn[4], vel[4];
        std::memcpy(p, &gotPositions[v * 16], 16);
        std::memcpy(nn, &gotNormals[v * 16], 16);
        std::memcpy(vel, &gotVelocities[v * 16], 16);
        for (int c = 0; c < 4; ++c) {
            const float tolerance = 1e-4f * std::max(1.0f, std::fabs(expectedPosition[c]));
            EXPECT_NEAR(p[c], expectedPosition[c], tolerance) << "vertex " << v << " position " << c;
            EXPECT_NEAR(nn[c], expectedNormal[c], 1e-5f) << "vertex " << v << " normal " << c;
            EXPECT_NEAR(vel[c], expectedPosition[c] - previousPosition[c], 2.0f * tolerance)
                << "vertex " << v << " motion " << c;
        }
    }
}

TEST_F(VertexInterpolationJobTest, NoVerticesRecordNothing) {
    CommandWorker worker(device_.get(), "Workload Graphics", vorne::RenderCommandListType::DIRECT);
    VertexOutputLists outputs;
    for (uint64_t& offset : outputs.byteOffsets) offset = 64 * 16;
    VertexInterpolationJobContext context;
    context.worker = &worker;
    context.vertexCount = 64;  // all of them processed by earlier jobs
    context.outputs = &outputs;
    VertexInterpolationJob job(device_.get());
    job.prepare(context);
    EXPECT_EQ(job.job().vertexCount, 0u);
    worker.commandList->begin();
    job.record(&worker, *library_, outputs);  // null output lists are never touched
    worker.commandList->end();
    worker.execute();
    worker.wait();
}

}  // namespace
}  // namespace Vexa
