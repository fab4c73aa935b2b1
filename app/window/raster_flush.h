#pragma once
// A software rasteriser sets up and bins a frame's triangles on the thread that draws them, and its own
// threads fill pixels only once what was drawn is flushed. Left to the swap, its threads idle while the
// frame is set up, then the frame thread idles while they fill it. Flushed in pieces as the triangles add
// up, the threads fill the first draws' pixels while the later ones are still being set up. A flush
// changes no pixel: the draws keep their order.
#include <functional>

namespace bumpa::window {

class RasterFlush {
public:
    /// Triangles drawn (all instances, before culling) after which a draw flushes: a crowd of bodies
    /// comes in pieces of a few milliseconds' setup, a frame of the first level in one or two.
    static constexpr long long kTriangles = 100'000;

    /// `flush` hands what was drawn to the rasteriser; by default the current GL context's glFlush.
    explicit RasterFlush(long long triangles = kTriangles, std::function<void()> flush = {});

    /// Counts a draw's triangles; flushes once those drawn since the last flush reach the limit.
    void Drawn(long long triangles);
    /// Flushes what was drawn since the last flush, if anything (where a pass ends).
    void Flush();
    /// The flushes made so far.
    int Flushes() const { return flushes_; }

private:
    long long every_;
    long long pending_ = 0;
    int flushes_ = 0;
    std::function<void()> flush_;
};

}  // namespace bumpa::window
