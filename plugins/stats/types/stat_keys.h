#pragma once
// Stat keys reserved by the plugin; a game may use them for the stats they name.

namespace Plugins::OrvStats::Models {

struct StatKeys {
    static constexpr const char* IsVip = "IsVip";
    static constexpr const char* IsFirstSession = "FirstSession";
    static constexpr const char* IsAdsActive = "Ads";
    static constexpr const char* InitialLaunchTime = "InitialLaunchTime";
    static constexpr const char* SubscriptionEndDate = "SubsEndDate";
    static constexpr const char* LastActiveAt = "LastActiveAt";
    static constexpr const char* TotalPlayCount = "TotalPlayCount";
    static constexpr const char* TotalInterstitialCount = "TotalInterstitialCount";
    static constexpr const char* AdjustIdUpdated = "AdjustIdUpdated";
    static constexpr const char* GameStart = "GameStart";
};

}  // namespace Plugins::OrvStats::Models
