// The GPU vertex passes, the vertex depth test and TMEM decoding, run on Mesa's
// software Vulkan device under validation through the library's pipelines and
// descriptor-set holders, compared with the CPU reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "configurations.h"
#include "descriptor_sets.h"
#include "display_list_harness.h"
#include "gbi.h"
#include "gpu_images.h"
#include "library_gpu_test.h"
#include "rdp.h"
#include "rsp.h"
#include "shader_library.h"
#include "user_configuration.h"
#include "vertex_pass.h"

namespace Vexa {
namespace {

using vorne::RenderBufferFlags;
using vorne::RenderFormat;
using vorne::RenderTextureLayout;

constexpr vorne::RenderBarrierStages kCompute = vorne::RenderBarrierStages::COMPUTE;

Float4x4 matrix(std::initializer_list<float> values) {
    Float4x4 m;
    int i = 0;
    for (float v : values) m.m[i / 4][i % 4] = v, ++i;
    return m;
}

Float4x4 perspective() { return matrix({1.2f, 0, 0, 0, 0, 1.6f, 0, 0, 0, 0, -1.01f, -1, 0, 0, -2.0f, 0}); }

Float4x4 rotationY(float angle, float tx, float ty, float tz) {
    const float c = std::cos(angle), s = std::sin(angle);
    return matrix({c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, tx, ty, tz, 1});
}

// A scene of `count` vertices in front of the eye under one world transform and
// one projection, unlit, without fog or texture generation.
DrawData baseScene(uint32_t count) {
    DrawData d;
    d.worldTransforms.push_back(rotationY(0.3f, 1.0f, -2.0f, -30.0f));
    d.viewProjTransforms.push_back(perspective());
    d.viewports.push_back({{160.0f, 120.0f, 0.5f}, {160.0f, 120.0f, 0.5f}});
    for (uint32_t i = 0; i < count; i++) {
        const float f = float(i);
        d.positions.push_back({f * 3.0f - 10.0f, 8.0f - f * 2.0f, f - 4.0f});
        d.positionDeltas.push_back({0, 0, 0});
        d.texcoords.push_back({f * 4.0f, 32.0f - f});
        d.texcoordDeltas.push_back({0, 0});
        // Colour bytes, or a normal for lit vertices.
        const int8_t nx = int8_t(std::lround(127 * std::sin(f))), nz = int8_t(std::lround(127 * std::cos(f)));
        d.colors.push_back({uint8_t(nx), uint8_t(40 + i * 10), uint8_t(nz), uint8_t(200 - i)});
        d.viewProjIndices.push_back(0);
        d.worldIndices.push_back(0);
        d.fogIndices.push_back(0);
        d.lightIndices.push_back(0);
        d.lightCounts.push_back(0);
        d.lookAtIndices.push_back(0);
    }
    return d;
}

RSPLight directional(float x, float y, float z, float r, float g, float b) {
    return {{x, y, z}, {r, g, b}, {r, g, b}, 0, 0, 0};
}

void light(DrawData& d, std::vector<RSPLight> lights) {
    d.lights = std::move(lights);
    for (size_t v = 0; v < d.positions.size(); v++) d.lightCounts[v] = uint8_t(d.lights.size());
}

class RSPPassTest : public test::LibraryGpuTest {
protected:
    void TearDown() override {
        views_.clear();
        keep_.clear();
        LibraryGpuTest::TearDown();
    }

