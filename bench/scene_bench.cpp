// The scene core at match scale: a frame of a mixed scene, world-pose reads, projecting points to the
// screen, destruction with many routines alive, and reloading a level-sized hierarchy.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/log.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/game_object.h"
#include "engine/visuals/camera.h"
#include "engine/visuals/mesh_renderer.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class Mover : public engine::Component {
public:
    BUMPA_COMPONENT(Mover)
    void Update() override {
        auto& t = transform();
        t.SetLocalPosition(t.LocalPosition() + engine::Vector3{0.01f, 0, 0});
    }
};

class Idler : public engine::Component {
public:
    BUMPA_COMPONENT(Idler)
    void Update() override {}
};

// Data only: overrides no hook, so no frame pass should visit it.
class Holder : public engine::Component {
public:
    BUMPA_COMPONENT(Holder)
    int value = 0;
};

class Sleeper : public engine::Component {
public:
    BUMPA_COMPONENT(Sleeper)
    engine::Routine Sleep() { co_yield engine::WaitForSeconds{1e9f}; }
};

struct QuietLog {
    QuietLog() { engine::Log::SetConsoleEnabled(false); }
    ~QuietLog() { engine::Log::SetConsoleEnabled(true); }
};

// A third of the objects move every frame, a third have an Update that does nothing, a third hold data.
void BM_SceneFrame(benchmark::State& state) {
    QuietLog quiet;
    engine::Runtime runtime;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        auto* root = engine::GameObject::Create("o");
        auto* child = engine::GameObject::Create("c", &root->transform());
        if (i % 3 == 0) root->AddComponent<Mover>();
        if (i % 3 == 1) root->AddComponent<Idler>();
        child->AddComponent<Holder>();
    }
    runtime.Step(kFrame);
    for (auto _ : state) runtime.Step(kFrame);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SceneFrame)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The world position of the deepest object of a chain whose objects do not move.
void BM_WorldPosition(benchmark::State& state) {
    QuietLog quiet;
    engine::Runtime runtime;
    engine::Transform* t = nullptr;
    for (int64_t i = 0; i < state.range(0); ++i) {
        auto* o = engine::GameObject::Create("link", t);
        o->transform().SetLocalPosition({1, 2, 3});
        o->transform().SetLocalEulerAngles({0, 30, 0});
        t = &o->transform();
    }
    for (auto _ : state) benchmark::DoNotOptimize(t->Position());
}
BENCHMARK(BM_WorldPosition)->Arg(6)->Unit(benchmark::kNanosecond);

// The labels and arrows of a stress frame: 230 points projected through a camera that moved once since
// the last frame.
void BM_WorldToScreenPoint(benchmark::State& state) {
    QuietLog quiet;
    engine::Runtime runtime;
    auto* cam = engine::GameObject::Create("camera")->AddComponent<engine::Camera>();
    std::vector<engine::Vector3> points;
    for (int i = 0; i < 230; ++i) points.push_back({float(i % 23) - 11, 1.5f, float(i / 23) * 2});
    float z = -10;
    for (auto _ : state) {
        cam->transform().SetPositionAndRotation({0, 12, z}, engine::Quaternion::Euler({40, 0, 0}));
        z = z < -9 ? z + 0.01f : -10;
        for (const engine::Vector3& p : points) benchmark::DoNotOptimize(cam->WorldToScreenPoint(p));
    }
}
BENCHMARK(BM_WorldToScreenPoint)->Unit(benchmark::kMicrosecond);

// 500 items, 10 of them destroyed and replaced every frame, while 10,000 routines of another object wait.
void BM_DestroyRespawn(benchmark::State& state) {
    QuietLog quiet;
    engine::Runtime runtime;
    auto* sleeper = engine::GameObject::Create("sleeper")->AddComponent<Sleeper>();
    for (int i = 0; i < 10000; ++i) sleeper->StartRoutine(sleeper->Sleep());
    auto* parent = engine::GameObject::Create("items");
    auto make = [&] {
        auto* item = engine::GameObject::Create("item", &parent->transform());
        item->AddComponent<Idler>();
        item->AddComponent<Holder>();
        return item;
    };
    std::vector<engine::GameObject*> items;
    for (int i = 0; i < 500; ++i) items.push_back(make());
    runtime.Step(kFrame);
    size_t next = 0;
    for (auto _ : state) {
        for (int k = 0; k < 10; ++k) {
            engine::Destroy(items[next]);
            items[next] = make();
            next = (next + 1) % items.size();
        }
        runtime.Step(kFrame);
    }
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_DestroyRespawn)->Unit(benchmark::kMicrosecond);

// Destroys a level of N objects (groups of ten, each object with a renderer, every third with an
// Update) and copies it again from its template, as a level change does.
void BM_LevelReload(benchmark::State& state) {
    QuietLog quiet;
    engine::Runtime runtime;
    const int n = static_cast<int>(state.range(0));
    auto* store = engine::GameObject::Create("_Templates");
    store->SetActive(false);
    auto* tmpl = engine::GameObject::Create("Level", &store->transform());
    engine::Transform* group = nullptr;
    for (int i = 0; i < n; ++i) {
        if (i % 10 == 0) group = &engine::GameObject::Create("group", &tmpl->transform())->transform();
        auto* o = engine::GameObject::Create("item", group);
        o->transform().SetLocalPosition({float(i % 10), 0, float(i / 10)});
        o->AddComponent<engine::MeshRenderer>()->SetPrimitive(engine::PrimitiveType::Sphere);
        if (i % 3 == 0) o->AddComponent<Idler>();
    }
    engine::GameObject* level = engine::Instantiate(*tmpl);
    runtime.Step(kFrame);
    for (auto _ : state) {
        engine::Destroy(level);
        runtime.Step(kFrame);
        level = engine::Instantiate(*tmpl);
        runtime.Step(kFrame);
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_LevelReload)->Arg(300)->Arg(600)->Arg(1200)->Unit(benchmark::kMillisecond);

}  // namespace
