#pragma once
// The state a run ended in, for telling whether a replay reached the state its recording did: the
// player's level and coins, every character's upgrade level and position (to the millimetre) and the
// results of the matches played. The readable form says it in lines; the digest is a hash of it.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/event.h"

namespace engine {
class Runtime;
}

namespace app {

/// The results of the matches played while it lives, in order: when each ended, won or lost, with its
/// eliminations, and the game's own result line for it.
class MatchResults {
public:
    MatchResults();
    ~MatchResults();
    MatchResults(const MatchResults&) = delete;
    MatchResults& operator=(const MatchResults&) = delete;

    const std::vector<std::string>& Lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
    engine::EventToken token_;
    int sink_ = -1;
    int matches_ = 0;
};

struct StateDigest {
    std::vector<std::string> lines;
    /// 64-bit FNV-1a of the lines, as 16 hex digits.
    std::string hex;

    /// "State digest: <hex>" then the readable lines, each indented.
    std::string Report() const;
};

StateDigest ComputeStateDigest(engine::Runtime& runtime, const MatchResults& results);

}  // namespace app
