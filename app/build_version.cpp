/*
 * Joins the application version and source id on first call, then reuses that string.
 */
#include "app/build_version.h"

#include <source_id.h>

#include "engine/platform/application.h"

namespace app {

const std::string& BuildVersion() {
    static const std::string version = engine::Application::Version() + " (" BUMPA_SOURCE_ID ")";
    return version;
}

}  // namespace app
