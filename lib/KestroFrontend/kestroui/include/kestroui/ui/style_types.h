#pragma once
// The argument types of the style setters. Each keyword enum lists its
// keywords in the order the setter documents; values outside it fall back to
// the first keyword or are ignored, as each setter says.
#include <cstdint>

namespace kestroui {

enum class Unit : std::uint32_t { Px = 0, Dp = 1, Percent = 2 };
enum class Position : std::uint32_t { Absolute = 0, Relative = 1 };
enum class Display : std::uint32_t {
    None = 0,
    Block = 1,
    Inline = 2,
    InlineBlock = 3,
    FlowRoot = 4,
    Flex = 5,
    InlineFlex = 6,
    Table = 7,
    InlineTable = 8,
    TableRow = 9,
    TableRowGroup = 10,
    TableColumn = 11,
    TableColumnGroup = 12,
    TableCell = 13,
};
enum class JustifyContent : std::uint32_t { FlexStart, FlexEnd, Center, SpaceBetween, SpaceAround, SpaceEvenly };
enum class AlignItems : std::uint32_t { FlexStart, FlexEnd, Center, Baseline, Stretch };
enum class FlexDirection : std::uint32_t { Row = 0, Column = 1, RowReverse = 2, ColumnReverse = 3 };
enum class Overflow : std::uint32_t { Visible, Hidden, Auto, Scroll };
enum class FontStyle : std::uint32_t { Normal = 0, Italic = 1 };
enum class TextAlign : std::uint32_t { Left, Right, Center, Justify };
enum class TextTransform : std::uint32_t { None, Capitalize, Uppercase, Lowercase };
enum class WhiteSpace : std::uint32_t { Normal, Pre, Nowrap, PreWrap, PreLine };
enum class Drag : std::uint32_t { None, Drag, DragDrop, Block, Clone };
enum class TabIndex : std::uint32_t { None = 0, Auto = 1 };
enum class PointerEvents : std::uint32_t { None = 0, Auto = 1 };
enum class Cursor : std::uint32_t { None = 0, Pointer = 1 };
enum class NavDirection : std::uint32_t { Up = 0, Right = 1, Down = 2, Left = 3 };

}  // namespace kestroui
