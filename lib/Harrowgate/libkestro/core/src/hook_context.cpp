#include "kestro/hook_context.h"

namespace kestro {

std::vector<GuestCpuContext>& hook_context_stack() {
    thread_local std::vector<GuestCpuContext> stack(1);  // value-initialised: all zero
    return stack;
}

}  // namespace kestro