    template <typename T>
    vorne::RenderBuffer* buffer(const std::vector<T>& items, RenderBufferFlags flags) {
        const size_t bytes = std::max<size_t>(items.size() * sizeof(T), 64);
        vorne::RenderBufferDesc desc;
        desc.size = bytes;
        desc.heapType = vorne::RenderHeapType::UPLOAD;
        desc.flags = flags;
        keep_.push_back(device_->create_buffer(desc));
        auto* mapped = static_cast<uint8_t*>(keep_.back()->map());
        std::memset(mapped, 0, bytes);
        if (!items.empty()) std::memcpy(mapped, items.data(), items.size() * sizeof(T));
        keep_.back()->unmap();
        return keep_.back().get();
    }
    vorne::RenderBuffer* output(uint64_t bytes) {
        vorne::RenderBufferDesc desc;
        desc.size = bytes;
        desc.heapType = vorne::RenderHeapType::DEFAULT;
        desc.flags = RenderBufferFlags::STORAGE;
        keep_.push_back(device_->create_buffer(desc));
        return keep_.back().get();
    }
    void formatted(vorne::RenderDescriptorSet* set, uint32_t index, vorne::RenderBuffer* b, RenderFormat format) {
        views_.push_back(b->create_buffer_formatted_view(format));
        set->set_buffer(index, b, 0, nullptr, views_.back().get());
    }
    std::vector<uint8_t> read(vorne::RenderBuffer* source, uint64_t size) {
        vorne::RenderBufferDesc desc;
        desc.size = size;
        desc.heapType = vorne::RenderHeapType::READBACK;
        keep_.push_back(device_->create_buffer(desc));
        vorne::RenderBuffer* target = keep_.back().get();
        const vorne::RenderBufferBarrier toCopy = {source, vorne::RenderBufferAccess::READ};
        list().barriers(vorne::RenderBarrierStages::COPY, &toCopy, 1, nullptr, 0);
        list().copy_buffer_region({target, 0}, {source, 0}, size);
        const vorne::RenderBufferBarrier toHost = {target, vorne::RenderBufferAccess::READ};
        list().barriers(vorne::RenderBarrierStages::COPY, &toHost, 1, nullptr, 0);
        run();
        return test::readBytes(*target, size);
    }

    struct Outputs {
        vorne::RenderBuffer* pos;
        vorne::RenderBuffer* tc;
        vorne::RenderBuffer* col;
    };

    // Records the vertex pass over `data` into fresh output buffers.
    Outputs vertexPass(const DrawData& d, uint32_t start, uint32_t count, float prev, float cur,
                       VertexProcessorInputDescriptorSet& set) {
        const uint32_t total = uint32_t(d.positions.size());
        auto* s = set.set.get();
        formatted(s, set.srcPos, buffer(d.positions, RenderBufferFlags::FORMATTED), RenderFormat::R32_FLOAT);
        formatted(s, set.srcVel, buffer(d.positionDeltas, RenderBufferFlags::FORMATTED), RenderFormat::R32_FLOAT);
        formatted(s, set.srcTc, buffer(d.texcoords, RenderBufferFlags::FORMATTED), RenderFormat::R32_FLOAT);
        formatted(s, set.srcTcVel, buffer(d.texcoordDeltas, RenderBufferFlags::FORMATTED), RenderFormat::R32_FLOAT);
        vorne::RenderBuffer* colors = buffer(d.colors, RenderBufferFlags::FORMATTED);
        formatted(s, set.srcCol, colors, RenderFormat::R8_UINT);
        formatted(s, set.srcNorm, colors, RenderFormat::R8_SINT);
        formatted(s, set.srcViewProjIndices, buffer(d.viewProjIndices, RenderBufferFlags::FORMATTED),
                  RenderFormat::R16_UINT);
        formatted(s, set.srcWorldIndices, buffer(d.worldIndices, RenderBufferFlags::FORMATTED), RenderFormat::R16_UINT);
        formatted(s, set.srcFogIndices, buffer(d.fogIndices, RenderBufferFlags::FORMATTED), RenderFormat::R16_UINT);
        formatted(s, set.srcLightIndices, buffer(d.lightIndices, RenderBufferFlags::FORMATTED), RenderFormat::R16_UINT);
        formatted(s, set.srcLightCounts, buffer(d.lightCounts, RenderBufferFlags::FORMATTED), RenderFormat::R8_UINT);
        formatted(s, set.srcLookAtIndices, buffer(d.lookAtIndices, RenderBufferFlags::FORMATTED), RenderFormat::R16_UINT);
        s->set_buffer(set.rspViewportVector, buffer(d.viewports, RenderBufferFlags::STORAGE));
        s->set_buffer(set.rspFogVector, buffer(d.fogs, RenderBufferFlags::STORAGE));
        s->set_buffer(set.rspLightVector, buffer(d.lights, RenderBufferFlags::STORAGE));
        s->set_buffer(set.rspLookAtVector, buffer(d.lookAts, RenderBufferFlags::STORAGE));
        s->set_buffer(set.viewProjTransforms, buffer(d.viewProjTransforms, RenderBufferFlags::STORAGE));
        s->set_buffer(set.worldTransforms, buffer(d.worldTransforms, RenderBufferFlags::STORAGE));
        const Outputs out = {output(total * 16), output(total * 8), output(total * 16)};
        s->set_buffer(set.dstPos, out.pos);
        s->set_buffer(set.dstTc, out.tc);
        s->set_buffer(set.dstCol, out.col);
        const vorne::RenderBufferBarrier toWrite[3] = {{out.pos, vorne::RenderBufferAccess::WRITE},
                                                       {out.tc, vorne::RenderBufferAccess::WRITE},
                                                       {out.col, vorne::RenderBufferAccess::WRITE}};
        list().barriers(kCompute, toWrite, 3, nullptr, 0);
        const RSPProcessCB constants = {start, count, prev, cur};
        list().set_pipeline(library_->rspProcess.pipeline.get());
        list().set_compute_pipeline_layout(library_->rspProcess.layout.get());
        list().set_compute_descriptor_set(s, 0);
        list().set_compute_push_constants(0, &constants, 0, sizeof constants);
        list().dispatch((count + 63) / 64, 1, 1);
        return out;
    }

