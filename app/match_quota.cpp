#include "app/match_quota.h"

#include "app/sim/match_result.h"
#include "engine/runtime/runtime.h"

namespace app {

MatchQuota::MatchQuota(int matches) : _matches(matches) {
    // The result line is the contract with the tools that read the game's output, so it is what counts:
    // a match that ends without one was not a played match to them either.
    _sink = engine::Log::AddSink([this](engine::LogType type, std::string_view text) {
        if (type != engine::LogType::Log || !sim::LooksLikeResultLine(text)) return;
        if (++_seen >= _matches && engine::Runtime::Exists()) engine::Runtime::Current().RequestQuit();
    });
}

MatchQuota::~MatchQuota() {
    engine::Log::RemoveSink(_sink);
}

}  // namespace app
