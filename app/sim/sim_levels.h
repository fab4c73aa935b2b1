#pragma once
// Which levels a balance run plays: the game's own list, or names the designer gives.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app::sim {

/// The in-game controller's level list from the game scene (ASSETS/Scenes/Game.json), in play order.
std::optional<std::vector<std::string>> ShippedLevelList(const std::filesystem::path& assets,
                                                         std::string& error);

/// "all" (the shipped list) or names separated by commas, each with a Levels/Level_NAME.json. An unknown
/// name is refused with a message listing the level files there are.
std::optional<std::vector<std::string>> ResolveLevels(const std::string& choice,
                                                      const std::filesystem::path& assets,
                                                      std::string& error);

}  // namespace app::sim
