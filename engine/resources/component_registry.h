#pragma once
// Component classes by type name, so that data files can name them. Each library registers its own
// classes from an explicit function (RegisterEngineComponents in engine/runtime, the game's
// RegisterGameComponents): registration from static initialisers would be dropped by the linker from static
// libraries.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/scene/component.h"

namespace engine {

class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    /// Registers T under T::kTypeName. Registering a name again replaces its factory.
    template <class T>
    static void Register() {
        Register(T::kTypeName, [] { return std::make_unique<T>(); });
    }
    static void Register(std::string typeName, Factory factory);
    static bool IsRegistered(std::string_view typeName);
    /// A new component of the named class, or null when none is registered under the name.
    static std::unique_ptr<Component> Create(std::string_view typeName);
};

}  // namespace engine
