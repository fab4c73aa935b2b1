#pragma once
// The platform's debug panel service: objects register themselves as option containers, and whatever
// panel the platform shows (the desktop window's) lists their options. An option is a read-only text, an
// integer field or a button, with the display name, step, range and sort order its container gave it.
// Headless, containers still register; nothing reads them.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/event.h"

namespace engine {

struct DebugOption {
    enum class Kind { Text, Int, Button };

    /// The member's own name, e.g. "PlayerId".
    std::string name;
    /// What the panel shows; the name when the container gave none.
    std::string displayName;
    Kind kind = Kind::Text;
    /// Lower first; options of the same order keep their declaration order.
    int sortOrder = 0;
    /// Integer fields: the step of the field's buttons and the closed range it accepts.
    int increment = 1;
    std::optional<int> minimum, maximum;

    std::function<std::string()> text;
    std::function<int()> getInt;
    /// None for a read-only integer.
    std::function<void(int)> setInt;
    std::function<void()> invoke;
    /// Asked before `invoke` runs, e.g. "Clear all stored data?"; empty: runs at once.
    std::string confirmation;

    bool ReadOnly() const { return kind == Kind::Text || (kind == Kind::Int && !setInt); }
    /// `value` brought into the option's range.
    int Clamp(int value) const;
};

class DebugOptionContainer {
public:
    virtual ~DebugOptionContainer() = default;
    /// The options in declaration order. Their functions stay valid while the container lives.
    virtual const std::vector<DebugOption>& Options() const = 0;
    /// Raised with an option's name when its value changed behind the panel's back.
    Event<DebugOptionContainer&, const std::string&> OptionChanged;
};

class DebugPanelService {
public:
    /// Adds a container (once; a second add of the same one is ignored).
    static void AddOptionContainer(std::shared_ptr<DebugOptionContainer> container);
    static void RemoveOptionContainer(const DebugOptionContainer* container);
    /// In registration order.
    static const std::vector<std::shared_ptr<DebugOptionContainer>>& OptionContainers();
    /// Every registered option, sorted by sort order, ties in registration and declaration order.
    static std::vector<const DebugOption*> SortedOptions();
    /// The registered option of that name, or null.
    static const DebugOption* Find(const std::string& name);
    /// Sets an integer option or presses a button the way a panel does; the observer hears it first.
    static void SetInt(const DebugOption& option, int value);
    static void Invoke(const DebugOption& option);
    /// Hears every SetInt (with the value) and Invoke (without one): a recording of the run. One for the
    /// process; empty stops observing.
    using Observer = std::function<void(const DebugOption& option, std::optional<int> value)>;
    static void SetObserver(Observer observer);
    static void Reset();
};

}  // namespace engine
