#pragma once
// Facts about the running application that the platform would answer: where it may write, which
// version it is, whether the game should stop.
#include <string>

namespace engine {

class Application {
public:
    /// The folder the game writes to (preferences, caches). Created on first use.
    static const std::string& DataPath();
    static void SetDataPath(std::string path);
    /// $XDG_DATA_HOME/bumpa, else ~/.local/share/bumpa, else ./bumpa-data.
    static std::string DefaultDataPath();
    /// The build's version, a plain decimal such as "1.0".
    static const std::string& Version();
    static std::string Platform() { return "Linux"; }
};

}  // namespace engine
