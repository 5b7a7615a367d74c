// The UI's render interface on a real Vulkan device (lavapipe) under the
// validation layer: documents painted through it match the UI core's software
// rasteriser, and its texture and buffer rules hold.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "kestroui/ui/render/render_interface_vexa.h"
#include "render_interface_vexa_impl.h"
#include "uicore/font_engine.h"
#include "uicore/image_loading.h"
#include "uicore/rml.h"
#include "uicore/software_render_interface.h"
#include "velmoran_test/files.h"
#include "vulkan_test_support.h"

namespace {

using kestroui::RmlRenderInterface_Vexa;
using kestroui::RmlRenderInterface_Vexa_impl;
using vorne::RenderColor;
using vorne::test::Submitter;

std::string asset(const std::string& name) { return std::string(VELMORAN_ASSETS_DIR) + "/" + name; }
std::string core_data(const std::string& name) { return std::string(UICORE_TEST_DATA_DIR) + "/" + name; }

// PNG file bytes of a picture filled with one colour.
std::vector<char> png_bytes(int width, int height, Rml::Colourb colour) {
    Rml::Image image;
    image.dimensions = {width, height};
    for (int i = 0; i < width * height; i++) {
        image.pixels.insert(image.pixels.end(), {colour.red, colour.green, colour.blue, colour.alpha});
    }
    velmoran_test::TempFolder folder("ui-render-png");
    const std::string path = (folder.path() / "picture.png").string();
    EXPECT_TRUE(Rml::SavePng(path, image));
    const std::string text = velmoran_test::read_file(path);
    return std::vector<char>(text.begin(), text.end());
}

// A quad from (x0, y0) to (x1, y1) in one colour, texture coordinates 0 to 1.
struct Quad {
    Rml::Vertex vertices[4];
    int indices[6] = {0, 1, 2, 0, 2, 3};
    Quad(float x0, float y0, float x1, float y1, Rml::Colourb colour) {
        vertices[0] = {{x0, y0}, colour, {0, 0}};
        vertices[1] = {{x1, y0}, colour, {1, 0}};
        vertices[2] = {{x1, y1}, colour, {1, 1}};
        vertices[3] = {{x0, y1}, colour, {0, 1}};
    }
};

class UiRenderInterfaceTest : public vorne::test::VulkanTest {
protected:
    struct Target {
        std::unique_ptr<vorne::RenderTexture> texture;
        std::unique_ptr<vorne::RenderFramebuffer> framebuffer;
        int width = 0;
        int height = 0;
    };

    void SetUp() override {
        VulkanTest::SetUp();
        submitter = std::make_unique<Submitter>(*device_);
    }
    void TearDown() override {
        ui.reset();
        kestroui::set_ui_sample_count_override(0);
        submitter.reset();
        VulkanTest::TearDown();
    }

    void init_ui(uint32_t samples = 0) {
        kestroui::set_ui_sample_count_override(samples);
        ui.init(interface_.get(), device_.get());
        ASSERT_NE(ui.get_rml_render_interface(), nullptr);
    }
    RmlRenderInterface_Vexa_impl& impl() { return *ui.get_impl(); }

    Target make_target(int width, int height) {
        Target target;
        vorne::RenderTextureDesc desc;
        desc.dimension = vorne::RenderTextureDimension::TEXTURE_2D;
        desc.width = uint32_t(width);
        desc.height = uint32_t(height);
        desc.format = vorne::RenderFormat::B8G8R8A8_UNORM;
        desc.flags = vorne::RenderTextureFlags::RENDER_TARGET;
        target.texture = device_->create_texture(desc);
        vorne::RenderFramebufferDesc framebufferDesc;
        const vorne::RenderTexture* attachment = target.texture.get();
        framebufferDesc.colorAttachments = &attachment;
        framebufferDesc.colorAttachmentsCount = 1;
        target.framebuffer = device_->create_framebuffer(framebufferDesc);
        target.width = width;
        target.height = height;
        return target;
    }

