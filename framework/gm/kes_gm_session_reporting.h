#pragma once
// Play time and ad impressions reported to the GM server; owned by KesGmReporting.
#include "framework/utils/kes_log.h"

namespace KestroGM {

class KesGmSessionReporting {
public:
    KestroLog::KesLog Log{"KesGmSessionReporting", KestroLog::DebugLevels::Debug};
};

}  // namespace KestroGM
