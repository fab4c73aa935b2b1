#pragma once
// One-off reports of the player's attributes (advertising id, push token, A/B cell, payments) and the
// owner of the session reporter. Created by KesGm::Construct.
#include <memory>

#include "framework/gm/kes_gm_session_reporting.h"
#include "framework/utils/kes_log.h"

namespace KestroGM {

class KesGmReporting {
public:
    static constexpr int _retryInterval = 10;

    KesGmReporting();

    KesGmSessionReporting& SessionReporting() { return *_kesGmSessionReporting; }
    KestroLog::KesLog Log{"KesGm", KestroLog::DebugLevels::Debug};

private:
    std::unique_ptr<KesGmSessionReporting> _kesGmSessionReporting;
};

}  // namespace KestroGM
