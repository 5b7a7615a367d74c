#include "game/native_hooks.h"

namespace game {

namespace {
// Written once before the runtime starts its threads, which orders it before
// every read on a game thread.
NativeHooks g_hooks;
}  // namespace

void set_native_hooks(const NativeHooks& hooks) { g_hooks = hooks; }
const NativeHooks& native_hooks() { return g_hooks; }

}  // namespace game
