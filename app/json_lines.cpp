/*
 * Parses the text line by line and stops at the first line that is not a JSON object or that
 * `each` rejects.
 */
#include "app/json_lines.h"

#include <sstream>

namespace app {

bool ReadJsonLines(const std::string& text, const std::string& name, std::string& error,
                   const std::function<std::string(const nlohmann::json&)>& each) {
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        // A skipped line still advances `number`, so reported positions match the file.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        std::string what = j.is_discarded() || !j.is_object() ? "not a JSON object" : each(j);
        if (!what.empty()) {
            error = name + ":" + std::to_string(number) + ": " + what;
            return false;
        }
    }
    return true;
}

}  // namespace app
