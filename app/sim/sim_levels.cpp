#include "app/sim/sim_levels.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/bounded_file.h"

namespace app::sim {

namespace {

// The in-game controller's component, wherever the scene nests it.
const nlohmann::json* FindLevelList(const nlohmann::json& node) {
    if (node.is_object()) {
        if (node.value("type", "") == "InGameController" && node.contains("fields") &&
            node["fields"].is_object() && node["fields"].contains("_levelList"))
            return &node["fields"]["_levelList"];
        for (const auto& [key, value] : node.items())
            if (const nlohmann::json* found = FindLevelList(value)) return found;
    } else if (node.is_array()) {
        for (const auto& value : node)
            if (const nlohmann::json* found = FindLevelList(value)) return found;
    }
    return nullptr;
}

bool PlainName(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '-';
    });
}

std::vector<std::string> LevelFiles(const std::filesystem::path& assets) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(assets / "Levels", ec)) {
        std::string file = entry.path().filename().string();
        if (file.starts_with("Level_") && file.ends_with(".json"))
            names.push_back(file.substr(6, file.size() - 6 - 5));
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::optional<std::vector<std::string>> ShippedLevelList(const std::filesystem::path& assets,
                                                         std::string& error) {
    std::filesystem::path scene = assets / "Scenes" / "Game.json";
    auto text = engine::ReadBoundedFile(scene, engine::file_limits::kDataFile, error);
    if (!text) return std::nullopt;
    nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
    const nlohmann::json* list = doc.is_discarded() ? nullptr : FindLevelList(doc);
    if (!list || !list->is_array()) {
        error = scene.string() + ": no InGameController with a _levelList";
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (const auto& name : *list) {
        if (!name.is_string() || !PlainName(name.get<std::string>())) {
            error = scene.string() + ": _levelList holds " + name.dump() + ", not a level name";
            return std::nullopt;
        }
        names.push_back(name.get<std::string>());
    }
    return names;
}

std::optional<std::vector<std::string>> ResolveLevels(const std::string& spec,
                                                      const std::filesystem::path& assets,
                                                      std::string& error) {
    if (spec == "all") return ShippedLevelList(assets, error);
    std::vector<std::string> names;
    std::vector<std::string> known = LevelFiles(assets);
    size_t start = 0;
    while (start <= spec.size()) {
        size_t comma = spec.find(',', start);
        std::string name = spec.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (std::find(known.begin(), known.end(), name) == known.end()) {
            std::string list;
            for (const std::string& k : known) list += (list.empty() ? "" : ", ") + k;
            error = "unknown level '" + name + "' (all, or names from: " + list + ")";
            return std::nullopt;
        }
        names.push_back(name);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return names;
}

}  // namespace app::sim
