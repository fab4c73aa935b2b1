#pragma once
// The GM client's configuration and the device's persisted identity and dates.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/event.h"
#include "framework/gm/date_time_extensions.h"
#include "framework/utils/kes_log.h"

namespace KestroGM {

class KesGmConfig {
public:
    static constexpr const char* InitialLaunchTimeKey = "gmInitialLaunchTime";
    static constexpr const char* IsFirstSessionKey = "gmIsFirstTime";
    static constexpr const char* LastActiveAtKey = "gmLastActiveAt";
    static constexpr const char* IsAttributionUpdatedKey = "gmIsAttributionUpdated";
    static constexpr const char* PushTokenKey = "gmPushToken";
    static constexpr const char* IsPushTokenSentKey = "gmIsPushTokenSent";
    static constexpr const char* DeviceIdKey = "gmDeviceId";
    static constexpr const char* AdvertisingIdUpdatedKey = "gmAdvertisingIdUpdated";
    static constexpr const char* AdvertisingIdKey = "gmAdvertisingId";
    /// The advertising id of a device whose user does not allow tracking.
    static constexpr const char* NoAdvertisingId = "00000000-0000-0000-0000-000000000000";

    /// Raised when a real advertising id has been received and stored.
    static engine::Event<>& AdvertisingIdReceived();

    /// Takes the device id (creating it once), the device's language, model and OS, marks the first launch,
    /// and asks for the advertising id.
    KesGmConfig(int gameId, std::string secretKey);

    int GameId() const { return _gameId; }
    /// Sent with every request; never logged.
    const std::string& SecretKey() const { return _secretKey; }
    bool IsAdvertisingIdReceived = false;
    const std::string& DeviceId() const { return _deviceId; }
    const std::string& DeviceModel() const { return _deviceModel; }
    const std::string& DeviceOs() const { return _deviceOs; }
    const std::string& Language() const { return _language; }
    bool IsFirstSession() const { return _isFirstSession; }
    int AbTestId = 0;
    int AbTestGroup = 0;
    KestroLog::KesLog Log{"KesGmConfig", KestroLog::DebugLevels::Debug};

    /// Platform id reported on platforms other than iOS and Android.
    static inline int SimulatePlatform = 0;

    /// 1 iOS, 2 Android, otherwise SimulatePlatform.
    int PlatformId() const;
    uint8_t Environment() const { return 3; }
    std::optional<std::string> AdvertisingId() const;
    void SetAdvertisingId(const std::optional<std::string>& value);
    std::optional<std::string> PushToken() const;
    void SetPushToken(const std::string& value);
    /// The application version read as a decimal number; 0 (reported once) when it is not one.
    float ClientVersion() const;
    /// Whole days from the UTC date of the first launch to now.
    int UserAge() const;
    KestroUtils::DateTime LastActiveAt() const;
    void SetLastActiveAt(KestroUtils::DateTime value);
    bool IsAttributionUpdated() const;
    void SetIsAttributionUpdated(bool value);
    bool IsPushTokenSent() const;
    void SetIsPushTokenSent(bool value);
    std::string SavedDeviceId() const;
    void SetSavedDeviceId(const std::string& value);
    bool IsAdvertisingIdUpdated() const;
    void SetIsAdvertisingIdUpdated(bool value);

    static std::string GetNonEmptyRefSource() { return "NotIntegrated"; }

    /// The platform's answer to the advertising-id request.
    void OnAdvertisingIdReceived(const std::string& advertisingId, bool trackingEnabled,
                                 const std::string& error);

private:
    KestroUtils::DateTime InitialLaunchTime() const;
    void SetInitialLaunchTime(KestroUtils::DateTime value);

    int _gameId = 0;
    std::string _secretKey;
    std::string _deviceId;
    std::string _deviceModel;
    std::string _deviceOs;
    std::string _language;
    bool _isFirstSession = false;
};

}  // namespace KestroGM
