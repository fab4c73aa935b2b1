/*
 * Collects the facts the client reports about the machine: uname for system and hardware, the
 * environment for the language, and random bytes for ids. Lookups that fail answer "Unknown". The
 * device id is the one value kept between runs: GetDeviceUniqueId reads it from the preferences
 * and falls back on NewRandomId. The advertising answer comes from a replaceable source or,
 * without one, from a fixed reply.
 */
#include "framework/gm/device_utility.h"

#include <sys/random.h>
#include <sys/utsname.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>

#include <fmt/format.h>

#include "engine/prefs/preferences.h"

namespace KestroUtils {

namespace {
constexpr const char* kDeviceIdKey = "gmDeviceId";

// getrandom may deliver fewer bytes than asked, so the loop continues from `filled`. On an error
// or zero bytes it stops, and random_device then rewrites all 16 bytes, including those already
// filled.
void FillRandom(std::array<uint8_t, 16>& bytes) {
    size_t filled = 0;
    while (filled < bytes.size()) {
        ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n <= 0) break;
        filled += static_cast<size_t>(n);
    }
    if (filled == bytes.size()) return;
    std::random_device device;  // only when getrandom is unavailable
    for (auto& b : bytes) b = static_cast<uint8_t>(device());
}
}  // namespace

std::string DeviceUtility::GetDeviceOs() {
    utsname info{};
    if (uname(&info) != 0) return "Unknown";
    return std::string(info.sysname) + " " + info.release;
}

std::string DeviceUtility::GetDeviceModel() {
    utsname info{};
    if (uname(&info) != 0) return "Unknown";
    return info.machine;
}

std::string DeviceUtility::GetSystemLanguage() {
    // Keys are lower-case language codes, matching the lower-cased code built below. Several codes
    // may share a name: nb, nn and no all give "Norwegian".
    static const std::map<std::string, std::string, std::less<>> kNames = {
        {"af", "Afrikaans"},  {"ar", "Arabic"},        {"eu", "Basque"},        {"be", "Belarusian"},
        {"bg", "Bulgarian"},  {"ca", "Catalan"},       {"zh", "Chinese"},       {"cs", "Czech"},
        {"da", "Danish"},     {"nl", "Dutch"},         {"en", "English"},       {"et", "Estonian"},
        {"fo", "Faroese"},    {"fi", "Finnish"},       {"fr", "French"},        {"de", "German"},
        {"el", "Greek"},      {"he", "Hebrew"},        {"hu", "Hungarian"},     {"is", "Icelandic"},
        {"id", "Indonesian"}, {"it", "Italian"},       {"ja", "Japanese"},      {"ko", "Korean"},
        {"lv", "Latvian"},    {"lt", "Lithuanian"},    {"nb", "Norwegian"},     {"nn", "Norwegian"},
        {"no", "Norwegian"},  {"pl", "Polish"},        {"pt", "Portuguese"},    {"ro", "Romanian"},
        {"ru", "Russian"},    {"sr", "SerboCroatian"}, {"hr", "SerboCroatian"}, {"sk", "Slovak"},
        {"sl", "Slovenian"},  {"es", "Spanish"},       {"sv", "Swedish"},       {"th", "Thai"},
        {"tr", "Turkish"},    {"uk", "Ukrainian"},     {"vi", "Vietnamese"},    {"hi", "Hindi"},
    };
    std::string locale;
    // The first variable with a non-empty value wins; an empty one is passed over as if it were
    // unset.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && *value) {
            locale = value;
            break;
        }
    // Has to be tested before the lookup: "C.UTF-8" would otherwise shrink to the code "c" and
    // come out as "Unknown".
    if (locale.empty() || locale == "C" || locale == "POSIX" || locale.starts_with("C.")) return "English";
    std::string code;
    // Reading stops at the first character that is not a letter, which drops region and encoding:
    // "pt_BR.UTF-8" gives "pt", hence "Portuguese".
    for (char c : locale) {
        if (!std::isalpha(static_cast<unsigned char>(c))) break;
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    auto it = kNames.find(code);
    return it != kNames.end() ? it->second : "Unknown";
}

std::string DeviceUtility::NewRandomId() {
    std::array<uint8_t, 16> b{};
    FillRandom(b);
    // Sets the version: the low four bits stay random and the high four become 4, so 0xa7 turns
    // into 0x47.
    b[6] = static_cast<uint8_t>((b[6] & 0x0f) | 0x40);
    // Sets the variant: the top two bits become 10 and the low six stay random, so 0xff turns into
    // 0xbf. The fourth group therefore starts with 8, 9, a or b.
    b[8] = static_cast<uint8_t>((b[8] & 0x3f) | 0x80);
    return fmt::format(
        "{:02x}{:02x}{:02x}{:02x}-{:02x}{:02x}-{:02x}{:02x}-{:02x}{:02x}-{:02x}{:02x}{:02x}{:02x}{:02x}{:"
        "02x}",
        b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
}

std::string DeviceUtility::GetDeviceUniqueId() {
    std::string id = engine::Preferences::GetString(kDeviceIdKey);
    // An empty string stands for "nothing stored", so an id is created in that case too.
    if (!id.empty()) return id;
    id = NewRandomId();
    engine::Preferences::SetString(kDeviceIdKey, id);
    // Saved at once so that the next run finds the same id.
    engine::Preferences::Save();
    return id;
}

namespace {
std::function<DeviceUtility::AdvertisingIdAnswer()>& AdvertisingIdSource() {
    static std::function<DeviceUtility::AdvertisingIdAnswer()> source;
    return source;
}
}  // namespace

DeviceUtility::AdvertisingIdAnswer DeviceUtility::RequestAdvertisingId() {
    // A source that is set is asked on every call; its answer is not cached.
    if (AdvertisingIdSource()) return AdvertisingIdSource()();
    return {"00000000-0000-0000-0000-000000000000", false, ""};
}

void DeviceUtility::SetAdvertisingIdSource(std::function<AdvertisingIdAnswer()> source) {
    AdvertisingIdSource() = std::move(source);
}

}  // namespace KestroUtils
