#pragma once
// The message of the std::runtime_error a call throws, for tests of error texts.
#include <stdexcept>
#include <string>

namespace velmoran_test {

// The exception's message, or "no exception" when the call returns.
template <typename Call>
std::string runtime_error_of(Call&& call) {
    try {
        call();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no exception";
}

}  // namespace velmoran_test
