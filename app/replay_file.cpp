/*
 * Converts a recorded run between its structs and JSON lines, checking what it reads. LoadReplay
 * reads the file within its size limit and hands the text to ParseReplay, which takes a header
 * first, then events in frame order, then at most one end line; HeaderLine, EventLine and EndLine
 * write the same shapes. Fields reads typed values from one line and remembers a fault, so the
 * parsers can read several fields in a row and ask once. The caller's Replay changes only when the
 * whole text has parsed.
 */
#include "app/replay_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <type_traits>

#include "app/app_options.h"
#include "app/json_lines.h"
#include "engine/core/bounded_file.h"

namespace app {

namespace {

using Json = nlohmann::json;
using Ordered = nlohmann::ordered_json;
using PointerKind = engine::EventSystem::PointerKind;

// Indexed by the integer value of the KeyCode: KeyName and KeyFromName cast between the two, so
// the order must follow the enum. Swapping two names here would make existing replays press the
// wrong keys.
constexpr std::array<const char*, 11> kNamedKeys = {"Escape",      "Space",     "Return", "KeypadPlus",
                                                    "KeypadMinus", "Backquote", "F1",     "Left",
                                                    "Right",       "Up",        "Down"};

const char* PointerName(PointerKind kind) {
    switch (kind) {
        case PointerKind::Down:
            return "down";
        case PointerKind::Move:
            return "move";
        case PointerKind::Up:
            return "up";
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // about a kind that is added and not named here.
    return "down";
}

const char* TypeName(engine::PrefType type) {
    switch (type) {
        case engine::PrefType::Int:
            return "int";
        case engine::PrefType::Int64:
            return "int64";
        case engine::PrefType::Float:
            return "float";
        case engine::PrefType::String:
            return "string";
    }
    return "int";
}

/// Reads the fields of one line; the first fault wins and is kept in `error`.
class Fields {
public:
    explicit Fields(const Json& j) : j_(j) {}
    const std::string& Error() const { return error_; }
    bool Ok() const { return error_.empty(); }
    bool Has(const char* key) const { return j_.contains(key); }

    // Reads a whole number from min to max. A fault is noted and min returned, so a result means
    // something only while Ok() holds. Signed and unsigned types take separate ways because a seed
    // may lie above INT64_MAX, where a signed read would lose it.
    template <class T>
    T Whole(const char* key, T min, T max) {
        const Json* v = Find(key);
        if (!v) return min;
        bool fits = false;
        T value = min;
        if constexpr (std::is_unsigned_v<T>) {
            // The sign is tested before the unsigned read, so -1 is refused and does not wrap
            // round to 18446744073709551615.
            fits = v->is_number_unsigned() || (v->is_number_integer() && v->get<int64_t>() >= 0);
            if (fits) {
                uint64_t u = v->get<uint64_t>();
                fits = u >= min && u <= max;
                value = T(u);
            }
        } else {
            // is_number_integer is true for unsigned values as well. One above INT64_MAX is turned
            // down before the signed read, which would make it negative.
            fits = v->is_number_integer() &&
                   !(v->is_number_unsigned() && v->get<uint64_t>() > uint64_t(INT64_MAX));
            if (fits) {
                int64_t i = v->get<int64_t>();
                fits = i >= int64_t(min) && i <= int64_t(max);
                value = T(i);
            }
        }
        if (!fits) Fail(key, "a whole number from " + std::to_string(min) + " to " + std::to_string(max));
        return fits ? value : min;
    }
    float Number(const char* key, double min = std::numeric_limits<double>::lowest(),
                 double max = std::numeric_limits<double>::max()) {
        const Json* v = Find(key);
        if (!v) return 0;
        // A value that is no number becomes NAN, so the isfinite test below refuses it with the
        // same message as a number out of range.
        double d = v->is_number() ? v->get<double>() : NAN;
        if (!std::isfinite(d) || d < min || d > max) return Fail(key, "a finite number in range"), 0;
        return float(d);
    }
    bool Bool(const char* key) {
        const Json* v = Find(key);
        if (!v) return false;
        if (!v->is_boolean()) return Fail(key, "true or false"), false;
        return v->get<bool>();
    }
    std::string String(const char* key) {
        const Json* v = Find(key);
        if (!v) return {};
        if (!v->is_string()) return Fail(key, "a string"), std::string();
        return v->get<std::string>();
    }
    /// [width, height, dpi]
    void Screen(const char* key, int& w, int& h, float& dpi) {
        const Json* v = Find(key);
        if (!v) return;
        // The tests run left to right and stop at the first that fails: array and size before the
        // elements are touched, their types before they are read. The three outputs are written
        // only after all tests pass, so a fault leaves the caller's values alone.
        if (!v->is_array() || v->size() != 3 || !(*v)[0].is_number_integer() ||
            !(*v)[1].is_number_integer() || !(*v)[2].is_number() || (*v)[0].get<int64_t>() < 1 ||
            (*v)[0].get<int64_t>() > 65536 || (*v)[1].get<int64_t>() < 1 || (*v)[1].get<int64_t>() > 65536 ||
            !std::isfinite((*v)[2].get<double>()) || (*v)[2].get<double>() <= 0)
            return Fail(key, "[width, height, dpi] with sizes from 1 to 65536 and a positive dpi");
        w = int((*v)[0].get<int64_t>());
        h = int((*v)[1].get<int64_t>());
        dpi = (*v)[2].get<float>();
    }
    void Fail(const char* key, const std::string& what) {
        if (error_.empty()) error_ = std::string("\"") + key + "\" must be " + what;
    }
    // Looking up a missing key is itself a fault, unlike asking with Has, so an optional field
    // must be tested with Has first. The pointer refers into the line's JSON and is good only as
    // long as that lives.
    const Json* Find(const char* key) {
        auto it = j_.find(key);
        if (it == j_.end()) {
            if (error_.empty()) error_ = std::string("\"") + key + "\" is missing";
            return nullptr;
        }
        return &*it;
    }

private:
    const Json& j_;
    std::string error_;
};

// Appends entry by entry, so after a fault `out` keeps those before it; ParseReplay passes a
// header of its own, and its caller sees none of them. The type name in the entry decides which
// one member of ReplayPref is filled: integer, real or text.
bool ParsePrefs(const Json& list, std::vector<ReplayPref>& out, std::string& error) {
    if (!list.is_array()) return error = "\"prefs\" must be a list of [key, type, value]", false;
    for (const Json& item : list) {
        ReplayPref p;
        if (!item.is_array() || item.size() != 3 || !item[0].is_string() || !item[1].is_string())
            return error = "\"prefs\" must be a list of [key, type, value]", false;
        p.key = item[0].get<std::string>();
        const std::string type = item[1].get<std::string>();
        const Json& v = item[2];
        bool ok = true;
        if (type == "int") {
            p.type = engine::PrefType::Int;
            ok = v.is_number_integer() && v.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                 v.get<int64_t>() <= std::numeric_limits<int32_t>::max();
            if (ok) p.integer = v.get<int64_t>();
        } else if (type == "int64") {
            p.type = engine::PrefType::Int64;
            ok =
                v.is_number_integer() && !(v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(INT64_MAX));
            if (ok) p.integer = v.get<int64_t>();
        } else if (type == "float") {
            p.type = engine::PrefType::Float;
            ok = v.is_number();
            if (ok) p.real = v.get<float>();
        } else if (type == "string") {
            p.type = engine::PrefType::String;
            ok = v.is_string();
            if (ok) p.text = v.get<std::string>();
        } else {
            return error = "\"prefs\": unknown type \"" + type + "\" of \"" + p.key + "\"", false;
        }
        if (!ok) return error = "\"prefs\": the value of \"" + p.key + "\" is not a " + type, false;
        // Only an entry whose value matched its type gets this far.
        out.push_back(std::move(p));
    }
    return true;
}

// The format number is judged before the other fields, so a file of another format is refused for
// its number and not for some field it lacks.
bool ParseHeader(const Json& j, ReplayHeader& h, std::string& error) {
    if (!j.contains("replay")) return error = "the first line is not a replay header (no \"replay\")", false;
    Fields f(j);
    int format = f.Whole<int>("replay", 0, 1'000'000);
    // A "replay" that is no number reads as 0. Ok() is false then, and the message about the field
    // itself is given further down instead of one about format 0.
    if (f.Ok() && format != 1)
        return error = "replay format " + std::to_string(format) + " is not known to this build (1)", false;
    h.version = f.String("version");
    h.seed = f.Whole<uint64_t>("seed", 0, std::numeric_limits<uint64_t>::max());
    f.Screen("screen", h.screenWidth, h.screenHeight, h.dpi);
    h.keyboard = f.Bool("keyboard");
    h.fixedStep = f.Bool("fixedStep");
    h.offline = f.Bool("offline");
    h.gm = f.Bool("gm");
    h.level = f.String("level");
    // One question for all the reads above: a header with a bad seed and a missing "level" reports
    // the seed, which was read first.
    if (!f.Ok()) return error = f.Error(), false;
    // Empty: the level list's own levels. Anything else is played as --level would, so it must be one.
    if (!h.level.empty()) {
        if (std::string problem = UnknownLevel(h.level); !problem.empty())
            return error = "\"level\": " + problem, false;
    }
    if (!j.contains("prefs")) return error = "\"prefs\" is missing", false;
    return ParsePrefs(j["prefs"], h.prefs, error);
}

// The key that is present decides the type, and the first match in this order wins: a line with
// both "pointer" and "key" is a pointer event, and its "key" is not read. The branches leave their
// faults in Fields, and the end of the function asks for them.
bool ParseEvent(const Json& j, ReplayEvent& e, std::string& error) {
    Fields f(j);
    e.frame = f.Whole<int64_t>("frame", 1, kMaxFrames);
    if (f.Has("pointer")) {
        e.type = ReplayEvent::Type::Pointer;
        std::string kind = f.String("pointer");
        if (kind == "down")
            e.pointer = PointerKind::Down;
        else if (kind == "move")
            e.pointer = PointerKind::Move;
        else if (kind == "up")
            e.pointer = PointerKind::Up;
        else if (f.Ok())
            f.Fail("pointer", "\"down\", \"move\" or \"up\"");
        e.pointerId = f.Whole<int>("id", -1000, 1000);
        e.position = {f.Number("x"), f.Number("y")};
    } else if (f.Has("key")) {
        e.type = ReplayEvent::Type::Key;
        std::string name = f.String("key");
        auto key = KeyFromName(name);
        // Ok() keeps this message back when "key" was not a string at all, as that fault is noted
        // already.
        if (!key && f.Ok()) f.Fail("key", "a key name such as \"Escape\" or \"A\", not \"" + name + "\"");
        if (key) e.key = *key;
        e.on = f.Bool("down");
    } else if (f.Has("screen")) {
        e.type = ReplayEvent::Type::Screen;
        f.Screen("screen", e.width, e.height, e.dpi);
    } else if (f.Has("dt")) {
        e.type = ReplayEvent::Type::Step;
        // A step outside 0 to 1 is refused, so one line cannot push the game more than a second
        // ahead.
        e.dt = f.Number("dt", 0.0, 1.0);
    } else if (f.Has("focus")) {
        e.type = ReplayEvent::Type::Focus;
        e.on = f.Bool("focus");
    } else if (f.Has("pause")) {
        e.type = ReplayEvent::Type::Pause;
        e.on = f.Bool("pause");
    } else if (f.Has("option")) {
        e.type = ReplayEvent::Type::Option;
        e.option = f.String("option");
        // Without "value" e.value stays empty, which ReplayPlayer takes as a button press; a value
        // of 0 sets the option to 0.
        if (f.Has("value")) e.value = f.Whole<int>("value", INT32_MIN, INT32_MAX);
    } else if (f.Ok()) {
        // Said only of a line with a good "frame"; with a bad one, that fault is reported below.
        return error = "not an event (pointer, key, screen, dt, focus, pause or option)", false;
    }
    if (!f.Ok()) return error = f.Error(), false;
    return true;
}

}  // namespace

// Events up to frame 44 with an end line at 600 give 600; the same events without an end line give
// 44, and a header alone gives 0.
int64_t Replay::Frames() const {
    if (end) return end->frame;
    return events.empty() ? 0 : events.back().frame;
}

// ordered_json keeps the keys in the order they are set, where plain json would sort them by name,
// so "replay" opens the line.
std::string HeaderLine(const ReplayHeader& h) {
    Ordered prefs = Ordered::array();
    for (const ReplayPref& p : h.prefs) {
        Ordered value;
        switch (p.type) {
            // Both widths share one member; the type name stored beside the value tells them apart
            // when the file is read back.
            case engine::PrefType::Int:
            case engine::PrefType::Int64:
                value = p.integer;
                break;
            case engine::PrefType::Float:
                value = p.real;
                break;
            case engine::PrefType::String:
                value = p.text;
                break;
        }
        prefs.push_back(Ordered::array({p.key, TypeName(p.type), value}));
    }
    Ordered j;
    j["replay"] = 1;
    j["version"] = h.version;
    j["seed"] = h.seed;
    j["screen"] = Ordered::array({h.screenWidth, h.screenHeight, h.dpi});
    j["keyboard"] = h.keyboard;
    j["fixedStep"] = h.fixedStep;
    j["offline"] = h.offline;
    j["gm"] = h.gm;
    j["level"] = h.level;
    j["prefs"] = std::move(prefs);
    // The indent of -1 keeps the object on one line, as the format needs. A string that is not
    // valid UTF-8 gets replacement characters, where the default handler would throw.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Writes only the members that belong to e.type. ParseEvent tells the type by the keys set here,
// so a change to one function needs the same change in the other.
std::string EventLine(const ReplayEvent& e) {
    Ordered j;
    j["frame"] = e.frame;
    switch (e.type) {
        case ReplayEvent::Type::Pointer:
            j["pointer"] = PointerName(e.pointer);
            j["id"] = e.pointerId;
            j["x"] = e.position.x;
            j["y"] = e.position.y;
            break;
        case ReplayEvent::Type::Key:
            j["key"] = KeyName(e.key);
            j["down"] = e.on;
            break;
        case ReplayEvent::Type::Screen:
            j["screen"] = Ordered::array({e.width, e.height, e.dpi});
            break;
        case ReplayEvent::Type::Step:
            j["dt"] = e.dt;
            break;
        case ReplayEvent::Type::Focus:
            j["focus"] = e.on;
            break;
        case ReplayEvent::Type::Pause:
            j["pause"] = e.on;
            break;
        case ReplayEvent::Type::Option:
            j["option"] = e.option;
            if (e.value) j["value"] = *e.value;
            break;
    }
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Has no "frame": ParseReplay knows this line by its "end" key and looks for that before it tries
// an event.
std::string EndLine(const ReplayEnd& end) {
    Ordered j;
    j["end"] = end.frame;
    j["digest"] = end.digest;
    return j.dump();
}

bool ParseReplay(const std::string& text, const std::string& name, Replay& out, std::string& error) {
    Replay replay;
    bool haveHeader = false;
    // Called for one line at a time; it returns that line's fault, or an empty string to go on.
    // haveHeader and replay.end carry the state from line to line: until a header is read the line
    // must be one, and after an end no line may come.
    bool ok = ReadJsonLines(text, name, error, [&](const Json& j) -> std::string {
        std::string what;
        if (!haveHeader) {
            if (!ParseHeader(j, replay.header, what)) return what;
            haveHeader = true;
            return "";
        }
        if (replay.end) return "nothing may follow the end line";
        if (j.contains("end")) {
            Fields f(j);
            // Braces evaluate from left to right, so a fault in "end" is noted ahead of one in
            // "digest".
            ReplayEnd end{f.Whole<int64_t>("end", 0, kMaxFrames), f.String("digest")};
            if (!f.Ok()) return f.Error();
            // The end may share the last event's frame: after an event at 600, an end of 600
            // passes and 599 does not.
            if (!replay.events.empty() && end.frame < replay.events.back().frame)
                return "the end frame comes before the last event's frame";
            replay.end = end;
            return "";
        }
        ReplayEvent e;
        if (!ParseEvent(j, e, what)) return what;
        // Equal frames pass, so several events can share a frame and keep the file's order.
        // ReplayPlayer goes through the list once: with 50 ahead of 40 it would wait for frame 50
        // and then skip the event of frame 40.
        if (!replay.events.empty() && e.frame < replay.events.back().frame)
            return "frame " + std::to_string(e.frame) + " comes after frame " +
                   std::to_string(replay.events.back().frame) + "; events go in frame order";
        replay.events.push_back(e);
        return "";
    });
    if (!ok) return false;
    // A text without any line gives the callback nothing to refuse, so the lack of a header has to
    // be caught here.
    if (!haveHeader) return error = name + ": empty: no replay header", false;
    out = std::move(replay);
    return true;
}

bool LoadReplay(const std::string& path, Replay& out, std::string& error) {
    auto text = engine::ReadBoundedFile(path, Replay::kMaxFileBytes, error);
    return text && ParseReplay(*text, path, out, error);
}

// Letters are counted from KeyCode::A, so A to Z must follow each other in the enum: two past A
// gives "C".
std::string KeyName(engine::KeyCode key) {
    int i = int(key);
    if (i >= 0 && i < int(kNamedKeys.size())) return kNamedKeys[size_t(i)];
    int letter = i - int(engine::KeyCode::A);
    if (letter >= 0 && letter < 26) return std::string(1, char('A' + letter));
    // KeyFromName does not know "?", so a key that is to survive a recording needs an entry in
    // kNamedKeys or a place among the letters.
    return "?";
}

std::optional<engine::KeyCode> KeyFromName(const std::string& name) {
    for (size_t i = 0; i < kNamedKeys.size(); ++i)
        if (name == kNamedKeys[i]) return engine::KeyCode(int(i));
    // Capitals only: "A" is a key, "a" is unknown.
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z')
        return engine::KeyCode(int(engine::KeyCode::A) + (name[0] - 'A'));
    return std::nullopt;
}

}  // namespace app
