#pragma once
// SDL's mouse, touch and key events turned into the engine's input: the left mouse button and the fingers
// become pointer presses, moves and releases on the running event system, and the keys the game knows are
// queued on Input. It needs no window, so a test can hand it events it built itself.
#include <cstdint>
#include <vector>

#include "engine/math/vector.h"

union SDL_Event;

namespace bumpa::window {

/// A window's size in points, which mouse events count in, and its drawable size in pixels, which the
/// engine's screen counts in.
struct WindowSize {
    int windowWidth = 0, windowHeight = 0;
    int drawableWidth = 0, drawableHeight = 0;

    /// Drawable pixels per window point; 1 while the window has no size.
    float PixelsPerPointX() const;
    float PixelsPerPointY() const;
    /// Window points (origin top-left) to engine screen pixels (origin bottom-left).
    engine::Vector2 ToScreen(float x, float y) const;
    engine::Vector2 ToWindow(engine::Vector2 screen) const;
};

class SdlInput {
public:
    void SetSize(const WindowSize& size) { size_ = size; }
    const WindowSize& Size() const { return size_; }

    /// Translates one mouse, finger or key event; other events are left to the window. Touch mouse events
    /// (SDL's copies of fingers) and key repeats are dropped.
    void Handle(const SDL_Event& e);
    /// Forgets the held mouse button and the fingers on the screen, for a runtime that starts without them.
    void Reset();

private:
    void HandleMouse(const SDL_Event& e);
    void HandleFinger(const SDL_Event& e);
    void HandleKey(const SDL_Event& e);
    /// The pointer id of a finger: the index it took when it went down, the lowest free one; -1 for a
    /// finger that is not down unless `press` gives it one.
    int FingerPointer(int64_t finger, bool press);

    WindowSize size_;
    bool mouseDown_ = false;
    std::vector<int64_t> fingers_;  // SDL finger ids by pointer id, -1 where the finger has lifted
};

}  // namespace bumpa::window
