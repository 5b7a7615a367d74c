// The input model under the program's threads at once: a game thread reading
// pads, the VI thread's rumble, the UI confirming assignments and the main
// thread plugging controllers in and out. Meant for the ThreadSanitizer build.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "input/controllers.h"
#include "input/hooks.h"
#include "input/players.h"
#include "input/profiles.h"
#include "input/rumble.h"
#include "sdl_controllers.h"

namespace kestroinput {
namespace {

TEST(InputThreads, ReadsRumbleAssignmentsAndHotPlugRunTogether) {
    testing::SdlControllers sdl;
    InputHooks hooks{};
    hooks.has_rumble_strength = [] { return true; };
    hooks.get_rumble_strength = [] { return 100.0; };
    set_input_hooks(hooks);
    create_builtin_profiles();
    for (std::uint32_t i = 0; i < kGameInputCount; ++i)
        reset_input_bindings(get_default_controller_profile(), 0, static_cast<GameInput>(i));
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};

    std::thread game([&] {
        while (!done.load()) {
            poll_input();
            for (std::int32_t channel = 0; channel < 4; ++channel) {
                std::uint16_t buttons;
                float x, y;
                EXPECT_TRUE(get_n64_input(channel, &buttons, &x, &y));
                EXPECT_LE(x, 1.0f);
                set_rumble(channel, (reads.load() & 1) != 0);
            }
            ++reads;
        }
    });
    std::thread vi([&] {
        while (!done.load()) update_rumble();
    });
    std::thread ui([&] {
        for (int k = 0; !done.load(); ++k) {
            start_player_assignment();
            for (int i = 0; i <= k % 3; ++i) claim_keyboard_slot();
            confirm_player_assignment();
            set_single_player_only(k % 2 == 0);
            (void)get_player_slot_kind(k % 4, false);
        }
    });

    for (int round = 0; round < 40; ++round) {
        testing::VirtualPad& pad = sdl.attach(0x1000, static_cast<Uint16>(round % 5), "Hot Plug");
        register_controller(pad.instance_id, pad.controller);
        note_controller_added(get_controller_identity(pad.controller));
        pad.press(SDL_CONTROLLER_BUTTON_A);
        std::this_thread::yield();
        unregister_controller(pad.instance_id);
        sdl.close(pad);
    }
    while (reads.load() < 50) std::this_thread::yield();
    done.store(true);
    game.join();
    vi.join();
    ui.join();
    EXPECT_GE(remembered_controllers().size() + deferred_controllers().size(), 1u);
}

}  // namespace
}  // namespace kestroinput
