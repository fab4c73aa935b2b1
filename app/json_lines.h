#pragma once
// Files of one JSON object a line (pointer scripts, replays): blank lines are skipped, and a fault names
// the file and the line.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace app {

/// Calls `each` with the object of every non-blank line in order; `each` returns an empty string to go
/// on, or what is wrong with the line. False at the first fault, with `error` = "NAME:LINE: what".
bool ReadJsonLines(const std::string& text, const std::string& name, std::string& error,
                   const std::function<std::string(const nlohmann::json&)>& each);

}  // namespace app