    // Opens a frame the way the renderer does: the frame's target set and cleared.
    void begin_frame(Submitter& frame, Target& target, Rml::Colourb clear = Rml::Colourb(0, 0, 0, 0)) {
        frame.list->begin();
        const vorne::RenderTextureBarrier toTarget = {target.texture.get(), vorne::RenderTextureLayout::COLOR_WRITE};
        frame.list->barriers(vorne::RenderBarrierStages::GRAPHICS, nullptr, 0, &toTarget, 1);
        frame.list->set_framebuffer(target.framebuffer.get());
        frame.list->clear_color(0, {clear.red / 255.0f, clear.green / 255.0f, clear.blue / 255.0f, clear.alpha / 255.0f});
        ui.start(frame.list.get(), target.width, target.height);
    }

    // Closes the frame, runs it and reads the target back as RGBA.
    Rml::Image finish_frame(Submitter& frame, Target& target) {
        ui.end(frame.list.get(), target.framebuffer.get());
        std::unique_ptr<vorne::RenderBuffer> readback =
            vorne::test::record_texture_readback(*device_, *frame.list, *target.texture);
        frame.run();
        const std::vector<uint32_t> words = vorne::test::read_words(*readback, size_t(target.width) * target.height);
        Rml::Image image;
        image.dimensions = {target.width, target.height};
        image.pixels.reserve(words.size() * 4);
        for (uint32_t word : words) {  // B, G, R, A in memory order
            image.pixels.insert(image.pixels.end(),
                                {Rml::byte(word >> 16), Rml::byte(word >> 8), Rml::byte(word), Rml::byte(word >> 24)});
        }
        return image;
    }

    static Rml::Colourb pixel(const Rml::Image& image, int x, int y) {
        const Rml::byte* p = &image.pixels[(size_t(y) * image.dimensions.x + x) * 4];
        return Rml::Colourb(p[0], p[1], p[2], p[3]);
    }

