#pragma once
// The primary font and the base style sheet, the first style sheet of every
// UI document: a body rule from the theme's body typography and the primary
// font family, then fixed rules for box sizing, a few tags, form inputs and
// scroll bars.
#include <string>

namespace kestroui {

// Stores the primary font's file name (under "assets") and family name.
// main registers them before the renderer starts.
void register_primary_font(const std::string& file, const std::string& family);
// Empty until registered.
const std::string& get_primary_font_file();
const std::string& get_primary_font_family();

// Built on the first call and returned unchanged afterwards.
const std::string& get_base_style_sheet();

}  // namespace kestroui
