#pragma once
// A stand-in for the port's input layer: four controllers whose presence,
// accessories, buttons and sticks a test sets, and a record of what the
// runtime asked of it.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "tidewright/input_callbacks.h"

namespace fakeinput {

struct Pad {
    bool has_data = false;
    std::uint16_t buttons = 0;
    float x = 0.0f;
    float y = 0.0f;
};

struct State {
    std::array<std::uint64_t, 4> device_info{};  // as get_connected_device_info answers
    std::array<Pad, 4> pads{};
    int polls = 0;
    std::vector<std::pair<std::uint32_t, bool>> rumble;  // every set_rumble call, in order
};

// The shared state behind the callbacks; reset() empties it.
State& state();
void reset();

// All four callbacks over state().
tidewright::InputCallbacks callbacks();

}  // namespace fakeinput
