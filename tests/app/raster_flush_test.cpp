// The window hands its triangles to the rasteriser in pieces as they add up: a flush once a piece is full,
// one where a pass ends if anything was drawn since, and none for nothing.
#include <gtest/gtest.h>

#include "app/window/raster_flush.h"

using bumpa::window::RasterFlush;

TEST(RasterFlushTest, FlushesWhenThePieceIsFullAndWhereAPassEndsWithDrawsPending) {
    int handed = 0;
    RasterFlush flush(100, [&] { ++handed; });
    flush.Flush();
    EXPECT_EQ(handed, 0) << "nothing drawn, nothing to hand over";
    flush.Drawn(60);
    EXPECT_EQ(handed, 0);
    flush.Drawn(40);
    EXPECT_EQ(handed, 1) << "the piece is full";
    flush.Drawn(250);
    EXPECT_EQ(handed, 2) << "a draw larger than a piece flushes once, after it";
    flush.Drawn(30);
    flush.Flush();
    EXPECT_EQ(handed, 3) << "a pass ends with 30 triangles pending";
    flush.Flush();
    flush.Drawn(0);
    flush.Flush();
    EXPECT_EQ(handed, 3) << "no draws since the last flush";
    EXPECT_EQ(flush.Flushes(), 3);
}
