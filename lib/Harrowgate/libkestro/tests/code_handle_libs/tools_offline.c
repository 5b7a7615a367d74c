/* A mod's code as a library translated ahead of time, in the variants the
   code-handle tests need. Its functions add the loaded address of the mod's
   section 0 and the base event index to a0, so a test sees the runtime's
   wiring through them. */
#include <stdint.h>

#define EXPORT __attribute__((visibility("default")))

typedef struct {
    uint64_t r[32];
} Context;
typedef void Func(uint8_t* rdram, Context* ctx);

#ifndef TOOLS_NO_VERSION
EXPORT int32_t kestro_api_version = TOOLS_API_VERSION;
#endif

EXPORT Func* imported_funcs[4];
EXPORT Func* reference_symbol_funcs[4];
EXPORT uint32_t base_event_index;
EXPORT void (*kestro_trigger_event)(uint8_t*, Context*, uint32_t);
EXPORT Func* (*get_function)(uint32_t);
EXPORT void (*cop0_status_write)(Context*, uint64_t);
EXPORT uint64_t (*cop0_status_read)(Context*);
EXPORT void (*switch_error)(const char*, uint32_t, uint32_t);
EXPORT void (*do_break)(uint32_t);
EXPORT uint32_t* reference_section_addresses;
#ifndef TOOLS_NO_SECTION_ADDRESSES
EXPORT uint32_t section_addresses[2];
#define SECTION0 section_addresses[0]
#else
#define SECTION0 0
#endif

/* Function 0 is exported by the name "tool_add"; the others go by index. */
EXPORT void tool_add(uint8_t* rdram, Context* ctx) {
    (void)rdram;
    ctx->r[2] = ctx->r[4] + ctx->r[5];
}

#define PLAIN(n)                                                     \
    EXPORT void mod_func_##n(uint8_t* rdram, Context* ctx) {         \
        (void)rdram;                                                 \
        ctx->r[2] = ctx->r[4] + n + SECTION0 + base_event_index;     \
    }
PLAIN(1)
PLAIN(2)
PLAIN(3)
PLAIN(4)
PLAIN(5)
PLAIN(6)
PLAIN(7)
PLAIN(8)
PLAIN(9)
PLAIN(10)
PLAIN(11)
#ifndef TOOLS_NO_FUNC_12
PLAIN(12)
#endif
