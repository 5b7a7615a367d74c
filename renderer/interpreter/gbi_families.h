#pragma once
// The command sets of the microcode families: the RDP commands every family
// shares, the families numbered like F3D (F3D, three F3D builds of their own,
// F3DEX) and those numbered like F3DEX2 (F3DEX2, F3DZEX2, L3DEX2).
#include <array>

#include "gbi.h"
#include "gbi_catalog.h"

namespace Vexa {

namespace GBI_F3D {
void setup(GBI& gbi);
} // namespace GBI_F3D
namespace GBI_Family3 {
void setup(GBI& gbi);
} // namespace GBI_Family3
namespace GBI_Family4 {
void setup(GBI& gbi);
} // namespace GBI_Family4
namespace GBI_Family5 {
void setup(GBI& gbi);
} // namespace GBI_Family5
namespace GBI_F3DEX {
void setup(GBI& gbi);
} // namespace GBI_F3DEX
namespace GBI_F3DEX2 {
void setup(GBI& gbi);
} // namespace GBI_F3DEX2
namespace GBI_F3DZEX2 {
void setup(GBI& gbi);
} // namespace GBI_F3DZEX2
namespace GBI_L3DEX2 {
void setup(GBI& gbi);
} // namespace GBI_L3DEX2

} // namespace Vexa
