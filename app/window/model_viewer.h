#pragma once
// The model viewer: one body on a turntable under the game's light. Keys step through the animator's
// states (Space / Right, Left back), the upgrade levels (Up, Down), the hair variants (H), the top and
// bottom colours (T, B), play a squish (S) and switch between the two bodies (K).
#include <string>

namespace engine {
class Runtime;
}

namespace bumpa::window {

struct ViewerOptions {
    /// "Gigi" or "Ken".
    std::string body = "Gigi";
    /// The animator state to show first; empty: the controller's default.
    std::string pose;
    /// The upgrade level to show, 0..4.
    int level = 0;
};

/// The body's template ("Characters/Girl" or "Characters/Ken"); empty for an unknown name.
std::string ViewerTemplate(const std::string& body);
/// Builds the viewer's scene into the runtime's scene.
void BuildModelViewer(engine::Runtime& runtime, const ViewerOptions& options);

}  // namespace bumpa::window
