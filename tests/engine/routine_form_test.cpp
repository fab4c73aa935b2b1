// The compiler frees an owning value twice when it is a temporary inside a co_yield expression (see
// engine/routines/routine.h). This walks the source tree and refuses a condition wait yielded as a
// temporary unless its condition is a lambda that captures only references, `this` or plain names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/assets_directory.h"

namespace fs = std::filesystem;

namespace {

// The text inside the braces of the wait, or empty when none follows.
bool SafeCondition(const std::string& inside) {
    static const std::regex lambda(R"(^\s*\[([^\]]*)\])");
    std::smatch m;
    if (!std::regex_search(inside, m, lambda)) return false;  // a named std::function: an owning copy
    std::stringstream captures(m[1].str());
    std::string c;
    while (std::getline(captures, c, ',')) {
        c = std::regex_replace(c, std::regex(R"(^\s+|\s+$)"), "");
        if (c.empty() || c == "&" || c == "this") continue;
        if (c[0] == '&' && c.find('=') == std::string::npos) continue;
        if (std::regex_match(c, std::regex(R"([A-Za-z_]\w*)"))) continue;  // by value: a pointer, by the rule
        return false;  // `=`, `*this`, an init-capture: owning copies
    }
    return true;
}

std::vector<std::string> UnsafeYields(const std::string& text) {
    std::vector<std::string> out;
    static const std::regex yield(R"(co_yield\s+(engine::)?Wait(Until|While)\s*\{)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), yield); it != std::sregex_iterator();
         ++it) {
        size_t start = size_t(it->position() + it->length());
        std::string inside = text.substr(start, 200);
        if (!SafeCondition(inside)) out.push_back(text.substr(size_t(it->position()), 80));
    }
    return out;
}

TEST(RoutineFormTest, TheCheckTellsTheSafeFormsFromTheUnsafeOnes) {
    EXPECT_TRUE(UnsafeYields("co_yield engine::WaitUntil{[this] { return done; }};").empty());
    EXPECT_TRUE(UnsafeYields("co_yield WaitUntil{[&] { return flag; }};").empty());
    EXPECT_TRUE(UnsafeYields("co_yield engine::WaitWhile{[&a, sent] { return a; }};").empty());
    EXPECT_TRUE(UnsafeYields("co_yield std::move(until);").empty());
    EXPECT_EQ(UnsafeYields("co_yield engine::WaitUntil{std::move(predicate)};").size(), 1u);
    EXPECT_EQ(UnsafeYields("co_yield engine::WaitUntil{predicate};").size(), 1u);
    EXPECT_EQ(UnsafeYields("co_yield WaitUntil{[p = std::move(ptr)] { return p->Done(); }};").size(), 1u);
    EXPECT_EQ(UnsafeYields("co_yield engine::WaitWhile{[=] { return x; }};").size(), 1u);
}

TEST(RoutineFormTest, NoSourceFileYieldsAnOwningConditionAsATemporary) {
    fs::path root = engine::BuiltAssetsDirectory().parent_path();
    int files = 0;
    for (const char* dir : {"engine", "framework", "plugins", "game", "app", "server", "tests", "bench"}) {
        if (!fs::exists(root / dir)) continue;
        for (auto& entry : fs::recursive_directory_iterator(root / dir)) {
            auto ext = entry.path().extension();
            if (ext != ".cpp" && ext != ".h") continue;
            if (entry.path().filename() == "routine_form_test.cpp") continue;  // its own examples
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            ++files;
            for (const std::string& bad : UnsafeYields(text.str()))
                ADD_FAILURE() << entry.path().string()
                              << ": build the wait as a local and yield it moved: " << bad;
        }
    }
    EXPECT_GT(files, 50);
}

}  // namespace
