/*
 * Checks every listed easing curve at its ends, at half time and outside the unit range, and that
 * its name parses back to the same value. Another test covers the optional overshoot argument of
 * the back curves.
 */
#include <gtest/gtest.h>

#include "engine/tween/ease.h"

namespace engine {
namespace {

// The expected value at progress 0.5. In and Out variants mirror each other, so their halves add
// up to 1, as in 0.25 + 0.75 for Quad.
struct EaseCase {
    Ease ease;
    float half;
};

TEST(TweenEase, CurvesHitTheirEndPointsAndKnownMidpoints) {
    const EaseCase cases[] = {
        {Ease::Linear, 0.5f},       {Ease::InSine, 0.2928932f},    {Ease::OutSine, 0.7071068f},
        {Ease::InOutSine, 0.5f},    {Ease::InQuad, 0.25f},         {Ease::OutQuad, 0.75f},
        {Ease::InOutQuad, 0.5f},    {Ease::InCubic, 0.125f},       {Ease::OutCubic, 0.875f},
        {Ease::InOutCubic, 0.5f},   {Ease::InQuart, 0.0625f},      {Ease::OutQuart, 0.9375f},
        {Ease::InOutQuart, 0.5f},   {Ease::InQuint, 0.03125f},     {Ease::OutQuint, 0.96875f},
        {Ease::InOutQuint, 0.5f},   {Ease::InExpo, 0.03125f},      {Ease::OutExpo, 0.96875f},
        {Ease::InOutExpo, 0.5f},    {Ease::InCirc, 0.1339746f},    {Ease::OutCirc, 0.8660254f},
        {Ease::InOutCirc, 0.5f},    {Ease::InBack, -0.0876975f},   {Ease::OutBack, 1.0876975f},
        {Ease::InOutBack, 0.5f},    {Ease::InElastic, -0.015625f}, {Ease::OutElastic, 1.015625f},
        {Ease::InOutElastic, 0.5f}, {Ease::InBounce, 0.234375f},   {Ease::OutBounce, 0.765625f},
        {Ease::InOutBounce, 0.5f},
    };
    for (const EaseCase& c : cases) {
        SCOPED_TRACE(ease::Name(c.ease));
        // End points are compared exactly, since a tween must land on its end value without
        // rounding error; midpoints get a tolerance.
        EXPECT_EQ(ease::Evaluate(c.ease, 0), 0.0f);
        EXPECT_EQ(ease::Evaluate(c.ease, 1), 1.0f);
        EXPECT_NEAR(ease::Evaluate(c.ease, 0.5f), c.half, 1e-5f);
        // Progress outside [0, 1] (a clamped overshoot of the clock) stays on the end points.
        EXPECT_EQ(ease::Evaluate(c.ease, 1.5f), 1.0f);
        EXPECT_EQ(ease::Evaluate(c.ease, -0.5f), 0.0f);
        // Starting from Unset shows that Parse really wrote its output.
        Ease parsed = Ease::Unset;
        ASSERT_TRUE(ease::Parse(ease::Name(c.ease), parsed));
        EXPECT_EQ(parsed, c.ease);
    }
    Ease e;
    // A name must match whole: "OutQuad" as a prefix is not enough, and the Unset enumerator is
    // not accepted as a name.
    EXPECT_FALSE(ease::Parse("OutQuadratic", e));
    EXPECT_FALSE(ease::Parse("Unset", e));
}

TEST(TweenEase, BackOvershootIsConfigurable) {
    // With overshoot 3 the In curve gives 0.5 * 0.5 * (4 * 0.5 - 3) = -0.25, and Out mirrors it to
    // 1.25.
    EXPECT_NEAR(ease::Evaluate(Ease::OutBack, 0.5f, 3.0f), 1.25f, 1e-6f);
}

}  // namespace
}  // namespace engine
