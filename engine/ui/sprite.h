#pragma once
// Sprites by name. A name is either a PNG path under assets/ ("sprites/coin.png"), which the renderer
// loads, or the name of pixels that code drew at start and registered here.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/archive.h"

namespace engine {

struct Sprite {
    std::string name;

    bool Empty() const { return name.empty(); }
    bool operator==(const Sprite&) const = default;
};

template <>
struct FieldCodec<Sprite> {
    static nlohmann::json Write(const Sprite& s, Archive&) { return s.name; }
    static bool Read(const nlohmann::json& j, Sprite& s, Archive&, std::string& e) {
        if (j.is_null()) return s.name.clear(), true;
        if (!j.is_string()) return e = "expected a sprite name", false;
        s.name = j.get<std::string>();
        return true;
    }
};

/// Straight (not premultiplied) RGBA, 8 bits a channel, rows top to bottom.
struct SpritePixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

class SpriteRegistry {
public:
    /// Registers or replaces drawn pixels under `name`; the renderer picks up the new version.
    static void Register(const std::string& name, SpritePixels pixels);
    /// Registers `names` whose pixels are made when one of them is first found: `make` registers them
    /// all (or logs why it cannot, and then they are dropped). A sheet nobody draws is never decoded.
    static void RegisterDeferred(const std::vector<std::string>& names, std::function<void()> make);
    /// The drawn pixels of `name`, or null when none were registered (then it is a file path).
    static const SpritePixels* Find(const std::string& name);
    /// Whether `name` is registered, made or still to be made, without making it.
    static bool Has(const std::string& name);
    /// Goes up by one with every registration, so a renderer knows when to upload again.
    static uint64_t Version(const std::string& name);
    static void Clear();
};

}  // namespace engine
