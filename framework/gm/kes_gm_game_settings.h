#pragma once
// The game settings the GM client knows: the local ones, merged with the server's "gameSettings" text.
#include <optional>
#include <string>
#include <string_view>

#include "framework/gm/kes_json.h"

namespace KestroGM {

class KesGmGameSettings {
public:
    KesGmGameSettings() = default;
    KesGmGameSettings(std::string appStoreId, bool legacyMarketingEnabled, bool subscriptionEnabled,
                      bool persistentProgressEnabled);

    /// Reads the server's fields by name from a JSON object text; fields it lacks (or gives with another
    /// type) stay at their empty values. A text that is not a JSON object gives empty settings.
    static KesGmGameSettings FromJson(std::string_view text);

    /// The server's merge rule: strings only when present, minClientVersion only when not zero, the six
    /// switches always (an omitted one becomes false); PersistentProgressEnabled is never touched.
    void CopyFrom(const KesGmGameSettings& other);

    // Serialized fields; absent strings are the ones the server's text did not carry.
    std::optional<std::string> adjustFirstOpenEvent;
    std::optional<std::string> adjustFirstLevelCompletedEvent;
    std::optional<std::string> adjustInterstitialAttemptEvent;
    std::optional<std::string> adjustInterstitialShowEvent;
    std::optional<std::string> adjustRewardedShowEvent;
    std::optional<std::string> adjustPaymentInitEvent;
    std::optional<std::string> adjustGiftEvent;
    float minClientVersion = 0;
    std::optional<std::string> appStoreId;
    bool trackProgress = false;
    bool pushEnabled = false;
    bool liveTuneEnabled = false;
    bool subscriptionEnabled = false;
    bool leaderboardEnabled = false;
    bool legacyMarketingEnabled = false;
    /// Local only; never read from or written to the server's text.
    bool PersistentProgressEnabled = false;

    const std::string& AdjustFirstOpenEventToken() const { return Or(adjustFirstOpenEvent); }
    const std::string& AdjustFirstLevelCompletedEvent() const { return Or(adjustFirstLevelCompletedEvent); }
    const std::string& AdjustInterstitialAttemptEvent() const { return Or(adjustInterstitialAttemptEvent); }
    const std::string& AdjustInterstitialShowEvent() const { return Or(adjustInterstitialShowEvent); }
    const std::string& AdjustRewardedShowEvent() const { return Or(adjustRewardedShowEvent); }
    const std::string& AdjustPaymentInitEventToken() const { return Or(adjustPaymentInitEvent); }
    const std::string& AdjustGiftEventToken() const { return Or(adjustGiftEvent); }
    float MinClientVersion() const { return minClientVersion; }
    const std::string& AppStoreId() const { return Or(appStoreId); }
    bool TrackProgress() const { return trackProgress; }
    bool PushEnabled() const { return pushEnabled; }
    bool LiveTuneEnabled() const { return liveTuneEnabled; }
    bool SubscriptionEnabled() const { return subscriptionEnabled; }
    bool LeaderboardEnabled() const { return leaderboardEnabled; }
    bool LegacyMarketingEnabled() const { return legacyMarketingEnabled; }

private:
    static const std::string& Or(const std::optional<std::string>& value);
};

}  // namespace KestroGM
