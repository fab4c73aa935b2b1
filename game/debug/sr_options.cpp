/*
 * Builds a table of DebugOption entries whose closures call back into the single SROptions
 * instance, so the debug panel can read, change and run things without knowing the class.
 * OnStartup creates the instance and hands it to the panel service; Reset takes it out again.
 * Player values go through PlayerData and are touched only once the stats are initialised, while
 * the A/B cell lives in the GM config. The clearing actions meet in DeleteEveryKeyAndQuit, the A/B
 * ones only after the server has reported success.
 */
#include "game/debug/sr_options.h"

#include <cctype>
#include <limits>
#include <optional>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/process_state.h"
#include "engine/prefs/preferences.h"
#include "engine/runtime/runtime.h"
#include "framework/analytics/kes_analytics_controller.h"
#include "framework/gm/kes_gm.h"
#include "framework/gm/kes_gm_reporting.h"
#include "framework/navigation/nav.h"
#include "framework/navigation/panel_manager.h"
#include "game/data/player_data.h"
#include "game/ui/game_content_types.h"
#include "game/ui/game_over_panel.h"
#include "plugins/stats/player_stats.h"

namespace {

using engine::DebugOption;
using Game::Scripts::Models::PlayerData;
using KestroGM::KesGm;

// Held as a double to fit NumberRangeAttribute; a double represents 2147483647 exactly, so the
// cast back to int in Make neither rounds nor overflows.
constexpr double kIntMax = std::numeric_limits<int32_t>::max();
constexpr const char* kClearQuestion = "Clear all stored data?";

// Registered during static initialisation, so that Reset takes part in a process state reset;
// Current mentions the constant only to mark it as used.
const bool kRegistered = engine::ProcessState::Register(&SROptions::Reset);

/// The attributes one option carries.
struct Attributes {
    // An empty optional means the option was given no such attribute, and Make then leaves the
    // DebugOption default in place.
    std::optional<SROptions::DisplayNameAttribute> displayName;
    std::optional<SROptions::IncrementAttribute> increment;
    std::optional<SROptions::NumberRangeAttribute> numberRange;
    std::optional<SROptions::SortAttribute> sort;

    // The comma expression assigns first and then yields *this, which lets calls be chained on a
    // temporary. The chain must be copied within the same full expression, as the by-value
    // parameters in the constructor do.
    Attributes& With(SROptions::DisplayNameAttribute a) { return displayName = std::move(a), *this; }
    Attributes& With(SROptions::IncrementAttribute a) { return increment = a, *this; }
    Attributes& With(SROptions::NumberRangeAttribute a) { return numberRange = a, *this; }
    Attributes& With(SROptions::SortAttribute a) { return sort = a, *this; }
};

/// "PositionInTheLeague" -> "Position In The League".
std::string Nicify(const std::string& name) {
    std::string out;
    // A space goes in only where a capital follows a character that is not one, so "PlayerId"
    // becomes "Player Id" while a run of capitals stays together: "GMId" is left as it is. The
    // cast to unsigned char is needed because std::isupper is undefined for negative char values.
    for (size_t i = 0; i < name.size(); ++i) {
        bool upper = std::isupper(static_cast<unsigned char>(name[i])) != 0;
        if (upper && i > 0 && !std::isupper(static_cast<unsigned char>(name[i - 1]))) out += ' ';
        out += name[i];
    }
    return out;
}

DebugOption Make(std::string name, DebugOption::Kind kind, const Attributes& attributes) {
    DebugOption o;
    // Must run before the name is moved from on the next line, since Nicify still reads it.
    o.displayName = attributes.displayName ? attributes.displayName->DisplayName : Nicify(name);
    o.name = std::move(name);
    o.kind = kind;
    if (attributes.increment) o.increment = static_cast<int>(attributes.increment->Increment);
    // Minimum and maximum are set together or not at all; an option without a range keeps the
    // bounds DebugOption starts with.
    if (attributes.numberRange) {
        o.minimum = static_cast<int>(attributes.numberRange->Min);
        o.maximum = static_cast<int>(attributes.numberRange->Max);
    }
    if (attributes.sort) o.sortOrder = attributes.sort->SortPriority;
    return o;
}

// Guards each access to PlayerData in this page: before the stats are initialised the getters
// return 0 and the setters do nothing.
bool HasStats() {
    return Plugins::OrvStats::PlayerStats::IsInitialized();
}

/// Every stored value goes now, and once more after the quit handlers ran: they save what they hold
/// (stats, play time), which would otherwise bring part of the cleared data back.
void DeleteEveryKeyAndQuit() {
    engine::Preferences::DeleteAll();
    engine::Preferences::Save();
    engine::Log::Info("Every stored value was deleted; the game quits.");
    // Without a runtime there is nothing to quit, so the deletion above is all that happens.
    if (!engine::Runtime::Exists()) return;
    engine::Runtime& runtime = engine::Runtime::Current();
    // Has to be added before the quit is requested, or the second deletion could miss the quit it
    // is meant for.
    runtime.ApplicationQuit.AddOnce([] { engine::Preferences::DeleteAll(); });
    runtime.RequestQuit();
}

}  // namespace

