#pragma once
// One game frame's content, as the interpreter fills it and the workload thread
// renders it. The draw lists join as the interpreter grows.
#include <cstdint>
#include <string>
#include <vector>

namespace Vexa {

struct DebuggerLimits {
    uint32_t reserved = 0;
    int32_t framebufferPairLimit = -1;  // negative: no limit
    uint32_t limitColorAddress = 0;
    int32_t drawCallLimit = -1;
    float interpolationWeight = 1.0f;
};

struct Workload {
    int32_t framebufferPairCount = 0;
    std::vector<std::string> messages;
    uint32_t gameFrameRate = 0;  // 0: none given
    uint32_t viImageWidth = 0;
    uint32_t viImageHeight = 0;
    DebuggerLimits debuggerLimits;
    uint64_t workloadId = 0;
    uint64_t presentId = 0;
    bool paused = false;
    float renderScale = 1.0f;

    void addMessage(const std::string& message) { messages.push_back(message); }
};

} // namespace Vexa
