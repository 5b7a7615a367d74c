#pragma once
// The video interface's fourteen registers as the game last programmed them,
// with the decodings the renderer needs, and a small ring of recent snapshots.
#include <cstdint>

namespace Vexa {

struct VI {
    uint32_t status = 0;  // bits 0-1 pixel type, bit 3 gamma, bit 6 serrate
    uint32_t origin = 0;  // RDRAM address being scanned
    uint32_t width = 0;   // framebuffer width in pixels
    uint32_t vIntr = 0;
    uint32_t vCurrent = 0;  // bit 0: the field being scanned
    uint32_t burst = 0;
    uint32_t vSync = 0;
    uint32_t hSync = 0;
    uint32_t leap = 0;
    uint32_t hStart = 0;  // bits 16-25 start, bits 0-9 end
    uint32_t vStart = 0;  // the same, in half lines
    uint32_t vBurst = 0;
    uint32_t xScale = 0;  // bits 0-11 scale (2.10), bits 16-27 subpixel offset
    uint32_t yScale = 0;

    struct Size {
        uint32_t width = 0;
        uint32_t height = 0;
        bool operator==(const Size&) const = default;
    };
    struct Rect {
        float left, top, right, bottom;
    };

    bool isVisible() const;
    // The RDP pixel-size code: 2 (16-bit), 3 (32-bit), 0 when nothing is scanned.
    uint8_t pixelSiz() const;
    // Where the scanned image starts: one row (two for the odd field of an
    // interlaced picture) before the origin register.
    uint32_t framebufferAddress() const;
    // The shown image; (0, 0) when there is none.
    Size imageSize() const;
    float gamma() const;
    bool sameGeometry(const VI& other) const;
    bool differs(const VI& other) const;
    float xScaleInverse() const;
    float yScaleInverse() const;
    float xScaleOffset() const;
    float yScaleOffset() const;
    Rect cropRect() const { return {0.0f, 0.0f, 1.0f, 1.0f}; }
    Rect displayRect() const { return {0.0f, 0.0f, 1.0f, 1.0f}; }
};

// The last three snapshots (each with a value) and the last three frame-interval counts.
class VISnapshots {
public:
    void push(const VI& vi, uint32_t value);
    void pushValue(uint32_t count);
    const VI& latest() const { return entries_[entryIndex_].vi; }
    // One of the three snapshots, 0 the latest.
    const VI& recent(uint32_t age) const { return entries_[(entryIndex_ + 3 - age % 3) % 3].vi; }
    uint32_t latestValue() const { return entries_[entryIndex_].value; }
    uint32_t recentValue(uint32_t age) const { return entries_[(entryIndex_ + 3 - age % 3) % 3].value; }
    // 60 divided by the count when the last three counts agree; 0 otherwise.
    uint32_t estimateRefreshRate() const;

private:
    struct Entry {
        VI vi;
        uint32_t value = 0;
    };
    Entry entries_[3];
    uint32_t counts_[3] = {};
    uint32_t entryIndex_ = 0;
    uint32_t countIndex_ = 0;
};

}  // namespace Vexa
