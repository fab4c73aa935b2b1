/*
 * Scans the text once, tracking strings so that brackets inside quotes do not count.
 */
#include "engine/core/json_depth.h"

namespace engine {

size_t JsonNestingDepth(std::string_view text, size_t stopAt) {
    size_t depth = 0;
    size_t deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // Skips the escaped character, so an escaped quote does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Only a new deepest level is compared with `stopAt`: `[[1],[2]]` reaches 2 twice but
            // is checked there once.
            if (++depth > deepest && (deepest = depth) >= stopAt) return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

}  // namespace engine
