#include "workload_dump.h"

#include <cstdio>
#include <sstream>

namespace Vexa::testing {

namespace {

std::string rect(const FixedRect& r) {
    if (r == FixedRect()) return "empty";
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d-%d,%d", r.ulx, r.uly, r.lrx, r.lry);
    return text;
}

std::string format(const char* pattern, auto... values) {
    char text[512];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

}  // namespace

std::string dumpWorkload(const Workload& w) {
    std::ostringstream out;
    for (size_t p = 0; p < w.framebufferPairs.size(); ++p) {
        const FramebufferPair& pair = w.framebufferPairs[p];
        out << format("pair %zu color 0x%X/%u/%u/%u depth 0x%X reason %u draws %u", p, pair.colorAddress, pair.colorFormat,
                      pair.colorSiz, pair.colorWidth, pair.depthAddress, pair.flushReason, pair.drawCallCount)
            << " scissor " << rect(pair.scissor) << " color " << rect(pair.drawColorRect) << " depth "
            << rect(pair.drawDepthRect)
            << format(" flags %d%d%d%d%d%d%d\n", pair.colorChanged, pair.depthChanged, pair.syncRequired, pair.depthCompare,
                      pair.depthUpdate, pair.fillRectOnly, pair.depthClear);
        for (size_t j = 0; j < pair.projections.size(); ++j) {
            const Projection& projection = pair.projections[j];
            out << format(" projection %zu kind %u transform %u\n", j, projection.kind, projection.transformIndex);
            for (const DrawCall& d : projection.drawCalls) {
                out << format("  draw %u tris %u world %u-%u tiles %u+%u loads %u+%u tex %u/%u/%u changed 0x%X", d.callIndex,
                              d.triangleCount, d.minWorldMatrix, d.maxWorldMatrix, d.firstTextureTile, d.textureTileCount,
                              d.firstLoadOperation, d.loadOperationCount, d.textureOn, d.textureTile, d.textureLevels,
                              d.changedAttributes)
                    << " rect " << rect(d.rect) << format(" step %d,%d\n", d.rectDsdx, d.rectDtdy);
            }
        }
    }
    for (size_t i = 0; i < w.textureTiles.size(); ++i) {
        const TextureTile& t = w.textureTiles[i];
        if (t.used == 0) {
            out << format("tile %zu unused\n", i);
            continue;
        }
        out << format(
            "tile %zu fmt %u siz %u line %u tmem %u sample %ux%u lineWidth %u tlut 0x%X range %d,%d-%d,%d "
            "copy %u id 0x%llX overflow %u sampler %u\n",
            i, t.tile.fmt, t.tile.siz, t.tile.line, t.tile.tmem, t.sampleWidth, t.sampleHeight, t.lineWidth, t.tlut, t.minS,
            t.minT, t.maxS, t.maxT, t.usesTileCopy, static_cast<unsigned long long>(t.textureId), t.tmemOverflow,
            w.gpuTiles[i].nativeSampler);
    }
    for (size_t i = 0; i < w.loadOperations.size(); ++i) {
        const LoadOperation& l = w.loadOperations[i];
        out << format("load %zu type %u tile %u image 0x%X/%u/%u/%u coords %u,%u,%u,%u\n", i, l.type, l.tileIndex,
                      l.texture.address, l.texture.fmt, l.texture.siz, l.texture.width, l.coordinates[0], l.coordinates[1],
                      l.coordinates[2], l.coordinates[3]);
    }
    for (const WorkloadMessage& m : w.messages) {
        out << format("message %u %s %u %u %u\n", m.kind, m.text.c_str(), m.values[0], m.values[1], m.values[2]);
    }
    for (const DrawGroup& g : w.drawGroups) {
        out << format("group pair %u projection %u first %u count %u\n", g.pairIndex, g.projectionIndex, g.firstCall,
                      g.drawCount);
    }
    return out.str();
}

std::string dumpLines(const Workload& workload, const std::string& prefix) {
    std::istringstream in(dumpWorkload(workload));
    std::string line;
    std::string result;
    while (std::getline(in, line)) {
        const size_t start = line.find_first_not_of(' ');
        if (start != std::string::npos && line.compare(start, prefix.size(), prefix) == 0) {
            result += line.substr(start) + "\n";
        }
    }
    return result;
}

}  // namespace Vexa::testing
