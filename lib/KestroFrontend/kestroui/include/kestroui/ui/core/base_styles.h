#pragma once
// The style sheets every UI document shares: the built-in base style sheet
// merged with the program's own style sheet file.
#include <filesystem>

namespace kestroui {

// Loads the base styles (the built-in sheet, then the file merged over it)
// and makes every document loaded from now on carry them besides its own
// sheets. A file that cannot be read is logged and the built-in sheet used alone.
void init_styles(const std::filesystem::path& style_sheet);

}  // namespace kestroui
