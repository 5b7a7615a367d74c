#pragma once
// Draw functions of the render kinds drawn through call records (kind byte 9):
// kind 2 is a model, whose record carries the model-view matrix in front of
// the call record and whose call loads it and runs the model's own routine;
// kinds 4 and 6 hand the graphics library a function and an argument that
// object-type code supplies. Each fills the record of the object's frame slot
// in the current bank's pool and answers it, or 0.
#include "game/entry.h"

namespace game::objects {

// A model's draw record (88 bytes): its 64-byte fixed-point matrix, then
// the call record (the graphics library's callback item).
inline constexpr u32 kModelRecordSize = 88;
inline constexpr u32 kModelRecordCallOffset = 0x40;

inline constexpr u8 kModelKind = 2;
inline constexpr u8 kCallKindChecked = 4;
inline constexpr u8 kCallKind = 6;
// The render modes the call records pass (the byte the graphics library reads).
inline constexpr u16 kCallModeChecked = 136;
inline constexpr u16 kCallModePlain = 2;
// G_MTX: load the 64-byte matrix into the model-view slot, no push.
inline constexpr u32 kLoadModelViewMatrix = 0x01020040u;
inline constexpr u32 kPhysicalAddressMask = 0x1FFFFFFFu;

// A kind-4 record must be a cached address inside the console's memory.
inline constexpr GuestAddr kCallRecordCheckFile = 0x800B0D30u;
inline constexpr s32 kCallRecordCheckLine = 897;

#define GAME_OBJECTS_MODEL_DRAWS_FUNCTIONS(X)                        \
    X(8005E598, 0x88, model_record_draw, void(GuestAddr, GuestAddr)) \
    X(8005E620, 0x200, draw_model, GuestAddr(GuestAddr))             \
    X(8005EA4C, 0xEC, draw_call_checked, GuestAddr(GuestAddr))       \
    X(8005EB38, 0x80, draw_call, GuestAddr(GuestAddr))
GAME_OBJECTS_MODEL_DRAWS_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::objects
