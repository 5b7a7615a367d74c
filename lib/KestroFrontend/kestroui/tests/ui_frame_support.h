#pragma once
// The UI's frame on the renderer's device for the UI's tests (lavapipe under
// the validation layer, an SDL window under Xvfb): a fixture that starts the
// UI with its fonts and assets, draws frames into a target and reads them
// back, and compares pictures with the goldens.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <thread>

#include "kestro/app_folder.h"
#include "kestro/runtime_state.h"
#include "kestroui/config/config_registry.h"
#include "kestroui/config/graphics_config.h"
#include "kestroui/config/standard_tabs.h"
#include "kestroui/program_config.h"
#include "kestroui/ui/base_style_sheet.h"
#include "kestroui/ui/core/context_id.h"
#include "kestroui/ui/core/document.h"
#include "kestroui/ui/core/input_modes.h"
#include "kestroui/ui/core/menu_action.h"
#include "kestroui/ui/elements/button.h"
#include "kestroui/ui/menus/config_page_options.h"
#include "kestroui/ui/menus/icon_button.h"
#include "kestroui/ui/menus/modal.h"
#include "kestroui/ui/prompt.h"
#include "kestroui/ui/shown_contexts.h"
#include "kestroui/ui/ui_events.h"
#include "kestroui/ui/ui_state.h"
#include "platform/message_box.h"
#include "tidewright/console_time.h"
#include "tidewright/testing/manual_clock.h"
#include "uicore/context.h"
#include "uicore/element_document.h"
#include "uicore/image_loading.h"
#include "velmoran_test/files.h"
#include "vulkan_test_support.h"

namespace {

namespace fs = std::filesystem;
namespace cfg = kestroui::config;
using kestroui::ContextId;

// The element's text without its markup.
inline std::string text_of(Rml::Element* element) {
    std::string text;
    bool in_tag = false;
    for (char c : element->GetInnerRML()) {
        if (c == '<') in_tag = true;
        else if (c == '>') in_tag = false;
        else if (!in_tag) text += c;
    }
    return text;
}

// The first "button" under the root whose text is the given one, or null.
inline Rml::Element* find_button(Rml::Element* root, const std::string& text) {
    std::vector<Rml::Element*> stack = {root};
    while (!stack.empty()) {
        Rml::Element* element = stack.back();
        stack.pop_back();
        if (element->GetTagName() == "button" && text_of(element) == text) return element;
        for (int i = 0; i < element->GetNumChildren(); i++) stack.push_back(element->GetChild(i));
    }
    return nullptr;
}

// SDL input handed to the UI's queue: a mouse motion or left-button event, a key press.
inline void queue_mouse(Uint32 type, int x, int y) {
    SDL_Event event = {};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        event.motion.x = x;
        event.motion.y = y;
    } else {
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = x;
        event.button.y = y;
    }
    kestroui::queue_event(event);
}
inline void queue_key(SDL_Scancode scancode) {
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    kestroui::queue_event(event);
}

// A controller button pressed and released, handed to the UI's queue.
inline void queue_controller_button_press(int button) {
    SDL_Event event = {};
    event.type = SDL_CONTROLLERBUTTONDOWN;
    event.cbutton.button = Uint8(button);
    kestroui::queue_event(event);
    event.type = SDL_CONTROLLERBUTTONUP;
    kestroui::queue_event(event);
}

bool have_display() { return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr; }

std::vector<std::string> g_boxes;
void record_box(const char*, const char* text) { g_boxes.push_back(text); }

// The general settings exist before the renderer starts, as main builds them.
kestro::config::Config& general_config() {
    static kestro::config::Config& general =
        cfg::create_general_tab({.rumble = true, .gyro = false, .mouse = false}, "General");
    return general;
}

testing::AssertionResult matches_golden(const Rml::Image& image, const std::string& name, int tolerance, int max_differing) {
    const fs::path path = fs::path(KESTROUI_TEST_DATA_DIR) / "golden" / (name + ".png");
    if (const char* update = std::getenv("KESTROUI_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        if (!Rml::SavePng(path.string(), image)) return testing::AssertionFailure() << "could not write " << path;
        return testing::AssertionSuccess();
    }
    Rml::Image golden;
    std::string error;
    if (!Rml::LoadImageFile(path.string(), golden, &error))
        return testing::AssertionFailure() << "no golden picture " << path << ": " << error;
    if (golden.dimensions != image.dimensions) return testing::AssertionFailure() << "the picture's size differs";
    int differing = 0;
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        int worst = 0;
        for (size_t c = 0; c < 4; ++c) worst = std::max(worst, std::abs(image.pixels[i + c] - golden.pixels[i + c]));
        differing += worst > tolerance;
    }
    if (differing > max_differing) return testing::AssertionFailure() << differing << " pixels differ from " << path;
    return testing::AssertionSuccess();
}

class UiFrameTest : public vorne::test::VulkanTest {
protected:
    struct Target {
        std::unique_ptr<vorne::RenderTexture> texture;
        std::unique_ptr<vorne::RenderFramebuffer> framebuffer;
        int width = 0, height = 0;
    };

