#include "input/hooks.h"

namespace kestroinput {

namespace {
InputHooks g_hooks{};
}  // namespace

void set_input_hooks(const InputHooks& hooks) { g_hooks = hooks; }
const InputHooks& input_hooks() { return g_hooks; }

}  // namespace kestroinput
