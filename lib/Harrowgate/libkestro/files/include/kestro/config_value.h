#pragma once
// A setting's value, shared by the settings model and mod configs.
#include <cstdint>
#include <string>
#include <variant>

namespace kestro::config {

// The alternative's index matters (code switches on it): 0 no value, 1 an Enum
// choice's value, 2 a Number, 3 a String, 4 a Bool.
using ConfigValue = std::variant<std::monostate, std::uint32_t, double, std::string, bool>;

}  // namespace kestro::config
