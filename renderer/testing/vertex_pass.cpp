#include "vertex_pass.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Vexa::test {

namespace {

using Vec3 = std::array<float, 3>;

std::array<float, 4> transform(const std::array<float, 4>& p, const Float4x4& m) {
    std::array<float, 4> out{};
    for (int c = 0; c < 4; c++) {
        out[c] = p[0] * m.m[0][c] + p[1] * m.m[1][c] + p[2] * m.m[2][c] + p[3] * m.m[3][c];
    }
    return out;
}

float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Vec3 normalized(const Vec3& v) {
    const float length = std::sqrt(dot(v, v));
    return length > 0.0f ? Vec3{v[0] / length, v[1] / length, v[2] / length} : v;
}

}  // namespace

std::vector<ProcessedVertex> processVertices(const DrawData& data, uint32_t start, uint32_t count, float prevFrameWeight,
                                             float curFrameWeight) {
    std::vector<ProcessedVertex> result;
    for (uint32_t v = start; v < start + count; v++) {
        ProcessedVertex out{};
        Vec3 p;
        for (int c = 0; c < 3; c++) {
            const float pos = data.positions[v][c];
            p[c] = (pos - data.positionDeltas[v][c]) * prevFrameWeight + pos * curFrameWeight;
        }
        std::array<float, 2> tc;
        for (int c = 0; c < 2; c++) {
            const float t = data.texcoords[v][c];
            tc[c] = (t - data.texcoordDeltas[v][c]) * prevFrameWeight + t * curFrameWeight;
        }
        const uint16_t viewProjIndex = data.viewProjIndices[v];
        const Float4x4& world = data.worldTransforms[data.worldIndices[v]];
        const std::array<float, 4> worldPos = transform({p[0], p[1], p[2], 1.0f}, world);
        const std::array<float, 4> clip = transform(worldPos, data.viewProjTransforms[viewProjIndex]);
        const float w = clip[3] != 0.0f ? clip[3] : 1e-30f;
        const RSPViewport& viewport = data.viewports[viewProjIndex];
        out.position = {clip[0] / w * viewport.scale[0] + viewport.translate[0],
                        clip[1] / -w * viewport.scale[1] + viewport.translate[1],
                        clip[2] / w * viewport.scale[2] + viewport.translate[2], clip[3]};

        const std::array<uint8_t, 4>& bytes = data.colors[v];
        out.color = {bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f};
        Vec3 n{};
        for (int c = 0; c < 3; c++) {
            n[c] = (int8_t(bytes[0]) / 127.0f) * world.m[0][c] + (int8_t(bytes[1]) / 127.0f) * world.m[1][c] +
                   (int8_t(bytes[2]) / 127.0f) * world.m[2][c];
        }
        n = normalized(n);

        const uint32_t lightCount = data.lightCounts[v];
        if (lightCount > 0) {
            const uint32_t first = data.lightIndices[v];
            const RSPLight& ambient = data.lights[first + lightCount - 1];
            Vec3 shade = {ambient.col[0], ambient.col[1], ambient.col[2]};
            for (uint32_t l = first; l + 1 < first + lightCount; l++) {
                const RSPLight& light = data.lights[l];
                Vec3 direction = {light.posDir[0], light.posDir[1], light.posDir[2]};
                float attenuation = 1.0f;
                if (light.kc + light.kl + light.kq > 0) {
                    direction = {direction[0] - worldPos[0], direction[1] - worldPos[1], direction[2] - worldPos[2]};
                    const float d = std::sqrt(dot(direction, direction));
                    attenuation = 1.0f / std::max(1.0f, light.kc / 8.0f + light.kl * d / 64.0f + light.kq * d * d / 4096.0f);
                }
                const float facing = dot(direction, direction) > 0.0f ? std::max(0.0f, dot(n, normalized(direction))) : 0.0f;
                for (int c = 0; c < 3; c++) shade[c] += light.col[c] * facing * attenuation;
            }
            for (int c = 0; c < 3; c++) out.color[c] = std::min(shade[c], 1.0f);
        }

        const uint16_t lookAt = data.lookAtIndices[v];
        if ((lookAt & 1) != 0) {
            const RSPLookAt& record = data.lookAts[lookAt >> 2];
            const float dx = std::clamp(dot(n, {record.x[0], record.x[1], record.x[2]}), -1.0f, 1.0f);
            const float dy = std::clamp(dot(n, {record.y[0], record.y[1], record.y[2]}), -1.0f, 1.0f);
            const bool linear = (lookAt & 2) != 0;
            const float gx = linear ? std::acos(-dx) / 3.14159265f : dx * 0.5f + 0.5f;
            const float gy = linear ? std::acos(-dy) / 3.14159265f : dy * 0.5f + 0.5f;
            tc = {gx * tc[0] / 64.0f, gy * tc[1] / 64.0f};
        }

        const uint16_t fog = data.fogIndices[v];
        if (fog > 0) {
            const RSPFog& record = data.fogs[fog - 1];
            out.color[3] = std::clamp(clip[2] / w * record.mul + record.offset, 0.0f, 255.0f) / 255.0f;
        }
        out.texcoord = tc;
        result.push_back(out);
    }
    return result;
}

void applyModifyEntries(std::vector<std::array<float, 4>>& screenPositions,
                        const std::vector<std::array<uint32_t, 2>>& entries) {
    for (const auto& [component, value] : entries) {
        std::array<float, 4>& p = screenPositions[component >> 1];
        if ((component & 1) == 0) {
            p[0] = float(int16_t(value >> 16)) * 0.25f;
            p[1] = float(int16_t(value & 0xFFFF)) * 0.25f;
        } else {
            p[2] = float(value) / 65536.0f;
        }
    }
}

Color decodeTMEMTexel(const std::vector<uint8_t>& tmem, uint32_t x, uint32_t y, uint32_t fmt, uint32_t siz, uint32_t address,
                      uint32_t stride, uint32_t tlut, uint32_t palette) {
    auto byte = [&](uint32_t at) { return uint32_t(tmem[at & 4095]); };
    auto half = [&](uint32_t at) { return byte(at) << 8 | byte(at + 1); };
    const uint32_t swap = (y & 1) != 0 ? 4 : 0;
    const uint32_t row = address + y * stride;
    if (fmt == 0 && siz == 3) {
        const uint32_t at = ((row + x * 2) ^ swap) & 2047;
        const uint32_t rg = half(at), ba = half(at + 2048);
        return {(rg >> 8) / 255.0f, (rg & 255) / 255.0f, (ba >> 8) / 255.0f, (ba & 255) / 255.0f};
    }
    const uint32_t at = (row + ((x << siz) >> 1)) ^ swap;
    uint32_t raw = siz == 0 ? ((x & 1) == 0 ? byte(at) >> 4 : byte(at) & 15) : siz == 1 ? byte(at) : half(at);
    if (fmt == 2 && tlut != 0) {
        const uint32_t index = siz == 0 ? (palette << 4) + raw : raw;
        const uint32_t entry = half(2048 + (index & 255) * 8);
        return (tlut & 0x4000) != 0 ? decodePixel(entry, 3, 2) : rgba16ToFloat4(uint16_t(entry));
    }
    return decodePixel(raw, fmt, std::min(siz, 2u));
}

}  // namespace Vexa::test
