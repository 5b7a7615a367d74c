// The screen filters of the VI output, drawn on Mesa's software Vulkan device
// under validation: small source pictures at whole window scales through each
// filter and each filtering mode, judged by properties of the drawn picture.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "descriptor_sets.h"
#include "gpu_images.h"
#include "library_gpu_test.h"
#include "shader_library.h"

namespace Vexa {
namespace {

using vorne::RenderFormat;
using vorne::RenderTextureFlags;
using vorne::RenderTextureLayout;

enum Filter : uint32_t { None = 0, CRT = 1, Scanlines = 2, LCD = 3, XBR = 4, XBRZ = 5, HQ2x = 6 };
enum class Filtering { Nearest, Linear, PixelScaling };

using Color = std::array<uint8_t, 3>;

// Tight RGBA8 rows.
struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;

    Picture() = default;
    Picture(uint32_t w, uint32_t h) : width(w), height(h), rgba(size_t(w) * h * 4, 255) {}
    uint8_t* at(uint32_t x, uint32_t y) { return &rgba[(size_t(y) * width + x) * 4]; }
    const uint8_t* at(uint32_t x, uint32_t y) const { return &rgba[(size_t(y) * width + x) * 4]; }
    void set(uint32_t x, uint32_t y, Color c) { std::copy(c.begin(), c.end(), at(x, y)); }
    bool is(uint32_t x, uint32_t y, Color c) const { return std::equal(c.begin(), c.end(), at(x, y)); }
    double brightness(uint32_t x, uint32_t y) const { return (at(x, y)[0] + at(x, y)[1] + at(x, y)[2]) / 3.0; }
};

template <typename Fn>
Picture paint(uint32_t w, uint32_t h, Fn&& colorAt) {
    Picture p(w, h);
    for (uint32_t y = 0; y < h; y++) {
        for (uint32_t x = 0; x < w; x++) p.set(x, y, colorAt(x, y));
    }
    return p;
}

Picture uniform(uint8_t grey) {
    return paint(8, 6, [&](uint32_t, uint32_t) { return Color{grey, grey, grey}; });
}

constexpr Color kRed = {200, 40, 40};
constexpr Color kBlue = {30, 60, 180};
constexpr Color kGreen = {40, 170, 60};

// A 45-degree staircase: red above the diagonal, blue on and below it.
Picture staircase() {
    return paint(12, 12, [](uint32_t x, uint32_t y) { return x > y ? kRed : kBlue; });
}

// Bands three pixels wide, across or along the picture.
Picture bands(bool horizontal) {
    return paint(12, 12, [&](uint32_t x, uint32_t y) {
        const uint32_t band = (horizontal ? y : x) / 3 % 3;
        return band == 0 ? kRed : band == 1 ? kBlue : kGreen;
    });
}

// Something like a frame of a platform game at 160 x 120: sky, rolling hills,
// a ramp, a brick platform, an outlined round character and a score.
Picture gameLikePicture() {
    return paint(160, 120, [](uint32_t x, uint32_t y) -> Color {
        const int ix = int(x), iy = int(y);
        const int hill = 84 + int(8.0 * std::sin(ix / 11.0));
        const int dx = ix - 100, dy = iy - 60;
        if (dx * dx + dy * dy <= 100) return dx * dx + dy * dy >= 72 ? Color{20, 20, 20} : Color{240, 200, 60};
        if (ix >= 40 && ix < 80 && iy >= 50 && iy < 58) {
            return (iy - 50) % 4 == 0 || (ix + (iy - 50) / 4 * 4) % 8 == 0 ? Color{90, 40, 20} : Color{190, 90, 50};
        }
        if (ix >= 8 && ix < 40 && iy >= 6 && iy < 13) {
            return (ix / 2 + iy / 2) % 3 == 0 ? Color{20, 20, 20} : Color{250, 250, 250};
        }
        if (iy >= hill || iy >= 150 - ix) return (ix + iy) % 16 < 2 ? Color{30, 110, 40} : Color{60, 160, 70};
        return Color{uint8_t(90 + iy / 2), uint8_t(140 + iy / 3), 230};
    });
}

class ScreenFilterTest : public test::LibraryGpuTest {
protected:
    // Draws `source` through the VI pipeline of `filtering` with `filter` at
    // `scale` window pixels per console pixel into a BGRA8 target, the video
    // image filling the texture and the viewport; returns the target as RGBA.
    Picture draw(const Picture& source, uint32_t filter, uint32_t scale, Filtering filtering = Filtering::Nearest,
                 float centerFraction = 1.0f, float sideBrightness = 1.0f) {
        const uint32_t w = source.width, h = source.height, tw = w * scale, th = h * scale;
        auto input = test::makeTexture(*device_, w, h, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlags::NONE);
        auto target = test::makeTexture(*device_, tw, th, RenderFormat::B8G8R8A8_UNORM, RenderTextureFlags::RENDER_TARGET);
        auto framebuffer = test::makeFramebuffer(*device_, target.get());
        const bool nearest = filtering == Filtering::Nearest;
        const ShaderRecord& entry = nearest                          ? library_->videoInterfaceNearest
                                    : filtering == Filtering::Linear ? library_->videoInterfaceLinear
                                                                     : library_->videoInterfacePixelScaling;
        VIOutputDescriptorSet set((nearest ? library_->nearestSamplers : library_->linearSamplers).borderBorder.get(),
                                  device_.get());
        set.set->set_texture(set.gInput, input.get(), RenderTextureLayout::SHADER_READ);
        auto upload =
            test::recordUpload(*device_, list(), *input, RenderFormat::R8G8B8A8_UNORM, w, h, source.rgba.data(), 4);
        const vorne::RenderTextureBarrier toRead = {input.get(), RenderTextureLayout::SHADER_READ};
        const vorne::RenderTextureBarrier toWrite = {target.get(), RenderTextureLayout::COLOR_WRITE};
        list().barriers(vorne::RenderBarrierStages::GRAPHICS, nullptr, 0, &toRead, 1);
        list().barriers(vorne::RenderBarrierStages::GRAPHICS, nullptr, 0, &toWrite, 1);

        const VideoInterfaceCB constants = {
            {float(w), float(h)}, {float(w), float(h)}, 1.0f, centerFraction, sideBrightness, filter, {float(w), float(h)}};
        list().set_framebuffer(framebuffer.get());
        const vorne::RenderViewport viewport = {0, 0, float(tw), float(th), 0, 1};
        const vorne::RenderRect scissor = {0, 0, int32_t(tw), int32_t(th)};
        list().set_viewports(&viewport);
        list().set_scissors(&scissor);
        list().set_pipeline(entry.pipeline.get());
        list().set_graphics_pipeline_layout(entry.layout.get());
        list().set_graphics_descriptor_set(set.set.get(), 0);
        list().set_graphics_push_constants(0, &constants, 0, sizeof constants);
        list().draw_instanced(3, 1, 0, 0);
        auto readback = vorne::test::record_texture_readback(*device_, list(), *target, 4);
        run();

        Picture out(tw, th);
        out.rgba = test::readBytes(*readback, size_t(tw) * th * 4);
        for (size_t i = 0; i + 3 < out.rgba.size(); i += 4) std::swap(out.rgba[i], out.rgba[i + 2]);
        return out;
    }

