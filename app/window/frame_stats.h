#pragma once
// Frame times of a run, split into the engine's update and the drawing, the draw calls of each frame (the
// scene's and the interface's) and the fixed steps each update ran, summarised as percentiles. A slow
// frame owes the fixed step more often (up to five a frame), so the update's time grows with the render's:
// the steps say how much of an update is that debt.
#include <string>
#include <vector>

namespace bumpa::window {

class FrameStats {
public:
    void Add(double updateSeconds, double renderSeconds, int sceneDrawCalls = 0, int interfaceDrawCalls = 0,
             int fixedSteps = 0) {
        update_.push_back(updateSeconds);
        render_.push_back(renderSeconds);
        sceneDraws_.push_back(sceneDrawCalls);
        interfaceDraws_.push_back(interfaceDrawCalls);
        fixedSteps_.push_back(fixedSteps);
    }
    int Count() const { return int(update_.size()); }
    /// Every frame's seconds, oldest first; valid until the next Add.
    const std::vector<double>& UpdateSeconds() const { return update_; }
    const std::vector<double>& RenderSeconds() const { return render_; }
    /// The p-th percentile (0..100, nearest rank) in milliseconds; 0 without samples.
    static double Percentile(std::vector<double> samples, double p);
    /// "frames 120 | update ms p50 … p95 … p99 … | render ms p50 … p95 … p99 … | draw calls p50 … max …
    /// (scene p50 …, interface p50 …) | fixed steps a frame p50 … p95 … max …"
    std::string Summary() const;

private:
    std::vector<double> update_;
    std::vector<double> render_;
    std::vector<int> sceneDraws_;
    std::vector<int> interfaceDraws_;
    std::vector<int> fixedSteps_;
};

}  // namespace bumpa::window
