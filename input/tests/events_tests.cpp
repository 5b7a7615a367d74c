// The main thread's events through SDL's own queue: shortcuts, quitting,
// binding scans for the keyboard and controllers, hot-plug, drops and the
// mod menu's one update. Controllers are SDL virtual joysticks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/controller_identity.h"
#include "input/controllers.h"
#include "input/events.h"
#include "input/hooks.h"
#include "input/players.h"
#include "input/profiles.h"
#include "kestro/runtime_state.h"
#include "sdl_controllers.h"

namespace kestroinput {
namespace {

constexpr std::int32_t kController = 0, kKeyboard = 1;

std::vector<std::string> g_log;
std::vector<SDL_Event> g_queued;
std::vector<std::filesystem::path> g_dropped;
bool g_ui_takes_input = false;

struct EventsTest : ::testing::Test {
    testing::SdlControllers sdl;

    EventsTest() {
        g_log.clear();
        g_queued.clear();
        g_ui_takes_input = false;
        EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
        InputHooks hooks{};
        hooks.queue_event = [](const SDL_Event& e) { g_queued.push_back(e); };
        hooks.toggle_window_mode = [] { g_log.push_back("toggle window"); };
        hooks.open_quit_game_prompt = [] { g_log.push_back("quit prompt"); };
        hooks.reset_focus_after_device_change = [] { g_log.push_back("reset focus"); };
        hooks.close_assign_players_modal = [] { g_log.push_back("close modal"); };
        hooks.queue_mod_menu_update = [] { g_log.push_back("mod menu update"); };
        hooks.drop_files = [](const std::vector<std::filesystem::path>& files) { g_dropped = files; };
        hooks.is_context_capturing_input = [] { return g_ui_takes_input; };
        set_input_hooks(hooks);
        set_single_player_only(true);
        create_builtin_profiles();
        for (std::uint32_t i = 0; i < kGameInputCount; ++i) {
            reset_input_bindings(0, kKeyboard, static_cast<GameInput>(i));
            reset_input_bindings(1, kController, static_cast<GameInput>(i));
        }
        pump_sdl_events();  // whatever SDL queued at start
        g_queued.clear();
    }

