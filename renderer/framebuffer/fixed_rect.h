#pragma once
// A rectangle in the RDP's quarter pixels (10.2 fixed point). The empty value
// is inverted on both axes, so merging into it gives the other rectangle.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace Vexa {

struct FixedRect {
    int32_t ulx = INT_MAX;
    int32_t uly = INT_MAX;
    int32_t lrx = INT_MIN;
    int32_t lry = INT_MIN;

    FixedRect() = default;
    FixedRect(int32_t left, int32_t top, int32_t right, int32_t bottom) : ulx(left), uly(top), lrx(right), lry(bottom) {}

    void reset() { *this = FixedRect(); }
    // Inverted on either axis.
    bool isNull() const { return lrx < ulx || lry < uly; }
    // Covers no area.
    bool isEmpty() const { return uly >= lry || ulx >= lrx; }
    void merge(const FixedRect& other) {
        ulx = std::min(ulx, other.ulx);
        uly = std::min(uly, other.uly);
        lrx = std::max(lrx, other.lrx);
        lry = std::max(lry, other.lry);
    }
    // The common part; the empty value when either rectangle is inverted.
    FixedRect intersection(const FixedRect& other) const {
        if (isNull() || other.isNull()) return FixedRect();
        return {std::max(ulx, other.ulx), std::max(uly, other.uly), std::min(lrx, other.lrx), std::min(lry, other.lry)};
    }
    // Whether `other` lies within this one; neither is tested for emptiness, so
    // every rectangle contains the empty value.
    bool contains(const FixedRect& other) const {
        return other.ulx >= ulx && other.uly >= uly && other.lrx <= lrx && other.lry <= lry;
    }
    // Both edges inclusive; an inverted rectangle contains no point.
    bool containsPoint(int32_t x, int32_t y) const { return !isNull() && ulx <= x && x <= lrx && uly <= y && y <= lry; }
    // Edges in whole pixels, rounded down, or up with `ceil`.
    int32_t left(bool ceil) const { return toPixels(ulx, ceil); }
    int32_t top(bool ceil) const { return toPixels(uly, ceil); }
    int32_t right(bool ceil) const { return toPixels(lrx, ceil); }
    int32_t bottom(bool ceil) const { return toPixels(lry, ceil); }
    int32_t width(bool leftCeil, bool rightCeil) const { return right(rightCeil) - left(leftCeil); }
    int32_t height(bool topCeil, bool bottomCeil) const { return bottom(bottomCeil) - top(topCeil); }

    // This rectangle on the whole-pixel grid of a target drawn `scaleX` x
    // `scaleY` times larger: the pixels it touches, scaled, with the near edges
    // rounded down and the far edges up, so that the result covers the source.
    FixedRect scaled(float scaleX, float scaleY) const {
        const auto edge = [](int32_t pixels, float scale, bool up) {
            const float value = static_cast<float>(pixels) * scale;
            return static_cast<int32_t>(up ? std::ceil(value) : std::floor(value)) * 4;
        };
        return {edge(left(false), scaleX, false), edge(top(false), scaleY, false), edge(right(true), scaleX, true),
                edge(bottom(true), scaleY, true)};
    }

    bool operator==(const FixedRect&) const = default;

private:
    // In 64 bits, so that the empty value's edges do not overflow.
    static int32_t toPixels(int32_t edge, bool ceil) { return static_cast<int32_t>((int64_t{edge} + (ceil ? 3 : 0)) >> 2); }
};

}  // namespace Vexa
