#pragma once
// Per-thread stack of saved register contexts for the mod hook runner: it
// pushes a copy of the caller's context before running a slot's hooks and
// restores from it after each hook.
#include <vector>

#include "kestro/cpu_context.h"

namespace kestro {

// The calling thread's stack; created holding one zeroed context.
std::vector<GuestCpuContext>& hook_context_stack();

}  // namespace kestro
