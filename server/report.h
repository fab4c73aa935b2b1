#pragma once
// The text of `gm-server --report`: one line per player with what the store holds about them.
#include <string>
#include <vector>

#include "server/gm_store.h"

namespace gmserver {

std::string FormatReport(const std::vector<PlayerSummary>& players);

}  // namespace gmserver
