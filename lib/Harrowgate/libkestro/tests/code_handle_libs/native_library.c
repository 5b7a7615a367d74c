/* A native library a mod's manifest lists: its exports are functions other
   mods import. */
#include <stdint.h>

#define EXPORT __attribute__((visibility("default")))

typedef struct {
    uint64_t r[32];
} Context;

EXPORT int32_t kestro_api_version = 1;

#ifdef NATIVE_DECLARE_HELPER
int tool_helper_value(void);
#endif

#define TOOL(name, value)                                        \
    EXPORT void name(uint8_t* rdram, Context* ctx) {             \
        (void)rdram;                                             \
        ctx->r[2] = value;                                       \
    }
TOOL(NATIVE_EXPORT, NATIVE_VALUE)
TOOL(shared_tool, NATIVE_VALUE + 100)
