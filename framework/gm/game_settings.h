#pragma once
// The boot controller's locally known game settings.
#include <string>

namespace KestroGM {

struct GameSettings {
    /// The numeric App Store id of the game.
    std::string AppStoreId;
    /// Whether unfinished player progress is kept across launches.
    bool PersistentProgressEnabled = false;
    // Not saved with the scene; false at start.
    bool SubscriptionEnabled = false;
    bool LegacyMarketingEnabled = false;
};

}  // namespace KestroGM
