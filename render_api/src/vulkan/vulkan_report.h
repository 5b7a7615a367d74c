#pragma once
#include <cstdio>

#include <volk.h>

namespace vorne {

// A failed API call leaves one line on stderr: the call's name and its result code.
inline void report_failure(const char* call, VkResult result) {
    std::fprintf(stderr, "%s failed with error code 0x%X.\n", call, static_cast<unsigned>(result));
}

// Writes a diagnostic line to stderr as given.
inline void report_message(const char* message) { std::fputs(message, stderr); }

}  // namespace vorne
