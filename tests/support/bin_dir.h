#pragma once
// Where this build put its executables (the game, the simulator), for tests that run them.
#include <string>

namespace testing_support {

/// The build's bin/ folder.
std::string BinDir();

}  // namespace testing_support