    // The source picture blown up without filtering: what None draws at a whole scale.
    static Picture blownUp(const Picture& source, uint32_t scale) {
        return paint(source.width * scale, source.height * scale, [&](uint32_t x, uint32_t y) {
            const uint8_t* p = source.at(x / scale, y / scale);
            return Color{p[0], p[1], p[2]};
        });
    }

    // Mean brightness of window rows (or columns) at `phase` within each console pixel.
    static double meanAtPhase(const Picture& p, uint32_t scale, uint32_t phase, bool rows) {
        double sum = 0;
        uint32_t count = 0;
        for (uint32_t y = 0; y < p.height; y++) {
            for (uint32_t x = 0; x < p.width; x++) {
                if ((rows ? y : x) % scale != phase) continue;
                sum += p.brightness(x, y);
                count++;
            }
        }
        return sum / count;
    }

    static double meanBrightness(const Picture& p) {
        double sum = 0;
        for (uint32_t y = 0; y < p.height; y++) {
            for (uint32_t x = 0; x < p.width; x++) sum += p.brightness(x, y);
        }
        return sum / (double(p.width) * p.height);
    }
};

constexpr uint32_t kScales[] = {3, 4};
constexpr Filtering kFilterings[] = {Filtering::Nearest, Filtering::Linear, Filtering::PixelScaling};

TEST_F(ScreenFilterTest, NoneAndUnknownValuesDrawThePlainPicture) {
    const Picture source = staircase();
    for (uint32_t scale : kScales) {
        EXPECT_EQ(draw(source, None, scale).rgba, blownUp(source, scale).rgba) << scale;
        for (Filtering filtering : kFilterings) {
            const Picture plain = draw(source, None, scale, filtering);
            for (uint32_t unknown : {7u, 1000u, 0xFFFFFFFFu}) {
                EXPECT_EQ(draw(source, unknown, scale, filtering).rgba, plain.rgba)
                    << "filter " << unknown << " scale " << scale << " filtering " << int(filtering);
            }
        }
    }
}

TEST_F(ScreenFilterTest, EveryFilterDrawsOpaqueAndKeepsTheHybridDimmingToTheSides) {
    // Source values at or below 150 leave room for the filters' gains, so that
    // no channel saturates and dimming halves every side pixel.
    const Picture source = paint(12, 8, [](uint32_t x, uint32_t y) {
        return x > y + 2 ? Color{150, 40, 40} : (x + y) % 5 == 0 ? Color{30, 60, 150} : Color{100, 120, 90};
    });
    for (uint32_t filter : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u}) {
        for (Filtering filtering : kFilterings) {
            for (uint32_t scale : kScales) {
                SCOPED_TRACE(testing::Message()
                             << "filter " << filter << " filtering " << int(filtering) << " scale " << scale);
                const Picture bright = draw(source, filter, scale, filtering);
                const Picture dimmed = draw(source, filter, scale, filtering, 0.5f, 0.5f);
                ASSERT_EQ(dimmed.rgba.size(), bright.rgba.size());
                for (uint32_t y = 0; y < bright.height; y++) {
                    for (uint32_t x = 0; x < bright.width; x++) {
                        ASSERT_EQ(bright.at(x, y)[3], 255);
                        ASSERT_EQ(dimmed.at(x, y)[3], 255);
                        const bool side = std::abs((x + 0.5) / bright.width - 0.5) > 0.25;
                        for (int c = 0; c < 3; c++) {
                            const double expected = side ? bright.at(x, y)[c] * 0.5 : bright.at(x, y)[c];
                            ASSERT_NEAR(dimmed.at(x, y)[c], expected, 1.0) << x << "," << y << " channel " << c;
                        }
                    }
                }
            }
        }
    }
}

