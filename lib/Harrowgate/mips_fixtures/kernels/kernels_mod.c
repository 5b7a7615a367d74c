// What makes the kernels a mod: a call into another mod, an event it raises,
// a call into a game function, a callback, a replacement and a hook.
#include "kernels.h"

// Bound at load time: an import of the dependency "dep_mod", the mod's own
// event, and a function of a game section.
extern int dep_add(int a, int b);
extern void kernel_event(int value);
extern int game_func(int a);

int k_use_import(int a, int b) { return dep_add(a, b) + 1; }
void k_raise(int v) { kernel_event(v * 2); }
int k_call_game(int a) { return game_func(a) + game_func(a + 1); }
void k_on_ready(void) { kernel_event(1); }
int k_replacement(int a) { return a * 7; }
void k_hook(void) {}