SROptions& SROptions::Current() {
    (void)kRegistered;
    if (!_current) _current = std::make_shared<SROptions>();
    return *_current;
}

// Current is called for its side effect: it fills _current, which is then passed on as a shared
// pointer, so the service can share ownership.
void SROptions::OnStartup() {
    Current();
    engine::DebugPanelService::AddOptionContainer(_current);
}

// The container is removed from the service while _current still holds the pointer that identifies
// it; after the reset get() would be null. References obtained from Current may dangle from here
// on, and the next call to Current builds a new instance.
void SROptions::Reset() {
    if (_current) engine::DebugPanelService::RemoveOptionContainer(_current.get());
    _current.reset();
}

// Both events carry the same name, but the page's own listeners are raised before those of the
// panel interface.
void SROptions::OnPropertyChanged(const std::string& propertyName) {
    PropertyChanged.Raise(*this, propertyName);
    OptionChanged.Raise(*this, propertyName);
}

SROptions::SROptions() {
    using Kind = DebugOption::Kind;
    // The three helpers differ only in which callbacks they fill in. Each closure keeps a raw
    // this, so an entry of _options may be invoked only while this instance lives, and a copied
    // SROptions would still call into the original.
    auto text = [this](std::string name, std::string (SROptions::*get)() const, Attributes a = Attributes()) {
        DebugOption o = Make(std::move(name), Kind::Text, a);
        o.text = [this, get] { return (this->*get)(); };
        _options.push_back(std::move(o));
    };
    auto number = [this](std::string name, int (SROptions::*get)() const, void (SROptions::*set)(int),
                         Attributes a = Attributes()) {
        DebugOption o = Make(std::move(name), Kind::Int, a);
        o.getInt = [this, get] { return (this->*get)(); };
        o.setInt = [this, set](int v) { (this->*set)(v); };
        _options.push_back(std::move(o));
    };
    // The confirmation is the question attached to the button; the buttons that can end in cleared
    // data pass kClearQuestion, and the test events pass none.
    auto button = [this](std::string name, void (SROptions::*run)(), Attributes a = Attributes(),
                         std::string confirmation = {}) {
        DebugOption o = Make(std::move(name), Kind::Button, a);
        o.invoke = [this, run] { (this->*run)(); };
        o.confirmation = std::move(confirmation);
        _options.push_back(std::move(o));
    };

    // Declaration order is the order the panel lists them in.
    text("PlayerId", &SROptions::PlayerId);
    text("ConnectedServer", &SROptions::ConnectedServer);
    // Level reads 0 while the stats are missing, which lies below the minimum of 1 given here.
    number("Level", &SROptions::Level, &SROptions::SetLevel,
           Attributes().With(IncrementAttribute{1}).With(NumberRangeAttribute{1, kIntMax}));
    number("AbTestId", &SROptions::AbTestId, &SROptions::SetAbTestId,
           Attributes().With(DisplayNameAttribute{"A/B Test Id"}).With(IncrementAttribute{1}));
    number("AbTestGroup", &SROptions::AbTestGroup, &SROptions::SetAbTestGroup,
           Attributes().With(DisplayNameAttribute{"A/B Test Group"}).With(IncrementAttribute{1}));
    button("UpdateAbTest", &SROptions::UpdateAbTest,
           Attributes().With(DisplayNameAttribute{"Update A/B Test"}), kClearQuestion);
    button("ClearAbTest", &SROptions::ClearAbTest, Attributes().With(DisplayNameAttribute{"Clear A/B Test"}),
           kClearQuestion);
    button("SendStringAndIntParameter", &SROptions::SendStringAndIntParameter);
    button("SendOnlyStringParameter", &SROptions::SendOnlyStringParameter);
    text("LeagueData", &SROptions::LeagueData);
    // The range starts at -1, unlike the position's, so a league index of -1 can be entered as
    // well.
    number("League", &SROptions::League, &SROptions::SetLeague,
           Attributes().With(IncrementAttribute{1}).With(NumberRangeAttribute{-1, kIntMax}));
    number("PositionInTheLeague", &SROptions::PositionInTheLeague, &SROptions::SetPositionInTheLeague,
           Attributes().With(IncrementAttribute{1}).With(NumberRangeAttribute{1, kIntMax}));
    button("ClearPreferences", &SROptions::ClearPreferences, Attributes(), kClearQuestion);
}

