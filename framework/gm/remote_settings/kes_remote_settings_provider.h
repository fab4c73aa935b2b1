#pragma once
// Remote settings: key/value pairs that the server sends with the handshake so that tuning values change
// without a new build. A provider becomes ready once, one fixed step after settings were received (or
// found missing); getters read the values with a default.
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/event.h"
#include "framework/gm/kes_json.h"
#include "framework/utils/kes_log.h"

namespace KestroGM::RemoteSettings {

class KesRemoteSettingsProvider {
public:
    virtual ~KesRemoteSettingsProvider() = default;

    /// Raised one fixed step after settings were received (true) or found missing (false).
    engine::Event<bool> Initialized;
    /// Raised at once when settings were received (true) or found missing (false).
    engine::Event<bool> RemoteSettingsReceived;
    KestroLog::KesLog Log{"KesRemoteSettingsProvider", KestroLog::DebugLevels::Info};

    bool IsInitialized() const { return _isInitialized; }
    /// Whether usable settings are present (the last isSuccess).
    bool IsRemoteSettingsReceived() const { return _isRemoteSettingsReceived; }

    /// Runs the action now when ready, otherwise once at the next Initialized, whatever its argument.
    void DoAfterInitialized(std::function<void()> action);
    void SetRemoteSettingsReceived(bool isSuccess);

    virtual bool HasKey(std::string_view key) const = 0;
    virtual int GetInt(std::string_view key, int defaultValue) const = 0;
    virtual float GetFloat(std::string_view key, float defaultValue) const = 0;
    virtual bool GetBool(std::string_view key, bool defaultValue) const = 0;
    virtual std::string GetString(std::string_view key, std::string defaultValue) const = 0;
    /// The map under the key, or a copy of the default.
    virtual Json GetObject(std::string_view key, Json defaultValue) const = 0;

    /// The list under the key with every element converted to T (int, int64_t, float, double, bool or
    /// std::string); elements that do not convert are skipped. A copy of the default when nothing converts,
    /// and (logged) when the value is not a list.
    template <class T>
    std::vector<T> GetArray(std::string_view key, std::vector<T> defaultValue) const;

protected:
    /// The value under the key, or null when absent. Logs and gives null when no settings are present.
    virtual const Json* FindValue(std::string_view key) const = 0;

private:
    template <class T>
    static bool Convert(const Json& element, T& out);

    bool _isInitialized = false;
    bool _isRemoteSettingsReceived = false;
};

template <class T>
bool KesRemoteSettingsProvider::Convert(const Json& element, T& out) {
    if constexpr (std::is_same_v<T, bool>) {
        if (element.is_boolean()) return out = element.get<bool>(), true;
        if (element.is_string())
            if (auto v = KesJson::ParseBool(element.get<std::string>())) return out = *v, true;
        return false;
    } else if constexpr (std::is_integral_v<T>) {
        std::optional<int64_t> v;
        if (element.is_number_integer())
            v = element.get<int64_t>();
        else if (element.is_string())
            v = KesJson::ParseInt64(element.get<std::string>());
        if (!v || *v < std::numeric_limits<T>::min() || *v > std::numeric_limits<T>::max()) return false;
        return out = static_cast<T>(*v), true;
    } else if constexpr (std::is_floating_point_v<T>) {
        if (element.is_number()) return out = element.get<T>(), true;
        if (element.is_string())
            if (auto v = KesJson::ParseDouble(element.get<std::string>()))
                return out = static_cast<T>(*v), true;
        return false;
    } else {
        static_assert(std::is_same_v<T, std::string>, "GetArray converts to numbers, bools and strings");
        if (element.is_null()) return false;
        return out = KesJson::TextForm(element), true;
    }
}

template <class T>
std::vector<T> KesRemoteSettingsProvider::GetArray(std::string_view key, std::vector<T> defaultValue) const {
    const Json* value = FindValue(key);
    if (!value) return defaultValue;
    if (!value->is_array()) {
        Log.Error("Incoming object is NOT list!!!!");
        return defaultValue;
    }
    std::vector<T> converted;
    for (const Json& element : *value) {
        T item{};
        if (Convert(element, item)) converted.push_back(std::move(item));
    }
    return converted.empty() ? defaultValue : converted;
}

}  // namespace KestroGM::RemoteSettings