    RmlRenderInterface_Vexa ui;
    std::unique_ptr<Submitter> submitter;
};

// --- documents against the software rasteriser ---------------------------------------

struct DocumentCase {
    const char* name;
    const char* sheet;
    const char* rml;
    Rml::Colourb clear;
    bool needs_fonts;
};

constexpr const char* kSheet = "div { display: block; } body { font-size: 10px; }";

const DocumentCase kDocuments[] = {
    {"rounded_borders", kSheet,
     "<div style='position: absolute; left: 40px; top: 40px; width: 400px; height: 240px; background-color: #3366cc;"
     " border-width: 20px 60px 40px 30px; border-top-color: #ff0000; border-right-color: #00ff00;"
     " border-bottom-color: #ffff00; border-left-color: #ff00ff; border-top-left-radius: 120px;"
     " border-top-right-radius: 40px; border-bottom-right-radius: 50%; border-bottom-left-radius: 0px'></div>",
     Rml::Colourb(0, 0, 0, 0), false},
    {"clipping", kSheet,
     "<div id='clip' style='position: absolute; left: 80px; top: 80px; width: 240px; height: 240px;"
     " border: 20px #ffffff; overflow: hidden; background-color: #202020'>"
     "<div style='width: 400px; height: 400px; margin-left: 100px; background-color: #ff8000'></div>"
     "<div style='position: absolute; left: -200px; top: 40px; width: 300px; height: 60px;"
     " background-color: #00c0ff'></div></div>",
     Rml::Colourb(0, 0, 0, 0), false},
    {"opacity", kSheet,
     "<div style='position: absolute; left: 0px; top: 0px; width: 480px; height: 320px;"
     " background-color: #ffffff'></div>"
     "<div style='position: absolute; left: 40px; top: 40px; width: 240px; height: 240px; opacity: 0.5;"
     " background-color: #0000ff'><div style='margin: 60px; width: 240px; height: 120px; opacity: 0.5;"
     " background-color: #ff0000'></div></div>",
     Rml::Colourb(0, 0, 0, 0), false},
    {"transform", kSheet,
     "<div style='position: absolute; left: 340px; top: 140px; width: 200px; height: 200px;"
     " background-color: #40c040; border: 20px #000000; transform: rotate(45deg) scale(0.8)'></div>",
     Rml::Colourb(0, 0, 0, 0), false},
    {"svg_tint", kSheet,
     "<svg src='ring.svg' style='position: absolute; left: 20px; top: 20px; width: 160px; color: #00ff00'/>"
     "<svg src='ring.svg' style='position: absolute; left: 220px; top: 20px; width: 160px; height: 160px;"
     " color: #ffffff; image-color: #ff8000'/>",
     Rml::Colourb(0, 0, 0, 0), false},
    {"text_weights", "div { display: block; } body { font-family: 'Exo 2'; font-size: 32px; color: #ffffff; }",
     "<div style='padding: 4px 8px'>Regular 400 and a translucent edge</div>"
     "<div style='padding: 4px 8px; font-weight: bold; color: #ffcc00'>Bold 700</div>",
     Rml::Colourb(16, 16, 48, 255), true},
};

class UiDocumentPictureTest : public UiRenderInterfaceTest,
                              public testing::WithParamInterface<std::tuple<DocumentCase, uint32_t>> {
protected:
    // Paints the case's document once through `renderer`; `frame` wraps the render call.
    void paint(Rml::RenderInterface* renderer, const DocumentCase& document,
               const std::function<void(Rml::Context&)>& frame) {
        Rml::SetSystemInterface(&system);
        Rml::SetRenderInterface(renderer);
        ASSERT_TRUE(Rml::Initialise());
        if (document.needs_fonts) {
            ASSERT_TRUE(Rml::LoadFontFace(asset("Exo2.ttf")));
        }
        Rml::Context* context = Rml::CreateContext("main", {kWidth, kHeight});
        ASSERT_NE(context, nullptr);
        Rml::ElementDocument* shown = context->CreateDocument();
        Rml::DocumentHeader header;
        header.source = core_data("document.rml");  // pictures are found beside it
        shown->ProcessHeader(&header);
        Rml::StreamMemory stream(document.sheet);
        stream.SetSourceURL("test.rcss");
        auto sheet = std::make_shared<Rml::StyleSheetContainer>();
        sheet->LoadStyleSheetContainer(&stream);
        shown->SetStyleSheetContainer(sheet);
        shown->Show();
        shown->SetInnerRML(document.rml);
        context->Update();
        frame(*context);
        Rml::Shutdown();
        Rml::SetSystemInterface(nullptr);
    }

    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;
    Rml::SystemInterface system;
};

TEST_P(UiDocumentPictureTest, MatchesTheSoftwareRasteriser) {
    const auto& [document, samples] = GetParam();
    if (document.needs_fonts && !std::filesystem::exists(asset("Exo2.ttf"))) {
        GTEST_SKIP() << "UI fonts missing (scripts/fetch_fonts.sh fetches them)";
    }
    Rml::SoftwareRenderInterface software({kWidth, kHeight});
    paint(&software, document, [&](Rml::Context& context) {
        software.Clear(document.clear);
        EXPECT_TRUE(context.Render());
    });
    const Rml::Image expected = software.GetImage();

    init_ui(samples);
    ASSERT_EQ(impl().sample_count(), samples);
    Target target = make_target(kWidth, kHeight);
    Rml::Image actual;
    paint(ui.get_rml_render_interface(), document, [&](Rml::Context& context) {
        begin_frame(*submitter, target, document.clear);
        EXPECT_TRUE(context.Render());
        actual = finish_frame(*submitter, target);
    });
    ASSERT_EQ(actual.pixels.size(), expected.pixels.size());

    int differing = 0, painted = 0;
    for (size_t i = 0; i < expected.pixels.size(); i += 4) {
        int worst = 0;
        for (size_t c = 0; c < 4; c++) {
            worst = std::max(worst, std::abs(int(actual.pixels[i + c]) - int(expected.pixels[i + c])));
        }
        differing += worst > 2;
        painted += std::memcmp(&expected.pixels[i], &document.clear, 4) != 0;
    }
    const int pixels = kWidth * kHeight;
    EXPECT_GT(painted, 1000) << "the document paints next to nothing";
    EXPECT_LE(differing, pixels / 100) << document.name << " with " << samples << " samples";
}

INSTANTIATE_TEST_SUITE_P(Documents, UiDocumentPictureTest,
                         testing::Combine(testing::ValuesIn(kDocuments), testing::Values(1u, 4u)), [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(std::get<1>(info.param)) + "x";
                         });

// --- textures and handles --------------------------------------------------------------

TEST_F(UiRenderInterfaceTest, UntexturedGeometryCreatesTheWhiteTextureAndDrawsVertexColours) {
    init_ui(1);
    Target target = make_target(32, 32);
    EXPECT_FALSE(impl().has_texture(0));
    begin_frame(*submitter, target);
    Quad quad(4, 4, 20, 12, Rml::Colourb(255, 0, 0, 255));
    impl().RenderGeometry(quad.vertices, 4, quad.indices, 6, 0, {2.0f, 10.0f});
    EXPECT_TRUE(impl().has_texture(0));
    const Rml::Image image = finish_frame(*submitter, target);
    // The translation moved the quad to (6, 14) - (22, 22).
    EXPECT_EQ(pixel(image, 6, 14), Rml::Colourb(255, 0, 0, 255));
    EXPECT_EQ(pixel(image, 21, 21), Rml::Colourb(255, 0, 0, 255));
    EXPECT_EQ(pixel(image, 5, 14), Rml::Colourb(0, 0, 0, 0));
    EXPECT_EQ(pixel(image, 6, 22), Rml::Colourb(0, 0, 0, 0));
}

TEST_F(UiRenderInterfaceTest, TextureRequestsFollowTheHandleRules) {
    init_ui(1);
    Rml::RenderInterface& rml = *ui.get_rml_render_interface();
    const std::vector<char> red = png_bytes(3, 2, Rml::Colourb(255, 0, 0, 255));
    const std::vector<char> green = png_bytes(5, 5, Rml::Colourb(0, 255, 0, 255));
    std::vector<char> dds = {'D', 'D', 'S', ' '};
    dds.resize(128, 0);

    Rml::TextureHandle handle = 99;
    Rml::Vector2i size;
    // A zero size gives the untextured handle.
    const Rml::byte pixel[4] = {1, 2, 3, 4};
    EXPECT_TRUE(rml.GenerateTexture(handle, pixel, {0, 4}));
    EXPECT_EQ(handle, 0u);
    EXPECT_TRUE(rml.GenerateTexture(handle, pixel, {1, 1}));
    EXPECT_EQ(handle, 2u);
    // A name nobody queued is the transparent picture.
    EXPECT_TRUE(rml.LoadTexture(handle, size, "thumb"));
    EXPECT_EQ(handle, 1u);
    EXPECT_EQ(size, Rml::Vector2i(1, 1));
    // Queued after that load, found by the next; a later image under the name is ignored.
    impl().queue_image_from_bytes("thumb", red);
    impl().queue_image_from_bytes("thumb", green);
    EXPECT_TRUE(rml.LoadTexture(handle, size, "thumb"));
    EXPECT_EQ(handle, 3u);
    EXPECT_EQ(size, Rml::Vector2i(3, 2));
    impl().queue_image_from_bytes("thumb", green);
    EXPECT_TRUE(rml.LoadTexture(handle, size, "thumb"));
    EXPECT_EQ(handle, 4u);  // a new texture from the same bytes
    EXPECT_EQ(size, Rml::Vector2i(3, 2));
    // Bytes that are no PNG picture fail.
    impl().queue_image_from_bytes("surface", dds);
    EXPECT_FALSE(rml.LoadTexture(handle, size, "surface"));
    EXPECT_EQ(impl().texture_count(), 3u);

    // Handles 0 and 1 are never released; others are, once.
    Target target = make_target(8, 8);
    begin_frame(*submitter, target);
    Quad quad(0, 0, 8, 8, Rml::Colourb(255, 255, 255, 255));
    rml.RenderGeometry(quad.vertices, 4, quad.indices, 6, 0, {});
    rml.RenderGeometry(quad.vertices, 4, quad.indices, 6, 1, {});
    finish_frame(*submitter, target);
    rml.ReleaseTexture(0);
    rml.ReleaseTexture(1);
    rml.ReleaseTexture(3);
    rml.ReleaseTexture(3);
    EXPECT_TRUE(impl().has_texture(0));
    EXPECT_TRUE(impl().has_texture(1));
    EXPECT_FALSE(impl().has_texture(3));
    EXPECT_TRUE(impl().has_texture(4));
}

TEST_F(UiRenderInterfaceTest, UnknownHandlesDrawAsTheTransparentPicture) {
    init_ui(1);
    Target target = make_target(16, 16);
    begin_frame(*submitter, target, Rml::Colourb(0, 0, 255, 255));
    Quad quad(0, 0, 16, 16, Rml::Colourb(255, 255, 255, 255));
    impl().RenderGeometry(quad.vertices, 4, quad.indices, 6, 77, {});  // never issued
    const Rml::Image image = finish_frame(*submitter, target);
    EXPECT_EQ(pixel(image, 8, 8), Rml::Colourb(0, 0, 255, 255));
    EXPECT_TRUE(impl().has_texture(1));
    EXPECT_FALSE(impl().has_texture(77));
}

TEST_F(UiRenderInterfaceTest, LargeGeometryRetiresTheBufferUntilItsFrameIsDone) {
    init_ui(1);
    Target target = make_target(32, 32);
    // 600 vertices (12,000 bytes) do not fit in the first 10,240-byte buffer.
    std::vector<Rml::Vertex> vertices(600, Rml::Vertex{{0, 0}, Rml::Colourb(0, 255, 0, 255), {0, 0}});
    std::vector<int> indices;
    for (int i = 0; i < 150; i++) {
        const float x = float(i % 30), y = float(i / 30) * 2;
        vertices[i * 4 + 0].position = {x, y};
        vertices[i * 4 + 1].position = {x + 1, y};
        vertices[i * 4 + 2].position = {x + 1, y + 2};
        vertices[i * 4 + 3].position = {x, y + 2};
        for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(i * 4 + k);
    }
    begin_frame(*submitter, target);
    Quad first(30, 30, 32, 32, Rml::Colourb(255, 0, 0, 255));
    impl().RenderGeometry(first.vertices, 4, first.indices, 6, 0, {});
    impl().RenderGeometry(vertices.data(), 600, indices.data(), int(indices.size()), 0, {});
    // The new buffer holds half again what the frame needed: (80 + 12,000) x 1.5.
    EXPECT_EQ(impl().get_vertex_buffer().capacity, 18120u);
    EXPECT_EQ(impl().get_vertex_buffer().used, 12000u);
    EXPECT_EQ(impl().pending_release_count(), 1u);
    const Rml::Image image = finish_frame(*submitter, target);
    // Both draws show: the first from the retired buffer, the rest from the new one.
    EXPECT_EQ(pixel(image, 31, 31), Rml::Colourb(255, 0, 0, 255));
    EXPECT_EQ(pixel(image, 5, 5), Rml::Colourb(0, 255, 0, 255));
    // Kept while frames in flight may read it, then freed.
    for (uint64_t frame = 0; frame <= kestroui::kUiFramesInFlight; frame++) {
        EXPECT_EQ(impl().pending_release_count(), 1u);
        begin_frame(*submitter, target);
        finish_frame(*submitter, target);
    }
    EXPECT_EQ(impl().pending_release_count(), 0u);
}

TEST_F(UiRenderInterfaceTest, ScissorAppliesOnlyWhileEnabled) {
    init_ui(1);
    Rml::RenderInterface& rml = *ui.get_rml_render_interface();
    Target target = make_target(32, 32);
    begin_frame(*submitter, target);
    Quad red(0, 0, 32, 16, Rml::Colourb(255, 0, 0, 255));
    Quad blue(0, 16, 32, 32, Rml::Colourb(0, 0, 255, 255));
    rml.SetScissorRegion(4, 2, 8, 6);
    rml.RenderGeometry(red.vertices, 4, red.indices, 6, 0, {});  // stored, not applied
    rml.EnableScissorRegion(true);
    rml.SetScissorRegion(-10, 20, 14, 100);  // reaches outside the frame
    rml.RenderGeometry(blue.vertices, 4, blue.indices, 6, 0, {});
    rml.EnableScissorRegion(false);
    Quad green(16, 16, 32, 32, Rml::Colourb(0, 255, 0, 255));
    rml.RenderGeometry(green.vertices, 4, green.indices, 6, 0, {});
    const Rml::Image image = finish_frame(*submitter, target);
    EXPECT_EQ(pixel(image, 20, 10), Rml::Colourb(255, 0, 0, 255));  // the whole red half
    EXPECT_EQ(pixel(image, 2, 25), Rml::Colourb(0, 0, 255, 255));   // blue inside x < 4, y >= 20
    EXPECT_EQ(pixel(image, 5, 25), Rml::Colourb(0, 0, 0, 0));
    EXPECT_EQ(pixel(image, 2, 18), Rml::Colourb(0, 0, 0, 0));
    EXPECT_EQ(pixel(image, 30, 30), Rml::Colourb(0, 255, 0, 255));  // full frame again
}

TEST_F(UiRenderInterfaceTest, TransformsComposeWithTheProjectionAndNullResets) {
    init_ui(1);
    Rml::RenderInterface& rml = *ui.get_rml_render_interface();
    Target target = make_target(32, 32);
    begin_frame(*submitter, target);
    const Rml::Matrix4f moved = Rml::Matrix4f::Translate(16, 0);
    rml.SetTransform(&moved);
    Quad quad(0, 0, 8, 8, Rml::Colourb(255, 255, 0, 255));
    rml.RenderGeometry(quad.vertices, 4, quad.indices, 6, 0, {});
    rml.SetTransform(nullptr);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(std::memcmp(impl().get_transform(), identity, sizeof(identity)), 0);
    // The projection alone: pixel (0, 0) at the top-left corner, (32, 32) at the bottom right.
    const float* mvp = impl().get_mvp();
    EXPECT_FLOAT_EQ(mvp[0], 2.0f / 32);
    EXPECT_FLOAT_EQ(mvp[5], -2.0f / 32);
    EXPECT_FLOAT_EQ(mvp[12], -1.0f);
    EXPECT_FLOAT_EQ(mvp[13], 1.0f);
    Quad second(0, 24, 8, 32, Rml::Colourb(0, 255, 255, 255));
    rml.RenderGeometry(second.vertices, 4, second.indices, 6, 0, {});
    const Rml::Image image = finish_frame(*submitter, target);
    EXPECT_EQ(pixel(image, 20, 4), Rml::Colourb(255, 255, 0, 255));
    EXPECT_EQ(pixel(image, 4, 4), Rml::Colourb(0, 0, 0, 0));
    EXPECT_EQ(pixel(image, 4, 28), Rml::Colourb(0, 255, 255, 255));
}

TEST_F(UiRenderInterfaceTest, MultisampledTargetsFollowTheFrameSize) {
    init_ui(4);
    ASSERT_EQ(impl().sample_count(), 4u);
    EXPECT_EQ(impl().get_msaa_target(), nullptr);
    Target small = make_target(24, 16);
    begin_frame(*submitter, small, Rml::Colourb(0, 0, 0, 255));
    const vorne::RenderTexture* first = impl().get_msaa_target();
    EXPECT_NE(first, nullptr);
    EXPECT_NE(impl().get_resolve_target(), nullptr);
    // Half-transparent white over black: the composite must not weight it twice.
    Quad quad(0, 0, 24, 16, Rml::Colourb(255, 255, 255, 128));
    impl().RenderGeometry(quad.vertices, 4, quad.indices, 6, 0, {});
    Rml::Image image = finish_frame(*submitter, small);
    EXPECT_NEAR(pixel(image, 10, 10).red, 128, 1);
    EXPECT_EQ(pixel(image, 10, 10).alpha, 255);

    begin_frame(*submitter, small);
    EXPECT_EQ(impl().get_msaa_target(), first);  // same size, same targets
    finish_frame(*submitter, small);

    Target large = make_target(40, 30);
    begin_frame(*submitter, large);
    EXPECT_NE(impl().get_msaa_target(), first);
    Quad corner(30, 20, 40, 30, Rml::Colourb(0, 255, 0, 255));
    impl().RenderGeometry(corner.vertices, 4, corner.indices, 6, 0, {});
    image = finish_frame(*submitter, large);
    EXPECT_EQ(pixel(image, 35, 25), Rml::Colourb(0, 255, 0, 255));
    EXPECT_EQ(pixel(image, 5, 5), Rml::Colourb(0, 0, 0, 0));
}

TEST_F(UiRenderInterfaceTest, SingleSampleModeMakesNoTargetsOfItsOwn) {
    init_ui(1);
    Target target = make_target(16, 16);
    begin_frame(*submitter, target);
    finish_frame(*submitter, target);
    EXPECT_EQ(impl().get_msaa_target(), nullptr);
    EXPECT_EQ(impl().get_resolve_target(), nullptr);
}

// A texture released while a submitted frame still samples it lives until that
// frame is done: neither the validation layer nor AddressSanitizer sees it go early.
TEST_F(UiRenderInterfaceTest, ReleasedTexturesOutliveTheFramesThatUseThem) {
    init_ui(1);
    Rml::RenderInterface& rml = *ui.get_rml_render_interface();
    Target first = make_target(64, 64);
    Target second = make_target(64, 64);
    Submitter other(*device_);
    std::vector<Rml::byte> pixels(64 * 64 * 4, 200);
    Rml::TextureHandle texture = 0;
    ASSERT_TRUE(rml.GenerateTexture(texture, pixels.data(), {64, 64}));

    begin_frame(*submitter, first);
    Quad quad(0, 0, 64, 64, Rml::Colourb(255, 255, 255, 255));
    rml.RenderGeometry(quad.vertices, 4, quad.indices, 6, texture, {});
    ui.end(submitter->list.get(), first.framebuffer.get());
    submitter->list->end();
    const vorne::RenderCommandList* lists[] = {submitter->list.get()};
    submitter->queue->execute_command_lists(lists, 1, nullptr, 0, nullptr, 0, submitter->fence.get());

    rml.ReleaseTexture(texture);
    EXPECT_FALSE(impl().has_texture(texture));
    begin_frame(other, second);  // the next frame starts while the first may still run
    rml.RenderGeometry(quad.vertices, 4, quad.indices, 6, 0, {});
    EXPECT_EQ(impl().pending_release_count(), 1u);
    finish_frame(other, second);
    submitter->queue->wait_for_command_fence(submitter->fence.get());
}

}  // namespace
