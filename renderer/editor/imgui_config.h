#pragma once
// Dear ImGui's own checks stay on in every build of the editor, NDEBUG or
// not: a misuse of its API (an unbalanced Begin/End, an index out of range)
// stops the program naming the failed condition instead of corrupting the
// frame. Debian's library is built with its checks on as well.
namespace Vexa {
[[noreturn]] void imguiCheckFailed(const char* condition, const char* file, int line);
}  // namespace Vexa

#define IM_ASSERT(_EXPR) ((_EXPR) ? (void)0 : ::Vexa::imguiCheckFailed(#_EXPR, __FILE__, __LINE__))
