#pragma once
// Hand-built game frames for the interpolation tests: a workload filled the
// way the interpreter fills it, one record at a time.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "game_frame.h"

namespace Vexa::test {

inline Float4x4 translated(float x, float y, float z) {
    Float4x4 m = Float4x4::identity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

inline Float4x4 perspectiveProjection(float focal = 1.5f) {
    Float4x4 m;
    m.m[0][0] = focal;
    m.m[1][1] = focal * 4.0f / 3.0f;
    m.m[2][2] = -1.01f;
    m.m[2][3] = -1.0f;
    m.m[3][2] = -2.0f;
    return m;
}

inline Float4x4 orthographicProjection() {
    Float4x4 m = Float4x4::identity();
    m.m[0][0] = 2.0f / 320.0f;
    m.m[1][1] = 2.0f / 240.0f;
    m.m[2][2] = -0.001f;
    return m;
}

inline TransformGroup groupWithId(uint32_t id, uint8_t order = 0) {
    TransformGroup g;
    g.id = id;
    g.order = order;
    return g;
}

class FrameBuilder {
public:
    // The scenes here number their own transforms, viewports and groups from 0,
    // so the entries that a frame's reset puts at index 0 are taken out.
    explicit FrameBuilder(Workload& workload) : w(workload) {
        w.begin(0);
        w.drawData.clear();
        w.transformGroups.clear();
    }

    Workload& w;

    uint32_t group(const TransformGroup& g) {
        w.transformGroups.push_back(g);
        return static_cast<uint32_t>(w.transformGroups.size() - 1);
    }

    // A projection transform; the viewport covers 320 x 240 with the default origin.
    uint32_t camera(const Float4x4& view, const Float4x4& projection, uint32_t groupIndex) {
        DrawData& d = w.drawData;
        d.viewTransforms.push_back(view);
        d.projectionTransforms.push_back(projection);
        d.viewProjTransforms.push_back(view * projection);
        d.projectionGroupIndices.push_back(groupIndex);
        d.viewports.push_back({{160.0f, -120.0f, 511.0f}, {160.0f, 120.0f, 511.0f}});
        d.viewportOrigins.push_back(2048);
        d.clipRatios.push_back({1, 1, -1, -1});
        return static_cast<uint32_t>(d.viewTransforms.size() - 1);
    }

    uint32_t pair(uint32_t colorAddress, uint32_t depthAddress = 0, uint16_t width = 320) {
        w.framebufferPairs.emplace_back();
        FramebufferPair& p = w.framebufferPairs.back();
        p.colorAddress = colorAddress;
        p.colorSiz = 2;
        p.colorWidth = width;
        p.depthAddress = depthAddress;
        p.drawColorRect = FixedRect(0, 0, 320 * 4, 240 * 4);
        return static_cast<uint32_t>(w.framebufferPairs.size() - 1);
    }

    // A projection of the last pair; returns its index in the pair.
    uint32_t project(uint32_t transformIndex, uint32_t kind = Projection::Perspective) {
        return w.framebufferPairs.back().addProjection(kind, transformIndex);
    }

    // A world transform over `positions` (its vertices follow the last ones).
    uint32_t world(const Float4x4& matrix, uint32_t groupIndex, const std::vector<std::array<float, 3>>& positions = {},
                   const std::vector<std::array<float, 2>>& texcoords = {}) {
        DrawData& d = w.drawData;
        d.worldTransforms.push_back(matrix);
        d.worldGroupIndices.push_back(groupIndex);
        d.worldFirstVertices.push_back(static_cast<uint32_t>(d.positions.size()));
        for (size_t i = 0; i < positions.size(); ++i) {
            d.positions.push_back(positions[i]);
            d.positionDeltas.push_back({0, 0, 0});
            d.texcoords.push_back(i < texcoords.size() ? texcoords[i] : std::array<float, 2>{0, 0});
            d.texcoordDeltas.push_back({0, 0});
            d.worldIndices.push_back(static_cast<uint16_t>(d.worldTransforms.size() - 1));
            d.lookAtIndices.push_back(0);
        }
        return static_cast<uint32_t>(d.worldTransforms.size() - 1);
    }

    uint32_t tile(const GpuTile& gpu, uint64_t textureId = 0) {
        w.gpuTiles.push_back(gpu);
        TextureTile t;
        t.textureId = textureId;
        w.textureTiles.push_back(t);
        return static_cast<uint32_t>(w.gpuTiles.size() - 1);
    }

    uint32_t lookAt(float x, float y) {
        w.drawData.lookAts.push_back({{x, 0, 0}, {0, y, 0}});
        return static_cast<uint32_t>(w.drawData.lookAts.size() - 1);
    }

    struct Draw {
        uint16_t firstWorld = 0xFFFF;
        uint16_t lastWorld = 0;
        uint32_t combine = 0;  // tells draws apart
        uint32_t firstTile = 0;
        uint32_t tileCount = 0;
        uint32_t geometryMode = 0;
        int32_t lookAt = -1;  // the lookat record of the draw's first vertex, with texture generation on
    };

    // A one-triangle draw of the last projection.
    uint32_t draw(const Draw& wanted) {
        DrawCall call;
        call.minWorldMatrix = wanted.firstWorld;
        call.maxWorldMatrix = wanted.lastWorld;
        call.triangleCount = 1;
        call.combine[0] = wanted.combine;
        call.firstTextureTile = wanted.firstTile;
        call.textureTileCount = wanted.tileCount;
        call.geometryMode = wanted.geometryMode;
        call.scissor = FixedRect(0, 0, 320 * 4, 240 * 4);
        DrawData& d = w.drawData;
        call.rspIndexStart = static_cast<uint32_t>(d.faceIndices.size());
        const uint32_t vertex = static_cast<uint32_t>(d.lookAtIndices.size());
        if (wanted.lookAt >= 0) {
            call.geometryMode |= 0x60000;
            d.positions.push_back({0, 0, 0});
            d.positionDeltas.push_back({0, 0, 0});
            d.texcoords.push_back({0, 0});
            d.texcoordDeltas.push_back({0, 0});
            d.worldIndices.push_back(0);
            d.lookAtIndices.push_back(static_cast<uint16_t>((wanted.lookAt << 2) | 1));
        }
        for (int i = 0; i < 3; ++i) d.faceIndices.push_back(vertex);
        w.framebufferPairs.back().addDrawCall(call);
        return static_cast<uint32_t>(w.framebufferPairs.back().projections.back().drawCalls.size() - 1);
    }
};

// A frame of one camera (`view`, group `cameraGroup`) drawing into one pair,
// an automatic object at x drawn once with a tile at s and a lookat at lx.
inline void objectScene(Workload& workload, const Float4x4& view, float x, float s = 0.0f, float lx = 0.0f,
                        TransformGroup cameraGroup = TransformGroup()) {
    FrameBuilder b(workload);
    const uint32_t t = b.camera(view, perspectiveProjection(1.5f + x * 0.01f), b.group(cameraGroup));
    b.pair(0x100000);
    b.project(t);
    TransformGroup objects;
    objects.tile = 1;
    const uint32_t world = b.world(translated(x, 1, 0), b.group(objects));
    GpuTile tile;
    tile.masks = tile.maskt = 32;
    tile.uls = s;
    tile.lrs = s + 60.0f;
    b.draw({uint16_t(world), uint16_t(world), 0, b.tile(tile), 1, 0, int32_t(b.lookAt(lx, 1.0f))});
}

}  // namespace Vexa::test
