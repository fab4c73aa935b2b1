#pragma once
#include <string>

namespace app {

/// The application's version and the commit it was built from, e.g. "1.0 (1a2b3c4d5e6f)". A replay plays
/// only on the build version that recorded it.
const std::string& BuildVersion();

}  // namespace app
