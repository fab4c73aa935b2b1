#pragma once
// Timed pointer input from a file: one JSON object a line,
//   {"frame": 40, "type": "down", "x": 270, "y": 700}
// with type "down", "drag" or "up" and the position in window pixels from the top-left corner. Each
// event goes into the event system before the step of its frame (the first frame is 1), through the
// same path a finger takes, so a replay plays the game exactly as the finger would.
#include <functional>
#include <string>
#include <vector>

#include "engine/math/vector.h"

namespace app {

class PointerScript {
public:
    enum class Type { Down, Drag, Up };
    struct Event {
        int frame = 0;
        Type type = Type::Down;
        float x = 0, y = 0;
    };
    /// Window pixels (top-left origin) to the engine's screen pixels (bottom-left origin).
    using ToScreen = std::function<engine::Vector2(float x, float y)>;

    /// The finger the script plays.
    static constexpr int kPointerId = 0;
    /// Larger files are refused rather than read into memory.
    static constexpr std::size_t kMaxFileBytes = 16u << 20;

    /// Reads the file; false with `error` naming the file and the line of the first fault.
    bool Load(const std::string& path, std::string& error);
    /// Parses the text of a script; `name` prefixes errors.
    bool Parse(const std::string& text, const std::string& name, std::string& error);

    /// Sends every event due at or before `frame` that has not been sent yet.
    void Feed(int frame, const ToScreen& toScreen);
    const std::vector<Event>& Events() const { return _events; }
    bool Empty() const { return _events.empty(); }
    bool Finished() const { return _next >= _events.size(); }

    /// Headless: the screen is the engine's screen size, y flipped.
    static engine::Vector2 HeadlessToScreen(float x, float y);

private:
    std::vector<Event> _events;
    std::size_t _next = 0;
};

}  // namespace app
