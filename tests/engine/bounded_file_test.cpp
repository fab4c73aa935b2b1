/*
 * Checks the limits put on input before it is parsed: a file reader that takes a byte cap, and a
 * counter of JSON nesting depth. The reader is tried on real entries in a temporary folder, which
 * is removed after the test, and on a device file. Both tests are tables, with one loop that runs
 * the cases.
 */
#include "engine/core/bounded_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>

#include "engine/core/json_depth.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class BoundedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testing_support::MakeTempDir("bumpa-read");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(BoundedFileTest, ReadsRegularFilesUpToTheCapAndRefusesTheRestAtOnce) {
    std::ofstream(dir / "ten") << "0123456789";
    std::ofstream(dir / "empty");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);  // no writer: opening it must not wait
    fs::create_directory(dir / "folder");
    struct Case {
        fs::path path;
        size_t cap;
        // No value means the read was refused. An empty file is a successful read and gives an
        // empty string, so callers must test for the value and not for its length. The cap is
        // inclusive: ten bytes pass with a cap of 10 and fail with 9.
        std::optional<std::string> content;
        std::string error;
    } cases[] = {
        {dir / "ten", 10, "0123456789", ""},
        {dir / "empty", 10, "", ""},
        {dir / "ten", 9, std::nullopt, "ten: larger than the 9 bytes allowed"},
        {dir / "fifo", 100, std::nullopt, "fifo: not a regular file"},
        {dir / "folder", 100, std::nullopt, "folder: not a regular file"},
        {"/dev/zero", 100, std::nullopt, "/dev/zero: not a regular file"},
        {dir / "missing", 100, std::nullopt, "missing: No such file or directory"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(engine::ReadBoundedFile(c.path, c.cap, error), c.content) << c.path;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(JsonNestingDepth, CountsListsAndObjectsOutsideStrings) {
    struct Case {
        std::string text;
        // The deepest point reached, not the number of brackets: {"a": [1, {"b": []}]} opens four
        // levels, while the list holding two strings and {} opens two. An escaped quote doesn't
        // end a string, and stray closing brackets don't take the count below zero.
        size_t depth;
    } cases[] = {
        {"3", 0},
        {R"({"a": [1, {"b": []}]})", 4},
        {R"(["[[[{{", "\"[[", {}])", 2},
        {std::string(5000, '[') + std::string(5000, ']'), engine::kMaxJsonDepth + 1},  // stops counting
        {"]]]]{", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::JsonNestingDepth(c.text), c.depth) << c.text.substr(0, 40);
}

}  // namespace
