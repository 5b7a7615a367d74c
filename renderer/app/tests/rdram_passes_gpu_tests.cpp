// The passes that move framebuffers between RDRAM and render targets, run on
// Mesa's software Vulkan device under validation through the library's
// pipelines and descriptor-set holders, compared with the CPU reference of the
// pixel formats.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "descriptor_sets.h"
#include "gpu_images.h"
#include "library_gpu_test.h"
#include "rdram_formats.h"
#include "shader_library.h"

namespace Vexa {
namespace {

using test::Color;
using vorne::RenderBufferFlags;
using vorne::RenderFormat;
using vorne::RenderTextureFlags;
using vorne::RenderTextureLayout;

constexpr RenderTextureFlags kStorage = RenderTextureFlags::STORAGE | RenderTextureFlags::UNORDERED_ACCESS;
constexpr vorne::RenderBarrierStages kCompute = vorne::RenderBarrierStages::COMPUTE;

RenderFormat viewFormat(uint32_t siz) {
    return siz == 3 ? RenderFormat::R32_UINT : siz == 2 ? RenderFormat::R16_UINT : RenderFormat::R8_UINT;
}

struct FormatCase {
    const char* name;
    uint32_t fmt, siz;
};

// Every framebuffer format and pixel size the framebuffer code records.
const FormatCase kFormats[] = {
    {"RGBA16", 0, 2}, {"RGBA32", 0, 3}, {"IA16", 3, 2}, {"I8", 4, 1}, {"CI8", 2, 1}, {"IA8", 3, 1}, {"Depth16", 5, 2},
};

std::vector<uint8_t> randomImage(uint32_t width, uint32_t rows, uint32_t siz, uint32_t fmt, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> image(((width * rows) << siz) / 2);
    for (uint8_t& b : image) b = uint8_t(random());
    // A depth value's two slope bits are not part of the depth.
    if (fmt == 5) {
        for (size_t i = 1; i < image.size(); i += 2) image[i] &= 0xFC;
    }
    return image;
}

class RDRAMPassTest : public test::LibraryGpuTest {
protected:
    static void SetUpTestSuite() {
        LibraryGpuTest::SetUpTestSuite();
        if (device_ == nullptr) return;
        multisampled_ = std::make_unique<ShaderLibrary>(false, false);
        multisampled_->create(interface_.get(), device_.get());
        Multisampling four;
        four.sampleCount = 4;
        multisampled_->setup(interface_.get(), device_.get(), four);
    }
    static void TearDownTestSuite() {
        multisampled_.reset();
        LibraryGpuTest::TearDownTestSuite();
    }
    void TearDown() override {
        views_.clear();
        uploads_.clear();
        keep_.clear();
        LibraryGpuTest::TearDown();
    }

    vorne::RenderBuffer* buffer(uint64_t size, vorne::RenderHeapType heap, RenderBufferFlags flags) {
        vorne::RenderBufferDesc desc;
        desc.size = size;
        desc.heapType = heap;
        desc.flags = flags;
        keep_.push_back(device_->create_buffer(desc));
        return static_cast<vorne::RenderBuffer*>(keep_.back().get());
    }

    // A buffer holding `bytes` that shaders read as a formatted buffer.
    vorne::RenderBuffer* inputBuffer(const std::vector<uint8_t>& bytes) {
        vorne::RenderBuffer* b = buffer(bytes.size(), vorne::RenderHeapType::UPLOAD, RenderBufferFlags::FORMATTED);
        std::memcpy(b->map(), bytes.data(), bytes.size());
        b->unmap();
        return b;
    }

    vorne::RenderBufferFormattedView* view(vorne::RenderBuffer* b, uint32_t siz) {
        views_.push_back(b->create_buffer_formatted_view(viewFormat(siz)));
        return views_.back().get();
    }

