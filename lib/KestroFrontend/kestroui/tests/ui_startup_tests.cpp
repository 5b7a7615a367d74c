// The UI's start-up and shutdown on the renderer's device (lavapipe, under the
// validation layer, with an SDL window under Xvfb), its file dialogs (a fake
// zenity on PATH), its event-attribute listeners and the SDL input translation.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <stdexcept>

#include "kestroui/program_config.h"
#include "kestroui/ui/base_style_sheet.h"
#include "kestroui/ui/sdl_system_interface.h"
#include "kestroui/ui/ui_state.h"
#include "tidewright/testing/manual_clock.h"
#include "uicore/context.h"
#include "uicore/core.h"
#include "uicore/element_document.h"
#include "uicore/factory.h"
#include "uicore/font_engine.h"
#include "uicore/software_render_interface.h"
#include "velmoran_test/files.h"
#include "vulkan_test_support.h"

namespace {

namespace fs = std::filesystem;

bool have_display() { return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr; }

// --- file dialogs --------------------------------------------------------------------

struct DialogCase {
    const char* name;
    const char* script;  // body of the fake zenity; null: no zenity on PATH
    bool multiple;
    bool ok;
    std::vector<std::string> paths;
};

class FileDialogTest : public testing::TestWithParam<DialogCase> {
protected:
    void SetUp() override {
        if (const char* path = std::getenv("PATH")) old_path_ = path;
        setenv("PATH", folder_.path().c_str(), 1);
    }
    void TearDown() override { setenv("PATH", old_path_.c_str(), 1); }

