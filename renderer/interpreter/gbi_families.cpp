#include "gbi_families.h"

#include "display_list_interpreter.h"
#include "gbi_commands.h"
#include "interpreter_state.h"
#include "rdp.h"
#include "rsp.h"

namespace Vexa {

namespace {

// The host pointer one command before the guest list at `address`, for the
// walk to step onto.
const uint32_t* jumpTarget(InterpreterState* state, uint32_t address) {
    return reinterpret_cast<const uint32_t*>(state->rdram.base() + state->rsp->fromSegmentedMasked(address)) - 2;
}

}  // namespace

namespace GBI_RDP {

void noOp(InterpreterState*, const uint32_t*&) {}

void textureRectangleCommon(InterpreterState* state, const uint32_t*& command, bool flip) {
    const uint32_t w0 = command[0];
    const uint32_t w1 = command[1];
    // A rectangle whose two following commands leave guest memory ends the list there.
    if (!followingCommandsInside(state, command, 2)) {
        command += 4;
        return;
    }
    const uint32_t coordinates = command[3];
    const uint32_t steps = command[5];
    command += 4;
    state->rdp->texRect(static_cast<int32_t>(field(w1, 12, 12)), static_cast<int32_t>(field(w1, 0, 12)),
                        static_cast<int32_t>(field(w0, 12, 12)), static_cast<int32_t>(field(w0, 0, 12)),
                        static_cast<uint8_t>(field(w1, 24, 3)), static_cast<int16_t>(coordinates >> 16),
                        static_cast<int16_t>(coordinates & 0xFFFF), static_cast<int16_t>(steps >> 16),
                        static_cast<int16_t>(steps & 0xFFFF), flip);
}
void textureRectangle(InterpreterState* state, const uint32_t*& command) { textureRectangleCommon(state, command, false); }
void textureRectangleFlip(InterpreterState* state, const uint32_t*& command) {
    textureRectangleCommon(state, command, true);
}
void fullSync(InterpreterState* state, const uint32_t*&) {
    state->fullSync();
    state->raiseDPInterrupt();
}
void setKeyGB(InterpreterState* state, const uint32_t*& c) {
    state->rdp->setKeyGB(field(c[1], 24, 8), field(c[1], 16, 8), field(c[0], 12, 12), field(c[1], 8, 8), field(c[1], 0, 8));
}
void setKeyR(InterpreterState* state, const uint32_t*& c) {
    state->rdp->setKeyR(field(c[1], 8, 8), field(c[1], 0, 8), field(c[1], 16, 12));
}
void setConvert(InterpreterState* state, const uint32_t*& c) {
    const auto k = [](uint32_t value) { return static_cast<int32_t>(value); };
    state->rdp->setConvert(k(field(c[0], 13, 9)), k(field(c[0], 4, 9)), k((field(c[0], 0, 4) << 5) | field(c[1], 27, 5)),
                           k(field(c[1], 18, 9)), k(field(c[1], 9, 9)), k(field(c[1], 0, 9)));
}
void setScissor(InterpreterState* state, const uint32_t*& c) {
    state->rdp->setScissor(static_cast<uint8_t>(field(c[1], 24, 2)), static_cast<int32_t>(field(c[0], 12, 12)),
                           static_cast<int32_t>(field(c[0], 0, 12)), static_cast<int32_t>(field(c[1], 12, 12)),
                           static_cast<int32_t>(field(c[1], 0, 12)));
}
void setPrimDepth(InterpreterState* state, const uint32_t*& c) {
    state->rdp->setPrimDepth(static_cast<uint16_t>(c[1] >> 16), static_cast<uint16_t>(c[1]));
}
void setOtherMode(InterpreterState* state, const uint32_t*& c) { state->rdp->setOtherMode(field(c[0], 0, 24), c[1]); }

// The four coordinates of the tile commands: tile, ULS, ULT, LRS, LRT.
struct TileCoordinates {
    uint8_t tile;
    uint16_t uls, ult, lrs, lrt;
};
TileCoordinates tileCoordinates(const uint32_t* c) {
    return {static_cast<uint8_t>(field(c[1], 24, 3)), static_cast<uint16_t>(field(c[0], 12, 12)),
            static_cast<uint16_t>(field(c[0], 0, 12)), static_cast<uint16_t>(field(c[1], 12, 12)),
            static_cast<uint16_t>(field(c[1], 0, 12))};
}
void loadTLUT(InterpreterState* state, const uint32_t*& c) {
    const TileCoordinates t = tileCoordinates(c);
    state->rdp->loadTLUT(t.tile, t.uls, t.ult, t.lrs, t.lrt);
}
void setTileSize(InterpreterState* state, const uint32_t*& c) {
    const TileCoordinates t = tileCoordinates(c);
    state->rdp->setTileSize(t.tile, t.uls, t.ult, t.lrs, t.lrt);
}
void loadBlock(InterpreterState* state, const uint32_t*& c) {
    const TileCoordinates t = tileCoordinates(c);
    state->rdp->loadBlock(t.tile, t.uls, t.ult, t.lrs, t.lrt);
}
void loadTile(InterpreterState* state, const uint32_t*& c) {
    const TileCoordinates t = tileCoordinates(c);
    state->rdp->loadTile(t.tile, t.uls, t.ult, t.lrs, t.lrt);
}
void setTile(InterpreterState* state, const uint32_t*& c) {
    const auto b = [](uint32_t value) { return static_cast<uint8_t>(value); };
    state->rdp->setTile(b(field(c[1], 24, 3)), b(field(c[0], 21, 3)), b(field(c[0], 19, 2)),
                        static_cast<uint16_t>(field(c[0], 9, 9)), static_cast<uint16_t>(field(c[0], 0, 9)),
                        b(field(c[1], 20, 4)), b(field(c[1], 18, 2)), b(field(c[1], 8, 2)), b(field(c[1], 14, 4)),
                        b(field(c[1], 4, 4)), b(field(c[1], 10, 4)), b(field(c[1], 0, 4)));
}
void fillRectangle(InterpreterState* state, const uint32_t*& c) {
    state->rdp->fillRect(static_cast<int32_t>(field(c[1], 12, 12)), static_cast<int32_t>(field(c[1], 0, 12)),
                         static_cast<int32_t>(field(c[0], 12, 12)), static_cast<int32_t>(field(c[0], 0, 12)));
}
void setFillColor(InterpreterState* state, const uint32_t*& c) { state->rdp->setFillColor(c[1]); }
void setFogColor(InterpreterState* state, const uint32_t*& c) { state->rdp->setFogColor(c[1]); }
void setBlendColor(InterpreterState* state, const uint32_t*& c) { state->rdp->setBlendColor(c[1]); }
void setEnvColor(InterpreterState* state, const uint32_t*& c) { state->rdp->setEnvColor(c[1]); }
void setPrimColor(InterpreterState* state, const uint32_t*& c) {
    state->rdp->setPrimColor(static_cast<uint8_t>(field(c[0], 0, 8)), static_cast<uint8_t>(field(c[0], 8, 5)), c[1]);
}
void setCombine(InterpreterState* state, const uint32_t*& c) {
    state->rdp->setCombine(uint64_t{c[0]} | (uint64_t{c[1]} << 32));
}
void setTextureImage(InterpreterState* state, const uint32_t*& c) {
    state->rdp->setTextureImage(static_cast<uint8_t>(field(c[0], 21, 3)), static_cast<uint8_t>(field(c[0], 19, 2)),
                                static_cast<uint16_t>(field(c[0], 0, 12) + 1), c[1]);
}
void setDepthImage(InterpreterState* state, const uint32_t*& c) { state->rdp->setDepthImage(c[1]); }
void setColorImage(InterpreterState* state, const uint32_t*& c) {
    state->rdp->setColorImage(static_cast<uint8_t>(field(c[0], 21, 3)), static_cast<uint8_t>(field(c[0], 19, 2)),
                              static_cast<uint16_t>(field(c[0], 0, 12) + 1), c[1]);
}

void setup(GBI& gbi) {
    GBIHandler* h = gbi.handlers.data();
    h[0x00] = &noOp;
    h[0xE4] = &textureRectangle;
    h[0xE5] = &textureRectangleFlip;
    h[0xE6] = h[0xE7] = h[0xE8] = &noOp;
    h[0xE9] = &fullSync;
    h[0xEA] = &setKeyGB;
    h[0xEB] = &setKeyR;
    h[0xEC] = &setConvert;
    h[0xED] = &setScissor;
    h[0xEE] = &setPrimDepth;
    h[0xEF] = &setOtherMode;
    h[0xF0] = &loadTLUT;
    h[0xF2] = &setTileSize;
    h[0xF3] = &loadBlock;
    h[0xF4] = &loadTile;
    h[0xF5] = &setTile;
    h[0xF6] = &fillRectangle;
    h[0xF7] = &setFillColor;
    h[0xF8] = &setFogColor;
    h[0xF9] = &setBlendColor;
    h[0xFA] = &setPrimColor;
    h[0xFB] = &setEnvColor;
    h[0xFC] = &setCombine;
    h[0xFD] = &setTextureImage;
    h[0xFE] = &setDepthImage;
    h[0xFF] = &setColorImage;
}

}  // namespace GBI_RDP

namespace GBI_F3D {

void matrix(InterpreterState* state, const uint32_t*& c) {
    state->rsp->loadMatrix(c[1], static_cast<uint8_t>(field(c[0], 16, 8)));
}
void moveMem(InterpreterState* state, const uint32_t*& c) {
    RSP& rsp = *state->rsp;
    const uint32_t index = field(c[0], 16, 8);
    switch (index) {
    case 0x80: rsp.setViewport(c[1]); break;
    case 0x82: rsp.setLookAt(1, c[1]); break;
    case 0x84: rsp.setLookAt(0, c[1]); break;
    case 0x86:
    case 0x88:
    case 0x8A:
    case 0x8C:
    case 0x8E:
    case 0x90:
    case 0x92:
    case 0x94: rsp.setLight((index - 0x86) / 2, c[1]); break;
    case 0x9E:
        rsp.forceMatrix(c[1]);
        c += 6;
        break;
    default: break;
    }
}
void vertex(InterpreterState* state, const uint32_t*& c) {
    state->rsp->loadVertices(c[1], field(c[0], 20, 4) + 1, field(c[0], 16, 4));
}
void displayList(InterpreterState* state, const uint32_t*& c) {
    if (field(c[0], 16, 1) == 0) state->pushReturnAddress(c);
    c = jumpTarget(state, c[1]);
}
void rdpHalf2(InterpreterState* state, const uint32_t*& c) { state->rdpHalf2 = c[1]; }
void rdpHalf1(InterpreterState* state, const uint32_t*& c) { state->rdpHalf1 = c[1]; }
void quad(InterpreterState* state, const uint32_t*& c) {
    RSP& rsp = *state->rsp;
    const uint32_t a = field(c[1], 24, 8) / 10, b = field(c[1], 16, 8) / 10;
    const uint32_t cc = field(c[1], 8, 8) / 10, d = field(c[1], 0, 8) / 10;
    rsp.addTriangle(a, b, cc);
    rsp.addTriangle(a, cc, d);
}
void clearGeometryMode(InterpreterState* state, const uint32_t*& c) { state->rsp->clearGeometryMode(c[1]); }
void setGeometryMode(InterpreterState* state, const uint32_t*& c) { state->rsp->setGeometryMode(c[1]); }
void endDisplayList(InterpreterState* state, const uint32_t*& c) { c = state->popReturnAddress(); }
void setOtherModeL(InterpreterState* state, const uint32_t*& c) {
    state->rsp->setOtherModeL(field(c[0], 0, 8), field(c[0], 8, 8), c[1]);
}
void setOtherModeH(InterpreterState* state, const uint32_t*& c) {
    state->rsp->setOtherModeH(field(c[0], 0, 8), field(c[0], 8, 8), c[1]);
}
void texture(InterpreterState* state, const uint32_t*& c) {
    state->rsp->setTexture(static_cast<uint8_t>(field(c[0], 8, 3)), static_cast<uint8_t>(field(c[0], 11, 3)),
                           static_cast<uint8_t>(field(c[0], 0, 8)), static_cast<uint16_t>(c[1] >> 16),
                           static_cast<uint16_t>(c[1]));
}
void moveWord(InterpreterState* state, const uint32_t*& c) {
    RSP& rsp = *state->rsp;
    const uint32_t offset = field(c[0], 8, 16);
    switch (field(c[0], 0, 8)) {
    case 2: rsp.setLightCount(((c[1] >> 5) - 1) & 0xFF); break;
    case 4: rsp.setClipRatioValue((offset - 4) >> 3, static_cast<int16_t>(c[1])); break;
    case 6: rsp.setSegment(field(c[0], 10, 4), c[1]); break;
    case 8: rsp.setFog(static_cast<int32_t>(c[1] >> 16), static_cast<int32_t>(c[1] & 0xFFFF)); break;
    case 10: rsp.setLightColor(offset >> 5, c[1]); break;
    case 12: rsp.modifyVertex(static_cast<uint16_t>(offset / 40), static_cast<uint16_t>(offset % 40), c[1]); break;
    default: break;
    }
}
void popMatrix(InterpreterState* state, const uint32_t*& c) {
    if (c[1] == 0) state->rsp->popMatrix(1);
}
void triangle1(InterpreterState* state, const uint32_t*& c) {
    state->rsp->addTriangle(field(c[1], 16, 8) / 10, field(c[1], 8, 8) / 10, field(c[1], 0, 8) / 10);
}
void setTextureImage(InterpreterState* state, const uint32_t*& c) {
    state->rsp->setTextureImage(field(c[0], 21, 3), field(c[0], 19, 2), field(c[0], 0, 12) + 1, c[1]);
}
void setDepthImage(InterpreterState* state, const uint32_t*& c) { state->rsp->setDepthImage(c[1]); }
void setColorImage(InterpreterState* state, const uint32_t*& c) {
    state->rsp->setColorImage(field(c[0], 21, 3), field(c[0], 19, 2), field(c[0], 0, 12) + 1, c[1]);
}
void taskStart(InterpreterState* state) {
    const float x[3] = {0.0f, 1.0f, 0.0f};
    const float y[3] = {1.0f, 0.0f, 0.0f};
    state->rsp->setLookAtVectors(x, y);
    state->rsp->setFog(256, 0);
}

void setup(GBI& gbi) {
    GBIHandler* h = gbi.handlers.data();
    h[0x00] = &extendedMagic;
    h[0x01] = &matrix;
    h[0x03] = &moveMem;
    h[0x04] = &vertex;
    h[0x06] = &displayList;
    h[0x09] = h[0xBE] = &GBI_RDP::noOp;
    h[0xB3] = &rdpHalf2;
    h[0xB4] = &rdpHalf1;
    h[0xB5] = &quad;
    h[0xB6] = &clearGeometryMode;
    h[0xB7] = &setGeometryMode;
    h[0xB8] = &endDisplayList;
    h[0xB9] = &setOtherModeL;
    h[0xBA] = &setOtherModeH;
    h[0xBB] = &texture;
    h[0xBC] = &moveWord;
    h[0xBD] = &popMatrix;
    h[0xBF] = &triangle1;
    h[0xC0] = &GBI_RDP::noOp;
    h[0xFD] = &setTextureImage;
    h[0xFE] = &setDepthImage;
    h[0xFF] = &setColorImage;
    gbi.constants = {{1, 0x1}, {3, 0x2}, {5, 0x4}, {7, 0x200}, {8, 0x1000}, {10, 0x3000}};
    gbi.taskStartHandler = &taskStart;
}

}  // namespace GBI_F3D

namespace GBI_Family3 {

void triangle4(InterpreterState* state, const uint32_t*& c) {
    uint32_t a = c[1];
    uint32_t b = c[0];
    if (a == 0) return;
    while (true) {
        state->rsp->addTriangle(a & 0xF, (a >> 4) & 0xF, b & 0xF);
        if (a <= 0xFF) break;
        a >>= 8;
        b >>= 4;
    }
}

void setup(GBI& gbi) {
    GBI_F3D::setup(gbi);
    gbi.handlers[0xB1] = &triangle4;
    gbi.handlers[0xBD] = &GBI_F3D::moveWord;
}

}  // namespace GBI_Family3

namespace GBI_Family4 {

void vertex(InterpreterState* state, const uint32_t*& c) {
    state->rsp->loadColorIndexVertices(c[1], field(c[0], 20, 4) + 1, field(c[0], 16, 4));
}
void setVertexColorBase(InterpreterState* state, const uint32_t*& c) { state->rsp->setVertexColorBase(c[1]); }

void setup(GBI& gbi) {
    GBI_F3D::setup(gbi);
    gbi.handlers[0xB1] = &GBI_Family3::triangle4;
    gbi.handlers[0x04] = &vertex;
    gbi.handlers[0x07] = &setVertexColorBase;
}

}  // namespace GBI_Family4

namespace GBI_Family5 {

void vertex(InterpreterState* state, const uint32_t*& c) {
    state->rsp->loadVertices(c[1], field(c[0], 9, 7), field(c[0], 16, 8) / 5);
}
void triangle2(InterpreterState* state, const uint32_t*& c) {
    RSP& rsp = *state->rsp;
    rsp.addTriangle(field(c[0], 16, 8) / 5, field(c[0], 8, 8) / 5, field(c[0], 0, 8) / 5);
    rsp.addTriangle(field(c[1], 16, 8) / 5, field(c[1], 8, 8) / 5, field(c[1], 0, 8) / 5);
}
void quad(InterpreterState* state, const uint32_t*& c) {
    RSP& rsp = *state->rsp;
    const uint32_t a = field(c[1], 24, 8) / 5, b = field(c[1], 16, 8) / 5;
    const uint32_t cc = field(c[1], 8, 8) / 5, d = field(c[1], 0, 8) / 5;
    rsp.addTriangle(a, b, cc);
    rsp.addTriangle(a, cc, d);
}
void triangle1(InterpreterState* state, const uint32_t*& c) {
    state->rsp->addTriangle(field(c[1], 16, 8) / 5, field(c[1], 8, 8) / 5, field(c[1], 0, 8) / 5);
}

void setup(GBI& gbi) {
    GBI_F3D::setup(gbi);
    GBIHandler* h = gbi.handlers.data();
    h[0x04] = &vertex;
    h[0xB1] = &triangle2;
    h[0xB2] = &GBI_F3D::rdpHalf2;
    h[0xB3] = &GBI_F3D::rdpHalf1;
    h[0xB4] = nullptr;
    h[0xB5] = &quad;
    h[0xBF] = &triangle1;
}

}  // namespace GBI_Family5

namespace GBI_F3DEX {

void vertex(InterpreterState* state, const uint32_t*& c) {
    state->rsp->loadVertices(c[1], field(c[0], 10, 6), field(c[0], 17, 7));
}
// The data address comes from the last RDP-half-1 command; the walk goes on
// with the record the interpreter then holds.
void loadMicrocode(InterpreterState* state, const uint32_t*& c) {
    if (state->interpreter != nullptr) state->interpreter->selectMicrocode(c[1], state->rdpHalf1, false);
}
void branchZ(InterpreterState* state, const uint32_t*& c) {
    c = state->rsp->branchZ(c, state->rdpHalf1, static_cast<uint16_t>(field(c[0], 1, 11)), c[1]);
}
void triangle2(InterpreterState* state, const uint32_t*& c) {
    RSP& rsp = *state->rsp;
    rsp.addTriangle(field(c[0], 17, 7), field(c[0], 9, 7), field(c[0], 1, 7));
    rsp.addTriangle(field(c[1], 17, 7), field(c[1], 9, 7), field(c[1], 1, 7));
}
void modifyVertex(InterpreterState* state, const uint32_t*& c) {
    state->rsp->modifyVertex(static_cast<uint16_t>(field(c[0], 1, 15)), static_cast<uint16_t>(field(c[0], 16, 8)), c[1]);
}
void quad(InterpreterState* state, const uint32_t*& c) {
    RSP& rsp = *state->rsp;
    const uint32_t a = field(c[1], 25, 7), b = field(c[1], 17, 7), cc = field(c[1], 9, 7), d = field(c[1], 1, 7);
    rsp.addTriangle(a, b, cc);
    rsp.addTriangle(a, cc, d);
}
void triangle1(InterpreterState* state, const uint32_t*& c) {
    state->rsp->addTriangle(field(c[1], 17, 7), field(c[1], 9, 7), field(c[1], 1, 7));
}

void setup(GBI& gbi) {
    GBI_F3D::setup(gbi);
    GBIHandler* h = gbi.handlers.data();
    h[0x04] = &vertex;
    h[0xAF] = &loadMicrocode;
    h[0xB0] = &branchZ;
    h[0xB1] = &triangle2;
    h[0xB2] = &modifyVertex;
    h[0xB5] = &quad;
    h[0xBE] = &GBI_RDP::noOp;
    h[0xBF] = &triangle1;
    gbi.microcodeLoadHandler = &GBI_F3D::taskStart;
}

}  // namespace GBI_F3DEX

namespace GBI_F3DEX2 {

void vertex(InterpreterState* state, const uint32_t*& c) {
    const uint32_t n = field(c[0], 12, 8);
    const int32_t first = static_cast<int32_t>(field(c[0], 1, 7)) - static_cast<int32_t>(n);
    // A negative first index names no slot of the buffer.
    if (first < 0) return;
    state->rsp->loadVertices(c[1], n, static_cast<uint32_t>(first));
}
void triangle1(InterpreterState* state, const uint32_t*& c) {
    state->rsp->addTriangle(field(c[0], 17, 7), field(c[0], 9, 7), field(c[0], 1, 7));
}
void triangle2(InterpreterState* state, const uint32_t*& c) {
    RSP& rsp = *state->rsp;
    rsp.addTriangle(field(c[0], 17, 7), field(c[0], 9, 7), field(c[0], 1, 7));
    rsp.addTriangle(field(c[1], 17, 7), field(c[1], 9, 7), field(c[1], 1, 7));
}
void quad(InterpreterState* state, const uint32_t*& c) { triangle2(state, c); }
void computeModelViewProjection(InterpreterState* state, const uint32_t*& c) {
    const DisplayListInterpreter* interpreter = state->interpreter;
    if (field(c[0], 0, 8) == 1 && interpreter != nullptr && interpreter->currentGBI != nullptr &&
        interpreter->currentGBI->hBuild) {
        state->rsp->computeModelViewProjection();
    }
}
void texture(InterpreterState* state, const uint32_t*& c) {
    state->rsp->setTexture(static_cast<uint8_t>(field(c[0], 8, 3)), static_cast<uint8_t>(field(c[0], 11, 3)),
                           static_cast<uint8_t>(field(c[0], 1, 7)), static_cast<uint16_t>(c[1] >> 16),
                           static_cast<uint16_t>(c[1]));
}
void popMatrix(InterpreterState* state, const uint32_t*& c) { state->rsp->popMatrix(c[1] >> 6); }
void geometryMode(InterpreterState* state, const uint32_t*& c) { state->rsp->modifyGeometryMode(field(c[0], 0, 24), c[1]); }
void matrix(InterpreterState* state, const uint32_t*& c) {
    state->rsp->loadMatrix(c[1], static_cast<uint8_t>(field(c[0], 0, 8) ^ state->rsp->pushMask));
}
void moveWord(InterpreterState* state, const uint32_t*& c) {
    RSP& rsp = *state->rsp;
    const uint32_t offset = field(c[0], 0, 16);
    switch (field(c[0], 16, 8)) {
    case 0: rsp.insertMatrix(static_cast<uint16_t>(offset), c[1]); break;
    case 2: rsp.setLightCount(c[1] / 24); break;
    case 4: rsp.setClipRatioValue((offset - 4) >> 3, static_cast<int16_t>(c[1])); break;
    case 6: rsp.setSegment(field(c[0], 2, 4), c[1]); break;
    case 8: rsp.setFog(static_cast<int32_t>(c[1] >> 16), static_cast<int32_t>(c[1] & 0xFFFF)); break;
    case 10: rsp.setLightColor(offset / 24, c[1]); break;
    case 12: rsp.setModelViewChanged(c[1] == 0); break;
    default: break;
    }
}
void moveMem(InterpreterState* state, const uint32_t*& c) {
    RSP& rsp = *state->rsp;
    switch (field(c[0], 0, 8)) {
    case 8: rsp.setViewport(c[1]); break;
    case 14: rsp.forceMatrix(c[1]); break;
    case 10: {
        const uint32_t offset = (field(c[0], 8, 8) * 8) & 0xFF;
        const uint32_t k = offset / 24;
        if (offset < 48) {
            rsp.setLookAt(static_cast<uint8_t>(k), c[1]);
        } else {
            rsp.setLight(k - 2, c[1]);
        }
        break;
    }
    default: break;
    }
}
// Length field plus 1 at shift 31 - length field - shift field (0 when not positive).
void otherModeField(const uint32_t* c, uint32_t& length, uint32_t& shift) {
    length = field(c[0], 0, 8) + 1;
    const int32_t s = 31 - static_cast<int32_t>(field(c[0], 0, 8)) - static_cast<int32_t>(field(c[0], 8, 8));
    shift = s > 0 ? static_cast<uint32_t>(s) : 0;
}
void setOtherModeL(InterpreterState* state, const uint32_t*& c) {
    uint32_t length, shift;
    otherModeField(c, length, shift);
    state->rsp->setOtherModeL(length, shift, c[1]);
}
void setOtherModeH(InterpreterState* state, const uint32_t*& c) {
    uint32_t length, shift;
    otherModeField(c, length, shift);
    state->rsp->setOtherModeH(length, shift, c[1]);
}
void setOtherMode(InterpreterState* state, const uint32_t*& c) { state->rsp->setOtherMode(field(c[0], 0, 24), c[1]); }
void taskStart(InterpreterState* state) { state->rsp->setClipRatio(2); }

void setupListCommands(GBI& gbi) {
    GBIHandler* h = gbi.handlers.data();
    h[0xDD] = &GBI_F3DEX::loadMicrocode;
    h[0xDE] = &GBI_F3D::displayList;
    h[0xDF] = &GBI_F3D::endDisplayList;
    h[0xE0] = &GBI_F3D::extendedMagic;
    h[0xE1] = &GBI_F3D::rdpHalf1;
    h[0xE2] = &setOtherModeL;
    h[0xE3] = &setOtherModeH;
    h[0xEF] = &setOtherMode;
    h[0xF1] = &GBI_F3D::rdpHalf2;
    h[0xFD] = &GBI_F3D::setTextureImage;
    h[0xFE] = &GBI_F3D::setDepthImage;
    h[0xFF] = &GBI_F3D::setColorImage;
    gbi.constants = {{1, 0x4}, {3, 0x2}, {5, 0x1}, {7, 0x200000}, {8, 0x200}, {10, 0x600}};
}

void setup(GBI& gbi) {
    setupListCommands(gbi);
    GBIHandler* h = gbi.handlers.data();
    h[0x01] = &vertex;
    h[0x02] = &GBI_F3DEX::modifyVertex;
    h[0x03] = h[0x08] = h[0xD6] = &GBI_RDP::noOp;
    h[0x04] = &GBI_F3DEX::branchZ;
    h[0x05] = &triangle1;
    h[0x06] = &triangle2;
    h[0x07] = &quad;
    h[0xD5] = &computeModelViewProjection;
    h[0xD7] = &texture;
    h[0xD8] = &popMatrix;
    h[0xD9] = &geometryMode;
    h[0xDA] = &matrix;
    h[0xDB] = &moveWord;
    h[0xDC] = &moveMem;
    gbi.taskStartHandler = &taskStart;
    gbi.microcodeLoadHandler = &taskStart;
}

}  // namespace GBI_F3DEX2

namespace GBI_F3DZEX2 {

void branchW(InterpreterState* state, const uint32_t*& c) {
    c = state->rsp->branchW(c, state->rdpHalf1, static_cast<uint16_t>(field(c[0], 1, 7)), c[1]);
}

void setup(GBI& gbi) {
    GBI_F3DEX2::setup(gbi);
    gbi.handlers[0x04] = &branchW;
}

}  // namespace GBI_F3DZEX2

namespace GBI_L3DEX2 {
// Its line command (0x08) stays ignored: the family draws no lines.
void setup(GBI& gbi) { GBI_F3DEX2::setup(gbi); }
}  // namespace GBI_L3DEX2

std::array<GBIFamilySetup, 12> standardFamilySetups() {
    std::array<GBIFamilySetup, 12> setups{};
    setups[2] = &GBI_F3D::setup;
    setups[3] = &GBI_Family3::setup;
    setups[4] = &GBI_Family4::setup;
    setups[5] = &GBI_Family5::setup;
    setups[6] = &GBI_F3DEX::setup;
    setups[7] = &GBI_F3DEX2::setup;
    setups[8] = &GBI_F3DZEX2::setup;
    setups[9] = &GBI_S2DEX::setup;
    setups[10] = &GBI_S2DEX2::setup;
    setups[11] = &GBI_L3DEX2::setup;
    return setups;
}

}  // namespace Vexa
