#pragma once
// The renderer's two unsaved configuration records besides the user's.
#include <cstdint>

namespace Vexa {

struct EmulatorConfiguration {
    bool postBlendNoise = true;           // "Post Blend Noise"
    bool postBlendNoiseNegative = false;  // "Post Blend Noise Negative"
    bool renderToRAM = true;              // "Render to RAM"
    bool copyWithGPU = true;              // "Copy with GPU"
};

struct EnhancementConfiguration {
    enum class Presentation : uint32_t { Console = 0, SkipBuffering = 1, PresentEarly = 2 };

    bool reinterpretationFixULS = true;  // "Reinterpretation Fix ULS"
    Presentation presentationMode = Presentation::SkipBuffering;
    bool removeBlackBorders = true;   // "Remove Black Borders"
    bool fixLRWithScissor = true;     // "Fix LR with Scissor"
    bool forceBranch = false;         // "Force Branch"
    bool fixBilerpMismatch = true;    // "Fix Bilerp Mismatch"
    bool framebufferFastPath = true;  // "Framebuffer Fast Path"
    bool scaleLOD = false;            // "Scale LOD"
};

}  // namespace Vexa
