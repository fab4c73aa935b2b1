#pragma once
// The debug options page: the GM player id and server, the player level and the A/B cell to change by
// hand, two test analytics events, the configured league data and clearing every stored value. The one
// instance registers with the platform's debug panel at start-up; the panel lists the options in the
// order they are declared here, with the display names, steps and ranges of the table in the source.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/debug/debug_options.h"

class SROptions : public engine::DebugOptionContainer {
public:
    /// What the panel shows instead of the member's name.
    struct DisplayNameAttribute {
        std::string DisplayName;
    };
    /// The step of an integer field's buttons.
    struct IncrementAttribute {
        double Increment = 1;
    };
    /// The closed range an integer field accepts.
    struct NumberRangeAttribute {
        double Min = 0;
        double Max = 0;
    };
    /// Lower first; equal orders keep declaration order.
    struct SortAttribute {
        int SortPriority = 0;
    };

    static constexpr const char* NotInitializedText = "Not Initialized yet.";

    /// The one instance, created on first use. Valid until Reset.
    static SROptions& Current();
    /// Registers Current with the debug panel service (run once at application start).
    static void OnStartup();
    /// Forgets the instance (tests, a fresh process state).
    static void Reset();

    /// The page's own change event: sender and property name.
    engine::Event<SROptions&, const std::string&> PropertyChanged;
    /// The panel interface's change event (the same one the panel service listens to).
    engine::Event<engine::DebugOptionContainer&, const std::string&>& InterfacePropertyChangedEventHandler() {
        return OptionChanged;
    }
    void OnPropertyChanged(const std::string& propertyName);

    std::string PlayerId() const;
    std::string ConnectedServer() const;
    int Level() const;
    void SetLevel(int value);
    int AbTestId() const;
    void SetAbTestId(int value);
    int AbTestGroup() const;
    void SetAbTestGroup(int value);
    /// Reports the configured A/B cell; on the server's success every stored value goes and the game quits.
    void UpdateAbTest();
    /// The same with the cell 0/0.
    void ClearAbTest();
    void SendStringAndIntParameter();
    void SendOnlyStringParameter();
    /// The leagues of the game-over panel's table; empty when that panel is not there.
    std::string LeagueData() const;
    int League() const;
    void SetLeague(int value);
    int PositionInTheLeague() const;
    void SetPositionInTheLeague(int value);
    /// Deletes every stored value and quits.
    void ClearPreferences();

    const std::vector<engine::DebugOption>& Options() const override { return _options; }

    SROptions();

private:
    void SendAbTest(int abTestId, int abTestGroup);

    static inline std::shared_ptr<SROptions> _current;
    std::vector<engine::DebugOption> _options;
};
