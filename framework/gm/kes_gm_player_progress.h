#pragma once
// Level progress records reported to the GM server; KesGm::PlayerProgress.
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

    bool IsPersistent() const { return _isPersistent; }
    KestroLog::KesLog Log{"KesGm", KestroLog::DebugLevels::Debug};

private:
    bool _isTrackProgressActive = false;
    bool _isPersistent = false;
};

}  // namespace KestroGM