    velmoran_test::TempFolder folder_{"ui-dialog"};
    std::string old_path_;
};

TEST_P(FileDialogTest, CallsBackOnceWithTheChoice) {
    const DialogCase& c = GetParam();
    if (c.script != nullptr) {
        const fs::path script = folder_.path() / "zenity";
        std::ofstream(script) << "#!/bin/sh\n" << c.script << "\n";
        fs::permissions(script, fs::perms::owner_all);
    }
    int calls = 0;
    bool ok = !c.ok;
    std::vector<std::string> chosen;
    if (c.multiple) {
        kestroui::open_file_dialog_multiple([&](bool success, const std::list<fs::path>& paths) {
            calls++;
            ok = success;
            for (const fs::path& p : paths) chosen.push_back(p.string());
        });
    } else {
        kestroui::open_file_dialog([&](bool success, const fs::path& path) {
            calls++;
            ok = success;
            if (!path.empty()) chosen.push_back(path.string());
        });
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(chosen, c.paths);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, FileDialogTest,
    testing::Values(
        DialogCase{"chosen", "echo \"/home/player/My Roms/game.z64\"", false, true, {"/home/player/My Roms/game.z64"}},
        DialogCase{"several_in_order",
                   "[ \"$2\" = --multiple ] || exit 2\nprintf '/mods/b.zip\\n/mods/a|c.zip\\n'",
                   true,
                   true,
                   {"/mods/b.zip", "/mods/a|c.zip"}},
        DialogCase{"cancelled", "exit 1", false, false, {}}, DialogCase{"cancelled_multiple", "exit 1", true, false, {}},
        DialogCase{"failed", "echo /some/file; exit 5", false, false, {}},
        DialogCase{"no_zenity", nullptr, false, false, {}}, DialogCase{"no_zenity_multiple", nullptr, true, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AssetPath, IsRelativeToTheAssetsFolder) {
    EXPECT_EQ(kestroui::get_asset_path("Exo2.ttf"), fs::path("assets") / "Exo2.ttf");
    EXPECT_EQ(kestroui::get_asset_path("").string(), "assets/");
}

// --- event-attribute listeners -------------------------------------------------------

std::vector<std::string> g_handled;
void record_handler(const std::string& parameter, Rml::Event& event) {
    g_handled.push_back(parameter + "@" + event.GetType());
}

TEST(UiEventListenerInstancer, SharesListenersPerValueAndKeepsTheColon) {
    kestroui::UiEventListenerInstancer instancer;
    instancer.add_handler("press", record_handler);
    Rml::EventListener* first = instancer.InstanceEventListener("press:start:now", nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(instancer.InstanceEventListener("press:start:now", nullptr), first);
    Rml::EventListener* bare = instancer.InstanceEventListener("press", nullptr);
    ASSERT_NE(bare, nullptr);
    EXPECT_NE(bare, first);
    EXPECT_EQ(instancer.InstanceEventListener("unknown:x", nullptr), nullptr);
    EXPECT_EQ(instancer.InstanceEventListener("", nullptr), nullptr);

    // Through the UI core: two elements with one attribute value, one listener.
    Rml::SystemInterface system;
    Rml::SoftwareRenderInterface renderer({64, 64});
    Rml::SetSystemInterface(&system);
    Rml::SetRenderInterface(&renderer);
    Rml::Factory::RegisterEventListenerInstancer(&instancer);
    ASSERT_TRUE(Rml::Initialise());
    Rml::Context* context = Rml::CreateContext("main", {64, 64});
    Rml::ElementDocument* document = context->CreateDocument();
    document->SetInnerRML("<div id='a' onclick='press:start:now'/><div id='b' onclick='press:start:now'/>");
    g_handled.clear();
    document->GetElementById("a")->DispatchEvent("click", {});
    document->GetElementById("b")->DispatchEvent("click", {});
    EXPECT_EQ(g_handled, (std::vector<std::string>{":start:now@click", ":start:now@click"}));
    Rml::Shutdown();
    Rml::Factory::RegisterEventListenerInstancer(nullptr);
    Rml::SetSystemInterface(nullptr);
}

// --- SDL input translation -----------------------------------------------------------

TEST(SdlKeys, ConvertLikeTheKeyTable) {
    const std::pair<SDL_Keycode, int> rows[] = {
        {SDLK_SPACE, 1},        {SDLK_0, 2},           {SDLK_9, 11},
        {SDLK_a, 12},           {SDLK_z, 37},          {SDLK_SEMICOLON, 38},
        {SDLK_PLUS, 39},        {SDLK_COMMA, 40},      {SDLK_MINUS, 41},
        {SDLK_PERIOD, 42},      {SDLK_SLASH, 43},      {SDLK_BACKQUOTE, 44},
        {SDLK_LEFTBRACKET, 45}, {SDLK_BACKSLASH, 46},  {SDLK_RIGHTBRACKET, 47},
        {SDLK_QUOTEDBL, 48},    {SDLK_KP_0, 51},       {SDLK_KP_1, 52},
        {SDLK_KP_9, 60},        {SDLK_KP_ENTER, 61},   {SDLK_KP_MULTIPLY, 62},
        {SDLK_KP_PLUS, 63},     {SDLK_KP_MINUS, 65},   {SDLK_KP_PERIOD, 66},
        {SDLK_KP_DIVIDE, 67},   {SDLK_KP_EQUALS, 68},  {SDLK_BACKSPACE, 69},
        {SDLK_TAB, 70},         {SDLK_CLEAR, 71},      {SDLK_RETURN, 72},
        {SDLK_PAUSE, 73},       {SDLK_CAPSLOCK, 74},   {SDLK_ESCAPE, 81},
        {SDLK_PAGEUP, 86},      {SDLK_PAGEDOWN, 87},   {SDLK_END, 88},
        {SDLK_HOME, 89},        {SDLK_LEFT, 90},       {SDLK_UP, 91},
        {SDLK_RIGHT, 92},       {SDLK_DOWN, 93},       {SDLK_INSERT, 98},
        {SDLK_DELETE, 99},      {SDLK_HELP, 100},      {SDLK_F1, 107},
        {SDLK_F12, 118},        {SDLK_F13, 119},       {SDLK_F15, 121},
        {SDLK_F16, 0},          {SDLK_F17, 0},         {SDLK_NUMLOCKCLEAR, 131},
        {SDLK_SCROLLLOCK, 132}, {SDLK_LSHIFT, 138},    {SDLK_RSHIFT, 139},
        {SDLK_LCTRL, 140},      {SDLK_RCTRL, 141},     {SDLK_LALT, 142},
        {SDLK_RALT, 143},       {SDLK_LGUI, 175},      {SDLK_RGUI, 176},
        {SDLK_QUOTE, 0},        {SDLK_PRINTSCREEN, 0},
    };
    for (const auto& [sdl, rml] : rows) {
        EXPECT_EQ(int(kestroui::sdl_input::convert_key(sdl)), rml) << SDL_GetKeyName(sdl);
    }
}

// Events pushed into SDL's queue and polled back, then handed to a context.
class SdlTranslationTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        Rml::SetSystemInterface(&system_);
        Rml::SetRenderInterface(&renderer_);
        ASSERT_TRUE(Rml::Initialise());
        context_ = Rml::CreateContext("main", {200, 100});
        document_ = context_->CreateDocument();
        document_->SetInnerRML("<div id='box' style='display: block; width: 200px; height: 100px' tabindex='0'/>");
        document_->Show();
        box_ = document_->GetElementById("box");
        for (const char* type : {"keydown", "keyup", "textinput", "mousedown", "mouseup", "mousescroll"}) {
            box_->AddEventListener(type, &listener_);
        }
        box_->Focus();
        context_->Update();
    }
    void TearDown() override {
        Rml::Shutdown();
        Rml::SetSystemInterface(nullptr);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }

    // Pushes, polls and translates one event.
    void send(SDL_Event event) {
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        SDL_Event polled;
        while (SDL_PollEvent(&polled) == 1) {
            if (polled.type == event.type) kestroui::sdl_input::input_event_handler(context_, polled);
        }
    }

    struct Recorder : Rml::EventListener {
        void ProcessEvent(Rml::Event& event) override {
            std::string entry = event.GetType();
            if (event.GetType() == "keydown" || event.GetType() == "keyup")
                entry += ":" + std::to_string(event.GetParameter<int>("key_identifier", -1));
            if (event.GetType() == "textinput") entry += ":" + event.GetParameter<Rml::String>("text", "");
            if (event.GetType() == "mousedown" || event.GetType() == "mouseup")
                entry += ":" + std::to_string(event.GetParameter<int>("button", -1));
            if (event.GetType() == "mousescroll")
                entry += ":" + std::to_string(int(event.GetParameter<float>("wheel_delta_y", 0)));
            log.push_back(entry);
        }
        std::vector<std::string> log;
    };

    Rml::SystemInterface system_;
    Rml::SoftwareRenderInterface renderer_{Rml::Vector2i(200, 100)};
    Rml::Context* context_ = nullptr;
    Rml::ElementDocument* document_ = nullptr;
    Rml::Element* box_ = nullptr;
    Recorder listener_;
};

TEST_F(SdlTranslationTest, KeysTextMouseAndWheelReachTheContext) {
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = SDLK_RETURN;
    send(event);
    event.type = SDL_KEYUP;
    send(event);
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = SDLK_KP_ENTER;
    send(event);
    event = {};
    event.type = SDL_TEXTINPUT;
    std::strcpy(event.text.text, "é!");
    send(event);
    event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = 50;
    event.motion.y = 40;
    send(event);
    event = {};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_RIGHT;
    send(event);
    event.type = SDL_MOUSEBUTTONUP;
    send(event);
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_X1;
    send(event);
    event = {};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = 2;
    send(event);
    EXPECT_EQ(listener_.log,
              (std::vector<std::string>{"keydown:72", "textinput:\n", "keyup:72", "keydown:61", "textinput:\n",
                                        "textinput:é!", "mousedown:1", "mouseup:1", "mousedown:3", "mousescroll:-2"}));

    event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    event.window.data1 = 640;
    event.window.data2 = 360;
    send(event);
    EXPECT_EQ(context_->GetDimensions(), Rml::Vector2i(640, 360));
}

TEST(SystemInterfaceSdl, ElapsedTimeStartsAtTheFirstCall) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0);
    SDL_Delay(30);  // time the process has lived before does not count
    kestroui::SystemInterface_SDL system;
    const double first = system.GetElapsedTime();
    EXPECT_LT(first, 0.005);
    SDL_Delay(20);
    EXPECT_GE(system.GetElapsedTime(), 0.015);
    SDL_QuitSubSystem(SDL_INIT_TIMER);
}

// The UI's time (smooth scrolling, double clicks) is the program's clock: with
// a clock of its own a test decides how much time passes between two frames,
// however long they take to draw.
TEST(SystemInterfaceSdl, ElapsedTimeFollowsTheProgramsClock) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0);
    testclock::ScopedManualClock manual;
    manual.clock.set_now(5 * tidewright::kNsPerSecond);
    kestroui::SystemInterface_SDL system;
    EXPECT_EQ(system.GetElapsedTime(), 0.0);
    SDL_Delay(20);  // real time passing moves nothing
    EXPECT_EQ(system.GetElapsedTime(), 0.0);
    manual.clock.advance(250 * tidewright::kNsPerMs);
    EXPECT_DOUBLE_EQ(system.GetElapsedTime(), 0.25);
    manual.clock.advance(1500 * tidewright::kNsPerMs);
    EXPECT_DOUBLE_EQ(system.GetElapsedTime(), 1.75);
    SDL_QuitSubSystem(SDL_INIT_TIMER);
}

