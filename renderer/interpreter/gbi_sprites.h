#pragma once
// The sprite microcodes' command sets (S2DEX, and S2DEX2 with the F3DEX2
// numbering): object rectangles and sprites, their texture loads, and the copy
// and scaled backgrounds. The algorithms take the object record at a byte
// offset of the RSP's current command record.
#include <cstdint>

#include "fixed_rect.h"

namespace Vexa {

class InterpreterState;

namespace GBI_S2DEX {
// A texture load of an object texture record, skipped when its status word
// already holds the record's value under its mask.
void loadObjectTexture(InterpreterState* state, uint32_t offset);
void drawObjectRectangle(InterpreterState* state, uint32_t offset, bool placedBySubMatrix);
void drawObjectSprite(InterpreterState* state, uint32_t offset);
// Paints the strip of a widened background that the game's image leaves bare.
void fillWidescreenStrip(InterpreterState* state, const FixedRect& fill);

void bg1Cycle(InterpreterState* state, const uint32_t*& command);
void bgCopy(InterpreterState* state, const uint32_t*& command);
void objRectangle(InterpreterState* state, const uint32_t*& command);
void objSprite(InterpreterState* state, const uint32_t*& command);
void objMoveMem(InterpreterState* state, const uint32_t*& command);
void setObjRenderMode(InterpreterState* state, const uint32_t*& command);
void objRectangleR(InterpreterState* state, const uint32_t*& command);
void moveWord(InterpreterState* state, const uint32_t*& command);
void objLoadTexture(InterpreterState* state, const uint32_t*& command);
void objLoadTextureSprite(InterpreterState* state, const uint32_t*& command);
void objLoadTextureRectangle(InterpreterState* state, const uint32_t*& command);
void objLoadTextureRectangleR(InterpreterState* state, const uint32_t*& command);
void textureRectangle(InterpreterState* state, const uint32_t*& command);
void taskStart(InterpreterState* state);
}  // namespace GBI_S2DEX

namespace GBI_S2DEX2 {
void moveWord(InterpreterState* state, const uint32_t*& command);
void textureRectangle(InterpreterState* state, const uint32_t*& command);
void taskStart(InterpreterState* state);
}  // namespace GBI_S2DEX2

}  // namespace Vexa