    static void push(SDL_Event e) { SDL_PushEvent(&e); }
    static void key(SDL_Scancode scancode, Uint16 mod = 0, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = scancode;
        e.key.keysym.mod = mod;
        e.key.repeat = repeat;
        push(e);
    }
    static void button(const testing::VirtualPad& p, Uint8 b) { push(p.button_down(b)); }
    static void axis(std::int32_t which, Uint8 a, Sint16 v) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.which = which;
        e.caxis.axis = a;
        e.caxis.value = v;
        push(e);
    }
    static std::vector<Uint32> queued_types() {
        std::vector<Uint32> out;
        for (const SDL_Event& e : g_queued) out.push_back(e.type);
        g_queued.clear();
        return out;
    }
    static InputBinding slot0(int profile, GameInput input) { return get_binding_slot(profile, input, 0); }
};

TEST_F(EventsTest, AQuitBeforeAnyGameStartedQuitsAndNothingMoreIsHandled) {
    cancel_player_assignment();  // a close is pending for the assignment handler
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    key(SDL_SCANCODE_A);
    pump_sdl_events();
    EXPECT_NE(kestro::runtime_state().exit_flag.load() & 1, 0) << "the runtime was asked to quit";
    // The runtime counts a quit before any start as started, so the pump's
    // one mod-menu update follows; no prompt, and not the assignment handler.
    EXPECT_EQ(g_log, std::vector<std::string>{"mod menu update"});
    EXPECT_TRUE(g_queued.empty()) << "the key after the quit is not handled";
    key(SDL_SCANCODE_B);
    pump_sdl_events();
    EXPECT_TRUE(g_queued.empty());
    EXPECT_EQ(g_log.size(), 1u);
}

TEST_F(EventsTest, F11IsForwardedAndAltReturnIsNot) {
    key(SDL_SCANCODE_F11);
    key(SDL_SCANCODE_RETURN, KMOD_LALT);
    key(SDL_SCANCODE_RETURN, KMOD_RALT);
    key(SDL_SCANCODE_RETURN);
    pump_sdl_events();
    EXPECT_EQ(g_log, (std::vector<std::string>{"toggle window", "toggle window", "toggle window"}));
    ASSERT_EQ(g_queued.size(), 2u);
    EXPECT_EQ(g_queued[0].key.keysym.scancode, SDL_SCANCODE_F11);
    EXPECT_EQ(g_queued[1].key.keysym.scancode, SDL_SCANCODE_RETURN);
}

TEST_F(EventsTest, KeyboardScansCaptureKeysEscapeCancelsAndButtonsAreIgnored) {
    testing::VirtualPad& pad = sdl.attach();
    pump_sdl_events();
    g_queued.clear();
    start_binding_scan(0, GameInput::B, 1, kKeyboard);
    EXPECT_TRUE(is_capturing_input());
    button(pad, 0);
    pump_sdl_events();
    EXPECT_TRUE(is_binding_scan_active()) << "a button does not end a keyboard scan";
    key(SDL_SCANCODE_F11);
    pump_sdl_events();
    EXPECT_FALSE(is_binding_scan_active());
    EXPECT_EQ(get_binding_slot(0, GameInput::B, 1), (InputBinding{1, 68}));
    EXPECT_EQ(g_log, std::vector<std::string>{"toggle window"});
    EXPECT_TRUE(queued_types().empty()) << "neither the button nor the captured key reach the UI";

    start_binding_scan(0, GameInput::B, 0, kKeyboard);
    key(SDL_SCANCODE_ESCAPE);
    key(SDL_SCANCODE_Q);  // after the scan ended, in the same pump: not for the UI either
    pump_sdl_events();
    EXPECT_FALSE(is_binding_scan_active());
    EXPECT_EQ(slot0(0, GameInput::B), (InputBinding{1, 225})) << "cancelled: nothing captured";
    EXPECT_TRUE(queued_types().empty());
    EXPECT_FALSE(binding_scan_just_ended()) << "cleared at the end of the pump";
    key(SDL_SCANCODE_Q);
    pump_sdl_events();
    EXPECT_EQ(queued_types(), std::vector<Uint32>{SDL_KEYDOWN});
}

TEST_F(EventsTest, ControllerScansForMenuInputsIgnoreTheDPadAndAxes) {
    testing::VirtualPad& pad = sdl.attach();
    pump_sdl_events();
    g_queued.clear();
    start_binding_scan(0, GameInput::ACCEPT_MENU, 0, kController);
    for (Uint8 dpad = SDL_CONTROLLER_BUTTON_DPAD_UP; dpad <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT; ++dpad) button(pad, dpad);
    axis(pad.instance_id, SDL_CONTROLLER_AXIS_LEFTX, -30000);
    pump_sdl_events();
    EXPECT_TRUE(is_binding_scan_active());
    button(pad, SDL_CONTROLLER_BUTTON_A);
    pump_sdl_events();
    EXPECT_FALSE(is_binding_scan_active());
    EXPECT_EQ(slot0(1, GameInput::ACCEPT_MENU), (InputBinding{3, 0}));
    EXPECT_TRUE(queued_types().empty());

    start_binding_scan(0, GameInput::A, 1, kController);
    axis(pad.instance_id, SDL_CONTROLLER_AXIS_LEFTX, -16000);  // not past half
    pump_sdl_events();
    EXPECT_TRUE(is_binding_scan_active());
    axis(pad.instance_id, SDL_CONTROLLER_AXIS_LEFTX, -20000);
    pump_sdl_events();
    EXPECT_EQ(get_binding_slot(1, GameInput::A, 1), (InputBinding{4, -1}));
    ASSERT_EQ(g_queued.size(), 1u);
    EXPECT_EQ(g_queued[0].type, SDL_USEREVENT);
    EXPECT_EQ(g_queued[0].user.code, 0);
}

// A controller scan is cancelled by a button bound to TOGGLE_MENU in the
// controller profile the UI checks, not by a keyboard binding's number.
TEST_F(EventsTest, TheControllersToggleMenuButtonCancelsItsScan) {
    testing::VirtualPad& pad = sdl.attach();
    pump_sdl_events();
    g_queued.clear();
    start_binding_scan(0, GameInput::L, 0, kController);
    button(pad, SDL_CONTROLLER_BUTTON_BACK);
    pump_sdl_events();
    EXPECT_FALSE(is_binding_scan_active());
    EXPECT_EQ(slot0(1, GameInput::L), (InputBinding{3, 9})) << "Back cancels, as Escape does";

    set_binding_slot(0, GameInput::TOGGLE_MENU, 0, {1, SDL_SCANCODE_A});  // scancode 4, Back's number
    set_binding_slot(1, GameInput::TOGGLE_MENU, 0, {3, SDL_CONTROLLER_BUTTON_GUIDE});
    start_binding_scan(0, GameInput::L, 0, kController);
    button(pad, SDL_CONTROLLER_BUTTON_BACK);
    pump_sdl_events();
    EXPECT_EQ(slot0(1, GameInput::L), (InputBinding{3, 4})) << "the key A does not cancel";
    start_binding_scan(0, GameInput::L, 0, kController);
    button(pad, SDL_CONTROLLER_BUTTON_GUIDE);
    pump_sdl_events();
    EXPECT_FALSE(is_binding_scan_active());
    EXPECT_EQ(slot0(1, GameInput::L), (InputBinding{3, 4}));
}

TEST_F(EventsTest, InMultiPlayerModeOnlyTheScannedPlayersControllerIsCaptured) {
    set_single_player_only(false);
    testing::VirtualPad& mine = sdl.attach(0x1111, 0x0001);
    testing::VirtualPad& other = sdl.attach(0x2222, 0x0002);
    pump_sdl_events();
    start_player_assignment();
    button(mine, SDL_CONTROLLER_BUTTON_A);
    pump_sdl_events();
    confirm_player_assignment();
    const int profile = get_player_profile(0, kController);
    ASSERT_GE(profile, 2) << "the device profile of the remembered controller";
    g_queued.clear();
    start_binding_scan(0, GameInput::R, 0, kController);
    button(other, SDL_CONTROLLER_BUTTON_Y);
    pump_sdl_events();
    EXPECT_TRUE(is_binding_scan_active());
    EXPECT_TRUE(queued_types().empty()) << "the UI does not get it either";
    button(mine, SDL_CONTROLLER_BUTTON_Y);
    pump_sdl_events();
    EXPECT_EQ(slot0(profile, GameInput::R), (InputBinding{3, SDL_CONTROLLER_BUTTON_Y}));
}

TEST_F(EventsTest, RepeatsCountOnlyWhileTheUiTakesInput) {
    start_binding_scan(0, GameInput::Z, 0, kKeyboard);
    key(SDL_SCANCODE_X, 0, 1);
    pump_sdl_events();
    EXPECT_TRUE(is_binding_scan_active()) << "a repeat is not captured";
    cancel_binding_scan();
    pump_sdl_events();
    key(SDL_SCANCODE_X, 0, 1);
    pump_sdl_events();
    EXPECT_TRUE(g_queued.empty()) << "nor forwarded";
    g_ui_takes_input = true;
    key(SDL_SCANCODE_X, 0, 1);
    pump_sdl_events();
    EXPECT_EQ(queued_types(), std::vector<Uint32>{SDL_KEYDOWN});
    start_binding_scan(0, GameInput::Z, 0, kKeyboard);
    key(SDL_SCANCODE_X, 0, 1);
    pump_sdl_events();
    EXPECT_EQ(slot0(0, GameInput::Z), (InputBinding{1, SDL_SCANCODE_X}));
}

TEST_F(EventsTest, HotPlugPrintsRegistersAndDefersUnrememberedControllersOnce) {
    ::testing::internal::CaptureStdout();
    testing::VirtualPad& a = sdl.attach(0x3333, 0x0001, "Same");
    sdl.attach(0x3333, 0x0001, "Same");
    testing::VirtualPad& c = sdl.attach(0x4444, 0x0002, "Other");
    pump_sdl_events();
    const int removed = a.instance_id;
    SDL_Event e{};
    e.type = SDL_CONTROLLERDEVICEREMOVED;
    e.cdevice.which = removed;
    push(e);
    pump_sdl_events();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Controller added: 0\n  Instance ID: "), std::string::npos) << out;
    EXPECT_NE(out.find("  Path: "), std::string::npos) << out;
    EXPECT_NE(out.find("Controller added: 2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Controller removed: " + std::to_string(removed) + "\n"), std::string::npos) << out;
    EXPECT_EQ(get_controller_handle(removed), nullptr);
    EXPECT_NE(get_controller_handle(c.instance_id), nullptr);
    EXPECT_EQ(deferred_controllers().size(), 2u) << "the same model once";
    EXPECT_TRUE(remembered_controllers().empty());
    set_single_player_only(false);
    EXPECT_EQ(remembered_controllers().size(), 2u);
}

TEST_F(EventsTest, DroppedFilesGoToTheUiAtTheEndOfTheDrop) {
    SDL_Event e{};
    e.type = SDL_DROPBEGIN;
    push(e);
    for (const char* name : {"/tmp/mod one.nkm", "/tmp/pack \xC3\xA9.vtz"}) {
        e.type = SDL_DROPFILE;
        e.drop.file = SDL_strdup(name);
        push(e);
    }
    e.type = SDL_DROPCOMPLETE;
    e.drop.file = nullptr;
    push(e);
    pump_sdl_events();
    EXPECT_EQ(g_dropped, (std::vector<std::filesystem::path>{"/tmp/mod one.nkm", "/tmp/pack \xC3\xA9.vtz"}));
    EXPECT_TRUE(g_queued.empty());
}

TEST_F(EventsTest, TheModMenuIsUpdatedOnceAfterAGameStarted) {
    pump_sdl_events();
    EXPECT_TRUE(g_log.empty());
    kestro::runtime_state().start_state.store(1);
    pump_sdl_events();
    pump_sdl_events();
    EXPECT_EQ(g_log, std::vector<std::string>{"mod menu update"});
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    pump_sdl_events();
    EXPECT_EQ(g_log, (std::vector<std::string>{"mod menu update", "quit prompt", "reset focus"}));
}

}  // namespace
}  // namespace kestroinput
