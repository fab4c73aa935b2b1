#pragma once
// Typed remote values: a key and a default that take the server's value as soon as remote settings are
// present (at once when they already are). A value that does not parse on the server side reads as the
// type's zero value, not the default.
#include <string>

#include "engine/core/event.h"
#include "framework/utils/kes_log.h"

namespace KestroGM::RemoteSettings {

class RemoteVariable {
public:
    virtual ~RemoteVariable();
    RemoteVariable(const RemoteVariable&) = delete;
    RemoteVariable& operator=(const RemoteVariable&) = delete;

    /// Raised after the value was taken from the settings.
    engine::Event<> ValueUpdated;
    bool IsUpdated = false;
    const std::string RemoteKey;

    virtual std::string ToString() const { return ConvertToString(); }
    virtual std::string ConvertToString() const = 0;
    virtual void UpdateValue() = 0;
    operator std::string() const { return ConvertToString(); }

    /// Takes the value when settings are present and hold the key (the argument is not used).
    void TryUpdateValue(bool isSuccess);

protected:
    explicit RemoteVariable(std::string remoteKey);
    /// Called by the most-derived constructor, once its value can be updated: takes the current value and
    /// listens for new settings.
    void Attach();

    KestroLog::KesLog _log{"RemoteVariable", KestroLog::DebugLevels::Info};

private:
    engine::ScopedConnection _connection;
};

template <class T>
class RemoteValue : public RemoteVariable {
public:
    T Value;
    const T DefaultValue;
    const T& Default() const { return DefaultValue; }
    operator T() const { return Value; }

protected:
    RemoteValue(std::string remoteKey, T defaultValue)
        : RemoteVariable(std::move(remoteKey)), Value(defaultValue), DefaultValue(std::move(defaultValue)) {}
};

class RemoteInt final : public RemoteValue<int> {
public:
    RemoteInt(std::string remoteKey, int defaultValue);
    std::string ConvertToString() const override;
    void UpdateValue() override;
};

class RemoteFloat final : public RemoteValue<float> {
public:
    RemoteFloat(std::string remoteKey, float defaultValue);
    std::string ConvertToString() const override;
    void UpdateValue() override;
};

class RemoteBool final : public RemoteValue<bool> {
public:
    RemoteBool(std::string remoteKey, bool defaultValue);
    std::string ConvertToString() const override;
    void UpdateValue() override;
};

class RemoteString final : public RemoteValue<std::string> {
public:
    RemoteString(std::string remoteKey, std::string defaultValue);
    std::string ConvertToString() const override;
    void UpdateValue() override;
};

}  // namespace KestroGM::RemoteSettings
