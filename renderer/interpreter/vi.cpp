#include "vi.h"

#include <cmath>

namespace Vexa {

namespace {

uint32_t pixelType(uint32_t status) { return status & 3; }
uint32_t low10(uint32_t v) { return v & 0x3FF; }
uint32_t high10(uint32_t v) { return (v >> 16) & 0x3FF; }
uint32_t scale12(uint32_t v) { return v & 0xFFF; }
uint32_t offset12(uint32_t v) { return (v >> 16) & 0xFFF; }

}  // namespace

bool VI::isVisible() const { return pixelType(status) != 0 && high10(hStart) != 0; }

uint8_t VI::pixelSiz() const { return static_cast<uint8_t>(0x3020000u >> (8 * pixelType(status))); }

uint32_t VI::framebufferAddress() const {
    const uint32_t type = pixelType(status);
    if (type < 2) return origin;
    uint32_t row = width << (type - 1);
    if ((status & 0x40) != 0 && (vCurrent & 1) != 0) row <<= 1;
    return origin < row ? origin : origin - row;
}

VI::Size VI::imageSize() const {
    // Zero registers show nothing (and would divide by zero below).
    if (width == 0 || scale12(yScale) == 0) return {};
    float w = static_cast<float>(width);
    if ((status & 0x40) != 0) {
        const float hSpan = static_cast<float>(low10(hStart)) - static_cast<float>(high10(hStart));
        const float xs = static_cast<float>(scale12(xScale));
        if (w / 1.875f > hSpan / (1024.0f / xs)) w = static_cast<float>(width >> 1);
    }
    const float vSpan = static_cast<float>(low10(vStart)) - static_cast<float>(high10(vStart));
    const float ys = static_cast<float>(scale12(yScale));
    const float h = std::round(vSpan / (2.0f * (1024.0f / ys) * (w / static_cast<float>(width))));
    if (w <= 0.0f || !(h > 0.0f)) return {};
    const float rounded = 4.0f * std::round((h + 2.0f) / 4.0f);
    return {static_cast<uint32_t>(w), static_cast<uint32_t>(rounded)};
}

float VI::gamma() const { return (status & 0x8) != 0 ? 0.45454544f : 1.0f; }

bool VI::sameGeometry(const VI& other) const {
    return width == other.width && low10(hStart) == low10(other.hStart) && high10(hStart) == high10(other.hStart) &&
           low10(vStart) == low10(other.vStart) && high10(vStart) == high10(other.vStart) &&
           scale12(xScale) == scale12(other.xScale) && offset12(xScale) == offset12(other.xScale) &&
           scale12(yScale) == scale12(other.yScale) && offset12(yScale) == offset12(other.yScale);
}

bool VI::differs(const VI& other) const {
    return status != other.status || origin != other.origin || width != other.width || vIntr != other.vIntr ||
           vCurrent != other.vCurrent || burst != other.burst || vSync != other.vSync || hSync != other.hSync ||
           leap != other.leap || hStart != other.hStart || vStart != other.vStart || vBurst != other.vBurst ||
           xScale != other.xScale || yScale != other.yScale;
}

float VI::xScaleInverse() const { return 1024.0f / static_cast<float>(scale12(xScale)); }
float VI::yScaleInverse() const { return 1024.0f / static_cast<float>(scale12(yScale)); }
float VI::xScaleOffset() const { return static_cast<float>(offset12(xScale)) / 1024.0f; }
float VI::yScaleOffset() const { return static_cast<float>(offset12(yScale)) / 1024.0f; }

void VISnapshots::push(const VI& vi, uint32_t value) {
    entryIndex_ = (entryIndex_ + 1) % 3;
    entries_[entryIndex_] = {vi, value};
}

void VISnapshots::pushValue(uint32_t count) {
    countIndex_ = (countIndex_ + 1) % 3;
    counts_[countIndex_] = count;
}

uint32_t VISnapshots::estimateRefreshRate() const {
    if (counts_[0] == 0 || counts_[0] != counts_[1] || counts_[1] != counts_[2]) return 0;
    return 60 / counts_[0];
}

}  // namespace Vexa
