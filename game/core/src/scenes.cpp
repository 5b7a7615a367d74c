// The screen image and the rumble stop of a scene change.
#include "game/core/scenes.h"

#include "game/core/controller.h"
#include "game/core/fault.h"
#include "game/core/heap.h"
#include "game/core/main_loop.h"

namespace game::core {

static void alloc_screen_image(Guest& g) {
    if (g.get(var::screen_image_block) != 0) return;
    const GuestAddr block = g.call(fn::heap_alloc_low, kScreenImageBytes);
    g.set(var::screen_image_block, block);
    if (block == 0) {
        g.call(fn::game_assert_fail, kScreenImageFile, kScreenImageLine);
        return;
    }
    g.get(kGameState).set_screen_image((block + kScreenImageAlign - 1) & ~(kScreenImageAlign - 1));
}
GAME_ENTRY(800683A4, alloc_screen_image)

static void forget_screen_image(Guest& g) {
    g.set(var::screen_image_block, 0u);
    g.get(kGameState).set_screen_image(0);
    g.get(kGameState).set_frame_image(0);
}
GAME_ENTRY(80068418, forget_screen_image)

static void free_screen_image(Guest& g) {
    if (g.get(var::screen_image_block) == 0) return;
    g.call(fn::heap_free, g.get(var::screen_image_block));
    g.call(fn::forget_screen_image);
}
GAME_ENTRY(80068438, free_screen_image)

// Port 1's rumble request ends at once, and the manager stops every motor.
static void rumble_stop_port0(Guest& g) {
    g.get(kRumbleLevel).set_port(0, 0);
    g.get(kRumbleHold).set_port(0, 0);
    g.get(kRumbleDecay).set_port(0, 1);
    g.call(fn::rumble_stop_request, kControllerManager);
}
GAME_ENTRY(8006915C, rumble_stop_port0)

} // namespace game::core
