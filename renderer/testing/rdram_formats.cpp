#include "rdram_formats.h"

#include <algorithm>
#include <cmath>

namespace Vexa::test {

namespace {

uint32_t to8(float channel) { return uint32_t(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f)); }

uint32_t widen5(uint32_t c) { return (c << 3) | (c >> 2); }

}  // namespace

Color rgba16ToFloat4(uint16_t value) {
    return {widen5(value >> 11 & 31) / 255.0f, widen5(value >> 6 & 31) / 255.0f, widen5(value >> 1 & 31) / 255.0f,
            (value & 1) != 0 ? 1.0f : 0.0f};
}

Color rgba32ToFloat4(uint32_t value) {
    return {(value >> 24) / 255.0f, (value >> 16 & 255) / 255.0f, (value >> 8 & 255) / 255.0f, (value & 255) / 255.0f};
}

float depth16ToFloat(uint16_t value) {
    const uint32_t e = value >> 13 & 7, m = value >> 2 & 0x7FF;
    const uint32_t shifted = e == 7 ? m : m << (6 - e);
    return float(shifted - (262144u >> e) + 262144u) / 262143.0f;
}

uint16_t floatToDepth16(float depth) {
    const uint32_t v = uint32_t(std::clamp(depth, 0.0f, 1.0f) * 262143.0f + 0.5f);
    uint32_t e = 0;
    for (uint32_t k = 1; k <= 7; k++) {
        if (v >= 262144u - (262144u >> k)) e = k;
    }
    const uint32_t offset = v - (262144u - (262144u >> e));
    const uint32_t m = std::min(e == 7 ? offset : offset >> (6 - e), 2047u);
    return uint16_t(e << 13 | m << 2);
}

uint32_t ditherThreshold(uint32_t pattern, uint32_t x, uint32_t y, uint32_t seed) {
    static const uint32_t magic[16] = {0, 6, 1, 7, 4, 2, 5, 3, 3, 5, 2, 4, 7, 1, 6, 0};
    static const uint32_t bayer[16] = {0, 4, 1, 5, 6, 2, 7, 3, 1, 5, 0, 4, 7, 3, 6, 2};
    const uint32_t i = (y & 3) * 4 + (x & 3);
    switch (pattern) {
    case 0: return magic[i];
    case 1: return bayer[i];
    case 2: {
        uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
        h ^= h >> 15;
        h *= 0x2C1B3C6Du;
        h ^= h >> 12;
        return h & 7;
    }
    default: return 0;
    }
}

Color decodePixel(uint32_t raw, uint32_t fmt, uint32_t siz) {
    switch (siz) {
    case 3: return rgba32ToFloat4(raw);
    case 2:
        if (fmt == 5) {
            const float d = depth16ToFloat(uint16_t(raw));
            return {d, d, d, d};
        }
        if (fmt == 3) {
            const float i = (raw >> 8) / 255.0f;
            return {i, i, i, (raw & 255) / 255.0f};
        }
        return rgba16ToFloat4(uint16_t(raw));
    case 1:
        if (fmt == 3) {
            const float i = (raw >> 4) * 17 / 255.0f;
            return {i, i, i, (raw & 15) * 17 / 255.0f};
        }
        return {raw / 255.0f, raw / 255.0f, raw / 255.0f, raw / 255.0f};
    default:
        if (fmt == 3) {
            const float i = ((raw >> 1) * 36 + (raw >> 2)) / 255.0f;
            return {i, i, i, (raw & 1) != 0 ? 1.0f : 0.0f};
        }
        return {raw * 17 / 255.0f, raw * 17 / 255.0f, raw * 17 / 255.0f, raw * 17 / 255.0f};
    }
}

uint32_t encodePixel(const Color& color, uint32_t fmt, uint32_t siz, uint32_t threshold) {
    const uint32_t r = to8(color[0]), g = to8(color[1]), b = to8(color[2]), a = to8(color[3]);
    switch (siz) {
    case 3: return r << 24 | g << 16 | b << 8 | a;
    case 2:
        if (fmt == 5) return floatToDepth16(color[0]);
        if (fmt == 3) return r << 8 | a;
        return std::min(r + threshold, 255u) >> 3 << 11 | std::min(g + threshold, 255u) >> 3 << 6 |
               std::min(b + threshold, 255u) >> 3 << 1 | (a >= 128 ? 1 : 0);
    case 1:
        if (fmt == 3) return (r + 8) / 17 << 4 | (a + 8) / 17;
        return r;
    default:
        if (fmt == 3) return (r * 7 + 127) / 255 << 1 | (a >= 128 ? 1 : 0);
        return (r + 8) / 17;
    }
}

