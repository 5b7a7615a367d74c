#pragma once
// SDL's joystick and controller subsystems under the dummy video driver, with
// virtual controllers of the test's making that record their rumble requests.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <vector>

namespace kestroinput::testing {

struct VirtualPad {
    SDL_GameController* controller = nullptr;
    SDL_Joystick* joystick = nullptr;
    int instance_id = -1;
    int rumble_answer = 0;                           // what the rumble callback answers
    std::vector<std::pair<Uint16, Uint16>> rumbles;  // {low, high} per call

    void press(SDL_GameControllerButton b, bool down = true) {
        SDL_JoystickSetVirtualButton(joystick, b, down ? 1 : 0);
        SDL_GameControllerUpdate();
    }
    // The event SDL sends when one of its buttons goes down.
    SDL_Event button_down(Uint8 b = SDL_CONTROLLER_BUTTON_A) const {
        SDL_Event e{};
        e.type = SDL_CONTROLLERBUTTONDOWN;
        e.cbutton.which = instance_id;
        e.cbutton.button = b;
        return e;
    }
    void axis(SDL_GameControllerAxis a, Sint16 v) {
        SDL_JoystickSetVirtualAxis(joystick, a, v);
        SDL_GameControllerUpdate();
    }
};

class SdlControllers {
public:
    SdlControllers() { EXPECT_EQ(SDL_Init(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError(); }
    ~SdlControllers() {
        for (auto& p : pads_) close(*p);
        SDL_Quit();
    }
    SdlControllers(const SdlControllers&) = delete;
    SdlControllers& operator=(const SdlControllers&) = delete;

    // Attaches a virtual controller with every controller button and axis and
    // opens it as a game controller.
    VirtualPad& attach(Uint16 vendor = 0x1234, Uint16 product = 0x5678, const char* name = "Virtual Pad") {
        auto pad = std::make_unique<VirtualPad>();
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.vendor_id = vendor;
        desc.product_id = product;
        desc.name = name;
        desc.userdata = pad.get();
        desc.Rumble = [](void* self, Uint16 low, Uint16 high) -> int {
            auto* p = static_cast<VirtualPad*>(self);
            p->rumbles.emplace_back(low, high);
            return p->rumble_answer;
        };
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        pad->controller = SDL_GameControllerOpen(index);
        EXPECT_NE(pad->controller, nullptr) << SDL_GetError();
        pad->joystick = SDL_GameControllerGetJoystick(pad->controller);
        pad->instance_id = SDL_JoystickInstanceID(pad->joystick);
        pads_.push_back(std::move(pad));
        return *pads_.back();
    }

    // Closes and detaches a pad.
    void close(VirtualPad& pad) {
        if (pad.controller == nullptr) return;
        const int instance = pad.instance_id;
        SDL_GameControllerClose(pad.controller);
        pad.controller = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == instance) SDL_JoystickDetachVirtual(i);
    }

private:
    std::vector<std::unique_ptr<VirtualPad>> pads_;
};

}  // namespace kestroinput::testing
