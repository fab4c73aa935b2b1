// The pose of N girl characters for one frame: the state machine, the clip sampling and the IK pass. The
// bodies run, so the run clip and its speed parameter are in play.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/resources/resources.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/game_object.h"
#include "game/bodies/gigi_body_behaviour.h"
#include "game/bodies/poly_ik.h"
#include "game/game_components.h"

namespace {

void Run(benchmark::State& state, bool reaching) {
    const int count = static_cast<int>(state.range(0));
    engine::Log::SetConsoleEnabled(false);
    engine::Runtime runtime;
    Game::Scripts::RegisterGameComponents();
    engine::GameObject* girl = engine::Resources::Load("Characters/Girl");
    if (!girl) return state.SkipWithError("no girl template");
    std::vector<engine::Animator*> animators;
    for (int i = 0; i < count; ++i) {
        auto* o = engine::Instantiate(*girl, {float(i % 10) * 2, 0, float(i / 10) * 2}, {});
        auto* body = o->GetComponentInChildren<Game::Scripts::Bodies::GigiBodyBehaviour>();
        auto* ik = o->GetComponentInChildren<Game::Scripts::Bodies::PolyIk>();
        body->Move();
        if (reaching) ik->leftHandWeight = ik->rightHandWeight = ik->leftFootWeight = ik->rightFootWeight = 1;
        ik->lookAtWeight = ik->lookAtHeadWeight = 1;
        animators.push_back(o->GetComponentInChildren<engine::Animator>());
    }
    runtime.Step(1.0f / 60);  // starts, and the idle-to-run fade begins
    for (auto _ : state)
        for (auto* a : animators) a->Evaluate(1.0f / 60);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
    engine::Log::SetConsoleEnabled(true);
}
/// Running bodies: their limbs are left to the animation, as for most of a match.
void BM_AnimatorUpdate(benchmark::State& state) {
    Run(state, false);
}
/// Bodies whose four limbs and head all reach for their targets (around a jump).
void BM_AnimatorUpdateReaching(benchmark::State& state) {
    Run(state, true);
}
BENCHMARK(BM_AnimatorUpdate)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimatorUpdateReaching)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