// An id of 0 stands for a player id that is not there yet and is shown as text instead of a
// number.
std::string SROptions::PlayerId() const {
    int64_t id = KesGm::PlayerId();
    return id == 0 ? NotInitializedText : std::to_string(id);
}

std::string SROptions::ConnectedServer() const {
    return std::string("GM") + " : " + KesGm::KesGmTrackerUrl();
}

int SROptions::Level() const {
    return HasStats() ? PlayerData::Instance().PlayerLevel() : 0;
}

void SROptions::SetLevel(int value) {
    if (HasStats()) PlayerData::Instance().SetPlayerLevel(value);
}

int SROptions::AbTestId() const {
    return KesGm::Config() ? KesGm::Config()->AbTestId : 0;
}

// Changes only the config in memory; nothing is sent until UpdateAbTest runs. Without a config the
// value is dropped.
void SROptions::SetAbTestId(int value) {
    if (KesGm::Config()) KesGm::Config()->AbTestId = value;
}

int SROptions::AbTestGroup() const {
    return KesGm::Config() ? KesGm::Config()->AbTestGroup : 0;
}

void SROptions::SetAbTestGroup(int value) {
    if (KesGm::Config()) KesGm::Config()->AbTestGroup = value;
}

void SROptions::SendAbTest(int abTestId, int abTestGroup) {
    KestroGM::KesGmReporting* reporting = KesGm::Reporting();
    if (!reporting) {
        engine::Log::Warning("The GM client is not set up; no A/B cell was sent.");
        return;
    }
    // The callback captures nothing, so it does not depend on this instance when the answer
    // arrives. On failure the stored data stays and the game goes on.
    reporting->UpdateAbTestAttributes(abTestId, abTestGroup, [](bool success) {
        if (success) DeleteEveryKeyAndQuit();
    });
}

// Sends whatever the two number options hold at this moment; without a config both read 0, which
// equals ClearAbTest.
void SROptions::UpdateAbTest() {
    SendAbTest(AbTestId(), AbTestGroup());
}

void SROptions::ClearAbTest() {
    SendAbTest(0, 0);
}

// Pairs a string with an integer value, where the other test event sends two strings, so both
// parameter types can be checked.
void SROptions::SendStringAndIntParameter() {
    KestroAnalytics::KesAnalyticsController::Report(
        "Test Event 1", std::nullopt,
        KestroAnalytics::AnalyticsParameters{{"TestKey1", "TestValue1"}, {"TestKey2", 33}});
}

void SROptions::SendOnlyStringParameter() {
    KestroAnalytics::KesAnalyticsController::Report(
        "Test Event 2", std::nullopt,
        KestroAnalytics::AnalyticsParameters{{"TestKey1", "TestValue1"}, {"TestKey2", "TestValue2"}});
}

std::string SROptions::LeagueData() const {
    KestroNavigation::PanelManager* panels = KestroNavigation::Nav::Panel();
    if (!panels) return {};
    KestroNavigation::Models::PanelView* view = nullptr;
    try {
        view = panels->GetPanelView(Game::Scripts::GameContentTypes::GameOverPanel);
    } catch (const std::invalid_argument&) {
        return {};  // a scene without that panel
    }
    // The cast gives null both for a null view and for a panel of another type, so one check
    // covers them along with a missing table.
    auto* panel = dynamic_cast<Game::Scripts::UI::GameOverPanel*>(view);
    if (!panel || !panel->LeagueTable()) return {};
    std::string text;
    // Each entry starts with a line break and ends with one, which leaves a blank line between two
    // leagues.
    for (const auto& league : panel->LeagueTable()->Leagues) {
        text += "\nLeague Name: " + league.LeagueName;
        text += "\nTotal Competitors: " + std::to_string(league.PlayerCount);
        text += "\nMin Progress: " + std::to_string(league.MINProgressAmount);
        text += "\nMax Progress: " + std::to_string(league.MAXProgressAmount) + "\n";
    }
    return text;
}

int SROptions::League() const {
    return HasStats() ? PlayerData::Instance().LeaderboardLeagueIndex() : 0;
}

void SROptions::SetLeague(int value) {
    if (HasStats()) PlayerData::Instance().SetLeaderboardLeagueIndex(value);
}

int SROptions::PositionInTheLeague() const {
    return HasStats() ? PlayerData::Instance().LeaderboardPosition() : 0;
}

void SROptions::SetPositionInTheLeague(int value) {
    if (HasStats()) PlayerData::Instance().SetLeaderboardPosition(value);
}

// Needs no server answer, unlike the A/B buttons: the data goes as soon as this runs.
void SROptions::ClearPreferences() {
    DeleteEveryKeyAndQuit();
}
