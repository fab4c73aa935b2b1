/*
 * Reduces the end of a run to text lines and hashes those lines, so two runs can be compared by
 * one short value and the lines show where they differ. A MatchResults has to exist before the
 * first match ends, since it collects its lines from the match event and the log as they happen;
 * ComputeStateDigest then appends them to what it reads from the runtime.
 */
#include "app/state_digest.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/game_object.h"
#include "game/characters/character_controller.h"
#include "game/characters/match_controller.h"
#include "game/data/player_data.h"
#include "plugins/stats/player_stats.h"

namespace app {

namespace {

using Game::Scripts::Characters::CharacterController;
using Game::Scripts::Controllers::MatchController;

// Rounds to the nearest whole number: 1.2504 m gives 1250. An integer also has no negative zero to
// print.
long long Millimetres(float metres) {
    return std::llround(double(metres) * 1000.0);
}

}  // namespace

MatchResults::MatchResults() {
    // Both callbacks hold `this`, which is why the class cannot be copied and the destructor has
    // to remove them.
    token_ = MatchController::MatchEnded.Add([this](bool won) {
        engine::Runtime& rt = engine::Runtime::Current();
        int eliminated = 0;
        if (auto* match = rt.scene().FindFirstActive<MatchController>())
            for (auto& enemy : match->Enemies())
                if (enemy && enemy->IsEliminated()) ++eliminated;
        lines_.push_back(fmt::format("match {}: {} at frame {}, {} eliminated", ++matches_,
                                     won ? "won" : "lost", rt.clock().FrameCount(), eliminated));
    });
    sink_ = engine::Log::AddSink([this](engine::LogType type, std::string_view text) {
        if (type == engine::LogType::Log && text.starts_with("Level ") &&
            text.find(") result: ") != text.npos)
            lines_.emplace_back(text);
    });
}

MatchResults::~MatchResults() {
    MatchController::MatchEnded.Remove(token_);
    engine::Log::RemoveSink(sink_);
}

std::string StateDigest::Report() const {
    std::string out = "State digest: " + hex + "\n";
    for (const std::string& line : lines) out += "  " + line + "\n";
    return out;
}

StateDigest ComputeStateDigest(engine::Runtime& runtime, const MatchResults& results) {
    StateDigest d;
    d.lines.push_back(fmt::format("frame {}", runtime.clock().FrameCount()));
    // PlayerData is read only once the stats exist; the other branch still writes a line, so the
    // two cases give different text to hash.
    if (Plugins::OrvStats::PlayerStats::IsInitialized()) {
        auto& player = Game::Scripts::Models::PlayerData::Instance();
        d.lines.push_back(
            fmt::format("player level {}, coins {}", player.PlayerLevel(), player.CurrencyAmount()));
    } else {
        d.lines.push_back("player stats not loaded");
    }
    // Creation order: the same in every run that built the same objects.
    for (CharacterController* c : runtime.scene().FindAllActive<CharacterController>()) {
        engine::Vector3 p = c->transform().Position();
        d.lines.push_back(fmt::format("{} '{}': level {}, at ({}, {}, {}) mm",
                                      c->IsPlayer() ? "player" : "enemy", c->gameObject().Name(), c->Level(),
                                      Millimetres(p.x), Millimetres(p.y), Millimetres(p.z)));
    }
    for (const std::string& line : results.Lines()) d.lines.push_back(line);
    uint64_t hash = 14695981039346656037ull;
    for (const std::string& line : d.lines) {
        // The line break is hashed too, so the lines "ab", "c" and "a", "bc" feed in different
        // bytes.
        for (char ch : line + "\n") {
            // The cast keeps a signed char from spreading its sign into the upper bits.
            hash ^= uint8_t(ch);
            hash *= 1099511628211ull;
        }
    }
    d.hex = fmt::format("{:016x}", hash);
    return d;
}

}  // namespace app
