/*
 * Adds up the triangles of each draw and calls the flush function when the total reaches the limit
 * or a pass ends, skipping empty flushes.
 */
#include "app/window/raster_flush.h"

#include <epoxy/gl.h>

namespace bumpa::window {

RasterFlush::RasterFlush(long long triangles, std::function<void()> flush)
    : every_(triangles), flush_(flush ? std::move(flush) : [] { glFlush(); }) {}

void RasterFlush::Drawn(long long triangles) {
    pending_ += triangles;
    if (pending_ >= every_) Flush();
}

void RasterFlush::Flush() {
    if (pending_ <= 0) return;
    flush_();
    pending_ = 0;
    ++flushes_;
}

}  // namespace bumpa::window