// --- the hooks on a real device and window -------------------------------------------

class UiHooksTest : public vorne::test::VulkanTest {
protected:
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
        window_ = SDL_CreateWindow("ui hooks test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1280, 720,
                                   SDL_WINDOW_VULKAN | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        kestroui::set_ui_window(window_);
        old_cwd_ = fs::current_path();
        fs::current_path(VELMORAN_SOURCE_DIR);  // the assets are read from there, never written
        kestroui::register_primary_font("Exo2.ttf", "Exo 2");
    }
    void TearDown() override {
        if (!have_display()) return;
        kestroui::render_hook_deinit();
        kestroui::set_ui_window(nullptr);
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        fs::current_path(old_cwd_);
        VulkanTest::TearDown();
    }

    static bool has_face(const char* family) {
        return Rml::GetFontEngineInterface()->GetFontFaceHandle(family, Rml::Style::FontStyle::Normal,
                                                                Rml::Style::FontWeight::Normal, 16) != 0;
    }

    static bool video_ready_;
    SDL_Window* window_ = nullptr;
    fs::path old_cwd_;
};
bool UiHooksTest::video_ready_ = false;

TEST_F(UiHooksTest, InitBringsTheUiUpAndDeinitTakesEverythingDown) {
    for (int round = 0; round < 2; round++) {
        kestroui::render_hook_init(interface_.get(), device_.get());
        kestroui::UiState* state = kestroui::get_ui_state();
        ASSERT_NE(state, nullptr);
        ASSERT_NE(state->rml_context, nullptr);
        EXPECT_EQ(Rml::GetContext("main"), state->rml_context);
        EXPECT_EQ(state->rml_context->GetDimensions(), Rml::Vector2i(1280, 720));
        EXPECT_TRUE(has_face("Noto Emoji"));
        EXPECT_TRUE(has_face("promptfont"));
        EXPECT_TRUE(has_face("Exo 2"));
        EXPECT_EQ(state->system_interface->GetWindow(), window_);
        EXPECT_NE(state->render_interface.get_rml_render_interface(), nullptr);
        // The asset sheet is in the styles of every document: <b> is bold.
        Rml::ElementDocument* document = state->rml_context->CreateDocument();
        document->SetInnerRML("<b id='b'>bold</b>");
        state->rml_context->Update();
        EXPECT_EQ(document->GetElementById("b")->GetComputedValues().font_weight(), Rml::Style::FontWeight::Bold);

        kestroui::render_hook_deinit();
        EXPECT_EQ(kestroui::get_ui_state(), nullptr);
        EXPECT_EQ(Rml::GetNumContexts(), 0);
        EXPECT_FALSE(Rml::IsInitialised());
    }
}