uint32_t readPixel(const std::vector<uint8_t>& image, uint32_t index, uint32_t siz) {
    switch (siz) {
    case 3:
        return uint32_t(image[index * 4]) << 24 | uint32_t(image[index * 4 + 1]) << 16 |
               uint32_t(image[index * 4 + 2]) << 8 | image[index * 4 + 3];
    case 2: return uint32_t(image[index * 2]) << 8 | image[index * 2 + 1];
    case 1: return image[index];
    default: return (index & 1) == 0 ? image[index / 2] >> 4 : image[index / 2] & 15;
    }
}

void writePixel(std::vector<uint8_t>& image, uint32_t index, uint32_t siz, uint32_t raw) {
    switch (siz) {
    case 3:
        for (uint32_t i = 0; i < 4; i++) image[index * 4 + i] = uint8_t(raw >> (24 - 8 * i));
        break;
    case 2:
        image[index * 2] = uint8_t(raw >> 8);
        image[index * 2 + 1] = uint8_t(raw);
        break;
    case 1: image[index] = uint8_t(raw); break;
    default: {
        uint8_t& byte = image[index / 2];
        byte = (index & 1) == 0 ? uint8_t((byte & 0x0F) | raw << 4) : uint8_t((byte & 0xF0) | (raw & 15));
    }
    }
}

std::vector<Color> decodeImage(const std::vector<uint8_t>& image, uint32_t width, uint32_t rows, uint32_t fmt,
                               uint32_t siz) {
    std::vector<Color> pixels;
    for (uint32_t i = 0; i < width * rows; i++) pixels.push_back(decodePixel(readPixel(image, i, siz), fmt, siz));
    return pixels;
}

uint32_t countChangedPixels(const std::vector<uint8_t>& current, const std::vector<uint8_t>& previous, uint32_t width,
                            uint32_t rows, uint32_t siz) {
    uint32_t count = 0;
    for (uint32_t i = 0; i < width * rows; i++) count += readPixel(current, i, siz) != readPixel(previous, i, siz);
    return count;
}

std::vector<uint8_t> encodeImage(const std::vector<Color>& pixels, uint32_t width, uint32_t rows, uint32_t fmt, uint32_t siz,
                                 uint32_t ditherPattern, uint32_t seed) {
    std::vector<uint8_t> image((((width * rows) << siz) + 1) / 2);
    for (uint32_t y = 0; y < rows; y++) {
        for (uint32_t x = 0; x < width; x++) {
            const uint32_t raw = encodePixel(pixels[y * width + x], fmt, siz, ditherThreshold(ditherPattern, x, y, seed));
            writePixel(image, y * width + x, siz, raw);
        }
    }
    return image;
}

std::vector<Color> reinterpretTile(const std::vector<Color>& source, uint32_t srcWidth, uint32_t rows, uint32_t srcFmt,
                                   uint32_t srcSiz, uint32_t dstWidth, uint32_t dstFmt, uint32_t dstSiz, uint32_t tlutFormat,
                                   const std::vector<uint16_t>& palette, uint32_t ditherPattern, uint32_t seed) {
    // The RDRAM rows the source makes, read back with the other pixel size.
    const std::vector<uint8_t> image = encodeImage(source, srcWidth, rows, srcFmt, srcSiz, ditherPattern, seed);
    const uint32_t rowBytes = (srcWidth << srcSiz) / 2;
    std::vector<Color> result;
    for (uint32_t y = 0; y < rows; y++) {
        const std::vector<uint8_t> row(image.begin() + y * rowBytes, image.begin() + (y + 1) * rowBytes);
        for (uint32_t x = 0; x < dstWidth; x++) {
            const uint32_t raw = readPixel(row, x, dstSiz);
            if (tlutFormat != 0 && dstFmt == 2) {
                const uint16_t entry = raw < palette.size() ? palette[raw] : 0;
                result.push_back(tlutFormat == 2 ? decodePixel(entry, 3, 2) : rgba16ToFloat4(entry));
            } else {
                result.push_back(decodePixel(raw, dstFmt, dstSiz));
            }
        }
    }
    return result;
}

}  // namespace Vexa::test
