/*
 * Builds a table from country code to sprite on first use and serves lookups and random picks from
 * it. Configured data is read first; EnsureAtlas, called at the start of each query here, then
 * merges the atlas in and caches the key list. Reading the configuration again clears the loaded
 * flag, so the next query repeats the merge.
 */
#include "game/ui/country_flags_container.h"

#include <algorithm>
#include <cctype>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/ui/sprite_atlas.h"

namespace Game::Scripts::Models::Leaderboards {

namespace {
std::string Lower(std::string_view s) {
    std::string out(s);
    // The unsigned char parameter matters: tolower is undefined for negative values other than
    // EOF.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}
}  // namespace

void CountryFlagsContainer::Configure(engine::Archive& a) {
    a.Field("_defaultFlag", _defaultFlag).Field("_flags", _flags).Field("_atlas", _atlas);
    a.Field("_atlasDefaultKey", _atlasDefaultKey);
    if (a.IsReading()) _atlasLoaded = false;
}

void CountryFlagsContainer::EnsureAtlas() {
    if (_atlasLoaded) return;
    // Set before loading, so an atlas that yields no keys is not loaded again on every query.
    _atlasLoaded = true;
    if (!_atlas.empty()) {
        for (const std::string& key : engine::SpriteAtlas::Load(_atlas)) {
            engine::Sprite sprite{engine::SpriteAtlas::SpriteName(_atlas, key)};
            if (key == _atlasDefaultKey) {
                // A configured default flag takes precedence over the atlas one.
                if (_defaultFlag.Empty()) _defaultFlag = sprite;
            } else {
                _flags.Add(Lower(key), sprite);
            }
        }
    }
    _codes = _flags.Keys();
}

const CountryFlagsDictionary& CountryFlagsContainer::Flags() {
    EnsureAtlas();
    return _flags;
}

engine::Sprite CountryFlagsContainer::GetFlag(std::string_view countryCode) {
    EnsureAtlas();
    if (countryCode.empty()) {
        engine::Log::Error("Country Code is NULL or EMPTY!!!");
        countryCode = "NaN";
    }
    engine::Sprite flag;
    if (_flags.TryGetValue(Lower(countryCode), flag)) return flag;
    return _defaultFlag;
}

std::string CountryFlagsContainer::GetRandomCountryCode() {
    EnsureAtlas();
    if (_codes.empty()) {
        engine::Log::Error("CountryFlagsContainer holds no country code");
        return {};
    }
    return _codes[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(_codes.size())))];
}

}  // namespace Game::Scripts::Models::Leaderboards
