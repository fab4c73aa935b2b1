// The level files' naming rules, kept apart from the controller so that tools reading the levels folder
// (the balance simulator) share them without the rest of the game.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/resources/resources.h"
#include "game/flow/in_game_controller.h"

namespace Game::Scripts::Controllers {

bool InGameController::IsPlainLevelName(std::string_view name) {
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-';
    });
}

std::vector<std::string> InGameController::AvailableLevels(const std::filesystem::path& assets) {
    namespace fs = std::filesystem;
    constexpr std::string_view kPrefix = "Level_", kExtension = ".json";
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(assets / "Levels", ec), end; !ec && it != end; it.increment(ec)) {
        std::string file = it->path().filename().string();
        if (!it->is_regular_file(ec) || !file.starts_with(kPrefix) || !file.ends_with(kExtension)) continue;
        std::string name = file.substr(kPrefix.size(), file.size() - kPrefix.size() - kExtension.size());
        if (IsPlainLevelName(name)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> InGameController::AvailableLevels() {
    return AvailableLevels(engine::Resources::AssetsDirectory());
}

}  // namespace Game::Scripts::Controllers