    // Runs the vertex pass and compares every output with the reference.
    void expectVertexPassMatches(const DrawData& d, float prev, float cur) {
        const uint32_t count = uint32_t(d.positions.size());
        VertexProcessorInputDescriptorSet set(device_.get());
        const Outputs out = vertexPass(d, 0, count, prev, cur, set);
        const std::vector<uint8_t> pos = read(out.pos, count * 16), tc = read(out.tc, count * 8),
                                   col = read(out.col, count * 16);
        const std::vector<test::ProcessedVertex> expected = test::processVertices(d, 0, count, prev, cur);
        for (uint32_t v = 0; v < count; v++) {
            float p[4], t[2], c[4];
            std::memcpy(p, &pos[v * 16], 16);
            std::memcpy(t, &tc[v * 8], 8);
            std::memcpy(c, &col[v * 16], 16);
            for (int i = 0; i < 4; i++) {
                EXPECT_FALSE(std::isnan(p[i])) << "vertex " << v;
                const float e = expected[v].position[i];
                EXPECT_NEAR(p[i], e, 1e-4f * std::max(1.0f, std::fabs(e))) << "vertex " << v << " position " << i;
                EXPECT_NEAR(c[i], expected[v].color[i], 1e-4f) << "vertex " << v << " colour " << i;
            }
            for (int i = 0; i < 2; i++) {
                EXPECT_NEAR(t[i], expected[v].texcoord[i], 1e-3f * std::max(1.0f, std::fabs(t[i])))
                    << "vertex " << v << " texcoord " << i;
            }
        }
    }

