#pragma once
// Display-list commands as a game's code builds them, for the F3D numbering
// (families 2 to 6), the F3DEX2 numbering (families 7, 8 and 11) and the sprite
// families (9 and 10). The RDP commands are the same in all.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "display_list_harness.h"

namespace Vexa::testing {

using List = std::vector<Command>;

// Joins commands and lists into one list.
inline List list(std::initializer_list<List> parts) {
    List joined;
    for (const List& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}
inline uint32_t put(WalkHarness& harness, uint32_t address, const List& commands) {
    for (const Command& command : commands) address = harness.put(address, {command});
    return address;
}

namespace rdp {
inline List image(uint32_t opcode, uint32_t fmt, uint32_t siz, uint32_t width, uint32_t address) {
    return {{opcode << 24 | fmt << 21 | siz << 19 | (width - 1), address}};
}
inline List setColorImage(uint32_t fmt, uint32_t siz, uint32_t width, uint32_t address) {
    return image(0xFF, fmt, siz, width, address);
}
inline List setTextureImage(uint32_t fmt, uint32_t siz, uint32_t width, uint32_t address) {
    return image(0xFD, fmt, siz, width, address);
}
inline List setDepthImage(uint32_t address) { return {{0xFE000000, address}}; }
inline List setTile(uint32_t tile, uint32_t fmt, uint32_t siz, uint32_t line, uint32_t tmem, uint32_t cms = 0,
                    uint32_t masks = 0, uint32_t cmt = 0, uint32_t maskt = 0) {
    return {{0xF5u << 24 | fmt << 21 | siz << 19 | line << 9 | tmem,
             tile << 24 | cmt << 18 | maskt << 14 | cms << 8 | masks << 4}};
}
inline List tileCommand(uint32_t opcode, uint32_t tile, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return {{opcode << 24 | a << 12 | b, tile << 24 | c << 12 | d}};
}
inline List setTileSize(uint32_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t lrt) {
    return tileCommand(0xF2, tile, uls, ult, lrs, lrt);
}
inline List loadBlock(uint32_t tile, uint32_t sl, uint32_t tl, uint32_t sh, uint32_t dxt) {
    return tileCommand(0xF3, tile, sl, tl, sh, dxt);
}
inline List loadTile(uint32_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t lrt) {
    return tileCommand(0xF4, tile, uls, ult, lrs, lrt);
}
inline List setOtherMode(uint32_t high, uint32_t low) { return {{0xEFu << 24 | (high & 0xFFFFFF), low}}; }
inline List setCombine(uint32_t first, uint32_t second) { return {{0xFCu << 24 | (first & 0xFFFFFF), second}}; }
inline List setFillColor(uint32_t color) { return {{0xF7000000, color}}; }
inline List setPrimColor(uint32_t color) { return {{0xFA000000, color}}; }
inline List fillRect(uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry) {
    return {{0xF6u << 24 | lrx << 12 | lry, ulx << 12 | uly}};
}
// A texture rectangle with its two RDP-half commands (opcodes of the family).
inline List texRect(uint32_t half1, uint32_t half2, uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry, uint32_t tile,
                    int16_t s, int16_t t, int16_t dsdx, int16_t dtdy) {
    return {{0xE4u << 24 | lrx << 12 | lry, tile << 24 | ulx << 12 | uly},
            {half1 << 24, uint32_t(uint16_t(s)) << 16 | uint16_t(t)},
            {half2 << 24, uint32_t(uint16_t(dsdx)) << 16 | uint16_t(dtdy)}};
}
inline List fullSync() { return {{0xE9000000, 0}}; }
inline List setScissor(uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry) {
    return {{0xEDu << 24 | ulx << 12 | uly, lrx << 12 | lry}};
}
}  // namespace rdp

// F3D numbering; the F3DEX geometry commands where they differ.
namespace f3d {
inline List matrix(uint32_t address, uint32_t flags) { return {{0x01u << 24 | flags << 16 | 64, address}}; }
inline List viewport(uint32_t address) { return {{0x03u << 24 | 0x80 << 16 | 16, address}}; }
inline List moveMem(uint32_t index, uint32_t address) { return {{0x03u << 24 | index << 16, address}}; }
inline List vertex(uint32_t address, uint32_t count, uint32_t first) {
    return {{0x04u << 24 | (count - 1) << 20 | first << 16 | (count * 16), address}};
}
inline List displayList(uint32_t address, bool branch = false) {
    return {{0x06u << 24 | (branch ? 1u : 0u) << 16, address}};
}
inline List endDisplayList() { return {{0xB8000000, 0}}; }
inline List triangle(uint32_t a, uint32_t b, uint32_t c) { return {{0xBF000000, a * 10 << 16 | b * 10 << 8 | c * 10}}; }
inline List setGeometryMode(uint32_t mask) { return {{0xB7000000, mask}}; }
inline List clearGeometryMode(uint32_t mask) { return {{0xB6000000, mask}}; }
inline List texture(uint32_t sScale, uint32_t tScale, uint32_t level, uint32_t tile, uint32_t on) {
    return {{0xBBu << 24 | level << 11 | tile << 8 | on, sScale << 16 | tScale}};
}
inline List moveWord(uint32_t index, uint32_t offset, uint32_t value) {
    return {{0xBCu << 24 | offset << 8 | index, value}};
}
inline List segment(uint32_t segment, uint32_t base) { return moveWord(6, segment * 4, base); }
inline List popMatrix(uint32_t value) { return {{0xBD000000, value}}; }
inline List rdpHalf1(uint32_t value) { return {{0xB4000000, value}}; }
inline List rdpHalf2(uint32_t value) { return {{0xB3000000, value}}; }
inline List texRect(uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry, uint32_t tile, int16_t s, int16_t t,
                    int16_t dsdx, int16_t dtdy) {
    return rdp::texRect(0xB4, 0xB3, ulx, uly, lrx, lry, tile, s, t, dsdx, dtdy);
}
}  // namespace f3d

namespace f3dex {
inline List vertex(uint32_t address, uint32_t count, uint32_t first) {
    return {{0x04u << 24 | first * 2 << 16 | count << 10 | (count * 16 - 1), address}};
}
inline List triangle(uint32_t a, uint32_t b, uint32_t c) { return {{0xBF000000, a * 2 << 16 | b * 2 << 8 | c * 2}}; }
inline List triangles(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f) {
    return {{0xB1u << 24 | a * 2 << 16 | b * 2 << 8 | c * 2, d * 2 << 16 | e * 2 << 8 | f * 2}};
}
// Load-microcode: the data address goes first, in an RDP-half-1 command.
inline List loadMicrocode(uint32_t text, uint32_t data) { return {{0xB4000000, data}, {0xAF000000, text}}; }
}  // namespace f3dex

namespace f3dex2 {
// The flags as a game names them (projection 4, load 2, push 1); the command
// stores the push bit inverted.
inline List matrix(uint32_t address, uint32_t flags) { return {{0xDAu << 24 | 0x38 << 16 | (flags ^ 1), address}}; }
inline List viewport(uint32_t address) { return {{0xDCu << 24 | 0x08 << 16 | 8, address}}; }
inline List moveMem(uint32_t index, uint32_t offset8, uint32_t address) {
    return {{0xDCu << 24 | offset8 << 8 | index, address}};
}
inline List vertex(uint32_t address, uint32_t count, uint32_t first) {
    return {{0x01u << 24 | count << 12 | (first + count) << 1, address}};
}
inline List triangle(uint32_t a, uint32_t b, uint32_t c) { return {{0x05u << 24 | a * 2 << 16 | b * 2 << 8 | c * 2, 0}}; }
inline List triangles(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f) {
    return {{0x06u << 24 | a * 2 << 16 | b * 2 << 8 | c * 2, d * 2 << 16 | e * 2 << 8 | f * 2}};
}
inline List displayList(uint32_t address) { return {{0xDE000000, address}}; }
inline List endDisplayList() { return {{0xDF000000, 0}}; }
inline List geometryMode(uint32_t clear, uint32_t set) { return {{0xD9u << 24 | (~clear & 0xFFFFFF), set}}; }
inline List texture(uint32_t sScale, uint32_t tScale, uint32_t level, uint32_t tile, uint32_t on) {
    return {{0xD7u << 24 | level << 11 | tile << 8 | on << 1, sScale << 16 | tScale}};
}
inline List moveWord(uint32_t index, uint32_t offset, uint32_t value) {
    return {{0xDBu << 24 | index << 16 | offset, value}};
}
inline List segment(uint32_t segment, uint32_t base) { return moveWord(6, segment * 4, base); }
inline List setOtherModeH(uint32_t shift, uint32_t length, uint32_t data) {
    return {{0xE3u << 24 | (32 - shift - length) << 8 | (length - 1), data}};
}
inline List popMatrix(uint32_t count) { return {{0xD8380002, count * 64}}; }
inline List rdpHalf1(uint32_t value) { return {{0xE1000000, value}}; }
inline List loadMicrocode(uint32_t text, uint32_t data) { return {{0xE1000000, data}, {0xDD000000, text}}; }
inline List texRect(uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry, uint32_t tile, int16_t s, int16_t t,
                    int16_t dsdx, int16_t dtdy) {
    return rdp::texRect(0xE1, 0xF1, ulx, uly, lrx, lry, tile, s, t, dsdx, dtdy);
}
}  // namespace f3dex2

// The sprite family numbered like F3D; `s2dex2` holds the renumbered commands.
namespace s2dex {
inline List bg1Cycle(uint32_t address) { return {{0x01000000, address}}; }
inline List bgCopy(uint32_t address) { return {{0x02000000, address}}; }
inline List objRectangle(uint32_t address) { return {{0x03000000, address}}; }
inline List objSprite(uint32_t address) { return {{0x04000000, address}}; }
// The whole 2D matrix (24 bytes) or only its sub-matrix (8 bytes).
inline List objMatrix(uint32_t address) { return {{0x05u << 24 | 23u << 16, address}}; }
inline List objSubMatrix(uint32_t address) { return {{0x05u << 24 | 7u << 16 | 2, address}}; }
inline List setObjRenderMode(uint32_t mode) { return {{0xB1000000, mode}}; }
inline List objRectangleR(uint32_t address) { return {{0xB2000000, address}}; }
inline List setStatus(uint32_t index, uint32_t value) { return {{0xBCu << 24 | (index * 4) << 8 | 8, value}}; }
inline List objLoadTexture(uint32_t opcode, uint32_t bytes, uint32_t address) {
    return {{opcode << 24 | (bytes - 1), address}};
}
inline List endDisplayList() { return {{0xB8000000, 0}}; }
}  // namespace s2dex
namespace s2dex2 {
inline List setObjRenderMode(uint32_t mode) { return {{0x0B000000, mode}}; }
inline List objLoadTexture(uint32_t opcode, uint32_t bytes, uint32_t address) {
    return {{opcode << 24 | (bytes - 1), address}};
}
inline List bg1Cycle(uint32_t address) { return {{0x09000000, address}}; }
inline List bgCopy(uint32_t address) { return {{0x0A000000, address}}; }
inline List moveWord(uint32_t index, uint32_t offset, uint32_t value) {
    return {{0xDBu << 24 | index << 16 | offset, value}};
}
inline List endDisplayList() { return {{0xDF000000, 0}}; }
}  // namespace s2dex2

}  // namespace Vexa::testing
