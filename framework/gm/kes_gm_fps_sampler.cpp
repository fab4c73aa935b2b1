/*
 * Samples frame rates in a timed coroutine and passes the mean of the non-outliers to a callback.
 * TakeSample empties the snapshot list and starts the routine that refills it; the routine holds
 * only a weak pointer to the sampler's life token, so it can tell when the sampler is gone.
 */
#include "framework/gm/kes_gm_fps_sampler.h"

#include "engine/runtime/runtime.h"
#include "framework/routines/coroutine_controller.h"

namespace KestroGM {

void KesGmFpsSampler::TakeSample(int sampleCount, int sampleRate, std::function<void(float)> onComplete) {
    _snapshots.clear();
    KestroCoroutine::CoroutineController::StartCoroutine(
        SampleRoutine(sampleCount, sampleRate, std::move(onComplete), _alive));
}

engine::Routine KesGmFpsSampler::SampleRoutine(int sampleCount, int sampleRate,
                                               std::function<void(float)> onComplete,
                                               std::weak_ptr<char> alive) {
    float interval = sampleRate > 0 ? 1.0f / static_cast<float>(sampleRate) : 0.0f;
    for (;;) {
        if (alive.expired()) co_return;
        if (_snapshots.size() >= static_cast<size_t>(sampleCount)) break;
        co_yield engine::WaitForSecondsRealtime{interval};
        // The sampler may be destroyed during the wait, so this check must precede any use of a
        // member. The callback is then not called.
        if (alive.expired()) co_return;
        float frameTime = engine::Runtime::Current().clock().UnscaledDeltaTime();
        // A frame that took no time has no rate; the next one is measured instead.
        if (frameTime > 0) _snapshots.push_back(1.0f / frameTime);
    }
    // With samples 60, 60, 60 and 30 the mean is 52.5 and the deviation about 13, so 30 is dropped
    // and the result is 60.
    std::vector<float> kept = SkipOutliers(_snapshots, 1.0, [](float v) { return v; });
    if (kept.empty()) kept = _snapshots;
    double sum = 0;
    for (float v : kept) sum += v;
    float average = kept.empty() ? 0.0f : static_cast<float>(sum / static_cast<double>(kept.size()));
    if (onComplete) onComplete(average);
}

}  // namespace KestroGM
