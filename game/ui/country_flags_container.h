#pragma once
// The country flags of the league table, by lower-case country code. The flags come from a sprite
// atlas (every key of the atlas but the default is a code) and from entries configured on the asset,
// which win over the atlas.
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/ui/sprite.h"
#include "framework/utils/serializable_dictionary.h"

namespace Game::Scripts::Models::Leaderboards {

class CountryFlagsDictionary
    : public KestroUtils::SerializableDictionary::SerializableDictionary<std::string, engine::Sprite> {};

class CountryFlagsContainer : public engine::Component {
public:
    BUMPA_COMPONENT(CountryFlagsContainer)

    /// The flag of the code in any letter case; the default flag for a code without an entry. An empty
    /// code is an error (logged) and looks up "NaN" instead.
    engine::Sprite GetFlag(std::string_view countryCode);
    /// One of the codes, uniformly at random; empty (logged) when the container holds none.
    std::string GetRandomCountryCode();
    const CountryFlagsDictionary& Flags();
    const engine::Sprite& DefaultFlag() const { return _defaultFlag; }

    void Configure(engine::Archive& a) override;

private:
    /// Cuts the atlas on first use: templates are built without waking up.
    void EnsureAtlas();

    engine::Sprite _defaultFlag;
    CountryFlagsDictionary _flags;
    /// Resource path of the atlas index; empty for a container of configured flags only.
    std::string _atlas;
    /// The atlas key that is the default flag rather than a country.
    std::string _atlasDefaultKey = "default";
    bool _atlasLoaded = false;
    std::vector<std::string> _codes;
};

}  // namespace Game::Scripts::Models::Leaderboards
