/*
 * Builds the configuration, overlays the game.json text on it and turns it back into JSON for the
 * handshake or for a reader of single fields. Values from the file are checked before they are
 * stored, and the later functions lean on that: AbCellOf needs shares whose sum is above 0, and
 * ServedGameSettings needs an object to add a key to. The overlay works on its own GameConfig and
 * returns it only at the end, so an error yields no half-changed result.
 */
#include "server/game_config.h"

#include <array>

#include <fmt/format.h>

#include "engine/core/json_depth.h"

namespace gmserver {

namespace {

using nlohmann::json;

constexpr std::array kStringSettings = {"adjustFirstOpenEvent",
                                        "adjustFirstLevelCompletedEvent",
                                        "adjustInterstitialAttemptEvent",
                                        "adjustInterstitialShowEvent",
                                        "adjustRewardedShowEvent",
                                        "adjustPaymentInitEvent",
                                        "adjustGiftEvent",
                                        "appStoreId"};
constexpr std::array kBoolSettings = {"trackProgress",       "pushEnabled",        "liveTuneEnabled",
                                      "subscriptionEnabled", "leaderboardEnabled", "legacyMarketingEnabled"};

bool IsOneOf(const std::string& key, const auto& names) {
    for (const char* name : names) {
        if (key == name) return true;
    }
    return false;
}

// A known key of the wrong type would reach the client as a silent false or empty text; refuse it here.
void CheckGameSettings(const json& settings) {
    if (!settings.is_object()) throw GameConfigError("gameSettings must be a JSON object");
    for (const auto& [key, value] : settings.items()) {
        // ServedGameSettings writes this key from the separate field, so a value given here would
        // be silently overwritten.
        if (key == "minClientVersion") {
            throw GameConfigError("gameSettings.minClientVersion: set minClientVersion at the top level");
        }
        // Keys in neither list pass unchecked, whatever their type.
        if (IsOneOf(key, kStringSettings) && !value.is_string()) {
            throw GameConfigError(fmt::format("gameSettings.{} must be a string", key));
        }
        if (IsOneOf(key, kBoolSettings) && !value.is_boolean()) {
            throw GameConfigError(fmt::format("gameSettings.{} must be true or false", key));
        }
    }
}

// An object is turned into compact text, while a string that holds an object keeps its exact
// spelling. Text that fails to parse comes back as a discarded value, which is no object, and so
// ends in the same error as a wrong type.
std::string RemoteSettingsText(const json& value) {
    if (value.is_object()) return value.dump();
    if (value.is_string()) {
        json parsed = json::parse(value.get<std::string>(), nullptr, false);
        if (parsed.is_object()) return value.get<std::string>();
    }
    throw GameConfigError("settings must be a JSON object, or a string holding one");
}

int64_t IntegerField(const json& value, std::string_view name, int64_t min, int64_t max) {
    // 3.0 is refused, being stored as a float. A number past the int64_t range, such as
    // 18446744073709551615, reads back as -1 and falls below `min`, which is 1 for the callers
    // here.
    if (!value.is_number_integer() || value.get<int64_t>() < min || value.get<int64_t>() > max) {
        throw GameConfigError(fmt::format("{} must be a whole number from {} to {}", name, min, max));
    }
    return value.get<int64_t>();
}

}  // namespace

GameConfig DefaultGameConfig() {
    GameConfig config;
    // The client turns every one of these off when the text leaves it out, so name them all.
    config.gameSettings = {{"trackProgress", true},       {"pushEnabled", false},
                           {"liveTuneEnabled", true},     {"subscriptionEnabled", false},
                           {"leaderboardEnabled", false}, {"legacyMarketingEnabled", false}};
    config.remoteSettings = json{{"idfaAuthenticationOnInitialize", true},
                                 {"idfaAuthorizationInterval", 3},
                                 {"idfaAuthorizationInitialThreshold", 1},
                                 {"idfaAuthorizationEnabled", true},
                                 {"idfaAuthorizationWithCustomUi", false},
                                 {"idfaAuthorizationHeader",
                                  "<b><color=#02CE55>Allow now</color></b>, so you will not be distracted by "
                                  "random ads later!"},
                                 {"idfaAuthorizationDesc", "97% of users want to see tailored ads."}}
                                .dump();
    return config;
}

GameConfig ApplyGameConfigFile(std::string_view text, GameConfig base) {
    // Depth is measured on the raw text, before a tree is built from it.
    if (engine::JsonNestingDepth(text) > engine::kMaxJsonDepth)
        throw GameConfigError(fmt::format("the file is nested deeper than {} levels", engine::kMaxJsonDepth));
    json file = json::parse(text, nullptr, false);
    if (file.is_discarded() || !file.is_object()) throw GameConfigError("the file is not a JSON object");
    for (const auto& [key, value] : file.items()) {
        if (key == "gameSettings") {
            CheckGameSettings(value);
            // The object is replaced whole, not merged: a file with only {"pushEnabled": true}
            // also drops trackProgress from the defaults.
            base.gameSettings = value;
        } else if (key == "settings") {
            base.remoteSettings = RemoteSettingsText(value);
        } else if (key == "qualitySetting") {
            base.qualitySetting =
                value.is_null() ? std::nullopt : std::optional(IntegerField(value, key, 1, 10));
        } else if (key == "minClientVersion") {
            // Fractions are accepted here, but null is not: 0 is how the minimum is cleared.
            if (!value.is_number() || value.get<double>() < 0) {
                throw GameConfigError("minClientVersion must be a number of 0 or more");
            }
            base.minClientVersion = value.get<double>();
        } else if (key == "abTest") {
            if (value.is_null()) {
                base.abTest.reset();
                continue;
            }
            if (!value.is_object() || !value.contains("id") || !value.contains("groups")) {
                throw GameConfigError("abTest must be null or an object with id and groups");
            }
            // Without this check a misspelt "shares" would pass unnoticed and leave an even split.
            for (const auto& [field, unused] : value.items()) {
                if (field != "id" && field != "groups" && field != "shares")
                    throw GameConfigError(fmt::format("unknown field abTest.{}", field));
            }
            // A fresh AbTest with empty shares, so weights from `base` never meet a different
            // number of groups. It has to be set before the shares are checked, as they are
            // counted against its groups.
            base.abTest = AbTest{IntegerField(value["id"], "abTest.id", 1, INT32_MAX),
                                 IntegerField(value["groups"], "abTest.groups", 1, kMaxAbTestGroups),
                                 {}};
            if (value.contains("shares")) {
                if (auto problem = AbSharesProblem(value["shares"], base.abTest->groups))
                    throw GameConfigError("abTest.shares: " + *problem);
                base.abTest->shares = value["shares"].get<std::vector<int64_t>>();
            }
        } else {
            throw GameConfigError(fmt::format("unknown field {}", key));
        }
    }
    return base;
}

std::optional<std::string> AbSharesProblem(const json& shares, int64_t groups) {
    std::string want = fmt::format(
        "one whole number from 0 to {} for each of the {} cells, at least one above 0", kMaxAbShare, groups);
    if (!shares.is_array() || static_cast<int64_t>(shares.size()) != groups) return want;
    bool any = false;
    for (const json& share : shares) {
        if (!share.is_number_integer() || share.get<int64_t>() < 0 || share.get<int64_t>() > kMaxAbShare)
            return want;
        any = any || share.get<int64_t>() > 0;
    }
    // With all weights at 0, AbCellOf would divide by a total of 0.
    if (!any) return want;
    return std::nullopt;
}

// Ids are expected to start at 1. With 3 groups and no shares, ids 1, 2, 3, 4 get cells 1, 2, 3,
// 1. With shares {2, 0, 1} the total is 3: ids 1 and 2 land in cell 1, id 3 has place 2, passes
// cells 1 and 2 and lands in cell 3, and id 4 starts over. A weight of 0 gets no players.
int64_t AbCellOf(int64_t playerId, const AbTest& test) {
    if (test.shares.empty()) return (playerId - 1) % test.groups + 1;
    int64_t total = 0;
    for (int64_t share : test.shares) total += share;
    int64_t place = (playerId - 1) % total;
    for (size_t cell = 0; cell < test.shares.size(); ++cell) {
        if (place < test.shares[cell]) return static_cast<int64_t>(cell) + 1;
        place -= test.shares[cell];
    }
    // `place` starts below the total, so the loop has already returned by now; this line only
    // completes the function.
    return static_cast<int64_t>(test.shares.size());
}

// Null stands both for an optional field that is unset and for a name that is not known.
json GameConfigField(const GameConfig& config, std::string_view field) {
    if (field == "gameSettings") return config.gameSettings;
    if (field == "settings") {
        json settings = json::parse(config.remoteSettings, nullptr, false);
        return settings.is_discarded() ? json(config.remoteSettings) : settings;
    }
    if (field == "qualitySetting") return config.qualitySetting ? json(*config.qualitySetting) : json();
    if (field == "minClientVersion") return config.minClientVersion;
    if (field == "abTest" && config.abTest) {
        json test{{"id", config.abTest->id}, {"groups", config.abTest->groups}};
        // Left out when empty, because ApplyGameConfigFile refuses an empty list: its size can't
        // equal a group count of at least 1.
        if (!config.abTest->shares.empty()) test["shares"] = config.abTest->shares;
        return test;
    }
    return nullptr;
}

std::string ServedGameSettings(const GameConfig& config) {
    // Works on a copy, so that `config` keeps the version out of its gameSettings.
    json settings = config.gameSettings;
    settings["minClientVersion"] = config.minClientVersion;
    return settings.dump();
}

}  // namespace gmserver