TEST_F(ScreenFilterTest, ScanlinesAndCrtDarkenTheEdgesOfEachConsoleLine) {
    for (uint32_t filter : {CRT, Scanlines}) {
        for (uint32_t scale : kScales) {
            for (uint8_t grey : {64, 128, 192}) {
                SCOPED_TRACE(testing::Message() << "filter " << filter << " scale " << scale << " grey " << int(grey));
                const Picture out = draw(uniform(grey), filter, scale);
                const double edge = std::max(meanAtPhase(out, scale, 0, true), meanAtPhase(out, scale, scale - 1, true));
                const double centre = meanAtPhase(out, scale, scale / 2, true);
                EXPECT_LT(edge, centre - 4.0);
                const double ratio = meanBrightness(out) / grey;
                EXPECT_GT(ratio, 0.8);
                EXPECT_LT(ratio, 1.2);
            }
        }
    }
}

TEST_F(ScreenFilterTest, CrtMaskRepeatsWithEveryConsolePixel) {
    for (uint32_t scale : kScales) {
        const Picture out = draw(uniform(128), CRT, scale);
        uint32_t sameAsNextPeriod = 0, compared = 0;
        for (uint32_t y = 0; y < out.height; y++) {
            for (uint32_t x = 0; x + scale < out.width; x++) {
                for (int c = 0; c < 3; c++) {
                    compared++;
                    sameAsNextPeriod += std::abs(out.at(x, y)[c] - out.at(x + scale, y)[c]) <= 1;
                }
            }
        }
        EXPECT_EQ(sameAsNextPeriod, compared) << scale;
        // Within one period the stripes differ: red leads, blue trails.
        const uint32_t row = scale / 2;
        EXPECT_GT(out.at(0, row)[0], out.at(0, row)[2] + 20) << scale;
        EXPECT_GT(out.at(scale - 1, row)[2], out.at(scale - 1, row)[0] + 20) << scale;
    }
}