TEST_F(UiHooksTest, MissingPrimaryFontThrowsAfterTheOtherFaces) {
    kestroui::register_primary_font("", "");
    try {
        kestroui::render_hook_init(interface_.get(), device_.get());
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "No primary font was registered with kestroui::register_primary_font");
    }
    EXPECT_TRUE(has_face("Noto Emoji"));
    EXPECT_TRUE(has_face("promptfont"));
    // What came up goes down again.
    ASSERT_NE(kestroui::get_ui_state(), nullptr);
}

TEST_F(UiHooksTest, ImagesByName) {
    EXPECT_FALSE(kestroui::release_image("thumb"));  // no UI yet
    kestroui::render_hook_init(interface_.get(), device_.get());
    EXPECT_FALSE(kestroui::release_image("never-loaded"));
}

TEST_F(UiHooksTest, CursorsByName) {
    kestroui::SystemInterface_SDL system;
    system.SetMouseCursor("move");
    SDL_Cursor* move = SDL_GetCursor();
    system.SetMouseCursor("pointer");
    SDL_Cursor* pointer = SDL_GetCursor();
    EXPECT_NE(move, pointer);
    system.SetMouseCursor("rmlui-scroll-vertical");
    EXPECT_EQ(SDL_GetCursor(), move);
    system.SetMouseCursor("no-such-cursor");
    EXPECT_EQ(SDL_GetCursor(), move);
    system.SetMouseCursor("");
    EXPECT_NE(SDL_GetCursor(), move);
}

}  // namespace
