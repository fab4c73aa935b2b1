/*
 * Builds settings from local values or from the server's JSON text, and merges one set into
 * another. FromJson takes a field only when it is present with the expected type; CopyFrom then
 * applies a different overwrite rule to strings, the minimum version and the switches. A string
 * the server did not send stays absent, and the merge relies on that to keep the local value.
 */
#include "framework/gm/kes_gm_game_settings.h"

#include <cmath>
#include <limits>

namespace KestroGM {

namespace {

// The type is checked before get, which would throw on a mismatch, so a null or a number leaves
// the field as it was.
void ReadString(const Json& json, const char* name, std::optional<std::string>& field) {
    auto it = json.find(name);
    if (it != json.end() && it->is_string()) field = it->get<std::string>();
}

// Only JSON true and false are accepted; 1 or "true" leaves the default.
void ReadBool(const Json& json, const char* name, bool& field) {
    auto it = json.find(name);
    if (it != json.end() && it->is_boolean()) field = it->get<bool>();
}

}  // namespace

KesGmGameSettings::KesGmGameSettings(std::string appStoreId_, bool legacyMarketingEnabled_,
                                     bool subscriptionEnabled_, bool persistentProgressEnabled_)
    : appStoreId(std::move(appStoreId_)),
      subscriptionEnabled(subscriptionEnabled_),
      legacyMarketingEnabled(legacyMarketingEnabled_),
      PersistentProgressEnabled(persistentProgressEnabled_) {}

KesGmGameSettings KesGmGameSettings::FromJson(std::string_view text) {
    KesGmGameSettings s;
    Json json = KesJson::ParseObject(text);
    ReadString(json, "adjustFirstOpenEvent", s.adjustFirstOpenEvent);
    ReadString(json, "adjustFirstLevelCompletedEvent", s.adjustFirstLevelCompletedEvent);
    ReadString(json, "adjustInterstitialAttemptEvent", s.adjustInterstitialAttemptEvent);
    ReadString(json, "adjustInterstitialShowEvent", s.adjustInterstitialShowEvent);
    ReadString(json, "adjustRewardedShowEvent", s.adjustRewardedShowEvent);
    ReadString(json, "adjustPaymentInitEvent", s.adjustPaymentInitEvent);
    ReadString(json, "adjustGiftEvent", s.adjustGiftEvent);
    // Integers and fractions both count, but a quoted "1.5" is ignored and leaves 0, which
    // CopyFrom treats as not sent.
    if (auto it = json.find("minClientVersion"); it != json.end() && it->is_number())
        s.minClientVersion = it->get<float>();
    ReadString(json, "appStoreId", s.appStoreId);
    ReadBool(json, "trackProgress", s.trackProgress);
    ReadBool(json, "pushEnabled", s.pushEnabled);
    ReadBool(json, "liveTuneEnabled", s.liveTuneEnabled);
    ReadBool(json, "subscriptionEnabled", s.subscriptionEnabled);
    ReadBool(json, "leaderboardEnabled", s.leaderboardEnabled);
    ReadBool(json, "legacyMarketingEnabled", s.legacyMarketingEnabled);
    return s;
}

// Changes this object in place. If the local appStoreId is "123" and the other set has none, "123"
// stays.
void KesGmGameSettings::CopyFrom(const KesGmGameSettings& other) {
    auto copyPresent = [](std::optional<std::string>& to, const std::optional<std::string>& from) {
        if (from) to = from;
    };
    copyPresent(adjustFirstOpenEvent, other.adjustFirstOpenEvent);
    copyPresent(adjustFirstLevelCompletedEvent, other.adjustFirstLevelCompletedEvent);
    copyPresent(adjustInterstitialAttemptEvent, other.adjustInterstitialAttemptEvent);
    copyPresent(adjustInterstitialShowEvent, other.adjustInterstitialShowEvent);
    copyPresent(adjustRewardedShowEvent, other.adjustRewardedShowEvent);
    copyPresent(adjustPaymentInitEvent, other.adjustPaymentInitEvent);
    copyPresent(adjustGiftEvent, other.adjustGiftEvent);
    // In effect a test for non-zero: a minimum of 0 means none was given, so a merge cannot reset
    // an existing minimum to 0.
    if (std::fabs(other.minClientVersion) > std::numeric_limits<float>::denorm_min())
        minClientVersion = other.minClientVersion;
    copyPresent(appStoreId, other.appStoreId);
    // A plain bool has no absent state, so these overwrite unconditionally; a subscriptionEnabled
    // given to the constructor lasts only until the first merge.
    trackProgress = other.trackProgress;
    pushEnabled = other.pushEnabled;
    liveTuneEnabled = other.liveTuneEnabled;
    subscriptionEnabled = other.subscriptionEnabled;
    leaderboardEnabled = other.leaderboardEnabled;
    legacyMarketingEnabled = other.legacyMarketingEnabled;
}

const std::string& KesGmGameSettings::Or(const std::optional<std::string>& value) {
    // A static string gives the returned reference something lasting to point to. When the value
    // is present, the reference is into the settings object and must not outlive it.
    static const std::string empty;
    return value ? *value : empty;
}

}  // namespace KestroGM
