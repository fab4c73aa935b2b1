/*
 * Compares two vectors axis by axis in tests.
 */
#pragma once
#include <gtest/gtest.h>

#include "engine/math/vector.h"

namespace testing_support {

// Failures are non-fatal; `eps` is absolute per axis, so large coordinates may need more.
inline void ExpectNear(engine::Vector3 a, engine::Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace testing_support
