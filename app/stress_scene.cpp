/*
 * Fills the scene with a set load of characters and items, for measuring rather than playing.
 * BuildStressScene sets up the view and the ground, spawns everything at random spots, and hands
 * the characters and items to one StressDriver, whose Update moves and replaces them as the
 * options ask. The driver's `itemParent` must be set before the first SpawnItem, because each item
 * is placed under it.
 */
#include "app/stress_scene.h"

#include <cmath>
#include <vector>

#include "engine/app/runtime.h"
#include "engine/core/random.h"
#include "engine/render/camera.h"
#include "engine/render/directional_light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/resources/resources.h"
#include "engine/scene/game_object.h"

namespace app {

using namespace engine;

namespace {

constexpr const char* kItemTemplates[] = {"Items/Broccoli", "Items/Carrot", "Items/Hamburger", "Items/Pizza",
                                          "Items/Wall"};
constexpr float kPlatformRadius = 30.0f;

// The square root spreads the spots evenly over the disc's area: a quarter of the draws fall below
// 0.25, which gives r = 0.5 * 30 = 15, and the inner half-radius holds a quarter of the area.
Vector3 RandomSpot() {
    float angle = Random::Range(0.0f, 360.0f) * 3.14159265f / 180.0f;
    float r = std::sqrt(Random::Range(0.0f, 1.0f)) * kPlatformRadius;
    return {std::cos(angle) * r, 0, std::sin(angle) * r};
}

/// Walks the characters round their circles and moves a few items each frame, like eating and
/// respawning in a match.
class StressDriver final : public Component {
public:
    BUMPA_COMPONENT(StressDriver)
    std::vector<Ref<Transform>> characters;
    std::vector<Ref<GameObject>> items;
    Transform* itemParent = nullptr;
    int respawnsPerFrame = 0;
    bool moving = false;
    // Counts respawns and is never reset; the remainder picks the slot, so items are replaced in
    // turn. With 500 items and 5 a frame, each is renewed every 100 frames.
    size_t next = 0;

    void Update() override {
        float t = static_cast<float>(Runtime::Current().clock().Time());
        if (moving) {
            // The place follows from the time alone, so no drift builds up, and the first pass
            // replaces the random spots. Radii run from 4 to 23, inside the platform's 30;
            // characters 20 apart share a circle but start at different angles.
            for (size_t i = 0; i < characters.size(); ++i) {
                Transform* c = characters[i].Get();
                if (!c) continue;
                float phase = static_cast<float>(i) * 0.7f, r = 4.0f + static_cast<float>(i % 20);
                float a = t * 0.3f + phase;
                c->SetLocalPosition({std::cos(a) * r, 0, std::sin(a) * r});
                c->SetLocalEulerAngles({0, -a * 57.2958f, 0});
            }
        }
        for (int k = 0; k < respawnsPerFrame && !items.empty(); ++k) {
            size_t i = next++ % items.size();
            if (GameObject* old = items[i].Get()) Destroy(old);
            // The slot number also picks the template, so a slot keeps its kind of item and the
            // mix stays the same.
            items[i] = SpawnItem(static_cast<int>(i));
        }
    }

    GameObject* SpawnItem(int index) {
        GameObject* tmpl = Resources::Load(kItemTemplates[index % std::size(kItemTemplates)]);
        if (!tmpl) return nullptr;
        return Instantiate(*tmpl, RandomSpot(), Quaternion::Euler({0, Random::Range(0.0f, 360.0f), 0}),
                           itemParent);
    }
};

}  // namespace

void BuildStressScene(Scene& scene, const StressSceneOptions& options) {
    (void)scene;
    auto* cam = GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform().SetPosition({0, 38, -46});
    cam->transform().SetEulerAngles({40, 0, 0});
    auto* camera = cam->AddComponent<Camera>();
    camera->SetFieldOfView(60);
    camera->SetFarClipPlane(300);

    auto* sun = GameObject::Create("Sun");
    sun->transform().SetEulerAngles({50, -30, 0});
    sun->AddComponent<DirectionalLight>();

    auto* ground = GameObject::Create("Ground");
    ground->transform().SetLocalScale({kPlatformRadius * 2.2f, 0.5f, kPlatformRadius * 2.2f});
    ground->transform().SetLocalPosition({0, -0.25f, 0});
    auto* groundRenderer = ground->AddComponent<MeshRenderer>();
    groundRenderer->SetPrimitive(PrimitiveType::Cylinder);
    Color green;
    Color::FromHex("#7ED957", green);
    groundRenderer->SetColor(green);

    auto* root = GameObject::Create("Stress");
    auto* driver = root->AddComponent<StressDriver>();
    driver->moving = options.moving;
    driver->respawnsPerFrame = options.respawnsPerFrame;
    auto* chars = GameObject::Create("Characters", &root->transform());
    auto* items = GameObject::Create("Items", &root->transform());
    driver->itemParent = &items->transform();

    GameObject* girl = Resources::Load("Characters/Girl");
    GameObject* enemy = Resources::Load("Characters/Enemy");
    for (int i = 0; i < options.characters; ++i) {
        // Only the first character uses the Girl template. A character whose template is missing
        // is skipped, while an item keeps an empty slot.
        GameObject* tmpl = i == 0 ? girl : enemy;
        if (!tmpl) continue;
        GameObject* c = Instantiate(*tmpl, RandomSpot(), Quaternion::Identity(), &chars->transform());
        driver->characters.push_back(&c->transform());
    }
    for (int i = 0; i < options.items; ++i) driver->items.push_back(driver->SpawnItem(i));
}

}  // namespace app
