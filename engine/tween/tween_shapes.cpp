/*
 * Precomputes the shapes that shakes, punches and paths follow, and reads them back at an eased
 * progress. The build functions must run before the sampling ones, and fill storage the caller
 * owns: swing offsets, or a polyline with the distance to each of its points. Sampling draws no
 * random numbers and changes nothing stored, so the same progress gives the same result whichever
 * way time runs.
 */
#include "engine/tween/tween_shapes.h"

#include <algorithm>
#include <cmath>

#include "engine/core/random.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"

namespace engine::tween_detail {

namespace {

// Swings per second times seconds, rounded: 10 over 0.5 seconds gives 5. The minimum of 2 leaves
// one non-zero offset between the two zero ends and keeps the builders from dividing by n - 1 = 0.
int SwingCount(float duration, int vibrato) {
    return std::max(2, static_cast<int>(std::lround(std::max(0, vibrato) * duration)));
}

Vector3 RandomDirection(int dims) {
    if (dims == 1) return {Random::Value() < 0.5f ? -1.0f : 1.0f, 0, 0};
    if (dims == 2) {
        float a = Random::Range(0.0f, 360.0f) * mathf::kDeg2Rad;
        return {std::cos(a), std::sin(a), 0};
    }
    // Draws again when the vector is too short to give a reliable direction once normalized.
    for (;;) {
        Vector3 v = Random::InsideUnitSphere();
        if (v.SqrMagnitude() > 1e-4f) return v.Normalized();
    }
}

// The opposite of the last swing, turned by up to `maxDegrees`, so that the value swings back and forth
// but never in a straight line.
Vector3 NextDirection(Vector3 last, float maxDegrees, int dims) {
    Vector3 back = -last;
    if (dims == 1 || maxDegrees <= 0) return back;
    float angle = Random::Range(-maxDegrees, maxDegrees);
    if (dims == 2) {
        float a = angle * mathf::kDeg2Rad, c = std::cos(a), s = std::sin(a);
        return {back.x * c - back.y * s, back.x * s + back.y * c, 0};
    }
    // The axis must be perpendicular to `back` for the turn to be the full angle. The cross
    // product nearly vanishes when the random direction is parallel to `back`, so Up is tried
    // next, and Right when `back` is itself vertical.
    Vector3 axis = Vector3::Cross(back, RandomDirection(3));
    if (axis.SqrMagnitude() < 1e-6f) axis = Vector3::Cross(back, Vector3::Up());
    if (axis.SqrMagnitude() < 1e-6f) axis = Vector3::Right();
    return (Quaternion::AngleAxis(angle, axis.Normalized()) * back).Normalized();
}

}  // namespace

void BuildShakeOffsets(std::vector<Vector3>& out, float duration, Vector3 strength, int vibrato,
                       float randomness, bool fadeOut, int dims) {
    const int n = SwingCount(duration, vibrato);
    out.assign(n + 1, Vector3::Zero());
    randomness = mathf::Clamp(randomness, 0, 180);
    Vector3 dir = RandomDirection(dims);
    for (int i = 1; i < n; ++i) {
        if (i > 1) dir = NextDirection(dir, randomness, dims);
        // With n = 5 the fading amplitudes are 1, 0.75, 0.5 and 0.25; entries 0 and 5 stay zero.
        float amp = fadeOut ? static_cast<float>(n - i) / (n - 1) : 1.0f;
        out[i] = Vector3::Scale(dir, strength) * amp;
    }
}

void BuildPunchOffsets(std::vector<Vector3>& out, float duration, Vector3 punch, int vibrato,
                       float elasticity) {
    const int n = SwingCount(duration, vibrato);
    out.assign(n + 1, Vector3::Zero());
    elasticity = mathf::Clamp01(elasticity);
    for (int i = 1; i < n; ++i) {
        float amp = static_cast<float>(n - i) / (n - 1);
        // Odd swings go towards the punch, even ones away from it scaled by elasticity, so an
        // elasticity of 0 never passes the start.
        out[i] = (i % 2 == 1 ? punch : -punch * elasticity) * amp;
    }
}

Vector3 ShakeOffsetAt(const std::vector<Vector3>& offsets, float e) {
    if (offsets.size() < 2 || e <= 0 || e >= 1) return Vector3::Zero();
    float f = e * static_cast<float>(offsets.size() - 1);
    size_t i = std::min(static_cast<size_t>(f), offsets.size() - 2);
    return Vector3::LerpUnclamped(offsets[i], offsets[i + 1], f - static_cast<float>(i));
}

namespace {

// Runs from p1 at t = 0 to p2 at t = 1; p0 and p3 only shape the tangents.
Vector3 CatmullRom(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t) {
    float t2 = t * t, t3 = t2 * t;
    return (p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * t2 +
            (p1 * 3 - p0 - p2 * 3 + p3) * t3) *
           0.5f;
}

}  // namespace

void BuildPath(TweenExtra& x, Vector3 origin, bool relative) {
    x.samples.clear();
    x.lengths.clear();
    x.samples.push_back(origin);
    if (x.pathType == PathType::Linear) {
        for (Vector3 p : x.points) x.samples.push_back(relative ? p + origin : p);
    } else {
        // Control points: the origin and the waypoints; the ends are repeated to close the spline.
        // Read in place rather than copied, so a jump's path allocates nothing once its slot has room.
        auto c = [&](int i) {
            if (i == 0) return origin;
            Vector3 p = x.points[static_cast<size_t>(i - 1)];
            return relative ? p + origin : p;
        };
        const int n = static_cast<int>(x.points.size()) + 1;
        for (int i = 0; i + 1 < n; ++i) {
            Vector3 p0 = c(std::max(0, i - 1)), p1 = c(i), p2 = c(i + 1), p3 = c(std::min(n - 1, i + 2));
            // Adds the interior points only. The waypoint itself is pushed below, so the curve
            // passes through it without rounding error; a resolution of 1 or less leaves straight
            // segments.
            for (int k = 1; k < x.resolution; ++k)
                x.samples.push_back(CatmullRom(p0, p1, p2, p3, static_cast<float>(k) / x.resolution));
            x.samples.push_back(p2);
        }
    }
    // Lengths are running totals with one entry per sample, which the binary search in PathPointAt
    // relies on.
    float total = 0;
    x.lengths.push_back(0);
    for (size_t i = 1; i < x.samples.size(); ++i) {
        total += Vector3::Distance(x.samples[i - 1], x.samples[i]);
        x.lengths.push_back(total);
    }
}

Vector3 PathPointAt(const TweenExtra& x, float e, Vector3& direction) {
    direction = Vector3::Zero();
    if (x.samples.empty()) return Vector3::Zero();
    if (x.samples.size() == 1 || x.lengths.back() <= 0) return x.samples.back();
    e = mathf::Clamp01(e);
    const float d = e * x.lengths.back();
    // Finds the first sample beyond d and steps back to the segment's start. For lengths 0, 3, 10
    // and e = 0.5, d is 5, the search gives 2, j becomes 1 and f is 2/7. At the very end the
    // search runs off the array, hence the clamp.
    size_t j =
        static_cast<size_t>(std::upper_bound(x.lengths.begin(), x.lengths.end(), d) - x.lengths.begin());
    j = std::clamp<size_t>(j, 1, x.samples.size() - 1) - 1;
    // Skip zero-length segments so the direction is always that of a real one.
    while (j + 2 < x.samples.size() && x.lengths[j + 1] - x.lengths[j] <= 0) ++j;
    Vector3 a = x.samples[j], b = x.samples[j + 1];
    direction = (b - a).Normalized();
    if (e >= 1) return x.samples.back();
    float seg = x.lengths[j + 1] - x.lengths[j];
    float f = seg > 0 ? (d - x.lengths[j]) / seg : 1.0f;
    return Vector3::LerpUnclamped(a, b, f);
}

}  // namespace engine::tween_detail