    std::vector<std::unique_ptr<vorne::RenderBuffer>> keep_;
    std::vector<std::unique_ptr<vorne::RenderBufferFormattedView>> views_;
};

TEST_F(RSPPassTest, VertexPassMatchesTheReference) {
    struct Case {
        const char* name;
        std::function<void(DrawData&)> edit;
        float prev, cur;
    };
    const Case cases[] = {
        {"unlit", [](DrawData&) {}, 0.0f, 1.0f},
        {"one directional light",
         [](DrawData& d) {
             light(d, {directional(0.3f, 0.8f, 0.5f, 0.9f, 0.7f, 0.2f), directional(0, 0, 0, 0.1f, 0.1f, 0.2f)});
         },
         0.0f, 1.0f},
        {"seven directional lights",
         [](DrawData& d) {
             std::vector<RSPLight> lights;
             for (int i = 0; i < 7; i++) {
                 lights.push_back(directional(std::sin(float(i)), 0.5f, std::cos(float(i)), 0.2f, 0.1f * float(i), 0.3f));
             }
             lights.push_back(directional(0, 0, 0, 0.05f, 0.05f, 0.05f));
             light(d, lights);
         },
         0.0f, 1.0f},
        {"point lights",
         [](DrawData& d) {
             light(d, {{{5.0f, 3.0f, -25.0f}, {1.0f, 0.8f, 0.6f}, {1.0f, 0.8f, 0.6f}, 8, 2, 1},
                       {{-20.0f, 0.0f, -40.0f}, {0.3f, 0.3f, 1.0f}, {0.3f, 0.3f, 1.0f}, 16, 0, 0},
                       directional(0, 0, 0, 0.1f, 0.1f, 0.1f)});
         },
         0.0f, 1.0f},
        {"texture generation",
         [](DrawData& d) {
             light(d, {directional(0, 0, 0, 0.2f, 0.2f, 0.2f)});
             d.lookAts.push_back({{1, 0, 0}, {0, 1, 0}});
             d.lookAts.push_back({{0.6f, 0.8f, 0}, {0, 0.6f, 0.8f}});
             for (size_t v = 0; v < d.positions.size(); v++) {
                 d.texcoords[v] = {1984.0f, 1984.0f};
                 d.lookAtIndices[v] = uint16_t((v % 2) << 2 | 1 | (v % 3 == 0 ? 2 : 0));
             }
         },
         0.0f, 1.0f},
        {"fog",
         [](DrawData& d) {
             d.fogs.push_back({12800.0f, -12500.0f});
             for (uint16_t& f : d.fogIndices) f = 1;
         },
         0.0f, 1.0f},
        {"half-way between frames with velocities",
         [](DrawData& d) {
             for (size_t v = 0; v < d.positions.size(); v++) {
                 d.positionDeltas[v] = {float(v) * 0.5f, -1.0f, 2.0f};
                 d.texcoordDeltas[v] = {3.0f, -float(v)};
             }
         },
         0.5f, 0.5f},
        {"a vertex at w 0",
         [](DrawData& d) {
             // The world puts the vertex at the eye's plane: clip w = -z = 0.
             d.worldTransforms[0] = Float4x4::identity();
             d.positions[3] = {1.0f, 2.0f, 0.0f};
         },
         0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawData d = baseScene(70);  // two groups, the second partial
        c.edit(d);
        expectVertexPassMatches(d, c.prev, c.cur);
    }
}

TEST_F(RSPPassTest, ReferenceScreenPositionsAreTheInterpretersAndTheGpuAgrees) {
    // The interpreter's own vertex processing over guest memory.
    std::vector<uint8_t> memory(0x10000);
    testing::WalkState state;
    state.rdram = RDRAM(memory.data(), memory.size());
    GBI gbi;
    gbi.constants = {{10, 0x600}, {8, 0x200}, {1, 4}, {3, 2}, {5, 1}, {7, 0x00200000}};
    state.rsp->setGBI(gbi);
    state.rdp->setColorImage(0, 2, 320, 0x8000);
    const int16_t viewport[8] = {640, 480, 511, 0, 640, 480, 511, 0};
    for (uint32_t i = 0; i < 8; ++i) testing::writeHalf(memory, 0x1000 + i * 2, uint16_t(viewport[i]));
    state.rsp->setViewport(0x1000);
    testing::putMatrix(memory, 0x1100, perspective());
    state.rsp->loadMatrix(0x1100, 4 | 2);
    testing::putMatrix(memory, 0x1200, rotationY(0.25f, 2.0f, -1.0f, -40.0f));
    state.rsp->loadMatrix(0x1200, 2);
    testing::putVertices(memory, 0x2000,
                         {{-10, 10, -20, 0, 0, 255, 0, 0, 255},
                          {10, 12, -25, 1024, 0, 0, 255, 0, 255},
                          {13, -10, -5, 1024, 1024, 0, 0, 255, 255},
                          {-10, -7, 3, 0, 1024, 255, 255, 255, 255}});
    state.rsp->loadVertices(0x2000, 4, 0);
    const DrawData& d = state.workload().drawData;
    ASSERT_EQ(d.vertexCount(), 4u);

    const std::vector<test::ProcessedVertex> reference = test::processVertices(d, 0, 4, 0.0f, 1.0f);
    for (uint32_t v = 0; v < 4; v++) {
        for (int i = 0; i < 3; i++) {
            EXPECT_NEAR(reference[v].position[i], d.screenPositions[v][i],
                        1e-3f * std::max(1.0f, std::fabs(d.screenPositions[v][i])))
                << "vertex " << v << " component " << i;
        }
        EXPECT_NEAR(reference[v].position[3], d.transformedPositions[v][3], 1e-4f);
    }
    expectVertexPassMatches(d, 0.0f, 1.0f);
}

TEST_F(RSPPassTest, ModifyPassChangesOnlyItsVertices) {
    std::vector<std::array<float, 4>> screen(70);
    for (size_t v = 0; v < screen.size(); v++) screen[v] = {float(v), float(v) * 2.0f, 0.5f, 1.0f};
    const std::vector<std::array<uint32_t, 2>> entries = {
        {2 * 3, uint32_t(uint16_t(int16_t(-40))) << 16 | uint16_t(int16_t(1234))},  // x and y of vertex 3
        {2 * 65 + 1, 0x8000},                                                       // z of vertex 65
        {2 * 9, 0x00100020},
    };
    vorne::RenderBuffer* positions = buffer(screen, RenderBufferFlags::STORAGE);
    VertexProcessorOutputDescriptorSet set(device_.get());
    formatted(set.set.get(), set.srcModifyPos, buffer(entries, RenderBufferFlags::FORMATTED), RenderFormat::R32_UINT);
    set.set->set_buffer(set.screenPos, positions);
    const RSPModifyCB constants = {uint32_t(entries.size())};
    list().set_pipeline(library_->rspModify.pipeline.get());
    list().set_compute_pipeline_layout(library_->rspModify.layout.get());
    list().set_compute_descriptor_set(set.set.get(), 0);
    list().set_compute_push_constants(0, &constants, 0, sizeof constants);
    list().dispatch(1, 1, 1);
    const std::vector<uint8_t> bytes = read(positions, screen.size() * 16);

    std::vector<std::array<float, 4>> expected = screen;
    test::applyModifyEntries(expected, entries);
    EXPECT_EQ(expected[3][0], -10.0f);
    EXPECT_EQ(expected[65][2], 0.5f);
    for (size_t v = 0; v < screen.size(); v++) {
        std::array<float, 4> got;
        std::memcpy(got.data(), &bytes[v * 16], 16);
        EXPECT_EQ(got, expected[v]) << "vertex " << v;
    }
}

TEST_F(RSPPassTest, VertexDepthTestWritesOrSkipsItsRange) {
    constexpr uint32_t W = 8, H = 8;
    std::vector<float> depths(W * H, 0.5f);
    auto depth = test::makeTexture(*device_, W, H, RenderFormat::R32_FLOAT, vorne::RenderTextureFlags::NONE);
    auto upload = test::recordUpload(*device_, list(), *depth, RenderFormat::R32_FLOAT, W, H, depths.data(), 4);
    auto color = test::makeTexture(*device_, W, H, RenderFormat::R8G8B8A8_UNORM, vorne::RenderTextureFlags::NONE);
    const vorne::RenderTextureBarrier toRead[2] = {{depth.get(), RenderTextureLayout::SHADER_READ},
                                                   {color.get(), RenderTextureLayout::SHADER_READ}};
    list().barriers(kCompute, nullptr, 0, toRead, 2);
    // Vertex 0 in front of the background (z 0.25), vertex 1 behind it (z 0.75).
    const std::vector<std::array<float, 4>> screen = {{2.5f, 3.5f, 0.25f, 1}, {6.5f, 1.5f, 0.75f, 1}};
    const std::vector<uint32_t> source = {7, 8, 9, 10, 11, 12};
    const std::vector<uint32_t> initial(12, 99);
    vorne::RenderBuffer* destination = buffer(initial, RenderBufferFlags::STORAGE);
    VertexTestZDescriptorSet set(device_.get());
    set.set->set_buffer(set.screenPos, buffer(screen, RenderBufferFlags::STORAGE));
    set.set->set_buffer(set.srcFaceIndices, buffer(source, RenderBufferFlags::STORAGE));
    set.set->set_buffer(set.dstFaceIndices, destination);
    FramebufferPairDescriptorSet pair(device_.get());
    const std::vector<float> params(8, 1.0f);
    pair.set->set_buffer(pair.FbParams, buffer(params, RenderBufferFlags::CONSTANT), 32);
    pair.set->set_texture(pair.gBackgroundColor, color.get(), RenderTextureLayout::SHADER_READ);
    pair.set->set_texture(pair.gBackgroundDepth, depth.get(), RenderTextureLayout::SHADER_READ);
    list().set_pipeline(library_->rspVertexTestZ.pipeline.get());
    list().set_compute_pipeline_layout(library_->rspVertexTestZ.layout.get());
    list().set_compute_descriptor_set(set.set.get(), 0);
    list().set_compute_descriptor_set(pair.set.get(), 1);
    const RSPVertexTestZCB front = {{1.0f, 1.0f}, 0, 0, 0, 3};
    list().set_compute_push_constants(0, &front, 0, sizeof front);
    list().dispatch(1, 1, 1);
    const RSPVertexTestZCB behind = {{1.0f, 1.0f}, 1, 3, 6, 3};
    list().set_compute_push_constants(0, &behind, 0, sizeof behind);
    list().dispatch(1, 1, 1);
    const std::vector<uint8_t> bytes = read(destination, 12 * 4);
    std::vector<uint32_t> result(12);
    std::memcpy(result.data(), bytes.data(), bytes.size());
    EXPECT_EQ(result, (std::vector<uint32_t>{7, 8, 9, 99, 99, 99, 0, 0, 0, 99, 99, 99}));
}

// TMEM filled by the interpreter's own loads: an image of random bytes loaded
// as 16-bit texels (as games load 4- and 8-bit textures), or as 32-bit RGBA,
// and a palette of 256 entries loaded at TMEM word 256. `image` receives the
// loaded bytes in the console's order.
std::vector<uint8_t> loadTMEM(uint32_t siz, uint32_t rowBytes, uint32_t rows, uint32_t seed, std::vector<uint8_t>& image) {
    constexpr uint32_t kImage = 0x1000, kPalette = 0x8000;
    std::vector<uint8_t> memory(0x10000);
    UserConfiguration config;
    EmulatorConfiguration emulator;
    testing::WalkState state;
    state.rdram = RDRAM(memory.data(), memory.size());
    state.userConfig = &config;
    state.emulatorConfig = &emulator;
    std::mt19937 random(seed);
    image.clear();
    for (uint32_t i = 0; i < rowBytes * rows; i++) {
        image.push_back(uint8_t(random()));
        testing::writeByte(memory, kImage + i, image.back());
    }
    for (uint32_t i = 0; i < 512; i++) testing::writeByte(memory, kPalette + i, uint8_t(random()));
    RDP& rdp = *state.rdp;
    rdp.setTextureImage(0, 2, 256, kPalette);
    rdp.setTile(1, 0, 0, 0, 256, 0, 0, 0, 0, 0, 0, 0);
    rdp.loadTLUT(1, 0, 0, 255 * 4, 0);
    rdp.executeLoad(state.workload().loadOperations.back());
    if (siz == 3) {
        rdp.setTextureImage(0, 3, rowBytes / 4, kImage);
        rdp.setTile(0, 0, 3, uint16_t(rowBytes / 16), 0, 0, 0, 0, 0, 0, 0, 0);
        rdp.loadTile(0, 0, 0, uint16_t((rowBytes / 4 - 1) * 4), uint16_t((rows - 1) * 4));
    } else {
        rdp.setTextureImage(0, 2, rowBytes / 2, kImage);
        rdp.setTile(0, 0, 2, uint16_t(rowBytes / 8), 0, 0, 0, 0, 0, 0, 0, 0);
        rdp.loadTile(0, 0, 0, uint16_t((rowBytes / 2 - 1) * 4), uint16_t((rows - 1) * 4));
    }
    rdp.executeLoad(state.workload().loadOperations.back());
    return std::vector<uint8_t>(rdp.tmem.begin(), rdp.tmem.end());
}

TEST_F(RSPPassTest, TMEMDecodeMatchesTheReference) {
    struct Case {
        const char* name;
        uint32_t fmt, siz, width, tlut, palette;
    };
    const Case cases[] = {
        {"RGBA16", 0, 2, 16, 0, 0},
        {"RGBA32", 0, 3, 16, 0, 0},
        {"IA4", 3, 0, 32, 0, 0},
        {"IA8", 3, 1, 16, 0, 0},
        {"IA16", 3, 2, 16, 0, 0},
        {"I4", 4, 0, 32, 0, 0},
        {"I8", 4, 1, 16, 0, 0},
        {"CI4 RGBA16", 2, 0, 32, 0x8000, 5},
        {"CI4 IA16", 2, 0, 32, 0xC000, 2},
        {"CI8 RGBA16", 2, 1, 16, 0x8000, 0},
        {"CI8 IA16", 2, 1, 16, 0xC000, 0},
    };
    constexpr uint32_t H = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 32-bit RGBA keeps half of each texel in each TMEM half.
        const uint32_t rowBytes = (c.width << c.siz) / 2;
        const uint32_t Address = 0, Stride = c.siz == 3 ? rowBytes / 2 : rowBytes;
        std::vector<uint8_t> image;
        const std::vector<uint8_t> tmem = loadTMEM(c.siz, rowBytes, H, 9, image);
        vorne::RenderTextureDesc desc;
        desc.dimension = vorne::RenderTextureDimension::TEXTURE_1D;
        desc.width = 4096;
        desc.height = 1;
        desc.format = RenderFormat::R8_UINT;
        auto input = device_->create_texture(desc);
        auto upload = test::recordUpload(*device_, list(), *input, RenderFormat::R8_UINT, 4096, 1, tmem.data(), 1);
        auto output = test::makeTexture(*device_, c.width, H, RenderFormat::R8G8B8A8_UNORM,
                                        vorne::RenderTextureFlags::STORAGE | vorne::RenderTextureFlags::UNORDERED_ACCESS);
        TextureDecodeDescriptorSet set(device_.get());
        set.set->set_texture(set.TMEM, input.get(), RenderTextureLayout::SHADER_READ);
        set.set->set_texture(set.gOutput, output.get(), RenderTextureLayout::GENERAL);
        const vorne::RenderTextureBarrier barriers[2] = {{input.get(), RenderTextureLayout::SHADER_READ},
                                                         {output.get(), RenderTextureLayout::GENERAL}};
        list().barriers(kCompute, nullptr, 0, barriers, 2);
        const TextureDecodeCB constants = {{c.width, H}, c.fmt, c.siz, Address, Stride, c.tlut, c.palette};
        list().set_pipeline(library_->textureDecode.pipeline.get());
        list().set_compute_pipeline_layout(library_->textureDecode.layout.get());
        list().set_compute_descriptor_set(set.set.get(), 0);
        list().set_compute_push_constants(0, &constants, 0, sizeof constants);
        list().dispatch((c.width + 7) / 8, (H + 7) / 8, 1);
        auto readback = vorne::test::record_texture_readback(*device_, list(), *output, 4);
        run();
        const std::vector<uint8_t> texels = test::readBytes(*readback, c.width * H * 4);
        for (uint32_t y = 0; y < H; y++) {
            for (uint32_t x = 0; x < c.width; x++) {
                const test::Color e = test::decodeTMEMTexel(tmem, x, y, c.fmt, c.siz, Address, Stride, c.tlut, c.palette);
                // Direct colours are the image's own texels, whatever the TMEM layout.
                if (c.fmt == 0) {
                    const test::Color direct = test::decodePixel(test::readPixel(image, y * c.width + x, c.siz), 0, c.siz);
                    EXPECT_EQ(e, direct) << x << "," << y;
                }
                for (int i = 0; i < 4; i++) {
                    EXPECT_EQ(texels[(y * c.width + x) * 4 + i], uint8_t(std::lround(e[i] * 255.0f)))
                        << x << "," << y << " channel " << i;
                }
            }
        }
    }
}

}  // namespace
}  // namespace Vexa
