#pragma once
// The project's physical settings, read once from assets/Settings/ProjectSettings.json: the 32 layer names,
// which layer pairs collide, gravity, whether queries see triggers by default, and the navigation agent's
// size.
#include <array>
#include <filesystem>
#include <string>

#include "engine/math/vector.h"

namespace engine {

struct NavigationSettings {
    float agentRadius = 0.35f;
    float agentHeight = 1.6f;
    float agentClimb = 0.3f;      // highest step an agent walks up
    float agentMaxSlope = 45.0f;  // degrees
    float cellSize = 0.1f;
    float cellHeight = 0.05f;
    int walkableLayers = 1;  // mask of the layers whose colliders are ground
    bool operator==(const NavigationSettings&) const = default;
};

struct ProjectSettings {
    static constexpr int kLayerCount = 32;

    std::array<std::string, kLayerCount> layers;
    /// Bit j of collisionMasks[i]: layer i collides with layer j (kept symmetric).
    std::array<uint32_t, kLayerCount> collisionMasks;
    Vector3 gravity{0, -9.81f, 0};
    bool queriesHitTriggers = true;
    NavigationSettings navigation;

    ProjectSettings();
    bool LayersCollide(int a, int b) const;
    void SetLayersCollide(int a, int b, bool collide);

    /// The settings in use; read from the shipped file on first use (a bad file is logged, defaults kept).
    static ProjectSettings& Current();
    /// Reads a settings file; false with `error` naming the file and field, the current settings unchanged.
    static bool Load(const std::filesystem::path& file, std::string& error);
    /// Back to the shipped file on next use (tests).
    static void Reset();
};

}  // namespace engine
