#pragma once
// --matches N: the game quits cleanly (quit notification, saves) once it has logged N match results.
#include "engine/core/log.h"

namespace app {

class MatchQuota {
public:
    /// Watches the log from now on; after the `matches`th result line the runtime is asked to quit after
    /// the frame.
    explicit MatchQuota(int matches);
    ~MatchQuota();
    MatchQuota(const MatchQuota&) = delete;
    MatchQuota& operator=(const MatchQuota&) = delete;

    int Seen() const { return _seen; }
    bool Reached() const { return _seen >= _matches; }

private:
    int _matches;
    int _seen = 0;
    int _sink;
};

}  // namespace app
