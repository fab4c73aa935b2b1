#pragma once
// What the server hands a game at the handshake, and how DATA_DIR/game.json changes it (see README.md).
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace gmserver {

class GameConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr int64_t kMaxAbTestGroups = 1000;

struct AbTest {
    int64_t id = 0;
    /// Cells are numbered 1..groups; 0 is "no cell" on the client.
    int64_t groups = 0;
    /// Each cell's weight for new players, one per cell; empty means even.
    std::vector<int64_t> shares;
};

inline constexpr int64_t kMaxAbShare = 1000;

/// Why these shares cannot split `groups` cells (one whole number from 0 to kMaxAbShare per cell, at
/// least one above 0), or nothing when they can.
std::optional<std::string> AbSharesProblem(const nlohmann::json& shares, int64_t groups);

/// The cell (1..groups) of the player with this id: consecutive ids go through the cells by their shares.
int64_t AbCellOf(int64_t playerId, const AbTest& test);

struct GameConfig {
    /// The client's game settings (a JSON object) without `minClientVersion`, which is kept apart.
    nlohmann::json gameSettings = nlohmann::json::object();
    /// The remote settings, a JSON object's text, served as it stands.
    std::string remoteSettings = "{}";
    std::optional<int64_t> qualitySetting;
    /// 0 means no minimum: the client keeps its own value.
    double minClientVersion = 0;
    std::optional<AbTest> abTest;
};

/// The configuration of a newly created development game.
GameConfig DefaultGameConfig();

/// `base` with every field that the game.json text sets replaced; fields it leaves out keep their value, and
/// null clears an optional one. Throws GameConfigError naming the field at fault.
GameConfig ApplyGameConfigFile(std::string_view text, GameConfig base);

/// The value of one top-level game.json field in `config`, as game.json would write it.
nlohmann::json GameConfigField(const GameConfig& config, std::string_view field);

/// The `gameSettings` text of the handshake answer: the settings with the minimum client version in them.
std::string ServedGameSettings(const GameConfig& config);

}  // namespace gmserver
