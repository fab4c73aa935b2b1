#pragma once
// Frame-rate samples averaged after dropping outliers. A sample is the instantaneous frame rate of the
// frame that just finished, read from the engine clock's unscaled frame time, taken every 1 / sampleRate
// seconds of real time.
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/routines/routine.h"
#include "framework/utils/kes_log.h"

namespace KestroGM {

class KesGmFpsSampler {
public:
    /// Clears the samples and starts collecting `sampleCount` of them; `onComplete` gets the mean of those
    /// that are not outliers. The routine runs without a key, so a second sampling while one runs is
    /// refused by the routine controller.
    void TakeSample(int sampleCount, int sampleRate, std::function<void(float)> onComplete);

    /// The population standard deviation of the selected values; 0 for none.
    template <class T, class Selector>
    static double StandardDeviation(const std::vector<T>& values, Selector selector) {
        if (values.empty()) return 0;
        double mean = Mean(values, selector);
        double sum = 0;
        for (const T& v : values) {
            double d = static_cast<double>(selector(v)) - mean;
            sum += d * d;
        }
        return std::sqrt(sum / static_cast<double>(values.size()));
    }

    /// The values, in order, whose distance from the mean is at most k standard deviations.
    template <class T, class Selector>
    static std::vector<T> SkipOutliers(const std::vector<T>& values, double k, Selector selector) {
        if (values.empty()) return {};
        double mean = Mean(values, selector);
        double limit = k * StandardDeviation(values, selector);
        std::vector<T> kept;
        for (const T& v : values)
            if (std::abs(static_cast<double>(selector(v)) - mean) <= limit) kept.push_back(v);
        return kept;
    }

    /// The samples of the last (or running) sampling.
    const std::vector<float>& Snapshots() const { return _snapshots; }

    KestroLog::KesLog Log{"KesGmFpsSampler", KestroLog::DebugLevels::Info};

private:
    template <class T, class Selector>
    static double Mean(const std::vector<T>& values, Selector selector) {
        double sum = 0;
        for (const T& v : values) sum += static_cast<double>(selector(v));
        return sum / static_cast<double>(values.size());
    }

    engine::Routine SampleRoutine(int sampleCount, int sampleRate, std::function<void(float)> onComplete,
                                  std::weak_ptr<char> alive);

    std::vector<float> _snapshots;
    // The routine outlives nothing it touches: it ends when the sampler is gone.
    std::shared_ptr<char> _alive = std::make_shared<char>();
};

}  // namespace KestroGM
