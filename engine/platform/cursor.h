#pragma once
// The system's mouse cursor. Code asks for it to be shown or hidden; the window makes that happen
// through the applier it installs, headless nothing does. The request is kept either way, so a window
// that opens later, and tests, see what was asked.
#include <functional>

namespace engine {

class Cursor {
public:
    static bool Visible() { return visible_; }
    static void SetVisible(bool visible);
    /// The window's way of showing or hiding the cursor; it is called at once with the current request.
    static void SetApplier(std::function<void(bool)> applier);
    /// Shown, no applier.
    static void Reset();

private:
    static inline bool visible_ = true;
    static inline std::function<void(bool)> applier_;
};

}  // namespace engine
