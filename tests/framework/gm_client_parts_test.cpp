// The GM client's small parts: the answer check, the JSON value model, dates, the settings file, the
// game settings merge, the device identity, connectivity and the URL opener.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "framework/gm/date_time_extensions.h"
#include "framework/gm/device_utility.h"
#include "framework/gm/internet_connection_controller.h"
#include "framework/gm/kes_gm.h"
#include "framework/gm/kes_gm_config.h"
#include "framework/gm/kes_gm_game_settings.h"
#include "framework/gm/kes_gm_helper.h"
#include "framework/gm/kes_gm_server_settings.h"
#include "framework/gm/url_opener.h"
#include "gm_test_support.h"

namespace {

using namespace KestroGM;
using namespace KestroUtils;
using namespace std::chrono;

// Adds nothing to the inherited client fixture; the name of its own only groups these tests. The
// bodies rely on inherited state: `dir` for files, `reachability` for the simulated connection and
// StepSeconds to move the client on.
class GmClientPartsTest : public gmtest::GmClientTest {};

TEST_F(GmClientPartsTest, ServerResultAcceptsOnlyCodeZero) {
    struct Case {
        const char* body;
        bool success;
        bool parsed;
    };
    // `success` and `parsed` are separate answers: an object with code 1 is refused but still
    // handed back, while [0] is valid JSON and yet leaves the result empty. A missing or null code
    // must not count as zero, and 0.5 must not be cut down to 0.
    const Case cases[] = {
        {R"({"ServerReturnCode":0,"x":1})", true, true},
        {R"({"ServerReturnCode":"0"})", true, true},
        {R"({"ServerReturnCode":" 0 "})", true, true},
        {R"({"ServerReturnCode":1})", false, true},
        {R"({"ServerReturnCode":0.5})", false, true},
        {R"({"ServerReturnCode":null})", false, true},
        {R"({"other":0})", false, true},
        {R"([0])", false, false},
        {"not json", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        // A fresh optional for each case, so that a value left by the case before cannot pass for
        // a parsed one.
        std::optional<Json> result;
        EXPECT_EQ(KesGmHelper::GetServerResult(c.body, result), c.success) << c.body;
        EXPECT_EQ(result.has_value(), c.parsed) << c.body;
    }
}

TEST_F(GmClientPartsTest, JsonValueModel) {
    Json v = KesJson::Parse(R"({"i":5,"u":18446744073709551615,"d":2.0,"n":null,"l":[1,null]})");
    EXPECT_TRUE(v["i"].is_number_integer());
    EXPECT_EQ(v["u"], 0) << "an integer beyond 64 signed bits does not parse";
    // 2.0 stays a float although its value is whole; only its text form below drops the fraction
    // and gives 2.
    EXPECT_TRUE(v["d"].is_number_float());
    // Parsing drops a null member, so a key sent as null looks the same as a key that was not
    // sent.
    EXPECT_FALSE(v.contains("n"));
    EXPECT_EQ(KesJson::TextForm(v["i"]), "5");
    EXPECT_EQ(KesJson::TextForm(v["d"]), "2");
    EXPECT_EQ(KesJson::TextForm(Json(true)), "True");
    EXPECT_EQ(KesJson::TextForm(Json("s")), "s");
    EXPECT_EQ(KesJson::FormatNumber(1.2), "1.2");
    // The float needs a form of its own: 1.2f widened to double is about 1.2000000477, and those
    // digits must not show.
    EXPECT_EQ(KesJson::FormatNumber(1.2f), "1.2");
    EXPECT_EQ(KesJson::ParseDouble("2.5"), 2.5);
    // A comma is no decimal separator, so the whole text is refused instead of being read as 2.
    EXPECT_EQ(KesJson::ParseDouble("2,5"), std::nullopt);
    EXPECT_EQ(KesJson::ParseBool("TRUE"), true);
}

TEST_F(GmClientPartsTest, UnixTimestampsAndDateTexts) {
    // The argument's width selects the unit: 64 bits are milliseconds and 32 bits are seconds.
    // 86400000 ms and 86400 s are both one day, hence 2 January 1970 in both checks. A changed
    // integer type at a call would change the date by a factor of 1000.
    EXPECT_EQ(DateTimeExtensions::FromUnixTimestamp(int64_t{86400000}),
              DateTime{sys_days{1970y / January / 2}});
    // Zero means no date and gives MinValue, not 1 January 1970; the negative value below is
    // treated the same way.
    EXPECT_EQ(DateTimeExtensions::FromUnixTimestamp(int64_t{0}), DateTimeExtensions::MinValue());
    EXPECT_EQ(DateTimeExtensions::FromUnixTimestamp(int32_t{86400}), DateTime{sys_days{1970y / January / 2}});
    EXPECT_EQ(DateTimeExtensions::FromUnixTimestamp(int32_t{-5}), DateTimeExtensions::MinValue());

    DateTime when = DateTime{sys_days{2026y / March / 7}} + hours(13) + minutes(5) + seconds(9);
    EXPECT_EQ(DateTimeExtensions::ToGeneralString(when), "03/07/2026 13:05:09");
    EXPECT_EQ(DateTimeExtensions::ToLongDateString(when), "07 March 2026");
    EXPECT_EQ(DateTimeExtensions::ParseDate("07 March 2026"), DateTime{sys_days{2026y / March / 7}});
    // The day is checked against the month, so the date is refused and does not roll over into
    // March.
    EXPECT_EQ(DateTimeExtensions::ParseDate("31 February 2026"), std::nullopt);
    EXPECT_EQ(DateTimeExtensions::ParseDate("yesterday"), std::nullopt);
}

TEST_F(GmClientPartsTest, FirstLaunchMarksAndUserAgeInWholeUtcDays) {
    DateTime now = DateTime{sys_days{2026y / March / 7}} + hours(23);
    // The lambda refers to the local `now`, so raising that variable below moves the clock without
    // another call.
    DateTimeExtensions::SetUtcNowSource([&] { return now; });
    // Constructing the config is what writes the first launch marks to the preferences. The second
    // config finds them there, which is why the order of the two matters.
    KesGmConfig first(1, "k");
    EXPECT_TRUE(first.IsFirstSession());
    EXPECT_EQ(engine::Preferences::GetString("gmInitialLaunchTime"), "07 March 2026");
    EXPECT_TRUE(engine::Preferences::HasKey("gmIsFirstTime"));
    EXPECT_EQ(first.UserAge(), 0);

    now += hours(2);  // just past midnight: the next UTC day
    KesGmConfig second(1, "k");
    EXPECT_FALSE(second.IsFirstSession());
    // Only two hours have passed, but 23:00 on 7 March to 01:00 on 8 March crosses one UTC date.
    // The stored launch text has no time of day, so the age is a difference of dates.
    EXPECT_EQ(second.UserAge(), 1);
    EXPECT_EQ(second.DeviceId(), first.DeviceId()) << "the device id is made once";
    EXPECT_EQ(second.DeviceId().size(), 36u);
    EXPECT_FALSE(second.AdvertisingId().has_value()) << "the desktop stores no advertising id";
}

TEST_F(GmClientPartsTest, TheDesktopReportsTheBuildsVersionAndTheLocalesLanguage) {
    KesGmConfig config(1, "k");
    EXPECT_FLOAT_EQ(config.ClientVersion(), 1.0f) << "the build's version is 1.0";

    // An empty optional records that the variable was not set, which differs from being set to an
    // empty text.
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    std::vector<Saved> saved;
    // All three are cleared first, since a value from the machine running the test could win over
    // the LANG set below.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
        ::unsetenv(name);
    }
    // The language comes from the part before the underscore: de_DE.UTF-8 gives German whatever
    // its country and encoding. C counts as English, and an unlisted code gives Unknown instead of
    // a default language.
    for (auto [locale, language] : {std::pair{"de_DE.UTF-8", "German"}, std::pair{"pt_BR", "Portuguese"},
                                    std::pair{"C.UTF-8", "English"}, std::pair{"xx_YY", "Unknown"}}) {
        ::setenv("LANG", locale, 1);
        EXPECT_EQ(DeviceUtility::GetSystemLanguage(), language) << locale;
    }
    ::setenv("LC_ALL", "fr_FR", 1);
    EXPECT_EQ(DeviceUtility::GetSystemLanguage(), "French") << "LC_ALL comes before LANG";
    // The environment belongs to the whole process, so it is put back for later tests. The checks
    // above are EXPECTs, which do not leave the function, so a failed one still gets here.
    for (const Saved& s : saved)
        if (s.value)
            ::setenv(s.name, s.value->c_str(), 1);
        else
            ::unsetenv(s.name);
}

TEST_F(GmClientPartsTest, GameSettingsMerge) {
    // The switches start on, so a false after the merge must come from the merge itself.
    KesGmGameSettings local("local-store", true, true, true);
    local.minClientVersion = 1.5f;
    local.CopyFrom(
        KesGmGameSettings::FromJson(R"({"trackProgress":true,"minClientVersion":0,"adjustGiftEvent":"g"})"));
    EXPECT_EQ(local.AppStoreId(), "local-store") << "an absent appStoreId keeps the local one";
    EXPECT_FLOAT_EQ(local.MinClientVersion(), 1.5f) << "a zero minimum keeps the previous value";
    EXPECT_TRUE(local.TrackProgress());
    EXPECT_FALSE(local.LegacyMarketingEnabled()) << "an omitted switch becomes false";
    EXPECT_FALSE(local.LiveTuneEnabled());
    // The JSON is silent about this one too, but unlike the two switches above it must be on after
    // the merge.
    EXPECT_TRUE(local.PersistentProgressEnabled);
    EXPECT_EQ(local.AdjustGiftEventToken(), "g");
}

TEST_F(GmClientPartsTest, SettingsFileIsCheckedAndNeverEchoesTheSecret) {
    std::string error;
    // The caFile is relative here and is joined to the directory given as second argument, which
    // yields /data/tls/ca.pem.
    auto ok = KesGmServerSettings::Parse(
        R"({"url":"https://127.0.0.1:8443/tracker","gameId":3,"secretKey":"abc","caFile":"tls/ca.pem"})",
        "/data", error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(ok->caFile, "/data/tls/ca.pem");
    // Each object breaks one rule: the scheme, the path, a zero id, an id given as text, a missing
    // key, a caFile that is no text. The last entry is no object at all. Where a key is present it
    // is a recognisable word the error text can be searched for.
    const char* bad[] = {
        R"({"url":"http://127.0.0.1/tracker","gameId":3,"secretKey":"topsecret"})",
        R"({"url":"https://127.0.0.1/other","gameId":3,"secretKey":"topsecret"})",
        R"({"url":"https://127.0.0.1/tracker","gameId":0,"secretKey":"topsecret"})",
        R"({"url":"https://127.0.0.1/tracker","gameId":"3","secretKey":"topsecret"})",
        R"({"url":"https://127.0.0.1/tracker","gameId":3})",
        R"({"url":"https://127.0.0.1/tracker","gameId":3,"secretKey":"topsecret","caFile":5})",
        "[]",
    };
    for (const char* text : bad) {
        // Emptied each round, or the message of the entry before would satisfy the check that an
        // error was given.
        error.clear();
        EXPECT_FALSE(KesGmServerSettings::Parse(text, "/data", error)) << text;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find("topsecret"), std::string::npos);
    }
    EXPECT_FALSE(KesGmServerSettings::Load(dir / "missing.json", error));
}

TEST_F(GmClientPartsTest, ConnectivityRaisesOnlyOnRealChangesAndTheGateRunsOnce) {
    reachability = NetworkReachability::NotReachable;
    InternetConnectionController::Initialize();
    std::vector<bool> changes;
    InternetConnectionController::StatusChanged().Add([&](bool on) { changes.push_back(on); });
    int ran = 0;
    // Registered while offline, so the action has to wait for the connection.
    InternetConnectionController::DoAfterConnectionAvailable([&] { ++ran; });
    // Time passes without any change here, and the list must stay empty.
    StepSeconds(2.5);
    reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    StepSeconds(1.1);
    reachability = NetworkReachability::ReachableViaCarrierDataNetwork;  // another kind, still connected
    StepSeconds(1.1);
    reachability = NetworkReachability::NotReachable;
    StepSeconds(1.1);
    reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    StepSeconds(1.1);
    // Offline to local network gives true, local to carrier gives nothing, the loss gives false
    // and the return gives true: four switches, three events.
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true}));
    // The connection came up twice, but the waiting action was used up the first time.
    EXPECT_EQ(ran, 1);
    InternetConnectionController::DoAfterConnectionAvailable([&] { ++ran; });
    EXPECT_EQ(ran, 2) << "runs at once when connected";
}

