#include "framework/gm/kes_gm_reporting.h"

namespace KestroGM {

KesGmReporting::KesGmReporting() : _kesGmSessionReporting(std::make_unique<KesGmSessionReporting>()) {}

}  // namespace KestroGM