    // Records a copy of a GPU buffer's first `size` bytes for the CPU.
    vorne::RenderBuffer* readBuffer(vorne::RenderBuffer* source, uint64_t size) {
        vorne::RenderBuffer* target = buffer(size, vorne::RenderHeapType::READBACK, RenderBufferFlags::NONE);
        const vorne::RenderBufferBarrier toCopy = {source, vorne::RenderBufferAccess::READ};
        list().barriers(vorne::RenderBarrierStages::COPY, &toCopy, 1, nullptr, 0);
        list().copy_buffer_region({target, 0}, {source, 0}, size);
        const vorne::RenderBufferBarrier toHost = {target, vorne::RenderBufferAccess::READ};
        list().barriers(vorne::RenderBarrierStages::COPY, &toHost, 1, nullptr, 0);
        return target;
    }

    void textureBarrier(const vorne::RenderTexture* texture, RenderTextureLayout layout,
                        vorne::RenderBarrierStages stages = kCompute) {
        const vorne::RenderTextureBarrier b = {texture, layout};
        list().barriers(stages, nullptr, 0, &b, 1);
    }

    void dispatch(const ShaderRecord& entry, std::initializer_list<vorne::RenderDescriptorSet*> sets, const void* constants,
                  uint32_t size, uint32_t x, uint32_t y) {
        list().set_pipeline(entry.pipeline.get());
        list().set_compute_pipeline_layout(entry.layout.get());
        uint32_t index = 0;
        for (vorne::RenderDescriptorSet* set : sets) list().set_compute_descriptor_set(set, index++);
        if (size != 0) list().set_compute_push_constants(0, constants, 0, size);
        list().dispatch(x, y, 1);
    }

    struct Decoded {
        std::unique_ptr<vorne::RenderTexture> value;
        std::unique_ptr<vorne::RenderTexture> mask;
        std::vector<uint8_t> valueBytes;
        std::vector<uint8_t> maskBytes;
        uint32_t count = 0;
    };

    // Decodes `image` (compared with `previous` when given) into a value texture
    // and mask, and reads both and the counter back.
    Decoded decode(const std::vector<uint8_t>& image, const std::vector<uint8_t>* previous, uint32_t width, uint32_t rows,
                   uint32_t fmt, uint32_t siz) {
        Decoded out;
        const bool depth = fmt == 5;
        out.value = test::makeTexture(*device_, width, rows, depth ? RenderFormat::R32_FLOAT : RenderFormat::R8G8B8A8_UNORM,
                                      kStorage);
        out.mask = test::makeTexture(*device_, width, rows, RenderFormat::R8_UINT, kStorage);
        vorne::RenderBuffer* counter = buffer(4, vorne::RenderHeapType::DEFAULT, RenderBufferFlags::STORAGE);
        vorne::RenderBuffer* current = inputBuffer(image);
        vorne::RenderBuffer* before = inputBuffer(previous != nullptr ? *previous : image);

        RDRAMUploadBufferDescriptorSet counterSet(device_.get());
        const vorne::RenderBufferStructuredView word = {4, 0};
        counterSet.set->set_buffer(counterSet.gOutputCount, counter, 4, &word);
        RDRAMUploadDecodeDescriptorSet decodeSet(device_.get());
        decodeSet.set->set_buffer(decodeSet.gNewInput, current, 0, nullptr, view(current, siz));
        decodeSet.set->set_buffer(decodeSet.gCurInput, before, 0, nullptr, view(before, siz));
        decodeSet.set->set_buffer(decodeSet.gOutputCount, counter, 4, &word);
        RDRAMUploadOutputDescriptorSet outputSet(device_.get());
        outputSet.set->set_texture(outputSet.gOutputChangeColor, out.value.get(), RenderTextureLayout::GENERAL);
        outputSet.set->set_texture(outputSet.gOutputChangeDepth, out.value.get(), RenderTextureLayout::GENERAL);
        outputSet.set->set_texture(outputSet.gOutputChangeBoolean, out.mask.get(), RenderTextureLayout::GENERAL);

        const vorne::RenderBufferBarrier toWrite = {counter, vorne::RenderBufferAccess::WRITE};
        list().barriers(kCompute, &toWrite, 1, nullptr, 0);
        dispatch(library_->fbChangesClear, {counterSet.set.get()}, nullptr, 0, 1, 1);
        list().barriers(kCompute, &toWrite, 1, nullptr, 0);
        textureBarrier(out.value.get(), RenderTextureLayout::GENERAL);
        textureBarrier(out.mask.get(), RenderTextureLayout::GENERAL);
        const FbCommonCB constants = {{0, 0}, {width, rows}, fmt, siz, 0, 0, 0};
        dispatch(previous != nullptr ? library_->fbChangesCompare : library_->fbChangesFull,
                 {decodeSet.set.get(), outputSet.set.get()}, &constants, sizeof constants, (width + 7) / 8, (rows + 7) / 8);
        vorne::RenderBuffer* count = readBuffer(counter, 4);
        auto values = vorne::test::record_texture_readback(*device_, list(), *out.value, 4);
        auto masks = vorne::test::record_texture_readback(*device_, list(), *out.mask, 1);
        run();
        out.valueBytes = test::readBytes(*values, width * rows * 4);
        out.maskBytes = test::readBytes(*masks, width * rows);
        std::memcpy(&out.count, test::readBytes(*count, 4).data(), 4);
        return out;
    }

