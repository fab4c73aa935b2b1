#include "framework/framework_components.h"

#include "engine/resources/component_registry.h"
#include "framework/analytics/kes_analytics_controller.h"
#include "framework/gm/kes_gm_controller.h"
#include "framework/navigation/blacken_manager.h"
#include "framework/navigation/canvas_navigation_button.h"
#include "framework/navigation/nav.h"
#include "framework/navigation/orv_navigation.h"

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
    ComponentRegistry::Register<KestroAnalytics::KesAnalyticsController>();
}

}  // namespace KestroUtils
