#pragma once
// A recorded run, one JSON object a line. The first line says what the run started from:
//   {"replay": 1, "version": "1.0 (1a2b3c4d5e6f)", "seed": 7, "screen": [540, 960, 96], "keyboard": false,
//    "fixedStep": true, "offline": false, "gm": false, "level": "", "prefs": [["PlayerLevel", "int", 3]]}
// then every input the run took, in frame order (the first frame is 1), as it reached the game:
//   {"frame": 40, "pointer": "down", "id": 0, "x": 270.5, "y": 700}   screen pixels, origin bottom left
//   {"frame": 41, "key": "Escape", "down": true}
//   {"frame": 41, "screen": [1080, 1920, 192]}   the screen changed
//   {"frame": 42, "dt": 0.0213}                  a variable-step run's step, when it was not 1/60 s
//   {"frame": 43, "focus": false} / {"frame": 43, "pause": true}
//   {"frame": 44, "option": "Level", "value": 5} / {"frame": 44, "option": "ClearPreferences"}
//                                                a debug option set or pressed on the panel
// and, when the run ended normally, the frame it ended on with its state digest:
//   {"end": 600, "digest": "9f3c..."}
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/vector.h"
#include "engine/platform/input.h"
#include "engine/prefs/preference_store.h"
#include "engine/ui/event_system.h"

namespace app {

struct ReplayPref {
    std::string key;
    engine::PrefType type = engine::PrefType::Int;
    int64_t integer = 0;
    float real = 0;
    std::string text;
};

struct ReplayHeader {
    std::string version;
    uint64_t seed = 0;
    int screenWidth = 540, screenHeight = 960;
    float dpi = 96;
    bool keyboard = false;
    /// Every frame stepped 1/60 s; otherwise frames whose step differed carry it.
    bool fixedStep = true;
    bool offline = false;
    /// The run talked to a GM server (whose answers the file does not hold).
    bool gm = false;
    /// The --level the run played; empty: the game's own list.
    std::string level;
    /// The preference store when the run began.
    std::vector<ReplayPref> prefs;
};

struct ReplayEvent {
    enum class Type { Pointer, Key, Screen, Step, Focus, Pause, Option };
    Type type = Type::Pointer;
    int64_t frame = 1;
    engine::EventSystem::PointerKind pointer = engine::EventSystem::PointerKind::Down;
    int pointerId = 0;
    engine::Vector2 position;
    engine::KeyCode key = engine::KeyCode::Escape;
    /// Key down, focused or paused.
    bool on = false;
    int width = 0, height = 0;
    float dpi = 0;
    float dt = 0;
    /// A debug option's name, and the value it was set to (none: its button was pressed).
    std::string option;
    std::optional<int> value;
};

struct ReplayEnd {
    int64_t frame = 0;
    std::string digest;
};

struct Replay {
    /// Larger files are refused rather than read into memory; a recording stops growing at this size.
    static constexpr std::size_t kMaxFileBytes = 64u << 20;

    ReplayHeader header;
    /// In frame order; within a frame, in the order they reached the game.
    std::vector<ReplayEvent> events;
    std::optional<ReplayEnd> end;

    /// The frames the run lasted: its end line's, else its last event's frame.
    int64_t Frames() const;
};

std::string HeaderLine(const ReplayHeader& header);
std::string EventLine(const ReplayEvent& event);
std::string EndLine(const ReplayEnd& end);

/// Parses a whole file's text; false with `error` naming `name` and the line of the first fault.
bool ParseReplay(const std::string& text, const std::string& name, Replay& out, std::string& error);
/// Reads (bounded) and parses the file.
bool LoadReplay(const std::string& path, Replay& out, std::string& error);

/// The key's name in a replay ("Escape", "KeypadPlus", "A"), and back; none for an unknown name.
std::string KeyName(engine::KeyCode key);
std::optional<engine::KeyCode> KeyFromName(const std::string& name);

}  // namespace app
