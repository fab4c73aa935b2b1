#pragma once
// Builds the objects that a data file describes. One object is
//
//   { "name": "Platform", "active": true, "layer": 0, "tag": "Untagged",
//     "transform": { "position": [0, 0, 0], "rotation": [0, 45, 0], "scale": [1, 1, 1] },
//     "components": [ { "type": "SpawnPoint", "enabled": true, "fields": { "_radius": 2 } } ],
//     "children": [ ... ] }
//
// where every key but "name" may be left out, "rotation" takes Euler degrees or a quaternion, and
// "fields" are the component's configured fields bound by name (Component::Configure). A field that
// references another object of the same file holds its path: "Platform/Spawn" (from the file's root for
// a template, from a root's name for a scene; "." is a template's root itself); null is no reference.
// {"resource": "Items/Hamburger"} references the root of another template file (loaded on first use).
//
// Building runs in two passes, so a reference may point forward: first every object and component is
// made, then every field is set. Nothing wakes up while a file is built.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/scene/game_object.h"

namespace engine {

class ObjectFile {
public:
    /// Objects nest at most this deep in one file (a root is depth 1).
    static constexpr int kMaxObjectDepth = 64;

    /// `fileLabel` starts every error ("Levels/Level_Forest.json").
    explicit ObjectFile(std::string fileLabel) : label_(std::move(fileLabel)) {}

    /// Builds one object (a template's root) under `parent`. Null when anything was wrong; what was
    /// already made is destroyed and Errors() tells why.
    GameObject* BuildTemplate(const nlohmann::json& root, Transform* parent, const std::string& defaultName);
    /// Builds the roots of a scene file ({"objects": [...]}) into the live scene. False on errors (nothing
    /// of the file stays).
    bool BuildScene(const nlohmann::json& file, std::vector<GameObject*>& roots);

    /// Each error names the file, the object path and the field.
    const std::vector<std::string>& Errors() const { return errors_; }

private:
    struct Pending;
    class References;

    GameObject* MakeObject(const nlohmann::json& j, Transform* parent, const std::string& path,
                           const std::string& refPath, const std::string& defaultName, References& refs,
                           std::vector<Pending>& pending, int depth);
    void ReadTransform(const nlohmann::json& j, GameObject& o, const std::string& context);
    void ConfigureAll(std::vector<Pending>& pending, References& refs);
    void Error(std::string text) { errors_.push_back(std::move(text)); }

    std::string label_;
    std::vector<std::string> errors_;
};

}  // namespace engine
