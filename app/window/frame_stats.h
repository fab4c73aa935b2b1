#pragma once
// Frame times of a run, split into the engine's update and the drawing, summarised as percentiles.
#include <string>
#include <vector>

namespace bumpa::window {

class FrameStats {
public:
    void Add(double updateSeconds, double renderSeconds, int drawCalls = 0) {
        update_.push_back(updateSeconds);
        render_.push_back(renderSeconds);
        drawCalls_.push_back(drawCalls);
    }
    int Count() const { return int(update_.size()); }
    /// Every frame's seconds, oldest first; valid until the next Add.
    const std::vector<double>& UpdateSeconds() const { return update_; }
    const std::vector<double>& RenderSeconds() const { return render_; }
    /// The p-th percentile (0..100, nearest rank) in milliseconds; 0 without samples.
    static double Percentile(std::vector<double> samples, double p);
    /// "frames 120 | update ms p50 … p95 … p99 … | render ms p50 … p95 … p99 … | scene draw calls p50 …
    /// max …"
    std::string Summary() const;

private:
    std::vector<double> update_;
    std::vector<double> render_;
    std::vector<int> drawCalls_;
};

}  // namespace bumpa::window