    // Encodes a single-sampled texture (or a multisampled depth one) into RDRAM
    // bytes with the library's write-back pipeline for the format.
    std::vector<uint8_t> encode(vorne::RenderTexture* target, RenderTextureLayout layout, uint32_t width, uint32_t rows,
                                uint32_t fmt, uint32_t siz, uint32_t ditherPattern, uint32_t seed,
                                bool multisampled = false) {
        const uint32_t size = ((width * rows) << siz) / 2;
        vorne::RenderBuffer* output =
            buffer(size, vorne::RenderHeapType::DEFAULT, RenderBufferFlags::FORMATTED | RenderBufferFlags::STORAGE);
        RDRAMReadbackBufferDescriptorSet bufferSet(device_.get());
        bufferSet.set->set_buffer(bufferSet.gOutput, output, 0, nullptr, view(output, siz));
        RDRAMReadbackTextureDescriptorSet textureSet(device_.get());
        textureSet.set->set_texture(textureSet.gInput, target, layout);
        textureBarrier(target, layout);
        const vorne::RenderBufferBarrier toWrite = {output, vorne::RenderBufferAccess::WRITE};
        list().barriers(kCompute, &toWrite, 1, nullptr, 0);
        const ShaderRecord& entry = fmt != 5       ? library_->rdramWrite
                                    : multisampled ? library_->rdramWriteDirectMS
                                                   : library_->rdramWriteDirect;
        const FbCommonCB constants = {{0, 0}, {width, rows}, fmt, siz, ditherPattern, seed, 0};
        dispatch(entry, {bufferSet.set.get(), textureSet.set.get()}, &constants, sizeof constants, (width + 7) / 8,
                 (rows + 7) / 8);
        vorne::RenderBuffer* bytes = readBuffer(output, size);
        run();
        return test::readBytes(*bytes, size);
    }

    // A texture of the given RGBA8 colours (8-bit channels) for a pass to read.
    std::unique_ptr<vorne::RenderTexture> colorTexture(const std::vector<Color>& colors, uint32_t width, uint32_t rows) {
        std::vector<uint8_t> bytes;
        for (const Color& c : colors) {
            for (float channel : c) bytes.push_back(uint8_t(std::lround(channel * 255.0f)));
        }
        auto texture = test::makeTexture(*device_, width, rows, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlags::NONE);
        uploads_.push_back(
            test::recordUpload(*device_, list(), *texture, RenderFormat::R8G8B8A8_UNORM, width, rows, bytes.data(), 4));
        return texture;
    }

