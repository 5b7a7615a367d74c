#include "tidewright/testing/fake_input.h"

namespace fakeinput {

namespace {

void poll_input() { ++state().polls; }

bool get_n64_input(std::uint32_t controller, std::uint16_t* buttons, float* x, float* y) {
    if (controller >= state().pads.size()) return false;
    const Pad& pad = state().pads[controller];
    if (!pad.has_data) return false;
    *buttons = pad.buttons;
    *x = pad.x;
    *y = pad.y;
    return true;
}

void set_rumble(std::uint32_t controller, bool on) { state().rumble.emplace_back(controller, on); }

std::uint64_t get_connected_device_info(std::uint32_t controller) {
    return controller < state().device_info.size() ? state().device_info[controller] : 0;
}

}  // namespace

State& state() {
    static State s;
    return s;
}

void reset() { state() = State{}; }

tidewright::InputCallbacks callbacks() { return {poll_input, get_n64_input, set_rumble, get_connected_device_info}; }

}  // namespace fakeinput
