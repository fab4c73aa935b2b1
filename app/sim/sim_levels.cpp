/*
 * Turns the designer's choice of levels into a list of names. The word "all" leads to the game
 * scene, whose JSON is searched for the level list; other text is split at commas and each name is
 * looked up among the available levels. Both ways give up at the first bad name, so the caller
 * gets a complete list or none.
 */
#include "app/sim/sim_levels.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/bounded_file.h"
#include "game/flow/in_game_controller.h"

namespace app::sim {

using Game::Scripts::Controllers::InGameController;

namespace {

// The in-game controller's component, wherever the scene nests it.
const nlohmann::json* FindLevelList(const nlohmann::json& node) {
    // The search goes depth first and returns the first match as a pointer into the document,
    // valid only as long as the document lives. A controller without the list does not end the
    // search.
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

}  // namespace

std::optional<std::vector<std::string>> ShippedLevelList(const std::filesystem::path& assets,
                                                         std::string& error) {
    std::filesystem::path scene = assets / "Scenes" / "Game.json";
    auto text = engine::ReadBoundedFile(scene, engine::file_limits::kDataFile, error);
    if (!text) return std::nullopt;
    // The last argument turns exceptions off, so malformed JSON comes back as a discarded value
    // and meets the same message as a missing list.
    nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
    const nlohmann::json* list = doc.is_discarded() ? nullptr : FindLevelList(doc);
    if (!list || !list->is_array()) {
        error = scene.string() + ": no InGameController with a _levelList";
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (const auto& name : *list) {
        // The type is tested first because get<std::string>() throws on other types.
        if (!name.is_string() || !InGameController::IsPlainLevelName(name.get<std::string>())) {
            error = scene.string() + ": _levelList holds " + name.dump() + ", not a level name";
            return std::nullopt;
        }
        names.push_back(name.get<std::string>());
    }
    return names;
}

std::optional<std::vector<std::string>> ResolveLevels(const std::string& choice,
                                                      const std::filesystem::path& assets,
                                                      std::string& error) {
    // Only the whole choice counts as "all"; in "all,NAME" it is looked up like a level's name.
    if (choice == "all") return ShippedLevelList(assets, error);
    std::vector<std::string> names;
    std::vector<std::string> known = InGameController::AvailableLevels(assets);
    size_t start = 0;
    // The <= lets a trailing comma produce an empty last name, which is looked up too and not
    // silently dropped.
    while (start <= choice.size()) {
        size_t comma = choice.find(',', start);
        std::string name =
            choice.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (std::find(known.begin(), known.end(), name) == known.end()) {
            std::string list;
            for (const std::string& k : known) list += (list.empty() ? "" : ", ") + k;
            error = "unknown level '" + name + "' (all, or names from: " + list + ")";
            return std::nullopt;
        }
        // Duplicates are kept. RunSeed depends on the name and the run's index, so a level given
        // twice is played twice with the same seeds.
        names.push_back(name);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return names;
}

}  // namespace app::sim