TEST_F(GmClientPartsTest, TheStorePageUrlGoesToTheOpenerAsOneArgument) {
    // The id holds a space, a semicolon and a command substitution, all of which a shell would act
    // on if the URL were passed through one unescaped.
    KesGm::Construct(KesGmGameSettings("12 34;$(touch x)", false, false, false));
    EXPECT_EQ(KesGm::StorePageUrl(), "https://apps.apple.com/app/id12%2034%3B%24%28touch%20x%29");

    gmtest::fs::path script = dir / "opener.sh";
    gmtest::fs::path out = dir / "args.txt";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << out.string() << "'\n";
    ::chmod(script.c_str(), 0700);
    UrlOpener::SetProgram(script.string());
    KesGm::OpenStorePage();
    // The program is a setting shared by later tests, so the usual one is put back, but only after
    // the page was opened with the script.
    UrlOpener::SetProgram("xdg-open");
    // The script runs on its own, so the test polls for its output, at most 500 times 10 ms, about
    // 5 seconds.
    for (int i = 0; i < 500 && !gmtest::fs::exists(out); ++i) std::this_thread::sleep_for(milliseconds(10));
    // The shell creates the file for the redirection before printf fills it, so its existence does
    // not yet mean the lines are there.
    std::this_thread::sleep_for(milliseconds(20));
    std::ifstream in(out);
    std::string count, url;
    std::getline(in, count);
    std::getline(in, url);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(url, KesGm::StorePageUrl());
}

}  // namespace