    static inline std::unique_ptr<ShaderLibrary> multisampled_;  // set up for 4 samples
    std::vector<std::unique_ptr<vorne::RenderBuffer>> keep_;
    std::vector<std::unique_ptr<vorne::RenderBuffer>> uploads_;
    std::vector<std::unique_ptr<vorne::RenderBufferFormattedView>> views_;
};

void expectDecoded(const std::vector<uint8_t>& valueBytes, const std::vector<Color>& expected, bool depth) {
    for (size_t i = 0; i < expected.size(); i++) {
        if (depth) {
            float value;
            std::memcpy(&value, &valueBytes[i * 4], 4);
            EXPECT_NEAR(value, expected[i][0], 1e-6f) << "pixel " << i;
            continue;
        }
        for (int c = 0; c < 4; c++) {
            EXPECT_EQ(valueBytes[i * 4 + c], uint8_t(std::lround(expected[i][c] * 255.0f))) << "pixel " << i;
        }
    }
}

TEST_F(RDRAMPassTest, DecodeMatchesTheReferenceAndCountsChanges) {
    constexpr uint32_t W = 13, H = 5;  // partial groups in both directions
    for (const FormatCase& f : kFormats) {
        SCOPED_TRACE(f.name);
        const std::vector<uint8_t> image = randomImage(W, H, f.siz, f.fmt, 11);
        const Decoded full = decode(image, nullptr, W, H, f.fmt, f.siz);
        expectDecoded(full.valueBytes, test::decodeImage(image, W, H, f.fmt, f.siz), f.fmt == 5);
        EXPECT_EQ(full.count, W * H);
        EXPECT_EQ(full.maskBytes, std::vector<uint8_t>(W * H, 1));

        // Every third pixel of the previous image differs.
        std::vector<uint8_t> previous = image;
        for (uint32_t i = 0; i < W * H; i += 3) {
            test::writePixel(previous, i, f.siz, test::readPixel(image, i, f.siz) ^ 4);
        }
        const Decoded compared = decode(image, &previous, W, H, f.fmt, f.siz);
        EXPECT_EQ(compared.count, test::countChangedPixels(image, previous, W, H, f.siz));
        for (uint32_t i = 0; i < W * H; i++) EXPECT_EQ(compared.maskBytes[i], i % 3 == 0 ? 1 : 0) << i;
        expectDecoded(compared.valueBytes, test::decodeImage(image, W, H, f.fmt, f.siz), f.fmt == 5);

        EXPECT_EQ(decode(image, &image, W, H, f.fmt, f.siz).count, 0u);
    }
}

TEST_F(RDRAMPassTest, EncodeAfterDecodeGivesTheImageBack) {
    constexpr uint32_t W = 11, H = 6;
    for (const FormatCase& f : kFormats) {
        SCOPED_TRACE(f.name);
        const std::vector<uint8_t> image = randomImage(W, H, f.siz, f.fmt, 5);
        Decoded decoded = decode(image, nullptr, W, H, f.fmt, f.siz);
        EXPECT_EQ(encode(decoded.value.get(), RenderTextureLayout::SHADER_READ, W, H, f.fmt, f.siz, 3, 0), image);
    }
}

TEST_F(RDRAMPassTest, DitheredEncodeFollowsThePatternAndSeed) {
    constexpr uint32_t W = 9, H = 7;
    std::mt19937 random(3);
    std::vector<Color> colors(W * H);
    for (Color& c : colors) {
        for (float& channel : c) channel = float(random() % 256) / 255.0f;
    }
    for (uint32_t pattern : {0u, 1u, 2u}) {
        SCOPED_TRACE(pattern);
        auto texture = colorTexture(colors, W, H);
        const std::vector<uint8_t> first =
            encode(texture.get(), RenderTextureLayout::SHADER_READ, W, H, 0, 2, pattern, 1234);
        EXPECT_EQ(first, test::encodeImage(colors, W, H, 0, 2, pattern, 1234));
        EXPECT_EQ(encode(texture.get(), RenderTextureLayout::SHADER_READ, W, H, 0, 2, pattern, 1234), first);
    }
}

TEST_F(RDRAMPassTest, ReinterpretationMatchesTheReference) {
    struct Case {
        const char* name;
        uint32_t srcFmt, srcSiz, srcWidth, dstFmt, dstSiz, dstWidth, tlutFormat;
    };
    const Case cases[] = {
        {"RGBA16 as I8", 0, 2, 8, 4, 1, 16, 0},
        {"RGBA16 as IA8", 0, 2, 8, 3, 1, 16, 0},
        {"I8 as CI8 with an RGBA16 palette", 4, 1, 16, 2, 1, 16, 1},
        {"I8 as CI8 with an IA16 palette", 4, 1, 16, 2, 1, 16, 2},
        {"I8 as RGBA16", 4, 1, 16, 0, 2, 8, 0},
    };
    constexpr uint32_t H = 4;
    std::vector<uint16_t> palette(256);
    std::vector<uint8_t> paletteBytes;
    for (uint32_t i = 0; i < 256; i++) {
        palette[i] = uint16_t(i * 0x0101u ^ 0x5A3Cu);
        paletteBytes.push_back(uint8_t(palette[i] >> 8));
        paletteBytes.push_back(uint8_t(palette[i]));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> image = randomImage(c.srcWidth, H, c.srcSiz, c.srcFmt, 17);
        const std::vector<Color> source = test::decodeImage(image, c.srcWidth, H, c.srcFmt, c.srcSiz);
        auto input = colorTexture(source, c.srcWidth, H);
        vorne::RenderTextureDesc tlutDesc;
        tlutDesc.dimension = vorne::RenderTextureDimension::TEXTURE_1D;
        tlutDesc.width = uint32_t(paletteBytes.size());
        tlutDesc.height = 1;
        tlutDesc.format = RenderFormat::R8_UINT;
        auto tlut = device_->create_texture(tlutDesc);
        uploads_.push_back(
            test::recordUpload(*device_, list(), *tlut, RenderFormat::R8_UINT, tlutDesc.width, 1, paletteBytes.data(), 1));
        auto output = test::makeTexture(*device_, c.dstWidth, H, RenderFormat::R8G8B8A8_UNORM, kStorage);
        ReinterpretTileDescriptorSet set(device_.get());
        set.set->set_texture(set.gInputColor, input.get(), RenderTextureLayout::SHADER_READ);
        set.set->set_texture(set.gInputTLUT, tlut.get(), RenderTextureLayout::SHADER_READ);
        set.set->set_texture(set.gOutput, output.get(), RenderTextureLayout::GENERAL);
        textureBarrier(input.get(), RenderTextureLayout::SHADER_READ);
        textureBarrier(tlut.get(), RenderTextureLayout::SHADER_READ);
        textureBarrier(output.get(), RenderTextureLayout::GENERAL);
        const FbReinterpretCB constants = {{c.dstWidth, H}, 1.0f, c.srcSiz, c.srcFmt, c.dstSiz, c.dstFmt,
                                           c.tlutFormat,    3,    0,        {0, 0},   0};
        dispatch(library_->fbReinterpret, {set.set.get()}, &constants, sizeof constants, (c.dstWidth + 7) / 8, (H + 7) / 8);
        auto readback = vorne::test::record_texture_readback(*device_, list(), *output, 4);
        run();
        const std::vector<Color> expected = test::reinterpretTile(source, c.srcWidth, H, c.srcFmt, c.srcSiz, c.dstWidth,
                                                                  c.dstFmt, c.dstSiz, c.tlutFormat, palette, 3, 0);
        expectDecoded(test::readBytes(*readback, c.dstWidth * H * 4), expected, false);
    }
}

TEST_F(RDRAMPassTest, ChangeDrawsTouchOnlyMaskedPixels) {
    constexpr uint32_t W = 8, H = 8;
    std::vector<Color> colors(W * H);
    std::vector<uint8_t> mask(W * H);
    std::vector<float> depths(W * H);
    for (uint32_t i = 0; i < W * H; i++) {
        colors[i] = {float(i % 7) / 6.0f, float(i % 5) / 4.0f, float(i % 3) / 2.0f, 1.0f};
        mask[i] = (i * 7 + i / W) % 3 == 0 ? 1 : 0;
        depths[i] = float(i) / 128.0f;
    }
    auto color = colorTexture(colors, W, H);
    auto depth = test::makeTexture(*device_, W, H, RenderFormat::R32_FLOAT, RenderTextureFlags::NONE);
    uploads_.push_back(test::recordUpload(*device_, list(), *depth, RenderFormat::R32_FLOAT, W, H, depths.data(), 4));
    auto maskTexture = test::makeTexture(*device_, W, H, RenderFormat::R8_UINT, RenderTextureFlags::NONE);
    uploads_.push_back(test::recordUpload(*device_, list(), *maskTexture, RenderFormat::R8_UINT, W, H, mask.data(), 1));
    RDRAMUploadDrawDescriptorSet set(device_.get());
    set.set->set_texture(set.gColor, color.get(), RenderTextureLayout::SHADER_READ);
    set.set->set_texture(set.gDepth, depth.get(), RenderTextureLayout::SHADER_READ);
    set.set->set_texture(set.gBoolean, maskTexture.get(), RenderTextureLayout::SHADER_READ);
    for (auto* t : {color.get(), depth.get(), maskTexture.get()}) {
        textureBarrier(t, RenderTextureLayout::SHADER_READ, vorne::RenderBarrierStages::GRAPHICS);
    }
    auto colorTarget = test::makeTexture(*device_, W, H, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlags::RENDER_TARGET);
    auto depthTarget = test::makeTexture(*device_, W, H, RenderFormat::D32_FLOAT, RenderTextureFlags::DEPTH_TARGET);
    auto dummy = test::makeTexture(*device_, W, H, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlags::RENDER_TARGET);
    auto colorFramebuffer = test::makeFramebuffer(*device_, colorTarget.get());
    auto depthFramebuffer = test::makeFramebuffer(*device_, dummy.get(), depthTarget.get());
    const FbChangesDrawCommonCB constants = {{W, H}};
    const vorne::RenderViewport viewport = {0, 0, float(W), float(H), 0, 1};
    const vorne::RenderRect scissor = {0, 0, int32_t(W), int32_t(H)};
    auto draw = [&](const ShaderRecord& entry, vorne::RenderFramebuffer* framebuffer) {
        list().set_framebuffer(framebuffer);
        list().set_viewports(&viewport);
        list().set_scissors(&scissor);
        list().set_pipeline(entry.pipeline.get());
        list().set_graphics_pipeline_layout(entry.layout.get());
        list().set_graphics_descriptor_set(set.set.get(), 0);
        list().set_graphics_push_constants(0, &constants, 0, sizeof constants);
        list().draw_instanced(3, 1, 0, 0);
    };
    textureBarrier(colorTarget.get(), RenderTextureLayout::COLOR_WRITE, vorne::RenderBarrierStages::GRAPHICS);
    list().set_framebuffer(colorFramebuffer.get());
    list().clear_color(0, {0.0f, 0.0f, 0.0f, 0.0f});
    draw(library_->fbChangesDrawColor, colorFramebuffer.get());
    textureBarrier(depthTarget.get(), RenderTextureLayout::DEPTH_WRITE, vorne::RenderBarrierStages::GRAPHICS);
    textureBarrier(dummy.get(), RenderTextureLayout::COLOR_WRITE, vorne::RenderBarrierStages::GRAPHICS);
    list().set_framebuffer(depthFramebuffer.get());
    list().clear_depth(true, false, 1.0f, 0);
    draw(library_->fbChangesDrawDepth, depthFramebuffer.get());
    auto colorBytes = vorne::test::record_texture_readback(*device_, list(), *colorTarget, 4);
    auto depthBytes = vorne::test::record_texture_readback(*device_, list(), *depthTarget, 4, true);
    run();

    const std::vector<uint8_t> drawnColors = test::readBytes(*colorBytes, W * H * 4);
    const std::vector<uint8_t> drawnDepths = test::readBytes(*depthBytes, W * H * 4);
    for (uint32_t i = 0; i < W * H; i++) {
        float d;
        std::memcpy(&d, &drawnDepths[i * 4], 4);
        EXPECT_EQ(d, mask[i] != 0 ? depths[i] : 1.0f) << i;
        for (int c = 0; c < 4; c++) {
            EXPECT_EQ(drawnColors[i * 4 + c], mask[i] != 0 ? uint8_t(std::lround(colors[i][c] * 255.0f)) : 0) << i;
        }
    }
}

TEST_F(RDRAMPassTest, MultisampledDepthEncodeEqualsTheSingleSampledOne) {
    constexpr uint32_t W = 8, H = 4;
    std::vector<float> depths(W * H);
    const std::vector<uint8_t> image = randomImage(W, H, 2, 5, 23);
    for (uint32_t i = 0; i < W * H; i++) depths[i] = test::depth16ToFloat(uint16_t(test::readPixel(image, i, 2)));
    auto single = test::makeTexture(*device_, W, H, RenderFormat::R32_FLOAT, RenderTextureFlags::NONE);
    uploads_.push_back(test::recordUpload(*device_, list(), *single, RenderFormat::R32_FLOAT, W, H, depths.data(), 4));
    const std::vector<uint8_t> everyPixel(W * H, 1);
    auto mask = test::makeTexture(*device_, W, H, RenderFormat::R8_UINT, RenderTextureFlags::NONE);
    uploads_.push_back(test::recordUpload(*device_, list(), *mask, RenderFormat::R8_UINT, W, H, everyPixel.data(), 1));

    // Every sample of the multisampled target gets the pixel's depth.
    auto target = test::makeTexture(*device_, W, H, RenderFormat::D32_FLOAT, RenderTextureFlags::DEPTH_TARGET, 4);
    auto dummy = test::makeTexture(*device_, W, H, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlags::RENDER_TARGET, 4);
    auto framebuffer = test::makeFramebuffer(*device_, dummy.get(), target.get());
    RDRAMUploadDrawDescriptorSet set(device_.get());
    set.set->set_texture(set.gColor, single.get(), RenderTextureLayout::SHADER_READ);
    set.set->set_texture(set.gDepth, single.get(), RenderTextureLayout::SHADER_READ);
    set.set->set_texture(set.gBoolean, mask.get(), RenderTextureLayout::SHADER_READ);
    textureBarrier(single.get(), RenderTextureLayout::SHADER_READ, vorne::RenderBarrierStages::GRAPHICS);
    textureBarrier(mask.get(), RenderTextureLayout::SHADER_READ, vorne::RenderBarrierStages::GRAPHICS);
    textureBarrier(target.get(), RenderTextureLayout::DEPTH_WRITE, vorne::RenderBarrierStages::GRAPHICS);
    textureBarrier(dummy.get(), RenderTextureLayout::COLOR_WRITE, vorne::RenderBarrierStages::GRAPHICS);
    list().set_framebuffer(framebuffer.get());
    const vorne::RenderViewport viewport = {0, 0, float(W), float(H), 0, 1};
    const vorne::RenderRect scissor = {0, 0, int32_t(W), int32_t(H)};
    list().set_viewports(&viewport);
    list().set_scissors(&scissor);
    list().set_pipeline(multisampled_->fbChangesDrawDepth.pipeline.get());
    list().set_graphics_pipeline_layout(multisampled_->fbChangesDrawDepth.layout.get());
    list().set_graphics_descriptor_set(set.set.get(), 0);
    const FbChangesDrawCommonCB constants = {{W, H}};
    list().set_graphics_push_constants(0, &constants, 0, sizeof constants);
    list().draw_instanced(3, 1, 0, 0);
    run();

    const std::vector<uint8_t> fromSingle = encode(single.get(), RenderTextureLayout::SHADER_READ, W, H, 5, 2, 3, 0);
    EXPECT_EQ(fromSingle, image);
    EXPECT_EQ(encode(target.get(), RenderTextureLayout::DEPTH_READ, W, H, 5, 2, 3, 0, true), fromSingle);
}

}  // namespace
}  // namespace Vexa
