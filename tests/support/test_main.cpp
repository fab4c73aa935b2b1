#include <gtest/gtest.h>

#include "engine/core/process_state.h"

namespace {
// Tests share one process in any order (--gtest_shuffle): each starts from a fresh process state.
class FreshProcessState : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { engine::ProcessState::Reset(); }
};
}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshProcessState);
    return RUN_ALL_TESTS();
}
