#include <gtest/gtest.h>
#include <stdlib.h>

#include "engine/core/process_state.h"
#include "support/bin_dir.h"

namespace {
// Tests share one process in any order (--gtest_shuffle): each starts from a fresh process state, and
// leaves one behind, so nothing of a test outlives it into the next or into the exit.
class FreshProcessState : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { engine::ProcessState::Reset(); }
    void OnTestEnd(const testing::TestInfo&) override { engine::ProcessState::Reset(); }
};
}  // namespace

// BUMPA_BIN_DIR is defined for this file alone, so no other test file depends on where the build is.
std::string testing_support::BinDir() {
    return BUMPA_BIN_DIR;
}

int main(int argc, char** argv) {
    // No test, nor a game it starts, reaches a real sound device; the tests that listen pick the disk
    // driver themselves.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshProcessState);
    return RUN_ALL_TESTS();
}
