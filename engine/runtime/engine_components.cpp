/*
 * Hands the engine's built-in component classes, from interface elements to colliders, cameras and
 * animation, to the ComponentRegistry, one template call per class. It is a single function
 * without branches or state of its own, so what it records lives in the registry. The headers
 * above are included so that the classes can be named here.
 */
#include "engine/runtime/engine_components.h"

#include "engine/animation/animator.h"
#include "engine/animation/skeleton.h"
#include "engine/animation/skinned_mesh_renderer.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/resources/component_registry.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/visuals/camera.h"
#include "engine/visuals/directional_light.h"
#include "engine/visuals/mesh_renderer.h"
#include "engine/visuals/particle_effect.h"
#include "engine/visuals/virtual_camera.h"

namespace engine {

// The list takes effect only when this function is called, so the call must come before data
// naming these classes is read. A new engine component needs its header included above and its own
// line here.
void RegisterEngineComponents() {
    ComponentRegistry::Register<RectTransform>();
    ComponentRegistry::Register<Canvas>();
    ComponentRegistry::Register<CanvasScaler>();
    ComponentRegistry::Register<CanvasGroup>();
    ComponentRegistry::Register<Image>();
    ComponentRegistry::Register<Text>();
    ComponentRegistry::Register<Button>();
    ComponentRegistry::Register<EventSystem>();
    ComponentRegistry::Register<MeshRenderer>();
    ComponentRegistry::Register<Camera>();
    ComponentRegistry::Register<BoxCollider>();
    ComponentRegistry::Register<SphereCollider>();
    ComponentRegistry::Register<CapsuleCollider>();
    ComponentRegistry::Register<MeshCollider>();
    ComponentRegistry::Register<Rigidbody>();
    ComponentRegistry::Register<NavMeshAgent>();
    ComponentRegistry::Register<NavMeshSurface>();
    ComponentRegistry::Register<VirtualCamera>();
    ComponentRegistry::Register<CameraBrain>();
    ComponentRegistry::Register<DirectionalLight>();
    ComponentRegistry::Register<ShadowCaster>();
    ComponentRegistry::Register<ParticleEffect>();
    ComponentRegistry::Register<Skeleton>();
    ComponentRegistry::Register<SkinnedMeshRenderer>();
    ComponentRegistry::Register<Animator>();
}

}  // namespace engine