TEST_F(ScreenFilterTest, LcdDarkensTheBordersOfEveryCell) {
    for (uint32_t scale : kScales) {
        const Picture out = draw(uniform(128), LCD, scale);
        for (bool rows : {true, false}) {
            const double border = std::max(meanAtPhase(out, scale, 0, rows), meanAtPhase(out, scale, scale - 1, rows));
            EXPECT_LT(border, meanAtPhase(out, scale, scale / 2, rows) - 4.0) << scale << (rows ? " rows" : " columns");
        }
    }
}

TEST_F(ScreenFilterTest, UpscalersSmoothDiagonalsAndKeepStraightEdges) {
    for (uint32_t filter : {XBR, XBRZ, HQ2x}) {
        for (uint32_t scale : kScales) {
            SCOPED_TRACE(testing::Message() << "filter " << filter << " scale " << scale);
            const Picture steps = draw(staircase(), filter, scale);
            uint32_t between = 0;
            for (uint32_t y = 0; y < steps.height; y++) {
                for (uint32_t x = 0; x < steps.width; x++) {
                    if (steps.is(x, y, kRed) || steps.is(x, y, kBlue)) continue;
                    between++;
                    // Mixed colours only along the staircase's edge.
                    const double offset = (double(x) + 0.5 - (double(y) + 0.5)) / scale;
                    EXPECT_LT(std::abs(offset - 0.5), 2.0) << x << "," << y;
                }
            }
            EXPECT_GT(between, steps.width / 2);
            for (bool horizontal : {true, false}) {
                const Picture source = bands(horizontal);
                for (Filtering filtering : kFilterings) {
                    EXPECT_EQ(draw(source, filter, scale, filtering).rgba, blownUp(source, scale).rgba)
                        << (horizontal ? "across" : "along") << " filtering " << int(filtering);
                }
            }
        }
    }
}

// Pictures for a person to look at: one per filter, of a game-like frame, in
// the folder that the build names (nothing is written without it).
TEST_F(ScreenFilterTest, SavesOnePicturePerFilter) {
    const char* folder = std::getenv("VELMORAN_SCREEN_FILTER_PICTURES");
    if (folder == nullptr || *folder == '\0') GTEST_SKIP() << "no picture folder given";
    const std::filesystem::path dir(folder);
    std::filesystem::create_directories(dir);
    const Picture source = gameLikePicture();
    const char* names[] = {"none", "crt", "scanlines", "lcd", "xbr", "xbrz", "hq2x"};
    for (uint32_t filter = 0; filter < 7; filter++) {
        const Picture out = draw(source, filter, 4, Filtering::Linear);
        const std::string path = (dir / (std::string(names[filter]) + ".png")).string();
        EXPECT_NE(stbi_write_png(path.c_str(), int(out.width), int(out.height), 4, out.rgba.data(), int(out.width) * 4), 0)
            << path;
    }
}

}  // namespace
}  // namespace Vexa
