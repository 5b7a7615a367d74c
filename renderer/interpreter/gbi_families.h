#pragma once
// The command sets of the microcode families: the RDP commands every family
// shares, the families numbered like F3D (F3D, three F3D builds of their own,
// F3DEX), those numbered like F3DEX2 (F3DEX2, F3DZEX2, L3DEX2) and the sprite
// families (S2DEX, S2DEX2). The handlers named here are shared between them.
#include <array>
#include <cstdint>

#include "gbi.h"
#include "gbi_catalog.h"

namespace Vexa {

namespace GBI_RDP {
void textureRectangle(InterpreterState* state, const uint32_t*& command);
}  // namespace GBI_RDP
namespace GBI_F3D {
void setup(GBI& gbi);
void displayList(InterpreterState* state, const uint32_t*& command);
void endDisplayList(InterpreterState* state, const uint32_t*& command);
void rdpHalf1(InterpreterState* state, const uint32_t*& command);
void rdpHalf2(InterpreterState* state, const uint32_t*& command);
void setOtherModeL(InterpreterState* state, const uint32_t*& command);
void setOtherModeH(InterpreterState* state, const uint32_t*& command);
void moveWord(InterpreterState* state, const uint32_t*& command);
void setTextureImage(InterpreterState* state, const uint32_t*& command);
void setDepthImage(InterpreterState* state, const uint32_t*& command);
void setColorImage(InterpreterState* state, const uint32_t*& command);
}  // namespace GBI_F3D
namespace GBI_Family3 {
void setup(GBI& gbi);
}  // namespace GBI_Family3
namespace GBI_Family4 {
void setup(GBI& gbi);
}  // namespace GBI_Family4
namespace GBI_Family5 {
void setup(GBI& gbi);
}  // namespace GBI_Family5
namespace GBI_F3DEX {
void setup(GBI& gbi);
void loadMicrocode(InterpreterState* state, const uint32_t*& command);
}  // namespace GBI_F3DEX
namespace GBI_F3DEX2 {
void setup(GBI& gbi);
void moveWord(InterpreterState* state, const uint32_t*& command);
// The list, RDP-half, other-mode and image commands and the constants that
// every family of this numbering shares.
void setupListCommands(GBI& gbi);
}  // namespace GBI_F3DEX2
namespace GBI_F3DZEX2 {
void setup(GBI& gbi);
}  // namespace GBI_F3DZEX2
namespace GBI_L3DEX2 {
void setup(GBI& gbi);
}  // namespace GBI_L3DEX2
namespace GBI_S2DEX {
void setup(GBI& gbi);
}  // namespace GBI_S2DEX
namespace GBI_S2DEX2 {
void setup(GBI& gbi);
}  // namespace GBI_S2DEX2

}  // namespace Vexa
