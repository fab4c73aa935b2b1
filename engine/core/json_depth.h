#pragma once
// How deeply a JSON text nests its lists and objects, read without parsing. The parser itself copes with
// any depth, but walking, copying and printing a value recurse once per level, so a hostile or broken
// file nested tens of thousands deep would overflow the stack later; callers refuse such texts first.
#include <cstddef>
#include <string_view>

namespace engine {

/// More than any file or answer of this game needs, few enough for every recursive walk.
inline constexpr size_t kMaxJsonDepth = 256;

/// The deepest nesting of '[' and '{' outside strings (0 for a bare value). Stops counting at `stopAt`.
size_t JsonNestingDepth(std::string_view text, size_t stopAt = kMaxJsonDepth + 1);

}  // namespace engine
