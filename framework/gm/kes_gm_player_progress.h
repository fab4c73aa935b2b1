#pragma once
// Level progress records reported to the GM server; KesGm::PlayerProgress. Each level is a step named "L"
// and the level in three digits (L001, L002, ...); the tracker keeps its own level counter under
// "gmProgressLevel", which moves on when a level is won (status 1) or counted anyway (status 2).
//
// For now the steps are only kept and the counter moves; the records are not yet sent.
#include <set>
#include <string>

#include "framework/utils/kes_log.h"

namespace KestroGM {

class KesGmPlayerProgress {
public:
    static constexpr const char* PlayerProgressKey = "gmPlayerProgress";
    static constexpr const char* NonFinalizedPlayerProgressKey = "gmNonFinalizedPlayerProgress";
    static constexpr const char* RetryCoroutineKey = "gmRetrySendProgress";
    static constexpr const char* SendCoroutineKey = "gmSendProgress";
    static constexpr const char* GameStartKey = "gmProgressGameStart";
    static constexpr const char* ProgressLevel = "gmProgressLevel";
    static constexpr float RetryInterval = 10.0f;

    explicit KesGmPlayerProgress(bool isPersistent) : _isPersistent(isPersistent) {}

    /// Starts the step of the stored level counter.
    void StartProgress();
    /// Starts the step "L" + level in three digits; a level below 1 is refused (logged).
    void StartProgress(int level);
    /// Stops the step of the stored level counter: status 0 failed, 1 succeeded, 2 failed but counted.
    void StopProgress(int status);
    void StopProgress(int level, int status);

    /// The tracker's level counter, 1 until a level was won.
    int Level() const;
    /// Whether the step of this name runs.
    bool IsRunning(const std::string& stepName) const { return _running.count(stepName) > 0; }
    /// "L" + the level in at least three digits.
    static std::string StepName(int level);

    bool IsPersistent() const { return _isPersistent; }
    KestroLog::KesLog Log{"KesGm", KestroLog::DebugLevels::Debug};

private:
    void StartStep(const std::string& name);
    void StopStep(const std::string& name, int status);

    bool _isTrackProgressActive = false;
    bool _isPersistent = false;
    std::set<std::string> _running;
};

}  // namespace KestroGM
