/*
 * Fills the component registry with the types that data files may refer to by name. One call
 * covers the engine's components and then the framework's navigation, GM, analytics and UI
 * components. A new framework component that files should be able to name needs its header
 * included above and its own Register line here.
 */
#include "framework/framework_components.h"

#include "engine/resources/component_registry.h"
#include "engine/runtime/engine_components.h"
#include "framework/analytics/kes_analytics_controller.h"
#include "framework/gm/kes_gm_controller.h"
#include "framework/navigation/blacken_manager.h"
#include "framework/navigation/canvas_navigation_button.h"
#include "framework/navigation/nav.h"
#include "framework/navigation/orv_navigation.h"
#include "framework/ui/kes_floating_joystick.h"
#include "framework/ui/kes_pointer_relay.h"
#include "framework/ui/kes_world_label.h"

namespace KestroUtils {

void RegisterFrameworkComponents() {
    using engine::ComponentRegistry;
    engine::RegisterEngineComponents();
    ComponentRegistry::Register<KestroNavigation::PanelManager>();
    ComponentRegistry::Register<KestroNavigation::PopupManager>();
    ComponentRegistry::Register<KestroNavigation::OverlayManager>();
    ComponentRegistry::Register<KestroNavigation::OrvNavigation>();
    ComponentRegistry::Register<KestroNavigation::Nav>();
    ComponentRegistry::Register<KestroNavigation::BlackenManager>();
    ComponentRegistry::Register<KestroNavigation::Models::CanvasNavigationButton>();
    ComponentRegistry::Register<KestroGames::KesGmController>();
    // This only makes the type known; the connectors are created later, when an instance in a
    // scene runs Start.
    ComponentRegistry::Register<KestroAnalytics::KesAnalyticsController>();
    ComponentRegistry::Register<KestroUI::KesFloatingJoystick>();
    ComponentRegistry::Register<KestroUI::KesPointerRelay>();
    ComponentRegistry::Register<KestroUI::KesWorldLabel>();
}

}  // namespace KestroUtils
