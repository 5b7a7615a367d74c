// The renderer's own display-list commands. Each reads its one to three
// commands and leaves the command pointer on the last one it read.
#include <array>

#include "display_list_interpreter.h"
#include "gbi_commands.h"
#include "rdp.h"
#include "rsp.h"

namespace Vexa::GBI_Extended {

namespace {

int32_t high16(uint32_t word) { return static_cast<int16_t>(word >> 16); }
int32_t low16(uint32_t word) { return static_cast<int16_t>(word & 0xFFFF); }

AlignRecord origins(uint32_t left, uint32_t right) {
    AlignRecord align;
    align.leftOrigin = static_cast<uint16_t>(left);
    align.rightOrigin = static_cast<uint16_t>(right);
    return align;
}

// Reads `following` more commands: false (with the pointer moved past the end
// of guest memory, which ends the list) when they are not all there.
bool consume(InterpreterState* state, const uint32_t*& c, uint32_t following) {
    const bool inside = followingCommandsInside(state, c, following);
    if (!inside) c += 2 * following;
    return inside;
}

void ignored(InterpreterState*, const uint32_t*&) {}

void textureRectangle(InterpreterState* state, const uint32_t*& c) {
    if (!consume(state, c, 2)) return;
    const uint32_t w1 = c[1];
    const uint32_t* second = c + 2;
    const uint32_t* third = c + 4;
    c += 4;
    state->rdp->texRectAligned(high16(second[0]), low16(second[0]), high16(second[1]), low16(second[1]),
                               static_cast<uint8_t>(field(w1, 0, 3)), static_cast<int16_t>(high16(third[0])),
                               static_cast<int16_t>(low16(third[0])), static_cast<int16_t>(high16(third[1])),
                               static_cast<int16_t>(low16(third[1])), field(w1, 7, 1) != 0,
                               origins(field(w1, 3, 12), field(w1, 15, 12)));
}
void fillRectangle(InterpreterState* state, const uint32_t*& c) {
    if (!consume(state, c, 1)) return;
    const uint32_t w1 = c[1];
    c += 2;
    state->rdp->fillRectAligned(high16(c[0]), low16(c[0]), high16(c[1]), low16(c[1]),
                                origins(field(w1, 0, 12), field(w1, 12, 12)));
}
void setViewport(InterpreterState* state, const uint32_t*& c) {
    if (!consume(state, c, 1)) return;
    const uint32_t w1 = c[1];
    c += 2;
    state->rsp->setViewportWithOrigin(c[1], static_cast<uint16_t>(field(w1, 0, 12)), 0, 0);
}
void setScissor(InterpreterState* state, const uint32_t*& c) {
    if (!consume(state, c, 1)) return;
    const uint32_t w1 = c[1];
    c += 2;
    state->rdp->setScissorAligned(static_cast<uint8_t>(field(w1, 0, 2)), high16(c[0]), low16(c[0]), high16(c[1]),
                                  low16(c[1]), origins(field(w1, 2, 12), field(w1, 14, 12)));
}
AlignRecord alignWithOffsets(uint32_t w1, const uint32_t* second) {
    AlignRecord align = origins(field(w1, 0, 12), field(w1, 12, 12));
    align.leftOffset = high16(second[0]);
    align.topOffset = low16(second[0]);
    align.rightOffset = high16(second[1]);
    align.bottomOffset = low16(second[1]);
    return align;
}
void setRectAlign(InterpreterState* state, const uint32_t*& c) {
    if (!consume(state, c, 1)) return;
    const uint32_t w1 = c[1];
    c += 2;
    state->rdp->setRectAlign(alignWithOffsets(w1, c));
}
void setViewportAlign(InterpreterState* state, const uint32_t*& c) {
    if (!consume(state, c, 1)) return;
    const uint32_t w1 = c[1];
    c += 2;
    state->rsp->setViewportOrigin(static_cast<uint16_t>(field(w1, 0, 12)), static_cast<int16_t>(high16(c[0])),
                                  static_cast<int16_t>(low16(c[0])));
}
void setScissorAlign(InterpreterState* state, const uint32_t*& c) {
    if (!consume(state, c, 2)) return;
    const uint32_t w1 = c[1];
    AlignRecord align = alignWithOffsets(w1, c + 2);
    c += 4;
    align.minX = static_cast<int32_t>(c[0] >> 16);
    align.minY = static_cast<int32_t>(c[0] & 0xFFFF);
    align.maxX = static_cast<int32_t>(c[1] >> 16);
    align.maxY = static_cast<int32_t>(c[1] & 0xFFFF);
    state->rdp->setScissorAlign(align);
}
void setRefreshRate(InterpreterState* state, const uint32_t*& c) { state->setRefreshRate(static_cast<uint16_t>(c[1])); }
void beginVertexTestZ(InterpreterState* state, const uint32_t*& c) { state->rsp->beginVertexTestZ(field(c[1], 0, 8)); }
void endVertexTestZ(InterpreterState* state, const uint32_t*&) { state->rsp->endVertexTestZ(); }
void group(InterpreterState* state, const uint32_t*& c, bool edit) {
    if (!consume(state, c, 1)) return;
    const uint32_t id = c[1];
    c += 2;
    const uint32_t w = c[0];
    const uint8_t components[12] = {uint8_t(field(w, 3, 2)),  uint8_t(field(w, 5, 2)),  uint8_t(field(w, 7, 2)),
                                    uint8_t(field(w, 9, 2)),  uint8_t(field(w, 11, 2)), uint8_t(field(w, 13, 2)),
                                    uint8_t(field(w, 22, 2)), uint8_t(field(w, 15, 2)), uint8_t(field(w, 24, 2)),
                                    uint8_t(field(w, 17, 2)), uint8_t(field(w, 20, 2)), uint8_t(field(w, 19, 1))};
    state->rsp->pushTransformGroup(id, field(w, 0, 1) != 0, field(w, 1, 1) != 0, static_cast<uint8_t>(field(w, 2, 1)),
                                   components, edit, edit);
}
void matrixGroup(InterpreterState* state, const uint32_t*& c) { group(state, c, false); }
// The projection flag is bit 8 of word 1: bit 8 of word 0 would be part of the
// command's number.
void popMatrixGroup(InterpreterState* state, const uint32_t*& c) {
    state->rsp->popTransformGroups(static_cast<uint8_t>(field(c[1], 0, 8)), field(c[1], 8, 1) != 0);
}
void setRectUpscale(InterpreterState* state, const uint32_t*& c) { state->rdp->setRectUpscale(field(c[1], 0, 1) != 0); }
void setFilterMode(InterpreterState* state, const uint32_t*& c) { state->rdp->setFilterMode(field(c[1], 0, 2)); }
void setScaleLOD(InterpreterState* state, const uint32_t*& c) { state->rdp->setScaleLOD(field(c[1], 0, 1) != 0); }
void setForceBranch(InterpreterState* state, const uint32_t*& c) { state->rsp->setForceBranch(field(c[1], 0, 1) != 0); }
void setRenderToRAM(InterpreterState* state, const uint32_t*& c) {
    state->setRenderToRAM(static_cast<uint8_t>(field(c[1], 0, 1)));
}
void editGroupByAddress(InterpreterState* state, const uint32_t*& c) { group(state, c, true); }
void vertexWithVelocity(InterpreterState* state, const uint32_t*& c) {
    if (!consume(state, c, 1)) return;
    const uint32_t w1 = c[1];
    c += 2;
    state->rsp->loadVerticesWithVelocity(c[1], field(w1, 8, 8), field(w1, 0, 8));
}
void pushViewport(InterpreterState* state, const uint32_t*&) { state->rsp->pushViewport(); }
void popViewport(InterpreterState* state, const uint32_t*&) { state->rsp->popViewport(); }
void pushScissor(InterpreterState* state, const uint32_t*&) { state->rdp->pushScissor(); }
void popScissor(InterpreterState* state, const uint32_t*&) { state->rdp->popScissor(); }
void pushOtherMode(InterpreterState* state, const uint32_t*&) { state->rsp->pushOtherMode(); }
void popOtherMode(InterpreterState* state, const uint32_t*&) { state->rsp->popOtherMode(); }
void pushCombine(InterpreterState* state, const uint32_t*&) { state->rdp->pushCombine(); }
void popCombine(InterpreterState* state, const uint32_t*&) { state->rdp->popCombine(); }
void pushProjectionMatrix(InterpreterState* state, const uint32_t*&) { state->rsp->pushProjectionMatrix(); }
void popProjectionMatrix(InterpreterState* state, const uint32_t*&) { state->rsp->popProjectionMatrix(); }
void pushEnvColor(InterpreterState* state, const uint32_t*&) { state->rdp->pushEnvColor(); }
void popEnvColor(InterpreterState* state, const uint32_t*&) { state->rdp->popEnvColor(); }
void pushBlendColor(InterpreterState* state, const uint32_t*&) { state->rdp->pushBlendColor(); }
void popBlendColor(InterpreterState* state, const uint32_t*&) { state->rdp->popBlendColor(); }
void pushFogColor(InterpreterState* state, const uint32_t*&) { state->rdp->pushFogColor(); }
void popFogColor(InterpreterState* state, const uint32_t*&) { state->rdp->popFogColor(); }
void pushFillColor(InterpreterState* state, const uint32_t*&) { state->rdp->pushFillColor(); }
void popFillColor(InterpreterState* state, const uint32_t*&) { state->rdp->popFillColor(); }
void pushPrimColor(InterpreterState* state, const uint32_t*&) { state->rdp->pushPrimColor(); }
void popPrimColor(InterpreterState* state, const uint32_t*&) { state->rdp->popPrimColor(); }
void pushGeometryMode(InterpreterState* state, const uint32_t*&) { state->rsp->pushGeometryMode(); }
void popGeometryMode(InterpreterState* state, const uint32_t*&) { state->rsp->popGeometryMode(); }
void setExtendedFactor(InterpreterState* state, const uint32_t*& c) {
    state->setExtendedFactor(static_cast<float>(field(c[1], 0, 16)) / 1024.0f);
}
void setExtendedRDRAM(InterpreterState* state, const uint32_t*& c) {
    state->setExtendedRDRAM(static_cast<uint8_t>(field(c[1], 0, 1)));
}
void setExtendedProjection(InterpreterState* state, const uint32_t*& c) { state->rsp->setExtendedProjectionMatrix(c[1]); }
void setExtendedView(InterpreterState* state, const uint32_t*& c) { state->rsp->setExtendedViewMatrix(c[1]); }
void setNearClip(InterpreterState* state, const uint32_t*& c) { state->rsp->setNoN(field(c[1], 0, 1) == 0); }
void floatMatrix(InterpreterState* state, const uint32_t*& c) {
    if (!consume(state, c, 1)) return;
    const uint32_t w1 = c[1];
    c += 2;
    state->rsp->loadFloatMatrix(c[1], static_cast<uint8_t>(field(w1, 0, 8) ^ state->rsp->pushMask));
}
void setVertexOverride(InterpreterState* state, const uint32_t*& c) {
    if (!consume(state, c, 1)) return;
    const uint32_t w1 = c[1];
    c += 2;
    state->rsp->setVertexOverride(static_cast<uint8_t>(field(w1, 1, 4)), field(w1, 0, 1) != 0, c[0], c[1]);
}
void setPixelPair(InterpreterState* state, const uint32_t*& c) {
    state->setExtendedPixelPair(static_cast<int16_t>(high16(c[1])), static_cast<int16_t>(low16(c[1])));
}
void setRectAlignMode(InterpreterState* state, const uint32_t*& c) {
    state->rdp->setRectAlignMode(static_cast<uint8_t>(field(c[1], 0, 2)));
}

using Table = std::array<GBIHandler, kCommandCount>;

const Table& table() {
    static const Table handlers = {
        &ignored,
        &ignored,
        &textureRectangle,
        &fillRectangle,
        &setViewport,
        &setScissor,
        &setRectAlign,
        &setViewportAlign,
        &setScissorAlign,
        &setRefreshRate,
        &beginVertexTestZ,
        &endVertexTestZ,
        &matrixGroup,
        &popMatrixGroup,
        &setRectUpscale,
        &setFilterMode,
        &setScaleLOD,
        &setForceBranch,
        &setRenderToRAM,
        &editGroupByAddress,
        &vertexWithVelocity,
        &pushViewport,
        &popViewport,
        &pushScissor,
        &popScissor,
        &pushOtherMode,
        &popOtherMode,
        &pushCombine,
        &popCombine,
        &pushProjectionMatrix,
        &popProjectionMatrix,
        &pushEnvColor,
        &popEnvColor,
        &pushBlendColor,
        &popBlendColor,
        &pushFogColor,
        &popFogColor,
        &pushFillColor,
        &popFillColor,
        &pushPrimColor,
        &popPrimColor,
        &pushGeometryMode,
        &popGeometryMode,
        &setExtendedFactor,
        &setExtendedRDRAM,
        &setExtendedProjection,
        &setExtendedView,
        &setNearClip,
        &floatMatrix,
        &setVertexOverride,
        &setPixelPair,
        &setRectAlignMode,
    };
    return handlers;
}

}  // namespace

void dispatch(InterpreterState* state, const uint32_t*& command) {
    const uint32_t number = field(command[0], 0, 24);
    if (number < kCommandCount) table()[number](state, command);
}

}  // namespace Vexa::GBI_Extended
