#pragma once
// The boot controller's locally known game settings.
#include <string>

#include "engine/scene/archive.h"

namespace KestroGM {

struct GameSettings {
    /// The numeric App Store id of the game.
    std::string AppStoreId;
    /// Whether unfinished player progress is kept across launches.
    bool PersistentProgressEnabled = false;
    // Not saved with the scene; false at start.
    bool SubscriptionEnabled = false;
    bool LegacyMarketingEnabled = false;

    /// The two switches that belong to the scene; the others are never saved with it.
    void Configure(engine::Archive& a) {
        a.Field("AppStoreId", AppStoreId).Field("PersistentProgressEnabled", PersistentProgressEnabled);
    }
};

}  // namespace KestroGM
