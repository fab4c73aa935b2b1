#pragma once
// Keys and the back button, as the window reports them. Presses are queued and become "down" at the
// start of the next frame step, when BackPressed is raised for a back-button press, so handlers run
// inside a frame like every other game code. Pointer input goes to the EventSystem instead.
#include <functional>
#include <set>
#include <vector>

#include "engine/core/event.h"
#include "engine/math/vector.h"

namespace engine {

// Letters follow the alphabet from A, so a window can map its letter keys by offset.
enum class KeyCode {
    Escape = 0,
    Space,
    Return,
    KeypadPlus,
    KeypadMinus,
    Backquote,
    F1,
    Left,
    Right,
    Up,
    Down,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
};

class Input {
public:
    /// The back button (Escape on a desktop) was pressed.
    static inline Event<> BackPressed;

    /// Pressed during this frame.
    static bool GetKeyDown(KeyCode key) { return down_.count(key) > 0; }
    /// Held now.
    static bool GetKey(KeyCode key) { return held_.count(key) > 0; }
    /// Whether a keyboard is attached (the desktop window always has one).
    static bool HasKeyboard() { return hasKeyboard_; }
    static void SetHasKeyboard(bool on) { hasKeyboard_ = on; }
    /// The mouse or the last touch, in screen pixels.
    static Vector2 MousePosition() { return mouse_; }

    // Fed by the window.
    static void QueueKeyDown(KeyCode key) { queued_.push_back({key, true}); }
    static void QueueKeyUp(KeyCode key) { queued_.push_back({key, false}); }
    static void SetMousePosition(Vector2 p) { mouse_ = p; }
    /// Turns the queued presses into this frame's state; the frame driver hooks it to the frame's start.
    static void BeginFrame();
    /// Sees every key change as BeginFrame takes it in (recording). One observer for the process, kept
    /// by Reset; an empty one stops observing.
    using KeyObserver = std::function<void(KeyCode key, bool down)>;
    static void SetKeyObserver(KeyObserver observer);
    /// Forgets everything (tests, a new run).
    static void Reset();

private:
    struct Change {
        KeyCode key;
        bool down;
    };
    static inline std::vector<Change> queued_;
    static inline std::set<KeyCode> down_;
    static inline std::set<KeyCode> held_;
    static inline Vector2 mouse_;
    static inline bool hasKeyboard_ = false;
};

}  // namespace engine
