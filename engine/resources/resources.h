#pragma once
// Levels, templates and scenes are JSON files under the assets folder, found by resource path:
// "Levels/Level_Forest" is <assets>/Levels/Level_Forest.json (the format is in object_file.h).
//
// A loaded template is built once and kept, inactive, under the persistent root "_Resources", out of
// the live game; Instantiate makes live copies of it. Every error is logged and names the file, the
// object and the field; a failed load returns null.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/game_object.h"

namespace engine {

class Scene;

class Resources {
public:
    /// The build's assets folder (BuiltAssetsDirectory) unless SetAssetsDirectory chose another folder.
    static std::filesystem::path AssetsDirectory();
    static void SetAssetsDirectory(std::filesystem::path dir);

    /// The template at the resource path, loaded on first use. Null when there is no such file or it is
    /// wrong (logged). The object lives until UnloadAll or the runtime ends.
    static GameObject* Load(std::string_view path);
    /// The component of the template's root, or null (logged) when the template or the component is missing.
    template <class T>
    static T* Load(std::string_view path) {
        GameObject* o = Load(path);
        if (!o) return nullptr;
        T* c = o->GetComponent<T>();
        if (!c) {
            if constexpr (requires { T::kTypeName; })
                LogMissingComponent(path, T::kTypeName);
            else
                LogMissingComponent(path, "component of the class asked for");
        }
        return c;
    }
    static bool Exists(std::string_view path);
    /// Destroys every loaded template (at the end of the frame).
    static void UnloadAll();

    /// Builds the roots of the scene file at the resource path into the live scene. False (logged, and
    /// nothing of the file kept) on errors.
    static bool LoadSceneFile(std::string_view path, std::vector<GameObject*>* roots = nullptr);
    /// Makes Scene::LoadScene(sceneName) build the scene file at `path`.
    static void RegisterSceneFile(Scene& scene, std::string sceneName, std::string path);

    /// The file of a resource path; false with `error` set for a path that is absolute, climbs out of
    /// the assets folder or does not exist.
    static bool FindFile(std::string_view path, std::filesystem::path& file, std::string& error);

private:
    static void LogMissingComponent(std::string_view path, const char* typeName);
};

}  // namespace engine