    static void SetUpTestSuite() {
        if (!have_display()) return;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
        for (int attempt = 0; attempt < 10 && !video_ready_; attempt++) {
            video_ready_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
            if (!video_ready_) SDL_Delay(200);
        }
        VulkanTest::SetUpTestSuite();
    }
    static void TearDownTestSuite() {
        VulkanTest::TearDownTestSuite();
        if (video_ready_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    void SetUp() override {
        if (!have_display()) GTEST_SKIP() << "no display: the test runner starts one with xvfb-run";
        ASSERT_TRUE(video_ready_) << SDL_GetError();
        VulkanTest::SetUp();
        kestroui::programconfig::set_program_name("Velmoran");
        platform::set_message_box_func(record_box);
        g_boxes.clear();
        tidewright::set_clock(&clock_);
        kestro::set_app_folder(folder_.path());
        general_config().load_config();
        window_ = SDL_CreateWindow("ui frame test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1280, 720,
                                   SDL_WINDOW_VULKAN | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        kestroui::set_ui_window(window_);
        old_cwd_ = fs::current_path();
        fs::current_path(VELMORAN_SOURCE_DIR);  // the assets are read from there, never written
        kestroui::register_primary_font("Exo2.ttf", "Exo 2");
        submitter_ = std::make_unique<vorne::test::Submitter>(*device_);
    }
    void TearDown() override {
        if (!have_display()) return;
        kestroui::render_hook_deinit();
        submitter_.reset();
        kestroui::set_ui_window(nullptr);
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        fs::current_path(old_cwd_);
        tidewright::set_clock(nullptr);
        platform::set_message_box_func(nullptr);
        VulkanTest::TearDown();
    }

    void init_ui() { kestroui::render_hook_init(interface_.get(), device_.get()); }
    kestroui::UiState& state() { return *kestroui::get_ui_state(); }

    Target make_target(int width, int height) {
        Target target;
        vorne::RenderTextureDesc desc;
        desc.dimension = vorne::RenderTextureDimension::TEXTURE_2D;
        desc.width = uint32_t(width);
        desc.height = uint32_t(height);
        desc.format = vorne::RenderFormat::B8G8R8A8_UNORM;
        desc.flags = vorne::RenderTextureFlags::RENDER_TARGET;
        target.texture = device_->create_texture(desc);
        const vorne::RenderTexture* attachment = target.texture.get();
        vorne::RenderFramebufferDesc framebufferDesc;
        framebufferDesc.colorAttachments = &attachment;
        framebufferDesc.colorAttachmentsCount = 1;
        target.framebuffer = device_->create_framebuffer(framebufferDesc);
        target.width = width;
        target.height = height;
        return target;
    }

    // One presented frame: the frame cleared, the hook, the picture read back.
    Rml::Image draw_frame(Target& target) {
        vorne::RenderCommandList& list = *submitter_->list;
        list.begin();
        const vorne::RenderTextureBarrier toTarget = {target.texture.get(), vorne::RenderTextureLayout::COLOR_WRITE};
        list.barriers(vorne::RenderBarrierStages::GRAPHICS, nullptr, 0, &toTarget, 1);
        list.set_framebuffer(target.framebuffer.get());
        list.clear_color(0, {8 / 255.0f, 7 / 255.0f, 11 / 255.0f, 1.0f});
        kestroui::render_hook_draw(&list, target.framebuffer.get());
        std::unique_ptr<vorne::RenderBuffer> readback =
            vorne::test::record_texture_readback(*device_, list, *target.texture);
        submitter_->run();
        const std::vector<uint32_t> words = vorne::test::read_words(*readback, size_t(target.width) * target.height);
        Rml::Image image;
        image.dimensions = {target.width, target.height};
        for (uint32_t word : words) {
            image.pixels.insert(image.pixels.end(),
                                {Rml::byte(word >> 16), Rml::byte(word >> 8), Rml::byte(word), Rml::byte(word >> 24)});
        }
        return image;
    }

    // A context with two buttons; the second is its autofocus element.
    struct Buttons {
        ContextId context;
        kestroui::Button* first = nullptr;
        kestroui::Button* second = nullptr;
    };
    Buttons make_buttons(const char* first_text, const char* second_text) {
        Buttons made;
        made.context = kestroui::create_context();
        made.context.open();
        kestroui::Document* root = made.context.get_root_element();
        made.first =
            made.context.create_element<kestroui::Button>(root, std::string(first_text), kestroui::ButtonStyle::Primary, 48);
        made.second = made.context.create_element<kestroui::Button>(root, std::string(second_text),
                                                                    kestroui::ButtonStyle::Secondary, 48);
        made.context.set_autofocus_element(made.second);
        made.context.close();
        return made;
    }

    static kestroui::Element* focused(ContextId context) {
        context.open();
        kestroui::Element* element = context.get_focused_element();
        context.close();
        return element;
    }

    inline static bool video_ready_ = false;
    SDL_Window* window_ = nullptr;
    fs::path old_cwd_;
    velmoran_test::TempFolder folder_{"ui-frame"};
    testclock::ManualClock clock_;
    std::unique_ptr<vorne::test::Submitter> submitter_;
};

}  // namespace
