/*
 * Pins what the engine's math types promise: which way a positive angle turns about each axis, the
 * order in which Euler angles combine, how slerp ends, what seeded random draws repeat, and which
 * hex strings are colours. Most rotations are judged by what they do to a vector or by the angle
 * between them, not by their components. Random is static state, so the test that needs a
 * repeatable sequence seeds it first.
 */
#include <gtest/gtest.h>

#include "support/expect_math.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <set>

#include "engine/core/random.h"
#include "engine/math/color.h"
#include "engine/math/quaternion.h"

using namespace engine;

namespace {

using testing_support::ExpectNear;

TEST(Quaternion, ConventionsYUpLeftHandedForwardZ) {
    ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::Forward(), Vector3::Right());
    ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3::Forward(), Vector3::Down());
    ExpectNear(Quaternion::Euler(0, 0, 90) * Vector3::Right(), Vector3::Up());
    ExpectNear(Vector3::Cross(Vector3::Right(), Vector3::Up()), Vector3::Forward());
    // A seat tilted back: x = -114 points forward up and backwards.
    Vector3 f = Quaternion::Euler(-114, 0, 0) * Vector3::Forward();
    // Tilting by 114 degrees gives y = sin(114) = 0.914 and z = cos(114) = -0.407, so the first
    // bound passes only narrowly.
    EXPECT_GT(f.y, 0.9f);
    EXPECT_LT(f.z, 0.0f);
}

TEST(Quaternion, EulerAnglesRoundTripInZXYOrder) {
    for (Vector3 e : {Vector3{10, 20, 30}, Vector3{300, 45, 0}, Vector3{0, 270, 15}, Vector3{80, 190, 350}}) {
        Quaternion q = Quaternion::Euler(e);
        Vector3 back = q.EulerAngles();
        Quaternion again = Quaternion::Euler(back);
        EXPECT_LT(Quaternion::Angle(q, again), 0.05f) << e;
        // The angles themselves have to come back, in the range 0 to 360: 300 must not return as
        // -60. The cases keep x away from straight up and down, where the split is not unique.
        ExpectNear(back, e, 0.05f);
    }
    // Straight up is the gimbal case: still the same rotation.
    Quaternion up = Quaternion::Euler(90, 30, 0);
    // At x = 90 the y and z turns share an axis, so other angles may come back and only the
    // rotation is compared.
    EXPECT_LT(Quaternion::Angle(up, Quaternion::Euler(up.EulerAngles())), 0.05f);
}

// Sampled clips and replays rely on Euler giving exactly the bits of the three axis turns it stands for,
// signed zeros and non-finite angles included.
TEST(Quaternion, EulerHasTheBitsOfItsAxisTurns) {
    const float inf = std::numeric_limits<float>::infinity();
    const Vector3 cases[] = {{0, 0, 0},     {-0.0f, 0, -0.0f},     {90, 0, 0},        {0, -90, 0},
                             {0, 0, 180},   {-114, 0, 0},          {33.3f, -271, 12}, {720.5f, 1e-20f, -1e7f},
                             {inf, 10, 20}, {-5, std::nanf(""), 0}};
    for (Vector3 e : cases) {
        // The rightmost factor turns a vector first: z, then x, then y.
        Quaternion general = Quaternion::AngleAxis(e.y, Vector3::Up()) *
                             Quaternion::AngleAxis(e.x, Vector3::Right()) *
                             Quaternion::AngleAxis(e.z, Vector3::Forward());
        Quaternion fast = Quaternion::Euler(e);
        // Bytes are compared because == takes -0 for 0 and never finds NaN equal to itself.
        EXPECT_EQ(std::memcmp(&general, &fast, sizeof(Quaternion)), 0)
            << e << ": " << general << " vs " << fast;
    }
}

TEST(Quaternion, LookRotationFacesTheDirectionWithUpKept) {
    Quaternion q = Quaternion::LookRotation({1, 0, 1});
    ExpectNear(q * Vector3::Forward(), Vector3{1, 0, 1}.Normalized());
    ExpectNear(q * Vector3::Up(), Vector3::Up());
    // Here the direction runs along up itself, so up cannot be kept and only forward is checked.
    ExpectNear(Quaternion::LookRotation(Vector3::Up()) * Vector3::Forward(), Vector3::Up());
}

// Slerp stops at its ends; the unclamped one keeps turning along the same arc, as overshooting eases need.
TEST(Quaternion, SlerpUnclampedOvershootsAlongTheArcWhereSlerpStops) {
    Quaternion a = Quaternion::Identity(), b = Quaternion::Euler(0, 90, 0);
    ExpectNear(Quaternion::SlerpUnclamped(a, b, 0.5f) * Vector3::Forward(),
               Quaternion::Slerp(a, b, 0.5f) * Vector3::Forward());
    // The arc is 90 degrees, so t = 1.5 means 135 and t = -0.5 means -45.
    ExpectNear(Quaternion::SlerpUnclamped(a, b, 1.5f) * Vector3::Forward(),
               Quaternion::Euler(0, 135, 0) * Vector3::Forward());
    ExpectNear(Quaternion::SlerpUnclamped(a, b, -0.5f) * Vector3::Forward(),
               Quaternion::Euler(0, -45, 0) * Vector3::Forward());
    ExpectNear(Quaternion::Slerp(a, b, 1.5f) * Vector3::Forward(), Vector3::Right());
}

TEST(Random, SeededRangesExcludeTheUpperBound) {
    Random::Seed(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) seen.insert(Random::Range(100, 103));
    // With 2000 draws over three values, a missing one means a wrong range, not bad luck.
    EXPECT_EQ(seen, (std::set<int>{100, 101, 102}));
    // An empty range gives its lower bound.
    EXPECT_EQ(Random::Range(5, 5), 5);
    Random::Seed(99);
    float a = Random::Range(0.0f, 1.0f);
    Vector3 p = Random::InsideUnitSphere();
    // Repeating needs the same calls in the same order: the float first, then the sphere point.
    Random::Seed(99);
    EXPECT_EQ(Random::Range(0.0f, 1.0f), a);
    EXPECT_EQ(Random::InsideUnitSphere(), p);
    EXPECT_LE(p.SqrMagnitude(), 1.0f);
}

TEST(Color, HexParsing) {
    Color c;
    EXPECT_TRUE(Color::FromHex("#FF8000", c));
    EXPECT_FLOAT_EQ(c.g, 128 / 255.0f);
    // Eight digits carry alpha last: 0x80 is 128, and 128 / 255 = 0.502.
    EXPECT_TRUE(Color::FromHex("#00000080", c));
    EXPECT_NEAR(c.a, 0.5f, 0.01f);
    // No hash, a wrong length, letters outside hex, and a sign or space that a lenient number
    // parser would let through.
    for (const char* bad : {"FF8000", "#FF80", "#GG0000", "#+F0000", "# F0000", ""})
        EXPECT_FALSE(Color::FromHex(bad, c)) << bad;
}

}  // namespace
