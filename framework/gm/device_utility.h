#pragma once
// What the GM client reports about the device. On the desktop the model and the operating system come
// from uname, and the device id is a random id made once per installation and kept in the preferences.
#include <functional>
#include <string>

namespace KestroUtils {

class DeviceUtility {
public:
    /// The kernel and its release, e.g. "Linux 6.1.0-18-amd64".
    static std::string GetDeviceOs();
    /// The machine's hardware name, e.g. "x86_64".
    static std::string GetDeviceModel();
    /// The installation's device id under "gmDeviceId", created as a random UUID (from the operating system's
    /// random source, never the game's seeded generator) and stored on the first call.
    static std::string GetDeviceUniqueId();
    /// The English name of the language of the environment's locale (LC_ALL, LC_MESSAGES, then LANG), e.g.
    /// "German" for de_DE.UTF-8; "English" for the C and POSIX locales, "Unknown" for a language not known.
    static std::string GetSystemLanguage();
    /// A fresh random version-4 UUID in lower-case hex.
    static std::string NewRandomId();

    /// The platform's answer to the advertising-id request.
    struct AdvertisingIdAnswer {
        std::string advertisingId;
        bool trackingEnabled = false;
        std::string error;
    };
    /// The desktop has no advertising id: its answer is the all-zero id of a user who does not allow
    /// tracking. A platform layer (or a test) can answer instead through SetAdvertisingIdSource.
    static AdvertisingIdAnswer RequestAdvertisingId();
    /// An empty source restores the desktop's answer.
    static void SetAdvertisingIdSource(std::function<AdvertisingIdAnswer()> source);
};

}  // namespace KestroUtils
