#include "display_options.h"

#include <algorithm>
#include <atomic>

namespace Vexa {

namespace {

std::atomic<int32_t> screenFilterOption{0};
// The factor of the option's default, 88 percent dimming.
std::atomic<float> hybridDimmingFactor{0.12f};
std::atomic<bool> textureFilterSharp{false};

}  // namespace

void setScreenFilter(int32_t value) { screenFilterOption.store(value, std::memory_order_relaxed); }
int32_t screenFilter() { return screenFilterOption.load(std::memory_order_relaxed); }

void setHybridDimming(float factor) {
    // NaN counts as no dimming left: fully dark sides are the clamp's low end.
    const float clamped = factor != factor ? 0.0f : std::clamp(factor, 0.0f, 1.0f);
    hybridDimmingFactor.store(clamped, std::memory_order_relaxed);
}
float hybridDimming() { return hybridDimmingFactor.load(std::memory_order_relaxed); }

void setTextureFilterOption(bool sharp) { textureFilterSharp.store(sharp, std::memory_order_relaxed); }
bool textureFilterOption() { return textureFilterSharp.load(std::memory_order_relaxed); }

}  // namespace Vexa
