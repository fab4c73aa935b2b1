/*
 * Gives the ad formats fixed integer values, zero meaning none.
 */
#pragma once

namespace KestroUtils::Models {

enum class AdFormat : int {
    None = 0,
    Banner = 1,
    Interstitial = 2,
    RewardedVideo = 3,
    Native = 4,
};

}  // namespace KestroUtils::Models
