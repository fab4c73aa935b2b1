#pragma once
#include "app/app_options.h"

namespace app {

/// Makes the GM client's settings current: the --gm-config file, else DATA_DIR/gm.json when it exists, else
/// none (the client is then not configured and the game starts offline). A file that cannot be used is
/// reported and also leaves the client unconfigured. Applies --offline.
void ApplyGmSettings(const AppOptions& options);

}  // namespace app
