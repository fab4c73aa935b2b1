// The camera's view volume as the window uses it to leave out bodies that cannot be seen: nothing seen
// may be left out, and what lies wholly behind, beside or beyond the view is.
#include <gtest/gtest.h>

#include "app/window/frustum.h"
#include "engine/math/quaternion.h"

using bumpa::window::Frustum;
using engine::Matrix4x4;
using engine::Vector3;

TEST(FrustumTest, ASphereIsSeenUnlessItLiesWhollyOutsideTheView) {
    // A camera at (0, 2, -10) looking along +z, 60 degrees high, square, seeing from 0.3 to 100.
    Matrix4x4 view = Matrix4x4::TRS({0, 2, -10}, engine::Quaternion::Identity(), Vector3::One()).Inverse();
    Frustum f = Frustum::Of(Matrix4x4::Perspective(60, 1, 0.3f, 100) * view);
    struct Case {
        const char* what;
        Vector3 center;
        float radius;
        bool seen;
    };
    const Case cases[] = {
        {"straight ahead", {0, 2, 10}, 0.5f, true},
        {"behind the camera", {0, 2, -12}, 1, false},
        {"behind, but reaching past the camera", {0, 2, -11}, 1.5f, true},
        // At 20 ahead the view is tan(30°) * 20 = 11.5 to each side.
        {"beside the view", {14, 2, 10}, 2, false},
        {"beside, its edge inside", {13, 2, 10}, 2, true},
        {"above the view", {0, 16, 10}, 2, false},
        {"below, its edge inside", {0, -11, 10}, 2, true},
        {"beyond the far plane", {0, 2, 95}, 2, false},
        {"a huge one round the camera", {0, 2, -10}, 500, true},
    };
    for (const Case& c : cases) EXPECT_EQ(f.SeesSphere(c.center, c.radius), c.seen) << c.what;
}
